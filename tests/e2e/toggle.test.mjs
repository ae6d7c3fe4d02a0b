// `quellora --toggle` on a private X11 desktop and session bus: it starts the program when none
// runs, runs the hotkey action in the one that does, reaches the next process in line when the
// first leaves, and fails clearly when the bus name belongs to another program, even one that
// answers the toggle, or to a Quellora that hangs.
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { execFile } from 'node:child_process';
import { Desktop, PROGRAM, buildFeatures, sleep, waitFor } from './support/desktop.mjs';
import { startBusService } from './support/tray.mjs';

const features = buildFeatures();
const NAME = features.identifier;
const OBJECT = '/' + NAME?.replaceAll('.', '/');
const NAME_PATTERN = NAME?.replaceAll('.', '\\.');

describe('quellora --toggle', { skip: !features.program && 'no built program' }, () => {
  let desktop;
  let first;
  let firstWindow;
  let second;
  let secondWindow;
  const services = [];

  // The short-lived command: its exit code, its standard error and how long it took.
  const toggle = () => new Promise((resolve) => {
    const started = Date.now();
    execFile(PROGRAM, ['--toggle'], { env: desktop.env, timeout: 30000 }, (error, stdout, stderr) =>
      resolve({ code: error ? error.code : 0, stderr, ms: Date.now() - started }));
  });
  const shown = async (app, id) => (await desktop.windows('Quellora', { pid: app.child.pid })).includes(id);
  const active = (id) => async () => (await desktop.activeWindow()) === Number(id);
  const quit = async (app, id) => {
    await desktop.xdotool('windowactivate', '--sync', id);
    await desktop.xdotool('key', '--clearmodifiers', 'ctrl+q');
    const exited = await Promise.race([app.done, sleep(10000).then(() => 'still running')]);
    assert.deepEqual(exited, { code: 0, signal: null }, app.output);
  };

  before(async () => {
    desktop = await Desktop.start();
  });
  after(async () => {
    await desktop?.stop();
    for (const service of services) await service.stop();
  });

  test('with no program running, it starts one that keeps running', async () => {
    first = desktop.launch({ args: ['--toggle'] });
    firstWindow = await desktop.waitForWindow(first.child.pid);
    await sleep(500);
    assert.equal(first.exited, null, first.output);
  });

  test('it runs the hotkey action in the running program and ends with 0', async () => {
    await waitFor('the window to be active', active(firstWindow));
    let sent = await toggle();  // not on the chamber yet: goes there
    assert.deepEqual([sent.code, sent.stderr], [0, '']);
    await sleep(1500);
    sent = await toggle();  // the chamber in front: hides
    assert.equal(sent.code, 0, sent.stderr);
    await waitFor('the window to hide', async () => !(await shown(first, firstWindow)));
    sent = await toggle();  // hidden: comes back
    assert.equal(sent.code, 0, sent.stderr);
    await waitFor('the window to come back', () => shown(first, firstWindow));
    await waitFor('the window to be active', active(firstWindow));
  });

  test('a second process waits in line and takes over when the first leaves', async () => {
    second = desktop.launch();
    secondWindow = await desktop.waitForWindow(second.child.pid);
    await desktop.xdotool('windowactivate', '--sync', secondWindow);
    // The first still answers: its chamber comes to the front.
    assert.equal((await toggle()).code, 0);
    await waitFor('the first window to be active', active(firstWindow));
    await quit(first, firstWindow);

    await desktop.xdotool('windowactivate', '--sync', secondWindow);
    assert.equal((await toggle()).code, 0);  // the second goes to the chamber
    await sleep(1500);
    assert.equal((await toggle()).code, 0);  // and hides
    await waitFor('the second window to hide', async () => !(await shown(second, secondWindow)));
    second.child.kill('SIGTERM');
    await second.done;
  });

  // Told by the file the owner's process runs, which the bus daemon names: a program that
  // answers the very method Quellora serves is still another program.
  for (const mode of ['foreign', 'impostor']) {
    test(`a name held by another program (${mode}): a clear error, exit 1, the program unaffected`, async () => {
      const other = await startBusService(desktop, 'fake_name_owner.py', [NAME, OBJECT, mode]);
      services.push(other);
      const app = desktop.launch();
      const windowId = await desktop.waitForWindow(app.child.pid);
      const sent = await toggle();
      assert.equal(sent.code, 1);
      assert.match(sent.stderr, new RegExp(`^quellora --toggle: ${NAME_PATTERN} on the session bus belongs to another program \\(/.*python.*\\)\n$`));
      await sleep(300);
      assert.equal(app.exited, null, app.output);
      assert.ok(await shown(app, windowId));
      // Once the other program leaves, the waiting Quellora takes the name over.
      await other.stop();
      await waitFor('the program to take the name', async () => (await toggle()).code === 0);
      assert.equal(app.exited, null, app.output);
      app.child.kill('SIGTERM');
      await app.done;
    });
  }

  test('a running Quellora that never answers (stopped): an error after the wait, exit 1', async () => {
    const app = desktop.launch();
    await desktop.waitForWindow(app.child.pid);
    await waitFor('the program to take the name', async () => (await toggle()).code === 0);
    app.child.kill('SIGSTOP');
    try {
      const sent = await toggle();
      assert.equal(sent.code, 1);
      assert.match(sent.stderr, new RegExp(`^quellora --toggle: the program that owns ${NAME_PATTERN} on the session bus does not answer; it may be hung \\(.+\\)\n$`));
      assert.ok(sent.ms < 15000, `${sent.ms} ms`);
    } finally {
      app.child.kill('SIGCONT');
    }
    assert.equal((await toggle()).code, 0);
    app.child.kill('SIGTERM');
    await app.done;
  });
});
