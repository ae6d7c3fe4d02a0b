// The chamber's outbox and its sync, on the reference site's chamber page (and
// on the built-in page where the host hand-over matters).
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { randomUUID } from 'node:crypto';
import {
  builtInSetup, launchBrowser, newContext, closedPort, settle, until, pausedClock, T0, startTestSite, openPage,
  openOfflineChamber, putRows, countRows, storedKeys,
} from './support/index.mjs';

let browser;
let site;

before(async () => {
  browser = await launchBrowser();
  site = await startTestSite();
});

after(async () => {
  await browser?.close();
  await site?.stop();
});

const DAY = 86400000;
const iso = (ms) => new Date(ms).toISOString();

// Dated by the real clock, as the site reckons the daily chain by its own.
function sitting(over = {}) {
  const start = Date.now() - 3 * 3600000;
  return {
    client_session_uuid: randomUUID(),
    user_id: null,
    duration_minutes: 20,
    started_at: iso(start),
    completed_at: iso(start + 20 * 60000),
    sync_status: 'pending_upload',
    client: 'desktop',
    kept_at: iso(start + 20 * 60000),
    ...over,
  };
}

// The site's chamber page in a fresh profile: optionally signed in, with a host
// whose queue holds `take`.
function openSiteChamber({ member, take, host = {}, init = [], prepare, path = '/sadhna-chamber' } = {}) {
  return openPage(browser, site.origin + path, {
    prepare: async (context) => {
      if (prepare) await prepare(context);
      if (member) await context.addCookies([await site.control.signIn(member)]);
    },
    host: { take_offline_queue: () => take ?? [], ack_offline_queue: (a) => a.ids.length, ...host },
    init,
  });
}

const note = (page) => page.evaluate(() => window.VMRKChamber.state().note);
const outbox = (page) => page.evaluate(() => window.VMRKChamber._outbox());
const uploads = async () =>
  (await site.control.requests()).filter((r) => r.action === 'sync_offline_sadhna');
const published = (page) => until(() => page.evaluate(() => !!window.VMRKChamber));
const noteIs = (page, expected) => until(async () => (await note(page)) === expected).catch(async () => {
  assert.equal(await note(page), expected);
});

test('take-over, then acknowledgement, then uploads in batches of 50', async () => {
  await site.control.reset();
  const good = Array.from({ length: 120 }, () => sitting());
  const bad = [
    sitting({ duration_minutes: undefined }),
    sitting({ duration_minutes: 0 }),
    sitting({ client_session_uuid: '' }),
    'not a record',
  ];
  let rowsAtAck = null;
  const opened = await openSiteChamber({
    member: 'Mira',
    take: [...good.slice(0, 60), ...bad, ...good.slice(60)].map((r) => (typeof r === 'object' ? { ...r, sync_status: 'handed' } : r)),
    host: {
      ack_offline_queue: async (args, source) => {
        rowsAtAck = await countRows(source.page, 'outbox');
        return args.ids.length;
      },
    },
  });
  const { page } = opened;
  await until(() => rowsAtAck !== null);
  const [ack] = opened.host.of('ack_offline_queue');
  assert.deepEqual(ack.args.ids.sort(), good.map((r) => r.client_session_uuid).sort());
  assert.equal(rowsAtAck, 120, 'acknowledged only once the rows were in the outbox');
  const takeIndex = opened.host.calls.findIndex((c) => c.command === 'take_offline_queue');
  assert.ok(takeIndex >= 0 && takeIndex < opened.host.calls.indexOf(ack));

  await noteIs(page, '✓ 20 sittings reached your Quellora account · daily chain: 1 day.');
  const sent = await uploads();
  assert.deepEqual(sent.map((r) => r.body.sessions.length), [50, 50, 20]);
  const { member } = await site.control.signIn('Mira');
  for (const r of sent) {
    assert.equal(r.body.client, 'desktop');
    for (const s of r.body.sessions) {
      assert.deepEqual(Object.keys(s).sort(), ['client_session_uuid', 'completed_at', 'duration_minutes', 'started_at', 'user_id']);
      assert.equal(s.user_id, member.id);
    }
  }
  const rows = await outbox(page);
  assert.equal(rows.length, 120);
  for (const row of rows) {
    assert.equal(row.sync_status, 'synced');
    assert.equal(row.user_id, member.id);
    assert.equal(row.client, 'desktop');
    assert.equal(row.synced_at, iso(T0.getTime()));
  }
  assert.equal(await page.getAttribute('[data-chamber]', 'data-pending'), '0');
  assert.equal(await page.$$eval('[data-chamber-list] .chamber__item', (els) => els.length), 20);
  await opened.context.close();
});

test('a failing batch stops those behind it; the retry after 30 s sends the rest', async () => {
  await site.control.reset();
  const sizes = [];
  const { context, page } = await openSiteChamber({
    member: 'Mira',
    take: Array.from({ length: 120 }, () => sitting()),
    prepare: (ctx) => ctx.route('**/api.php?action=sync_offline_sadhna', async (route) => {
      sizes.push(JSON.parse(route.request().postData()).sessions.length);
      if (sizes.length === 2) await route.fulfill({ status: 503, contentType: 'application/json', body: '{"ok":false,"error":"Busy."}' });
      else await route.continue();
    }),
  });
  await noteIs(page, 'Busy. Will try again in 30 s.');
  assert.deepEqual(sizes, [50, 50]);
  assert.equal((await outbox(page)).filter((r) => r.sync_status === 'pending_upload').length, 70);
  assert.equal(await page.getAttribute('[data-chamber]', 'data-pending'), '70');
  await page.clock.runFor(30000);
  await until(async () => (await outbox(page)).every((r) => r.sync_status === 'synced'));
  assert.deepEqual(sizes, [50, 50, 50, 20]);
  await context.close();
});

test('failures back off 30 s, 1, 2, 4, 8 and 10 min; a success or a 401 starts over', async () => {
  await site.control.reset();
  await site.control.force(503);
  const { context, page } = await openSiteChamber({ member: 'Mira', take: [sitting()] });
  try {
    const busy = 'The site is busy just now. Will try again in ';
    await noteIs(page, `${busy}30 s.`);
    // The start-up flush may still hold the lock for its last steps; a call made
    // meanwhile is skipped, so wait for the first call that really runs.
    await until(async () => {
      await page.evaluate(() => window.VMRKChamber.flush());
      return (await note(page)) !== `${busy}30 s.`;
    });
    assert.equal(await note(page), `${busy}1 min.`);
    for (const wait of ['2 min', '4 min', '8 min', '10 min', '10 min']) {
      await page.evaluate(() => window.VMRKChamber.flush());
      assert.equal(await note(page), `${busy}${wait}.`);
    }
    await site.control.force(401);
    await page.evaluate(() => window.VMRKChamber.flush());
    assert.equal(await note(page), 'Sign in to the Quellora Portal to sync your sittings. They stay safe here until then.');
    assert.equal((await outbox(page))[0].sync_status, 'pending_upload');
    await site.control.force(403);
    await page.evaluate(() => window.VMRKChamber.flush());
    assert.equal(await note(page), 'This account may not sync sittings. Will try again in 30 s.');
    await site.control.force(null);
    await page.evaluate(() => window.VMRKChamber.flush());
    assert.equal(await note(page), '✓ 1 sitting reached your Quellora account · daily chain: 1 day.');
    await page.evaluate(() => window.VMRKChamber.flush());
    assert.equal(await note(page), '✓ Every sitting on this device has reached your Quellora account.');
  } finally {
    await site.control.force(null);
    await context.close();
  }
});

test('sign-in notes: who the waiting sittings belong to', async () => {
  await site.control.reset();
  const { member: other } = await site.control.signIn('Other');
  const cases = [
    { member: null, take: [sitting(), sitting()], note: 'Sign in to the Quellora Portal to sync 2 sittings. They stay safe here until then.' },
    { member: null, take: [sitting()], note: 'Sign in to the Quellora Portal to sync 1 sitting. They stay safe here until then.' },
    { member: 'Asha', take: [sitting({ user_id: other.id })], note: '1 sitting waits for another member to sign in on this device.' },
    {
      member: null,
      take: [sitting({ user_id: other.id }), sitting({ user_id: other.id }), sitting({ user_id: other.id })],
      note: '3 sittings wait for you to sign in.',
    },
  ];
  for (const c of cases) {
    const { context, page } = await openSiteChamber(c);
    await noteIs(page, c.note);
    assert.equal(await page.textContent('[data-chamber-sync]'), c.note);
    assert.equal((await uploads()).length, 0);
    await context.close();
  }
});

test('rejected sittings are marked with their reason; forbidden ones stay waiting', async () => {
  await site.control.reset();
  const [fine, odd, forbidden] = [sitting(), sitting(), sitting()];
  const reason = 'Too <short> & "odd" \'x\'';
  await site.control.reject([odd.client_session_uuid], 'too_short', reason);
  await site.control.reject([forbidden.client_session_uuid], 'forbidden', 'No.');
  const { context, page } = await openSiteChamber({ member: 'Mira', take: [fine, odd, forbidden] });
  await noteIs(page, `✓ 1 sitting reached your Quellora account · daily chain: 1 day · 1 could not be counted: ${reason}`);
  const byId = Object.fromEntries((await outbox(page)).map((r) => [r.client_session_uuid, r]));
  assert.equal(byId[fine.client_session_uuid].sync_status, 'synced');
  assert.equal(byId[odd.client_session_uuid].sync_status, 'rejected');
  assert.equal(byId[odd.client_session_uuid].reason, reason);
  assert.equal(byId[forbidden.client_session_uuid].sync_status, 'pending_upload');
  const item = page.locator(`[data-chamber-list] [data-state="rejected"] .chamber__item-s`);
  assert.equal(await item.textContent(), 'Not counted');
  assert.equal(await item.getAttribute('title'), reason);
  assert.equal(await page.getAttribute('[data-chamber]', 'data-pending'), '1');
  await context.close();
});

test('the list: newest 20, labels, escaping, and every waiting row counted', async () => {
  const { context, page } = await openSiteChamber({});
  await published(page);
  const base = T0.getTime() - DAY;
  const rows = Array.from({ length: 22 }, (_, i) => sitting({
    completed_at: iso(base + i * 60000),
    sync_status: ['pending_upload', 'synced', 'handed', 'rejected'][i % 4],
    synced_at: iso(base),
  }));
  rows[21] = { ...rows[21], sync_status: '<b>odd</b>', duration_minutes: '<i>5</i>', reason: '"><img src=x>' };
  await putRows(page, 'outbox', rows);
  await page.reload();
  await until(() => page.getAttribute('[data-chamber]', 'data-pending'));
  const items = await page.$$eval('[data-chamber-list] > li', (els) => els.map((li) => ({
    cls: li.className,
    state: li.getAttribute('data-state'),
    m: li.querySelector('.chamber__item-m').textContent,
    s: li.querySelector('.chamber__item-s').textContent,
    title: li.querySelector('.chamber__item-s').getAttribute('title'),
    elements: li.querySelectorAll('*').length,
  })));
  assert.equal(items.length, 20);
  assert.deepEqual(items[0], { cls: 'chamber__item', state: '<b>odd</b>', m: '<i>5</i> min', s: '<b>odd</b>', title: '"><img src=x>', elements: 3 });
  assert.deepEqual(items.slice(1, 5).map((i) => i.s), ['Waiting to sync', 'Not counted', 'Kept by the app ✓', 'Synced ✓']);
  assert.equal(await page.getAttribute('[data-chamber]', 'data-pending'), '6', 'also the oldest, not shown');
  assert.equal(await page.textContent('[data-chamber-net]'), '● Online');
  assert.equal(await page.getAttribute('[data-chamber-net]', 'data-online'), 'true');
  await context.setOffline(true);
  await until(async () => (await page.getAttribute('[data-chamber-net]', 'data-online')) === 'false');
  assert.equal(await page.textContent('[data-chamber-net]'), '○ Offline: sittings are kept on this device');
  await context.close();
});

test('prune: finished rows go after 30 days, waiting rows never', async () => {
  const { context, page } = await openSiteChamber({});
  await published(page);
  const t = T0.getTime();
  const rows = {
    old: sitting({ sync_status: 'synced', synced_at: iso(t - 31 * DAY) }),
    recent: sitting({ sync_status: 'handed', synced_at: iso(t - 29 * DAY) }),
    oldNoSyncedAt: sitting({ sync_status: 'rejected', kept_at: iso(t - 31 * DAY) }),
    ancientPending: sitting({ kept_at: iso(t - 365 * DAY), user_id: 99999 }),
  };
  await putRows(page, 'outbox', Object.values(rows));
  // A flush called while the start-up flush still holds the lock is skipped: call again.
  await until(async () => {
    await page.evaluate(() => window.VMRKChamber.flush());
    return (await outbox(page)).length < 4;
  });
  const left = (await outbox(page)).map((r) => r.client_session_uuid).sort();
  assert.deepEqual(left, [rows.recent.client_session_uuid, rows.ancientPending.client_session_uuid].sort());
  await context.close();
});

test('two tabs that come online together: only one sends', async () => {
  await site.control.reset();
  const context = await newContext(browser);
  await context.addCookies([await site.control.signIn('Mira')]);
  const first = await context.newPage();
  await pausedClock(first);
  const second = await context.newPage();
  await first.goto(`${site.origin}/sadhna-chamber`);
  await second.goto(`${site.origin}/sadhna-chamber`);
  await published(first);
  await published(second);
  await context.setOffline(true);
  await first.click('[data-chamber-begin]');
  await first.clock.runFor(61000);
  await first.click('[data-chamber-end]');
  await until(async () => (await outbox(second)).length === 1);
  await site.control.slow(800);
  try {
    await context.setOffline(false);
    await until(async () => (await outbox(first))[0].sync_status === 'synced');
    await settle(1500);
    assert.equal((await uploads()).length, 1);
  } finally {
    await site.control.slow(0);
    await context.close();
  }
});

test('the site chamber opened with start=: the length and the prompt', async () => {
  const cases = [{ start: '45', checked: '45' }, { start: '20', checked: '60' }];
  for (const c of cases) {
    const { context, page } = await openSiteChamber({ path: `/sadhna-chamber?start=${c.start}` });
    await published(page);
    const marked = await page.$$eval('[data-minutes][aria-checked="true"]', (els) => els.map((e) => e.dataset.minutes));
    assert.deepEqual(marked, [c.checked]);
    assert.equal(await page.textContent('[data-chamber-phase]'), 'Tap 🪔 Begin Sadhna when you are seated.');
    assert.equal((await page.evaluate(() => window.VMRKChamber.state())).running, false);
    await context.close();
  }
});

test('without IndexedDB the outbox lives in localStorage; without both, the host keeps its queue', async () => {
  // Built-in page, no IndexedDB, the host refusing the hand-over.
  const setup = await builtInSetup(`https://127.0.0.1:${await closedPort()}`);
  const { context, page } = await openOfflineChamber(browser, setup, {
    host: { stash_offline_queue: () => { throw new Error('no app data folder'); } },
    init: () => { Object.defineProperty(window, 'indexedDB', { value: undefined }); },
  });
  await page.click('[data-chamber-begin]');
  await page.clock.runFor(61000);
  await page.click('[data-chamber-end]');
  const stored = await until(() => page.evaluate(() => localStorage.getItem('vmrk-chamber-outbox')));
  assert.equal(JSON.parse(stored)[0].sync_status, 'pending_upload');
  await page.reload();
  await until(() => page.getAttribute('[data-chamber-local]', 'data-pending'));
  assert.equal(await page.textContent('[data-chamber-list] .chamber__item-s'), 'Waiting to sync');
  assert.equal(await page.getAttribute('[data-chamber-local]', 'data-pending'), '1');
  await context.close();
  await setup.close();

  // Site page where nothing outlives the page: the take-over is not acknowledged.
  const record = sitting();
  const opened = await openSiteChamber({
    take: [record],
    init: () => {
      Object.defineProperty(window, 'indexedDB', { value: undefined });
      Storage.prototype.setItem = () => { throw new Error('quota'); };
    },
  });
  await until(() => opened.page.getAttribute('[data-chamber]', 'data-pending'));
  assert.equal(await opened.page.getAttribute('[data-chamber]', 'data-pending'), '1');
  await settle(300);
  assert.equal(opened.host.of('ack_offline_queue').length, 0);
  await opened.context.close();
});

// Rows that went to localStorage while IndexedDB failed are seen, moved into IndexedDB and
// sent on once it works again, on the site's chamber (taken over from the host, which then
// dropped them) and on the built-in page (a hand-over the host refused).
test('rows kept in localStorage while IndexedDB failed are never lost once it works again', async () => {
  const failures = [
    {
      name: 'no IndexedDB on one visit, IndexedDB on the next',
      init: () => {
        if (localStorage.getItem('test-indexeddb') !== 'back') Object.defineProperty(window, 'indexedDB', { value: undefined });
      },
      heal: async (page) => {
        await page.evaluate(() => localStorage.setItem('test-indexeddb', 'back'));
        await page.reload();
      },
    },
    {
      name: 'IndexedDB failing, then working in the same page',
      init: () => {
        window.__indexedDbFails = true;
        const transaction = IDBDatabase.prototype.transaction;
        IDBDatabase.prototype.transaction = function (...args) {
          if (window.__indexedDbFails) throw new DOMException('failing', 'UnknownError');
          return transaction.apply(this, args);
        };
      },
      heal: (page) => page.evaluate(() => { window.__indexedDbFails = false; }),
    },
  ];
  const fallback = (page) => page.evaluate(() => JSON.parse(localStorage.getItem('vmrk-chamber-outbox')));
  const flushed = (page) => page.evaluate(() => window.VMRKChamber.flush());

  for (const failure of failures) {
    // The site's chamber: the take-over is acknowledged from localStorage.
    await site.control.reset();
    const record = sitting();
    const opened = await openSiteChamber({ member: 'Mira', take: [record], init: failure.init });
    const { page } = opened;
    await until(() => opened.host.of('ack_offline_queue').length);
    assert.deepEqual(opened.host.of('ack_offline_queue')[0].args.ids, [record.client_session_uuid], failure.name);
    assert.equal((await fallback(page))[0].client_session_uuid, record.client_session_uuid);
    opened.host.answer('take_offline_queue', () => []);  // the host has dropped it
    await failure.heal(page);
    await until(() => page.evaluate(() => !!window.VMRKChamber));
    await flushed(page);
    await until(async () => (await uploads()).length);
    await until(async () => (await outbox(page)).every((r) => r.sync_status === 'synced'));
    assert.deepEqual((await uploads())[0].body.sessions.map((s) => s.client_session_uuid), [record.client_session_uuid]);
    assert.deepEqual(await storedKeys(page, 'outbox'), [record.client_session_uuid], `${failure.name}: moved`);
    assert.equal(await fallback(page), null);
    await opened.context.close();

    // The built-in page: a sitting whose hand-over failed waits in localStorage.
    const setup = await builtInSetup(`https://127.0.0.1:${await closedPort()}`);
    const builtIn = await openOfflineChamber(browser, setup, {
      host: { stash_offline_queue: () => { throw new Error('no app data folder'); } },
      init: failure.init,
    });
    await builtIn.page.click('[data-chamber-begin]');
    await builtIn.page.clock.runFor(61000);
    await builtIn.page.click('[data-chamber-end]');
    await until(() => builtIn.host.of('stash_offline_queue').length);
    const [kept] = await until(() => fallback(builtIn.page));
    assert.equal(kept.sync_status, 'pending_upload');
    builtIn.host.answer('stash_offline_queue', (args) => args.sessions.length);
    await failure.heal(builtIn.page);
    await until(() => builtIn.page.evaluate(() => !!window.VMRKChamber));
    await flushed(builtIn.page);
    await until(async () => (await builtIn.page.evaluate(() => window.VMRKChamber._outbox()))[0]?.sync_status === 'handed');
    const offered = builtIn.host.of('stash_offline_queue').at(-1).args.sessions;
    assert.deepEqual(offered.map((r) => r.client_session_uuid), [kept.client_session_uuid], failure.name);
    assert.deepEqual(await storedKeys(builtIn.page, 'outbox'), [kept.client_session_uuid]);
    assert.equal(await fallback(builtIn.page), null);
    await until(async () => (await builtIn.page.textContent('[data-chamber-list] .chamber__item-s')) === 'Kept by the app ✓');
    await builtIn.context.close();
    await setup.close();
  }
});

// Each waiting sitting is offered to the host again at every flush, all of them in one stash.
test('the built-in page offers every waiting sitting again in one stash', async () => {
  const setup = await builtInSetup(`https://127.0.0.1:${await closedPort()}`);
  const waiting = [sitting(), sitting(), sitting()];
  let refuse = true;
  const { context, page, host } = await openOfflineChamber(browser, setup, {
    host: {
      stash_offline_queue: (args) => {
        if (refuse) throw new Error('the queue file is busy in another copy of the program');
        return args.sessions.length;
      },
    },
  });
  await putRows(page, 'outbox', waiting);
  await page.reload();
  await until(() => page.evaluate(() => !!window.VMRKChamber));
  await page.evaluate(() => window.VMRKChamber.flush());
  await page.evaluate(() => window.VMRKChamber.flush());
  const offers = host.of('stash_offline_queue');
  assert.ok(offers.length >= 2);
  for (const offer of offers) {
    assert.deepEqual(offer.args.sessions.map((r) => r.client_session_uuid).sort(),
      waiting.map((r) => r.client_session_uuid).sort());
  }
  refuse = false;
  await page.evaluate(() => window.VMRKChamber.flush());
  const rows = await page.evaluate(() => window.VMRKChamber._outbox());
  assert.deepEqual(rows.map((r) => r.sync_status), ['handed', 'handed', 'handed']);
  await context.close();
  await setup.close();
});
