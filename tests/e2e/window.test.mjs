// The real program's main window on a private desktop: placement, the dark first paint,
// closing only hides, the global hotkey toggles it, and a second launch is its own process.
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { Desktop, SCREEN, buildFeatures, isDark, sleep, waitFor } from './support/desktop.mjs';
import { startWatcher } from './support/tray.mjs';

const features = buildFeatures();

describe('main window', { skip: !features.program && 'no built program' }, () => {
  let desktop;
  let watcher;
  let app;
  let windowId;

  before(async () => {
    desktop = await Desktop.start();
    // A desktop with a tray host: closing hides (tests/e2e/desktops.test.mjs has one without).
    watcher = await startWatcher(desktop);
  });
  after(async () => {
    await desktop?.stop();
    await watcher?.stop();
  });

  test('appears centred at 1200x800 and is dark from its first paint', async () => {
    app = desktop.launch();
    windowId = await desktop.waitForWindow(app.child.pid, { interval: 10 });
    // Screens taken from the moment the window maps: no pale frame may show in between.
    const inset = 40;
    for (let shot = 0; shot < 6; shot++) {
      const g = await desktop.geometry(windowId);
      const screen = await desktop.screenshot();
      // Corners and side edges: the page's own background, away from its content.
      for (const [fx, fy] of [[0, 0], [1, 0], [0, 0.5], [1, 0.5], [0, 1], [1, 1]]) {
        const x = Math.round(g.x + inset + fx * (g.width - 2 * inset));
        const y = Math.round(g.y + inset + fy * (g.height - 2 * inset));
        const pixel = screen.pixel(x, y);
        assert.ok(isDark(pixel), `shot ${shot}: pixel at ${x},${y} is ${pixel}`);
      }
    }
    const g = await desktop.geometry(windowId);
    assert.equal(g.width, 1200);
    assert.equal(g.height, 800);
    // Centred as a frame: the title bar shifts the client area down a little.
    assert.ok(Math.abs(g.x + g.width / 2 - SCREEN.width / 2) <= 10, `x ${g.x}`);
    assert.ok(Math.abs(g.y + g.height / 2 - SCREEN.height / 2) <= 30, `y ${g.y}`);
  });

  test('closing the window hides it and the process lives on', async () => {
    await desktop.xdotool('windowactivate', '--sync', windowId);
    await desktop.xdotool('key', '--clearmodifiers', 'alt+F4');
    await waitFor('the window to hide', async () =>
      (await desktop.windows('Quellora', { pid: app.child.pid })).length === 0);
    await sleep(500);
    assert.equal(app.exited, null, app.output);
    // Hidden, not destroyed: the same X window still exists.
    const all = await desktop.windows('Quellora', { pid: app.child.pid, visible: false });
    assert.ok(all.includes(windowId));
  });

  test('the hotkey brings the hidden window to the chamber, then hides it', async () => {
    await desktop.xdotool('key', 'ctrl+shift+s');
    const shown = await desktop.waitForWindow(app.child.pid);
    assert.equal(shown, windowId);
    await waitFor('the window to be active', async () =>
      (await desktop.activeWindow()) === Number(windowId));
    await sleep(300);  // the chamber page loads; the window stays in front
    await desktop.xdotool('key', 'ctrl+shift+s');
    await waitFor('the window to hide again', async () =>
      (await desktop.windows('Quellora', { pid: app.child.pid })).length === 0);
    await desktop.xdotool('key', 'ctrl+shift+s');
    assert.equal(await desktop.waitForWindow(app.child.pid), windowId);
    assert.equal(app.exited, null, app.output);
  });

  test('a second launch is a second process with a window of its own', async () => {
    const second = desktop.launch();
    const secondWindow = await desktop.waitForWindow(second.child.pid);
    assert.notEqual(secondWindow, windowId);
    assert.notEqual(second.child.pid, app.child.pid);
    await sleep(500);
    // The hotkey is already held by the first process: the second still runs.
    assert.equal(second.exited, null, second.output);
    assert.equal(app.exited, null, app.output);

    // Another window has the focus while the first one shows the chamber: the hotkey brings
    // the chamber's window to the front instead of hiding it.
    await desktop.xdotool('windowactivate', '--sync', secondWindow);
    await desktop.xdotool('key', 'ctrl+shift+s');
    await waitFor('the chamber window to come to the front', async () =>
      (await desktop.activeWindow()) === Number(windowId));
    assert.deepEqual(await desktop.windows('Quellora', { pid: app.child.pid }), [windowId]);
  });
});
