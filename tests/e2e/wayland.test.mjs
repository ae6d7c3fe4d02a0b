// The real program as a native Wayland client of a headless sway, with a private session bus,
// a tray watcher and a recording GlobalShortcuts portal: the window and its first frame, the
// tray, the close rule with and without a tray host, the hotkey through the portal (a held key
// is one press), `quellora --toggle`, Ctrl+Q, and portals that refuse, fail or never answer.
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { execFile, execFileSync } from 'node:child_process';
import { readFile } from 'node:fs/promises';
import path from 'node:path';
import { buildFeatures, isDark, sleep, waitFor } from './support/desktop.mjs';
import { registeredTray, startBusService, startWatcher } from './support/tray.mjs';
import { WaylandDesktop } from './support/wayland.mjs';

const features = buildFeatures();
const APP_ID = features.identifier;
const hasSway = (() => {
  try {
    execFileSync('sh', ['-c', 'command -v sway && command -v grim && command -v wtype'], { stdio: 'ignore' });
    return true;
  } catch {
    return false;
  }
})();
const skip = (!features.program && 'no built program') || (!hasSway && 'sway, grim or wtype missing');

async function startPortal(desktop, mode) {
  const log = path.join(desktop.home, `portal-${mode}.jsonl`);
  const service = await startBusService(desktop, 'fake_portal.py', [log, mode]);
  return {
    ...service,
    async records() {
      try {
        return (await readFile(log, 'utf8')).split('\n').filter(Boolean).map((l) => JSON.parse(l));
      } catch {
        return [];
      }
    },
    press: (id, repeats) => desktop.exec('gdbus', ['call', '--session', '--dest',
      'org.freedesktop.portal.Desktop', '--object-path', '/org/freedesktop/portal/desktop',
      '--method', 'org.freedesktop.portal.GlobalShortcuts.TestPress', id, String(repeats)]),
  };
}

// `quellora --toggle` as the desktop's user: its exit code and standard error.
const toggle = (desktop) => new Promise((resolve) => {
  execFile(desktop.program, ['--toggle'], { env: desktop.env, timeout: 30000, ...desktop.as },
    (error, stdout, stderr) => resolve({ code: error ? error.code : 0, stderr }));
});

// Samples whether the window is mapped for `ms`: a held key that acted twice would show here.
async function mappedDuring(desktop, pid, ms) {
  const seen = [];
  for (const end = Date.now() + ms; Date.now() < end;) seen.push(!!(await desktop.window(pid)));
  return seen;
}

// Puts the window in front as the compositor sees it, and gives the program the news.
async function front(desktop, pid) {
  await desktop.swaymsg(`[pid=${pid}] focus`);
  await waitFor('the window to have the focus', async () => (await desktop.window(pid))?.focused);
  await sleep(200);
}

async function quitWithCtrlQ(desktop, app) {
  // The first keys of a new virtual keyboard can be lost while the compositor sets it up.
  for (let attempt = 0; attempt < 3 && !app.exited; attempt++) {
    await desktop.keys('-M', 'ctrl', '-s', '100', 'q', '-s', '100', '-m', 'ctrl');
    await Promise.race([app.done, sleep(3000)]);
  }
  assert.deepEqual(app.exited, { code: 0, signal: null }, app.output);
}

describe('a Wayland desktop with a tray host and the shortcuts portal', { skip }, () => {
  let desktop;
  let watcher;
  let portal;
  let app;
  let tray;

  before(async () => {
    desktop = await WaylandDesktop.start();
    watcher = await startWatcher(desktop);
    portal = await startPortal(desktop, 'grant');
  });
  after(async () => {
    await desktop?.stop();
    await watcher?.stop();
    await portal?.stop();
  });

  test('the window maps with its title and app id and is dark from its first frame', async () => {
    app = desktop.launch();
    const window = await desktop.waitForWindow(app.child.pid, { interval: 10 });
    assert.equal(window.name, 'Quellora');
    assert.equal(window.app_id, APP_ID);
    // sway lists the window as it maps and draws it in its next frame; until then the output
    // shows the compositor's own grey where the window will be.
    const compositorGrey = (p) => p[0] === 63 && p[1] === 63 && p[2] === 63;
    let drawn = 0;
    for (let shot = 0; shot < 20 && drawn < 4; shot++) {
      const screen = await desktop.screenshot();
      const { x, y, width, height } = window.rect;
      const points = [[0, 0], [1, 0], [0.5, 0.5], [0, 1], [1, 1]].map(([fx, fy]) =>
        [Math.round(x + 20 + fx * (width - 40)), Math.round(y + 20 + fy * (height - 40))]);
      const pixels = points.map(([px, py]) => screen.pixel(px, py));
      if (pixels.every(compositorGrey)) continue;
      drawn++;
      pixels.forEach((p, i) => assert.ok(isDark(p), `shot ${shot}: ${points[i]} is ${p}`));
    }
    assert.ok(drawn > 0, 'the window was drawn');
  });

  test('the tray registers with the watcher', async () => {
    tray = await registeredTray(desktop, watcher, { pid: app.child.pid });
    assert.equal(await tray.property('ItemIsMenu'), true);
  });

  test('the portal session is made and the hotkey bound with Ctrl+Shift+S as preferred trigger', async () => {
    const records = await waitFor('the shortcut to be bound', async () => {
      const all = await portal.records();
      return all.some((r) => r.method === 'BindShortcuts') && all;
    });
    const [create, bind] = records;
    assert.equal(create.method, 'CreateSession');
    assert.ok(create.options.handle_token && create.options.session_handle_token);
    assert.equal(bind.method, 'BindShortcuts');
    assert.equal(bind.sender, create.sender);
    assert.match(bind.session, /^\/org\/freedesktop\/portal\/desktop\/session\//);
    assert.deepEqual(bind.shortcuts, [['hotkey-1', { description: 'Quellora', preferred_trigger: 'CTRL+SHIFT+s' }]]);
    assert.equal(records.length, 2, 'one session, one binding');
    assert.equal(app.stderr, '');
  });

  test('closing hides the window and the tray brings it back', async () => {
    await desktop.swaymsg(`[pid=${app.child.pid}] kill`);
    await waitFor('the window to hide', async () => !(await desktop.window(app.child.pid)));
    await sleep(300);
    assert.equal(app.exited, null, app.output);
    await tray.click('open');
    await desktop.waitForWindow(app.child.pid);
  });

  test('an activation from the portal runs the hotkey action; a held one acts once', async () => {
    await portal.press('hotkey-1', 1);  // on the portal page: goes to the chamber
    await sleep(1500);
    assert.ok(await desktop.window(app.child.pid));
    await front(desktop, app.child.pid);
    // An even count: were each announcement a press, the window would end up shown again.
    await portal.press('hotkey-1', 4);  // the chamber in front: hides, once
    const seen = await mappedDuring(desktop, app.child.pid, 1500);
    const hiddenAt = seen.indexOf(false);
    assert.ok(hiddenAt >= 0, 'the window hides');
    assert.ok(!seen.slice(hiddenAt).includes(true), `shown again: ${seen.join(' ')}`);
    await portal.press('hotkey-1', 1);
    await desktop.waitForWindow(app.child.pid);
  });

  test('`quellora --toggle` hides and shows the window', async () => {
    await front(desktop, app.child.pid);
    let sent = await toggle(desktop);  // the chamber in front: hides
    assert.deepEqual([sent.code, sent.stderr], [0, '']);
    await waitFor('the window to hide', async () => !(await desktop.window(app.child.pid)));
    sent = await toggle(desktop);
    assert.equal(sent.code, 0, sent.stderr);
    await desktop.waitForWindow(app.child.pid);
  });

  test('Ctrl+Q in the window ends the process with code 0', async () => {
    await quitWithCtrlQ(desktop, app);
  });
});

describe('a Wayland desktop without a tray host, whose portal does not bind', { skip }, () => {
  let desktop;
  let watcher;
  let portal;
  let app;

  before(async () => {
    desktop = await WaylandDesktop.start();
    portal = await startPortal(desktop, 'refuse');
    app = desktop.launch();
    await desktop.waitForWindow(app.child.pid);
  });
  after(async () => {
    await desktop?.stop();
    await watcher?.stop();
    await portal?.stop();
  });

  test('a refused binding: one line on stderr, the program runs on, --toggle still works', async () => {
    await waitFor('the report', async () => app.stderr.includes('\n'));
    assert.equal(app.stderr, 'Quellora: the desktop\'s global shortcuts portal refused the hotkey (answer 2); '
      + 'the hotkey still works through `quellora --toggle`, bound in the desktop\'s keyboard settings\n');
    assert.equal(app.exited, null);
    assert.equal((await toggle(desktop)).code, 0);  // to the chamber
    await sleep(1500);
    await front(desktop, app.child.pid);
    assert.equal((await toggle(desktop)).code, 0);  // and hidden
    await waitFor('the window to hide', async () => !(await desktop.window(app.child.pid)));
    assert.equal((await toggle(desktop)).code, 0);
    await desktop.waitForWindow(app.child.pid);
  });

  test('closing leaves the window on screen while no tray host is there', async () => {
    await desktop.swaymsg(`[pid=${app.child.pid}] kill`);
    // Minimised, which this compositor shows as the window staying where it is.
    await sleep(1000);
    assert.ok(await desktop.window(app.child.pid), 'the window is still there');
    assert.equal(app.exited, null, app.output);
  });

  test('a watcher that appears later brings back hide-on-close', async () => {
    watcher = await startWatcher(desktop);
    await registeredTray(desktop, watcher, { pid: app.child.pid });
    await desktop.swaymsg(`[pid=${app.child.pid}] kill`);
    await waitFor('the window to hide', async () => !(await desktop.window(app.child.pid)));
    assert.equal(app.exited, null, app.output);
  });

  test('a portal that fails or never answers: one line on stderr, the program runs on', async () => {
    await portal.stop();
    for (const [mode, line] of [
      ['error', 'Quellora: the desktop\'s global shortcuts portal refused CreateSession (no shortcuts for you); '],
      ['silent', 'Quellora: the desktop\'s global shortcuts portal did not answer CreateSession; '],
    ]) {
      portal = await startPortal(desktop, mode);
      const other = desktop.launch();
      await desktop.waitForWindow(other.child.pid);
      await waitFor(`the report of the ${mode} portal`, async () => other.stderr.includes('\n'), { timeout: 20000 });
      assert.ok(other.stderr.startsWith(line), other.stderr);
      assert.equal(other.stderr.split('\n').length, 2, 'one line');
      assert.equal(other.exited, null, other.output);
      other.child.kill('SIGTERM');
      await other.done;
      await portal.stop();
    }
  });
});
