// One sitting from the tray while the site is down, with the real program against the reference
// site at its real host name: the count that site pages report reaches the tray and stays when
// the site goes down; "Start 60-Minute Sadhna" leads to the offline chamber; the finished sitting
// survives a restart in the host's queue file; when the site returns, Continue leads to the
// site's chamber, which takes the sitting over and the site credits it once. Then the host
// commands' permissions as the site and the www host see them.
// Runs inside scripts/sandbox; one sitting of one minute in real time.
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { readFile } from 'node:fs/promises';
import path from 'node:path';
import { Desktop, buildFeatures, sleep, waitFor } from './support/desktop.mjs';
import { Driver } from './support/webdriver.mjs';
import { addCookie, clickElement, flushChamber } from './support/page-actions.mjs';
import { siteSkipReason, startTrustedSite } from './support/site.mjs';
import { CONNECTING, registeredTray, startNotificationServer, startWatcher } from './support/tray.mjs';

const features = buildFeatures();
const skip = !features.program ? 'no built program'
  : !features.automation ? 'needs a build with --automation'
    : await siteSkipReason();
const GO = '/sadhna-chamber?start=60';
const BUILTIN_WITH_GO = 'quellora://localhost/index.html?go=/sadhna-chamber%3Fstart%3D60';
const SEVEN = '🟢 7 Active Sadhaks in Dhyan';

const READ_CHAMBER = `
  const q = (s) => document.querySelector(s);
  const items = [...document.querySelectorAll('[data-chamber-list] > li')];
  return {
    chamberHidden: q('[data-chamber-local]') ? q('[data-chamber-local]').hidden : true,
    selected: [...document.querySelectorAll('[data-minutes][aria-checked="true"]')]
      .map((b) => b.getAttribute('data-minutes')),
    backHidden: q('[data-back]') ? q('[data-back]').hidden : true,
    items: items.map((li) => li.getAttribute('data-state')),
    running: !!(window.VMRKChamber && window.VMRKChamber.state().running),
  };`;

describe('one sitting from the tray while the site is down', { skip }, () => {
  let site;
  let desktop;
  let notifications;
  let watcher;
  let driver;
  let tray;
  let queueFile;
  let uuid;

  const queueText = () => readFile(queueFile, 'utf8');
  const queue = async () => JSON.parse(await queueText());
  const chamber = () => driver.execute(READ_CHAMBER);

  before(async () => {
    site = await startTrustedSite();
    desktop = await Desktop.start();
    notifications = await startNotificationServer(desktop);
    watcher = await startWatcher(desktop);
    queueFile = path.join(desktop.dirs.data, features.identifier, 'offline_sadhna_queue.json');
    driver = await Driver.start(desktop);
    tray = await registeredTray(desktop, watcher);
  });
  after(async () => {
    await driver?.stop();
    await desktop?.stop();
    await notifications?.stop();
    await watcher?.stop();
    await site?.stop();
  });

  test('a count reported by a site page reaches the tray’s count line', async () => {
    assert.equal(await tray.countLine(), CONNECTING);
    await site.control.setCount(7);
    await driver.navigate(`${site.origin}/portal`);
    // The bridge script asks the site 1.5 s after the page starts.
    await tray.waitForCountLine(SEVEN);
    const entries = await tray.layout();
    assert.equal(entries[0].enabled, false);
    assert.equal((await tray.property('ToolTip'))[2], 'Quellora Vova-Radodev', 'the count stays out of the tooltip');
  });

  test('“Start 60-Minute Sadhna” on the site goes straight to the site’s chamber', async () => {
    await tray.click('start');
    await waitFor('the site’s chamber', async () => (await driver.url()) === site.origin + GO);
  });

  test('“Start 60-Minute Sadhna” with the site down opens the offline chamber at 60 minutes', async () => {
    await site.control.down();
    // As after a start with the site down: the window shows the built-in page.
    await driver.navigate('quellora://localhost/index.html');
    await tray.click('start');
    await waitFor('the built-in page with the go path', async () => (await driver.url()) === BUILTIN_WITH_GO);
    const shown = await waitFor('the offline chamber', async () => {
      const state = await chamber();
      return state.chamberHidden === false && state.selected[0] === '60' && state;
    }, { timeout: 30000, interval: 250 });
    assert.deepEqual(shown.selected, ['60']);
    assert.equal(shown.running, false, 'the tray chooses the length, the member begins');
    // No page reports any more: the last count stays.
    await sleep(2000);
    assert.equal(await tray.countLine(), SEVEN);
  });

  test('a one-minute sitting ends in the host’s queue file and survives a restart', async () => {
    const started = await driver.execute('window.VMRKChamber.begin(1); return window.VMRKChamber.state();');
    assert.equal(started.running, true);
    await waitFor('the sitting to be handed to the host', async () => {
      const state = await chamber();
      return state.items.length === 1 && state.items[0] === 'handed';
    }, { timeout: 80000, interval: 500 });
    const [record] = await queue();
    assert.equal((await queue()).length, 1);
    assert.equal(record.duration_minutes, 1);
    assert.equal(record.sync_status, 'pending_upload');
    uuid = record.client_session_uuid;
    const kept = await queueText();

    // The program ends the hard way and starts again with the same folders.
    const before = tray.service;
    await driver.stop();
    driver = await Driver.start(desktop);
    tray = await registeredTray(desktop, watcher, { known: [before] });
    assert.equal(await tray.countLine(), CONNECTING, 'the count is not kept across starts');
    assert.equal(await queueText(), kept, 'starting reads the queue file and leaves it as it was');
  });

  test('when the site returns, Continue leads to its chamber, which takes the sitting over once', async () => {
    await tray.click('start');
    await waitFor('the offline chamber again', async () => {
      const state = await chamber();
      return (await driver.url()) === BUILTIN_WITH_GO && state.chamberHidden === false && state;
    }, { timeout: 30000, interval: 250 });
    await site.control.up();
    await waitFor('the Continue line', async () => (await chamber()).backHidden === false,
      { timeout: 30000, interval: 500 });
    await clickElement(driver, '[data-continue]');
    await waitFor('the site’s chamber', async () => (await driver.url()) === site.origin + GO);
    await waitFor('the host’s queue to be taken over', async () => (await queueText()) === '[]');

    // A member signs in in the window; the chamber's next upload credits the sitting.
    const cookie = await site.control.signIn('Mira');
    await addCookie(driver, cookie);
    const credits = await waitFor('the credit', async () => {
      await flushChamber(driver);
      const all = await site.control.credits();
      return all.length > 0 && all;
    }, { interval: 500 });
    assert.deepEqual(credits.map((c) => [c.client_session_uuid, c.member_id, c.duration_minutes]),
      [[uuid, cookie.member.id, 1]]);
    // Another upload and another visit credit nothing twice.
    await flushChamber(driver);
    await driver.navigate(site.origin + '/sadhna-chamber');
    await flushChamber(driver);
    assert.equal((await site.control.credits()).length, 1);
    assert.equal(await queueText(), '[]');
  });

  test('a site page may take the host’s queue but not stash into it; the www host may call nothing', async () => {
    await driver.navigate(site.origin + '/portal');
    const record = { client_session_uuid: '3f0c6a8e-2b1d-4c5e-9a7f-0123456789ab', duration_minutes: 5 };
    const stash = await driver.invoke('stash_offline_queue', { sessions: [record] });
    assert.deepEqual(stash, { error: 'stash_offline_queue not allowed on this page' });
    assert.equal(await queueText(), '[]');
    assert.deepEqual(await driver.invoke('take_offline_queue', {}), { ok: [] });

    await driver.navigate(`https://www.${new URL(site.origin).hostname}/`);
    assert.equal(new URL(await driver.url()).hostname, `www.${new URL(site.origin).hostname}`);
    for (const [command, args] of [['set_active_sadhaks', { n: 3 }], ['take_offline_queue', {}]]) {
      assert.deepEqual(await driver.invoke(command, args), { error: `${command} not allowed on this page` });
    }
    await sleep(500);
    assert.notEqual(await tray.countLine(), '🟢 3 Active Sadhaks in Dhyan');
  });
});
