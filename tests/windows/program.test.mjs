// The Windows program under Wine over the recording engine (the stand-in for the WebView2
// runtime): its notification-area icon docked in trayer, the menu and what each entry does, the
// count line the pages report, balloons, the hotkey and --toggle, the sign-in's browser, and the
// queue file in the roaming application data folder. The pages' calls are played through the
// recording engine by the test build's remote; X shows the icon, the menu and the clicks.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { existsSync } from 'node:fs';
import { mkdir, readFile, rm, writeFile, chmod } from 'node:fs/promises';
import path from 'node:path';

import { WineDesktop, RECORDING_ENGINE, BUILD, waitFor, sleep } from './support/wine-desktop.mjs';

const BUILTIN = 'quellora://localhost';
const START_PAGE = `${BUILTIN}/index.html`;
const MENU = [
  ['🟢 Active Sadhaks in Dhyan: connecting…', false],
  ['🪔 Start 60-Minute Sadhna', true],
  ['🎵 Toggle 432 Hz Ambient Tanpura', true],
  ["📖 Today's Zade Vevo", true],
  ['-', false],
  ['Open Sanctuary Window', true],
  ['Check for Updates...', true],
  ['Quit Quellora', true],
];

// The recording engine is built where the WebView2 SDK was restored (it needs `dotnet`).
const skip = !existsSync(RECORDING_ENGINE) && 'no recording engine: the WebView2 SDK was not restored';

let desktop;
before(async () => { if (!skip) desktop = await WineDesktop.start(); });
after(async () => { await desktop?.stop(); });

// A program over the recording engine, started and on its built-in page.
async function start() {
  await desktop.stopApps();
  const app = desktop.launch(await desktop.programFolder(RECORDING_ENGINE));
  // Asked while it is still being built, the program answers only after a minute (Wine's wait
  // for the notification area): the docked icon, seen from X, says it is built.
  await waitFor('the docked icon', async () => (await desktop.dockedIcons()).length > 0,
    { timeout: 30000, interval: 100 });
  await waitFor('the start page', async () => (await desktop.engineLog()).includes(`navigate ${START_PAGE}`),
    { timeout: 30000, interval: 300 });
  return app;
}

async function navigations() {
  return (await desktop.engineLog()).filter((line) => line.startsWith('navigate '));
}

async function closeMenu() {
  await desktop.xdotool(['key', 'Escape']);
  await waitFor('the menu to close', async () => (await desktop.remote('popup')).result === -1);
}

// A click on a balloon puts it away, so that the menu can open where it was.
async function putBalloonAway() {
  const [icon] = await desktop.dockedIcons();
  await desktop.xdotool(['mousemove', String(icon.x - 200), String(icon.y + 40), 'click', '1']);
  await sleep(500);
}

async function quitFromMenu(app) {
  await desktop.chooseFromMenu('Quit Quellora');
  assert.deepEqual(await app.done, { code: 0, signal: null });
}

test('the icon docks with its tooltip; both buttons open the menu; the count line follows the pages', { skip }, async () => {
  const app = await start();
  assert.equal((await desktop.dockedIcons()).length, 1);
  assert.ok(await desktop.hoverIcon('Quellora Vova-Radodev'));

  for (const button of [1, 3]) {
    const entries = await desktop.openMenu(button);
    assert.deepEqual(entries.map((e) => [e.label, e.enabled]), MENU);
    await closeMenu();
  }

  // The site's pages report the count; the www host and the built-in text never change it wrongly.
  for (const [n, text] of [[27, '🟢 27 Active Sadhaks in Dhyan'], [1, '🟢 1 Active Sadhak in Dhyan'],
    [0, '🟢 0 Active Sadhaks in Dhyan']]) {
    const answer = await desktop.invoke('set_active_sadhaks', { n }, BUILD.siteOrigin);
    assert.deepEqual(answer, { status: 200, body: 'null' });
    const [count] = await desktop.openMenu();
    assert.deepEqual([count.label, count.enabled], [text, false]);
    await closeMenu();
  }
  const refused = await desktop.invoke('set_active_sadhaks', { n: 5 },
    BUILD.siteOrigin.replace('://', '://www.'));
  assert.equal(refused.status, 400);
  const [count] = await desktop.openMenu();
  assert.equal(count.label, '🟢 0 Active Sadhaks in Dhyan');
  await closeMenu();

  assert.ok(await desktop.hoverIcon('Quellora Vova-Radodev'));
  await quitFromMenu(app);
});

test('each menu entry does its action, and Quit Quellora ends the program with 0', { skip }, async () => {
  const app = await start();

  await desktop.chooseFromMenu('🪔 Start 60-Minute Sadhna');
  const chamber = `navigate ${START_PAGE}?go=/sadhna-chamber%3Fstart%3D60`;
  await waitFor('the chamber with a 60-minute start', async () => (await navigations()).at(-1) === chamber);

  // The window shows the built-in page asked for the chamber: the drone toggles in place.
  const before = (await navigations()).length;
  await desktop.chooseFromMenu('🎵 Toggle 432 Hz Ambient Tanpura');
  await waitFor('the drone toggled', async () => (await desktop.engineLog())
    .includes('execute_script window.VMRKChamber && window.VMRKChamber.toggleDrone()'));
  assert.equal((await navigations()).length, before);

  await desktop.chooseFromMenu('Open Sanctuary Window');
  await waitFor('the portal', async () => (await navigations()).at(-1) === `navigate ${START_PAGE}?go=/portal`);
  assert.deepEqual(await desktop.windowState('QuelloraFrame'), { visible: true, focused: true });

  // Closing the window hides it; the process and its icon stay.
  await desktop.probe('close', 'QuelloraFrame');
  await waitFor('the window hidden', async () => !(await desktop.windowState('QuelloraFrame')).visible);
  assert.equal(app.exited, null);
  assert.equal((await desktop.dockedIcons()).length, 1);

  // Today's reflection is a balloon from the icon.
  await desktop.chooseFromMenu("📖 Today's Zade Vevo");
  await waitFor('the reflection balloon', async () => (await desktop.tooltips())
    .some((text) => text.endsWith('— Reflection inspired by the teachings of His Holiness Shri Oramvel Ji')));
  await putBalloonAway();

  // An update check, with no site to ask here, says so in a balloon.
  await desktop.chooseFromMenu('Check for Updates...');
  await waitFor('the update notice', async () => (await desktop.tooltips())
    .includes("Couldn't check for updates (offline?). Your sadhna works offline all the same."),
  { timeout: 60000, interval: 250 });
  await putBalloonAway();

  await quitFromMenu(app);
});

test('the hotkey brings the chamber up and hides it; --toggle brings it back without a reload', { skip }, async () => {
  const app = await start();
  // Wine delivers a hotkey only while one of its windows has the focus (Windows: always).
  await desktop.probe('activate', 'QuelloraFrame');
  await desktop.xdotool(['key', 'ctrl+shift+s']);
  const chamber = `navigate ${START_PAGE}?go=/sadhna-chamber`;
  await waitFor('the chamber', async () => (await navigations()).at(-1) === chamber);
  const shown = (await navigations()).length;

  await desktop.probe('activate', 'QuelloraFrame');
  await desktop.xdotool(['key', 'ctrl+shift+s']);
  await waitFor('the window hidden', async () => !(await desktop.windowState('QuelloraFrame')).visible);

  const toggle = desktop.launch(path.dirname(app.child.spawnargs[1]), { args: ['--toggle'] });
  assert.deepEqual(await toggle.done, { code: 0, signal: null });
  await waitFor('the window shown again', async () => (await desktop.windowState('QuelloraFrame')).visible);
  assert.equal((await navigations()).length, shown);
  await quitFromMenu(app);
});

test('a sign-in opens the browser the system names, with the listener\'s port and the proofs', { skip }, async () => {
  const recorded = path.join(desktop.folder, 'browser.txt');
  const browser = path.join(desktop.folder, 'browser.sh');
  await writeFile(browser, `#!/bin/sh\nprintf '%s\\n' "$@" >> '${recorded}'\n`);
  await chmod(browser, 0o755);
  await desktop.wine(['reg', 'add', 'HKCU\\Software\\Wine\\WineBrowser', '/v', 'Browsers', '/t', 'REG_SZ',
    '/d', browser, '/f']);
  const app = await start();
  const startUrl = `${BUILD.siteOrigin}/api.php?action=google_sign_in_start&lang=en`;
  const answer = await desktop.invoke('google_sign_in_begin', { startUrl }, BUILD.siteOrigin);
  assert.equal(answer.status, 200);
  const port = Number(answer.body);
  assert.ok(port > 0);
  const opened = await waitFor('the browser', async () => (await readFile(recorded, 'utf8').catch(() => '')).trim());
  assert.match(opened, new RegExp(`^${startUrl.replace(/[.?]/g, '\\$&')}&desktop=${port}&dc=[A-Za-z0-9_-]{43}&ds=[A-Za-z0-9_-]{43}$`));
  await quitFromMenu(app);
});

test('the queue file is read from and written to the roaming application data folder', { skip }, async () => {
  const folder = path.join(desktop.roamingFolder(), BUILD.identifier);
  const file = path.join(folder, 'offline_sadhna_queue.json');
  const kept = { client_session_uuid: '6f1c2b9e-3d4a-4e5f-8a7b-1c2d3e4f5a6b', duration_minutes: 20 };
  await mkdir(folder, { recursive: true });
  await writeFile(file, JSON.stringify([kept]));
  const app = await start();

  const taken = await desktop.invoke('take_offline_queue', {}, BUILTIN);
  assert.deepEqual({ status: taken.status, body: JSON.parse(taken.body) }, { status: 200, body: [kept] });

  const added = { client_session_uuid: '0b9a8c7d-6e5f-4a3b-9c2d-1e0f9a8b7c6d', duration_minutes: 60 };
  const stashed = await desktop.invoke('stash_offline_queue', { sessions: [added] }, BUILTIN);
  assert.deepEqual(stashed, { status: 200, body: '2' });
  assert.deepEqual(JSON.parse(await readFile(file, 'utf8')), [kept, added]);
  // A site page may not stash.
  const refused = await desktop.invoke('stash_offline_queue', { sessions: [] }, BUILD.siteOrigin);
  assert.equal(refused.status, 400);
  await quitFromMenu(app);
  await rm(folder, { recursive: true, force: true });
});
