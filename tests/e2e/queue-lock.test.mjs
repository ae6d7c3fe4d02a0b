// Another process holding the queue file's lock (a second copy of the program stuck in its
// write) must not freeze this copy's window: the built-in page offers its waiting sittings to
// the host, the host answers at once that the file is busy, the sittings stay waiting in the
// page, and they reach the file once the lock is free. The longest gap between two frames of
// the page while the lock is held is printed; it is a figure, not a pass mark.
// Runs inside scripts/sandbox with nothing listening at the site, so the page goes offline.
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { spawn, spawnSync } from 'node:child_process';
import { mkdir, readFile } from 'node:fs/promises';
import path from 'node:path';
import { Desktop, buildFeatures, waitFor } from './support/desktop.mjs';
import { Driver } from './support/webdriver.mjs';

const features = buildFeatures();
const skip = !features.program ? 'no built program'
  : !features.automation ? 'needs a build with --automation' : false;
const BUILTIN_PAGE = 'quellora://localhost/index.html';
const WAITING = 3;

// One process that takes the lock and keeps it until it is ended.
const HOLD_LOCK = 'import fcntl, sys, time\nf = open(sys.argv[1], "a")\nfcntl.flock(f, fcntl.LOCK_EX)\ntime.sleep(600)';

const uuid = (i) => `00000000-0000-4000-8000-${String(i).padStart(12, '0')}`;

// Puts `rows` into the chamber's outbox as the page keeps it.
const SEED = `
  const [rows, done] = arguments;
  const open = indexedDB.open('vmrk-sadhna', 1);
  open.onupgradeneeded = () => {
    const db = open.result;
    if (!db.objectStoreNames.contains('outbox')) db.createObjectStore('outbox', { keyPath: 'client_session_uuid' });
    if (!db.objectStoreNames.contains('audio')) db.createObjectStore('audio');
  };
  open.onerror = () => done('open failed');
  open.onsuccess = () => {
    const tx = open.result.transaction('outbox', 'readwrite');
    for (const row of rows) tx.objectStore('outbox').put(row);
    tx.oncomplete = () => { open.result.close(); done('ok'); };
    tx.onerror = () => done('write failed');
  };`;

// Counts frames from now on and keeps the longest gap between two of them. The page may go on
// drawing while the program's UI thread is held up, so a probe also asks the UI thread
// something every 5 ms (a command nobody may call, which the host refuses there at once) and
// keeps the longest wait for an answer.
const FRAME_CLOCK = `
  window.__frames = { longest: 0, count: 0, probeLongest: 0, probes: 0 };
  let last = performance.now();
  const tick = (now) => {
    window.__frames.longest = Math.max(window.__frames.longest, now - last);
    window.__frames.count++;
    last = now;
    requestAnimationFrame(tick);
  };
  requestAnimationFrame(tick);
  const probe = () => {
    const sent = performance.now();
    window.__SHELL__.core.invoke('ui_thread_probe').then(null, () => {}).then(() => {
      window.__frames.probeLongest = Math.max(window.__frames.probeLongest, performance.now() - sent);
      window.__frames.probes++;
      setTimeout(probe, 5);
    });
  };
  probe();`;

// Offers the waiting sittings to the host, one flush after the other, at least `times` times
// and for at least `ms` milliseconds, then answers with the frame figures, the number of
// flushes and how long they took.
const FLUSHES = `
  const [times, ms, done] = arguments;
  const started = performance.now();
  let flushes = 0;
  const next = () => {
    if (flushes >= times && performance.now() - started >= ms) {
      requestAnimationFrame(() => requestAnimationFrame(() =>
        done({ ...window.__frames, flushes, elapsed: performance.now() - started })));
      return;
    }
    flushes++;
    window.VMRKChamber.flush().then(next, next);
  };
  next();`;

const OUTBOX = `
  const done = arguments[arguments.length - 1];
  window.VMRKChamber._outbox().then((rows) => done(rows.map((r) => [r.client_session_uuid, r.sync_status]).sort()));`;

describe('a queue file locked by another process', { skip }, () => {
  let desktop;
  let driver;
  let holder;
  let folder;

  before(async () => {
    desktop = await Desktop.start();
    driver = await Driver.start(desktop);
    folder = path.join(desktop.dirs.data, features.identifier);
  });
  after(async () => {
    holder?.kill('SIGTERM');
    await driver?.stop();
    await desktop?.stop();
  });

  const chamberShown = () => waitFor('the offline chamber', () => driver.execute(
    'return !!window.VMRKChamber && !document.querySelector("[data-chamber-local]").hidden;'), { timeout: 30000 });

  test('the window keeps drawing, the sittings wait in the page, then reach the file', async () => {
    await driver.navigate(BUILTIN_PAGE);
    await chamberShown();
    const rows = Array.from({ length: WAITING }, (_, i) => ({
      client_session_uuid: uuid(i + 1),
      user_id: null,
      duration_minutes: 10 + i,
      started_at: '2024-01-31T05:00:00.000Z',
      completed_at: '2024-01-31T05:10:00.000Z',
      sync_status: 'pending_upload',
      client: 'desktop',
      kept_at: '2024-01-31T05:10:00.000Z',
    }));
    assert.equal(await driver.executeAsync(SEED, [rows]), 'ok');

    await mkdir(folder, { recursive: true });
    const lock = path.join(folder, 'offline_sadhna_queue.json.lock');
    holder = spawn('/usr/bin/python3', ['-c', HOLD_LOCK, lock], { stdio: 'ignore' });
    await waitFor('the lock held', () => spawnSync('flock', ['-n', lock, 'true']).status !== 0);

    // A fresh page life reads the seeded rows; its start already offers them once.
    await driver.navigate(BUILTIN_PAGE);
    await chamberShown();
    await driver.execute(FRAME_CLOCK);
    const figures = await driver.executeAsync(FLUSHES, [3, 3000]);
    console.log(`# ${WAITING} waiting sittings, ${figures.flushes} flushes under a held lock in ` +
      `${figures.elapsed.toFixed(0)} ms: longest UI-thread answer ${figures.probeLongest.toFixed(1)} ms ` +
      `(${figures.probes} probes), longest frame gap ${figures.longest.toFixed(1)} ms (${figures.count} frames)`);
    assert.ok(figures.count > 0, 'the page drew frames');
    assert.deepEqual(await driver.executeAsync(OUTBOX),
      rows.map((r) => [r.client_session_uuid, 'pending_upload']));

    holder.kill('SIGTERM');
    await waitFor('the lock free', () => spawnSync('flock', ['-n', lock, 'true']).status === 0);
    await driver.executeAsync(FLUSHES, [1, 0]);
    assert.deepEqual(await driver.executeAsync(OUTBOX), rows.map((r) => [r.client_session_uuid, 'handed']));
    const queue = JSON.parse(await readFile(path.join(folder, 'offline_sadhna_queue.json'), 'utf8'));
    assert.deepEqual(queue.map((r) => r.client_session_uuid), rows.map((r) => r.client_session_uuid));
  });
});
