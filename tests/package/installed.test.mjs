// The Debian package unpacked into a temporary root and run from there as installed: the
// window maps dark under the app's class, the tray and notifications carry the app's identity
// from the icon theme, a sitting driven by the keyboard with the site down reaches the queue
// file, and the release build refuses WebDriver automation.
// Runs inside scripts/sandbox (no route to the site: it is down); one sitting of one minute.
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { mkdtemp, readFile, rm } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { Desktop, isDark, sleep, waitFor } from '../e2e/support/desktop.mjs';
import { Driver } from '../e2e/support/webdriver.mjs';
import { registeredTray, startNotificationServer, startWatcher } from '../e2e/support/tray.mjs';
import { APP_ID, artefacts, run } from './support/artefacts.mjs';

const skip = process.env.QUELLORA_IN_SANDBOX === '1' ? false : 'runs inside scripts/sandbox';

describe('the package, unpacked and run as installed', { skip }, () => {
  let root;
  let program;
  let desktop;
  let notifications;
  let watcher;
  let app;
  let windowId;
  let tray;
  let queueFile;

  before(async () => {
    const built = await artefacts();
    root = await mkdtemp(path.join(tmpdir(), 'quellora-root-'));
    await run('dpkg-deb', ['-x', built.deb, root]);
    program = path.join(root, 'usr/bin/quellora');
    desktop = await Desktop.start();
    // The unpacked /usr/share comes first, as /usr/share does for an installed package.
    desktop.env.XDG_DATA_DIRS = `${root}/usr/share:${desktop.env.XDG_DATA_DIRS}`;
    notifications = await startNotificationServer(desktop);
    watcher = await startWatcher(desktop);
    queueFile = path.join(desktop.dirs.data, APP_ID, 'offline_sadhna_queue.json');
  });
  after(async () => {
    await desktop?.stop();
    await notifications?.stop();
    await watcher?.stop();
    if (root) await rm(root, { recursive: true, force: true });
  });

  test('the window maps dark under the app id’s class, with the theme’s icon', async () => {
    app = desktop.launch({ program });
    windowId = await desktop.waitForWindow(app.child.pid, { timeout: 30000 });
    const g = await desktop.geometry(windowId);
    const screen = await desktop.screenshot();
    for (const [fx, fy] of [[0, 0], [1, 0], [0, 1], [1, 1]]) {
      const x = Math.round(g.x + 40 + fx * (g.width - 80));
      const y = Math.round(g.y + 40 + fy * (g.height - 80));
      assert.ok(isDark(screen.pixel(x, y)), `pixel at ${x},${y} is ${screen.pixel(x, y)}`);
    }
    const wmClass = await desktop.exec('xprop', ['-id', windowId, 'WM_CLASS']);
    assert.equal(wmClass.trim(), `WM_CLASS(STRING) = "${APP_ID}", "${APP_ID}"`);
    // GTK sends a theme icon to the window manager as pixels too.
    const icon = await desktop.exec('xprop', ['-id', windowId, '-notype', '_NET_WM_ICON']);
    assert.match(icon, /Icon \(\d+ x \d+\)/);
  });

  test('the tray registers under the theme’s icon name; notifications name the app', async () => {
    tray = await registeredTray(desktop, watcher, { pid: app.child.pid });
    assert.equal(await tray.property('IconName'), APP_ID);
    await tray.click('bodh');
    const [note] = await waitFor('the reflection', async () => {
      const all = await notifications.records();
      return all.length > 0 && all;
    });
    assert.equal(note.app_name, 'Quellora');
    assert.equal(note.app_icon, APP_ID);
    assert.equal(note.hints['desktop-entry'], APP_ID);
  });

  test('with the site down, a sitting begun and ended from the keyboard reaches the queue file', async () => {
    await tray.click('start');
    // The built-in page gives up on the site within its probe's 5 s and shows the chamber.
    await sleep(12000);
    await desktop.xdotool('windowactivate', '--sync', windowId);
    // Tab order of the offline chamber: the four lengths (60 preselected), then "Begin".
    await desktop.xdotool('key', '--delay', '100', 'Tab', 'Tab', 'Tab', 'Tab', 'Tab', 'Return');
    const begun = Date.now();
    await sleep(61000 - (Date.now() - begun));
    // While sitting, "End sitting" is the first control the keyboard reaches.
    await desktop.xdotool('windowactivate', '--sync', windowId);
    await desktop.xdotool('key', '--delay', '100', 'Tab', 'Return');
    const records = await waitFor('the sitting in the queue file', async () => {
      const list = JSON.parse(await readFile(queueFile, 'utf8'));
      return list.length > 0 && list;
    }, { timeout: 15000, interval: 250 });
    assert.equal(records.length, 1);
    assert.equal(records[0].duration_minutes, 1);
    assert.equal(records[0].sync_status, 'pending_upload');
  });

  test('gives WebDriver no session: the release build has no automation', async () => {
    // An automation build answers within a few seconds; this one starts but never does.
    const before = await desktop.windows();
    const session = Driver.start(desktop, { program, sessionTimeout: 20000 }).then(async (driver) => {
      await driver.stop();
      return 'a session was opened';
    }, (error) => error.message);
    await waitFor('the program started by WebDriver', async () =>
      (await desktop.windows()).some((id) => !before.includes(id)), { timeout: 20000 });
    assert.match(await session, /aborted|timeout/i);
  });
});
