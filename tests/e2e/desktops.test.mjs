// The real program on an X11 desktop that lacks what the others offer: no tray host at first
// (closing must leave the window reachable), a held hotkey (one press, one action), and the
// quit shortcut in the window.
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { Desktop, buildFeatures, sleep, waitFor } from './support/desktop.mjs';
import { registeredTray, startWatcher } from './support/tray.mjs';

const features = buildFeatures();

describe('an X11 desktop without a tray host', { skip: !features.program && 'no built program' }, () => {
  let desktop;
  let watcher;
  let app;
  let windowId;

  const shown = async () => (await desktop.windows('Quellora', { pid: app.child.pid })).includes(windowId);
  const active = async () => (await desktop.activeWindow()) === Number(windowId);

  before(async () => {
    desktop = await Desktop.start();
    app = desktop.launch();
    windowId = await desktop.waitForWindow(app.child.pid);
  });
  after(async () => {
    await desktop?.stop();
    await watcher?.stop();
  });

  test('a held hotkey runs its action once', async () => {
    await desktop.xdotool('key', 'ctrl+shift+s');
    await waitFor('the window to be active', active);
    await sleep(1500);  // the chamber page loads (on a busy machine too); the window stays in front
    // Held for a second and a half: the server repeats the key about 25 times a second.
    await desktop.xdotool('keydown', 'ctrl+shift+s');
    const seen = [];
    for (const end = Date.now() + 1500; Date.now() < end;) seen.push(await shown());
    await desktop.xdotool('keyup', 's', 'shift', 'ctrl');
    // One action hides the window; a repeat taken for a press would have brought it back.
    const hiddenAt = seen.indexOf(false);
    assert.ok(hiddenAt >= 0, 'the window hides');
    assert.ok(!seen.slice(hiddenAt).includes(true), `shown again while held: ${seen.join(' ')}`);
    await sleep(500);
    assert.equal(await shown(), false);
    assert.equal(app.exited, null, app.output);
  });

  test('closing minimises the window while no tray host is there', async () => {
    await desktop.xdotool('key', 'ctrl+shift+s');
    await waitFor('the window to be active', active);
    await desktop.xdotool('key', '--clearmodifiers', 'alt+F4');
    await waitFor('the window to be minimised', async () => (await desktop.wmState(windowId)) === 'Iconic');
    assert.equal(app.exited, null, app.output);
  });

  test('a watcher that appears later brings back hide-on-close', async () => {
    watcher = await startWatcher(desktop);
    await registeredTray(desktop, watcher, { pid: app.child.pid });
    await desktop.xdotool('key', 'ctrl+shift+s');
    await waitFor('the window to come back', async () => (await desktop.wmState(windowId)) === 'Normal');
    await waitFor('the window to be active', active);
    await desktop.xdotool('key', '--clearmodifiers', 'alt+F4');
    await waitFor('the window to hide', async () => !(await shown()));
    assert.notEqual(await desktop.wmState(windowId), 'Iconic');
    assert.equal(app.exited, null, app.output);
  });

  test('Ctrl+Q in the window ends the process with code 0', async () => {
    await desktop.xdotool('key', 'ctrl+shift+s');
    await waitFor('the window to come back', shown);
    // On a busy machine the focus may still be on its way: the key goes to the window that has it.
    for (let attempt = 0; attempt < 3 && !app.exited; attempt++) {
      await desktop.xdotool('windowactivate', '--sync', windowId);
      await desktop.xdotool('key', '--clearmodifiers', 'ctrl+q');
      await Promise.race([app.done, sleep(3000)]);
    }
    assert.deepEqual(app.exited, { code: 0, signal: null }, app.output);
  });
});
