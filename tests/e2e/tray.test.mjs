// The real program's tray on a private desktop: the item registers with the desktop's
// StatusNotifierWatcher (also one that appears later), carries its tooltip and menu over
// D-Bus, and its menu actions reach the notification server, the window and the process.
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import path from 'node:path';
import { Desktop, ROOT, buildFeatures, sleep, waitFor } from './support/desktop.mjs';
import {
  CONNECTING, MENU, registeredTray, startNotificationServer, startWatcher, TrayClient,
} from './support/tray.mjs';

const features = buildFeatures();

// The program's own reflections document, so the expected title follows it.
function reflections() {
  return JSON.parse(readFileSync(path.join(ROOT, 'desktop/src/tray/reflections.json'), 'utf8'));
}

describe('tray', { skip: !features.program && 'no built program' }, () => {
  let desktop;
  let notifications;
  let watcher;
  let app;
  let tray;
  let windowId;

  before(async () => {
    desktop = await Desktop.start();
    notifications = await startNotificationServer(desktop);
    watcher = await startWatcher(desktop);
    app = desktop.launch();
  });
  after(async () => {
    await desktop?.stop();
    await notifications?.stop();
    await watcher?.stop();
  });

  test('the item registers with the watcher under its own bus name', async () => {
    tray = await registeredTray(desktop, watcher, { pid: app.child.pid });
    assert.match(tray.service, new RegExp(`^org\\.kde\\.StatusNotifierItem-${app.child.pid}-\\d+$`));
    const [items] = await new TrayClient(desktop, 'org.kde.StatusNotifierWatcher').call(
      '/StatusNotifierWatcher', 'org.freedesktop.DBus.Properties', 'Get', '(ss)',
      ['org.kde.StatusNotifierWatcher', 'RegisteredStatusNotifierItems']);
    assert.deepEqual(items, [tray.service]);
    windowId = await desktop.waitForWindow(app.child.pid);
  });

  test('the item shows its tooltip and opens its menu on any click', async () => {
    const [iconName, pixmaps, title, text] = await tray.property('ToolTip');
    assert.equal(title, 'Quellora Vova-Radodev');
    assert.equal(text, '');
    assert.equal(iconName, '');
    assert.ok(pixmaps.length >= 1, 'the tooltip carries the icon');
    assert.equal(await tray.property('ItemIsMenu'), true);
    assert.equal(await tray.property('Menu'), '/MenuBar');
  });

  test('run where it was built, window and tray show the images the program carries', async () => {
    assert.equal(await tray.property('IconName'), '', 'no icon theme holds the app id here');
    const [[width, height]] = await tray.property('IconPixmap');
    assert.deepEqual([width, height], [32, 32]);
    // The window class is the app id all the same, so an installed entry would match it.
    const wmClass = await desktop.exec('xprop', ['-id', windowId, 'WM_CLASS']);
    assert.equal(wmClass.trim(), `WM_CLASS(STRING) = "${features.identifier}", "${features.identifier}"`);
    const icons = await desktop.exec('xprop', ['-id', windowId, '-notype', '_NET_WM_ICON']);
    assert.match(icons, /Icon \(32 x 32\)/);
  });

  test('the menu holds the eight entries in order, the count line disabled', async () => {
    const entries = await tray.layout();
    assert.deepEqual(entries.map((e) => [e.type ?? 'standard', e.label ?? null, e.enabled ?? null]), [
      ['standard', CONNECTING, false],
      ...MENU.slice(1).map(([id, label]) =>
        (id === 'separator' ? ['separator', null, null] : ['standard', label, true])),
    ]);
    // Byte for byte: the emoji and the ellipsis are single characters.
    assert.equal(Buffer.byteLength(entries[0].label), 43);
    assert.equal(entries[0].label.codePointAt(0), 0x1f7e2);
    assert.equal(entries[1].label.codePointAt(0), 0x1fa94);
    assert.equal(entries[2].label.codePointAt(0), 0x1f3b5);
    assert.equal(entries[3].label.codePointAt(0), 0x1f4d6);
    assert.equal(new Set(entries.map((e) => e.number)).size, 8, 'each entry has its own number');
  });

  test('today’s reflection reaches the notification server', async () => {
    const bodh = reflections();
    const position = Math.floor(Date.now() / 86400000) % bodh.reflections.length;
    const before = (await notifications.records()).length;
    await tray.click('bodh');
    const shown = await waitFor('the notification', async () => {
      const all = await notifications.records();
      return all.length > before && all.slice(before);
    });
    assert.equal(shown.length, 1);
    const [note] = shown;
    // A click right at midnight UTC may see the next day.
    const positions = [position, (position + 1) % bodh.reflections.length];
    const picked = positions.map((p) => bodh.reflections[p])
      .find((r) => note.summary === '📖 Today\'s Zade Vevo · ' + r.theme);
    assert.ok(picked, `title ${note.summary}`);
    assert.equal(note.body, `${picked.text}\n— Reflection inspired by the teachings of His Holiness Shri Oramvel Ji`);
    assert.equal(note.body.split('\n').length, 2, 'exactly one line feed');
    // Not installed: no themed icon to name, but the menu entry's name all the same.
    assert.equal(note.app_icon, '');
    assert.equal(note.hints['desktop-entry'], features.identifier);
    assert.equal(app.exited, null, app.output);
  });

  test('“Open Sanctuary Window” brings the hidden window back to the front', async () => {
    await desktop.xdotool('windowactivate', '--sync', windowId);
    await desktop.xdotool('key', '--clearmodifiers', 'alt+F4');
    await waitFor('the window to hide', async () =>
      (await desktop.windows('Quellora', { pid: app.child.pid })).length === 0);
    await tray.click('open');
    assert.equal(await desktop.waitForWindow(app.child.pid), windowId);
    await waitFor('the window to be active', async () =>
      (await desktop.activeWindow()) === Number(windowId));
    // The count line is untouched by the page while the site is unreachable.
    assert.equal(await tray.countLine(), CONNECTING);
  });

  test('“Quit Quellora” ends the process with code 0 while the window is hidden', async () => {
    await desktop.xdotool('windowactivate', '--sync', windowId);
    await desktop.xdotool('key', '--clearmodifiers', 'alt+F4');
    await waitFor('the window to hide', async () =>
      (await desktop.windows('Quellora', { pid: app.child.pid })).length === 0);
    await tray.click('quit');
    const exited = await Promise.race([app.done, sleep(10000).then(() => 'still running')]);
    assert.deepEqual(exited, { code: 0, signal: null }, app.output);
  });

  test('a watcher that appears later gets the item; quit with the window shown ends with 0', async () => {
    await watcher.stop();
    const second = desktop.launch();
    await desktop.waitForWindow(second.child.pid);
    await sleep(500);
    watcher = await startWatcher(desktop);
    const late = await registeredTray(desktop, watcher, { pid: second.child.pid });
    assert.equal(await late.countLine(), CONNECTING, 'a fresh start shows no count');
    await late.click('quit');
    const exited = await Promise.race([second.done, sleep(10000).then(() => 'still running')]);
    assert.deepEqual(exited, { code: 0, signal: null }, second.output);
  });
});
