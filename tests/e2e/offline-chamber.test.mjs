// The built-in page inside the real program against the reference site at its real host name:
// site up, the window ends on the site; site down, the page becomes the offline chamber, a
// sitting run there reaches the host's queue file, the page probes nothing while the window is
// minimised, and when the site returns, Continue leads back to the site, whose chamber page
// takes the sitting over and credits it to the member.
// Runs inside scripts/sandbox (scripts/test does that); one program for the whole story.
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { readFile } from 'node:fs/promises';
import path from 'node:path';
import { Desktop, buildFeatures, sleep, waitFor } from './support/desktop.mjs';
import { Driver } from './support/webdriver.mjs';
import { addCookie, clickElement, flushChamber } from './support/page-actions.mjs';
import { siteSkipReason, startTrustedSite } from './support/site.mjs';

const features = buildFeatures();
const skip = !features.program ? 'no built program'
  : !features.automation ? 'needs a build with --automation'
    : await siteSkipReason();
const BUILTIN_PAGE = 'quellora://localhost/index.html';
const GO = '/sadhna-chamber?start=15';

// What the built-in page shows, read in one go.
const READ_PAGE = `
  const q = (s) => document.querySelector(s);
  const text = (s) => (q(s) ? q(s).textContent.trim() : null);
  const checked = [...document.querySelectorAll('[data-minutes][aria-checked="true"]')];
  const items = [...document.querySelectorAll('[data-chamber-list] > li')];
  return {
    splashHidden: q('[data-splash]').hidden,
    chamberHidden: q('[data-chamber-local]').hidden,
    status: text('[data-status]'),
    selected: checked.map((b) => b.getAttribute('data-minutes')),
    phase: text('[data-chamber-phase]'),
    time: text('[data-chamber-time]'),
    backHidden: q('[data-back]').hidden,
    continueText: text('[data-continue]'),
    pending: q('[data-chamber-local]').getAttribute('data-pending'),
    items: items.map((li) => ({
      state: li.getAttribute('data-state'),
      minutes: li.querySelector('.chamber__item-m')?.textContent,
      label: li.querySelector('.chamber__item-s')?.textContent,
    })),
    engine: typeof window.VMRKChamber === 'object',
    running: !!(window.VMRKChamber && window.VMRKChamber.state().running),
  };`;

const OUTBOX = `
  const done = arguments[arguments.length - 1];
  const wait = () => (window.VMRKChamber ? window.VMRKChamber._outbox().then(done, (e) => done(String(e)))
    : setTimeout(wait, 100));
  wait();`;

describe('the built-in page in the real program, against the reference site', { skip }, () => {
  let desktop;
  let site;
  let driver;
  let queueFile;
  let uuid;

  const page = () => driver.execute(READ_PAGE);
  const queue = async () => JSON.parse(await readFile(queueFile, 'utf8'));

  before(async () => {
    site = await startTrustedSite();
    desktop = await Desktop.start();
    queueFile = path.join(desktop.dirs.data, features.identifier, 'offline_sadhna_queue.json');
    driver = await Driver.start(desktop);
  });
  after(async () => {
    await driver?.stop();
    await desktop?.stop();
    await site?.stop();
  });

  test('with the site up, the window ends on the site’s portal', async () => {
    await driver.navigate(BUILTIN_PAGE);
    const portal = `${site.origin}/portal`;
    await waitFor('the portal', async () => (await driver.url()) === portal);
    assert.equal(await driver.execute('return document.title;'), 'Quellora Portal');
    const probes = (await site.control.requests()).filter((r) => r.action === 'health');
    assert.ok(probes.length >= 1, 'the page probed the site first');
  });

  test('with the site down, the page becomes the offline chamber with the asked length', async () => {
    await site.control.down();
    await driver.navigate(`${BUILTIN_PAGE}?go=${encodeURIComponent(GO)}`);
    const shown = await waitFor('the chamber', async () => {
      const state = await page();
      return state.chamberHidden === false && state.selected[0] === '15' && state;
    });
    assert.equal(shown.splashHidden, true);
    assert.equal(shown.status, 'Offline: opening the Vozedu Rizezor…');
    assert.deepEqual(shown.selected, ['15']);
    assert.equal(shown.time, '15:00');
    assert.equal(shown.running, false, 'choosing a length begins nothing');
    assert.equal(shown.backHidden, true);
    assert.equal(await driver.url(), `${BUILTIN_PAGE}?go=${encodeURIComponent(GO)}`);
  });

  test('a one-minute sitting runs to its end and is handed to the host’s queue file', async () => {
    assert.equal(await driver.execute('window.VMRKChamber.begin(1); return window.VMRKChamber.state();')
      .then((s) => s.running && s.minutes), 1);
    const sitting = await page();
    assert.equal(sitting.phase, 'In dhyan · 1 minutes');
    assert.deepEqual(sitting.selected, [], 'a length outside the buttons marks none');

    // Real time: the sitting completes on its own at its planned end.
    const kept = await waitFor('the sitting to be kept', async () => {
      const state = await page();
      return state.items.length === 1 && state.items[0].state === 'handed' && state;
    }, { timeout: 80000, interval: 500 });
    assert.equal(kept.running, false);
    assert.equal(kept.phase, 'Sitting complete · 1 minutes. Velmoa 🙏');
    assert.deepEqual(kept.items, [{ state: 'handed', minutes: '1 min', label: 'Kept by the app ✓' }]);
    assert.equal(kept.pending, '0');

    const [row] = await driver.executeAsync(OUTBOX);
    uuid = row.client_session_uuid;
    assert.match(uuid, /^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$/);

    const records = await queue();
    assert.equal(records.length, 1);
    const [record] = records;
    assert.equal(record.client_session_uuid, uuid);
    assert.equal(record.sync_status, 'pending_upload');
    assert.equal(record.duration_minutes, 1);
    assert.equal(record.client, 'desktop');
    assert.equal(record.user_id, null);
    assert.equal(Date.parse(record.completed_at) - Date.parse(record.started_at), 60000,
      'a sitting that ran its time ends at its planned end');
    assert.deepEqual(Object.keys(record), Object.keys(record).sort(), 'members in byte order');
  });

  test('minimised, the page probes nothing; shown again, it finds the site back', async () => {
    assert.equal((await page()).backHidden, true, 'no Continue while the site is down');
    const [windowId] = await desktop.windows('Quellora');
    await desktop.xdotool('windowminimize', '--sync', windowId);
    await waitFor('the page to be hidden', () => driver.execute('return document.hidden;'));
    await site.control.up();
    // Longer than one 20 s period of the page's re-probe: a probe would reach the site now.
    const since = new Date().toISOString();
    await sleep(21000);
    const health = (await site.control.requests()).filter((r) => r.action === 'health' && r.at > since);
    assert.deepEqual(health, []);
    assert.equal((await page()).backHidden, true);

    await desktop.xdotool('windowactivate', '--sync', windowId);
    await waitFor('the Continue line', async () => !(await page()).backHidden, { timeout: 30000 });
  });

  test('when the site returns, Continue leads to the site, whose chamber takes the sitting over', async () => {
    const back = await page();
    assert.equal(back.backHidden, false);
    assert.equal(back.continueText, `${new URL(site.origin).hostname} is reachable again · Continue →`);

    // Nothing waits in the page's own outbox (the host keeps it), so Continue takes the go path.
    await clickElement(driver, '[data-continue]');
    await waitFor('the site’s chamber', async () => (await driver.url()) === site.origin + GO);

    // The site's chamber page takes the host's queue into its outbox and acknowledges it.
    await waitFor('the host’s queue to be taken over', async () => (await queue()).length === 0);
    const rows = await driver.executeAsync(OUTBOX);
    assert.deepEqual(rows.map((r) => [r.client_session_uuid, r.sync_status, r.duration_minutes]),
      [[uuid, 'pending_upload', 1]]);

    // Once a member signs in, the next flush credits the sitting to the account.
    const cookie = await site.control.signIn('Mira');
    await addCookie(driver, cookie);
    // A flush still running from the page's start returns at once: ask again until one sends.
    const credits = await waitFor('the credit', async () => {
      await flushChamber(driver);
      const all = await site.control.credits();
      return all.length > 0 && all;
    }, { interval: 500 });
    assert.deepEqual(credits.map((c) => [c.client_session_uuid, c.member_id, c.duration_minutes, c.client]),
      [[uuid, cookie.member.id, 1, 'desktop']]);
  });
});
