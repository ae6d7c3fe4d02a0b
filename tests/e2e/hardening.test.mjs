// The real program against bad files and hostile pages: whatever stands at the queue file's
// name, the program starts and shows its window; a page cannot crash it with a deep or huge
// call, cannot fill the queue silently, cannot strand a sitting, cannot take the page process
// down for good, cannot write or replace a file through a download, and cannot launch the
// browser over and over by script.
// The page tests need the reference site and run inside scripts/sandbox (see README.md).
// WebDriver's session ends with the page process, so the crash test runs the program alone.
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { chmod, mkdir, mkdtemp, readFile, readdir, rm, symlink, writeFile } from 'node:fs/promises';
import { readFileSync } from 'node:fs';
import path from 'node:path';
import { Desktop, buildFeatures, sleep, waitFor } from './support/desktop.mjs';
import { Driver, descendants } from './support/webdriver.mjs';
import { addCookie, clickElement, flushChamber } from './support/page-actions.mjs';
import { siteSkipReason, startTrustedSite } from './support/site.mjs';

const features = buildFeatures();
const QUEUE = 'offline_sadhna_queue.json';
const BUILTIN = 'quellora://localhost/index.html';
const deepArrays = (n) => '['.repeat(n) + ']'.repeat(n);

describe('whatever stands at the queue file’s name, the program starts', { skip: !features.program && 'no built program' }, () => {
  let desktop;
  before(async () => {
    desktop = await Desktop.start();
  });
  after(async () => {
    await desktop?.stop();
  });

  const cases = [
    ['a directory', (file) => mkdir(file)],
    ['a named pipe', (file) => desktop.exec('mkfifo', [file])],
    ['a link to a file elsewhere', async (file) => {
      const elsewhere = path.join(path.dirname(file), '..', 'elsewhere.json');
      await writeFile(elsewhere, '[]');
      await symlink(elsewhere, file);
    }],
    ['a record 100 000 arrays deep', (file) => writeFile(file, `[${deepArrays(100000)}]`)],
    ['an unreadable file', async (file) => {
      await writeFile(file, '[]');
      await chmod(file, 0);
    }, process.getuid?.() === 0 && 'root reads every file'],
  ];
  for (const [name, plant, skip] of cases) {
    test(name, { skip }, async () => {
      const data = await mkdtemp(path.join(desktop.home, 'data-'));
      const folder = path.join(data, features.identifier);
      await mkdir(folder, { recursive: true });
      await plant(path.join(folder, QUEUE));
      const app = desktop.launch({ env: { XDG_DATA_HOME: data } });
      await desktop.waitForWindow(app.child.pid, { timeout: 30000 });
      await sleep(1000);
      assert.equal(app.exited, null, app.output);
      app.child.kill('SIGTERM');
      await app.done;
    });
  }
});

const siteSkip = !features.program ? 'no built program' : await siteSkipReason();
const pageSkip = siteSkip || (!features.automation && 'needs a build with --automation');
const htmlPage = (body) => ({
  status: 200,
  headers: { 'Content-Type': 'text/html; charset=utf-8' },
  body: `<!doctype html><title>crafted</title>${body}`,
});

// WebDriver ends its session when the page process dies, so here the program runs on its own
// and the site's log tells what the window does: each start of the built-in page asks the
// site's health once before it moves on.
describe('when the page process dies, the window starts again on the built-in page', { skip: siteSkip }, () => {
  let site;
  let desktop;
  before(async () => {
    site = await startTrustedSite();
    desktop = await Desktop.start();
  });
  after(async () => {
    await desktop?.stop();
    await site?.stop();
  });

  test('after a redirect to a file address and after a kill; the queue is untouched', async () => {
    // The portal sends the window once to an address that redirects to a local file.
    await site.control.craft('/portal', htmlPage(`<script>
      if (!localStorage.getItem('redirected')) {
        localStorage.setItem('redirected', '1');
        location.href = '/crafted/to-file';
      }</script>`));
    await site.control.craft('/crafted/to-file', { status: 302, headers: { Location: 'file:///etc/passwd' } });
    const folder = path.join(desktop.dirs.data, features.identifier);
    await mkdir(folder, { recursive: true });
    const kept = JSON.stringify([{ client_session_uuid: '0d4c1f0e-7b8a-4c3d-9e2f-1a2b3c4d5e6f', duration_minutes: 9 }]);
    await writeFile(path.join(folder, QUEUE), kept);

    const probes = async () => (await site.control.requests()).filter((r) => r.action === 'health').length;
    const app = desktop.launch();
    await desktop.waitForWindow(app.child.pid, { timeout: 30000 });
    await waitFor('the built-in page again after the redirect', async () => (await probes()) >= 2,
      { timeout: 30000, interval: 250 });

    await sleep(1500);
    const before = await probes();
    const engines = descendants(app.child.pid).filter((pid) => {
      try {
        return readFileSync(`/proc/${pid}/comm`, 'utf8').startsWith('WebKitWebProces');
      } catch {
        return false;
      }
    });
    assert.ok(engines.length > 0, 'no page process found');
    for (const pid of engines) process.kill(pid, 'SIGKILL');
    await waitFor('the built-in page again after the kill', async () => (await probes()) > before,
      { timeout: 30000, interval: 250 });
    assert.equal(app.exited, null, app.output);
    assert.equal(await readFile(path.join(folder, QUEUE), 'utf8'), kept);
    app.child.kill('SIGTERM');
    await app.done;
  });

  // A page process killed as it starts, before it has told the engine who it is, makes the
  // engine end the whole program with a fatal error (at other moments it is an ordinary crash);
  // the program starts again instead, and its window comes back on the built-in page. Which of
  // the two a kill at first sight meets is a race, so the test starts the program until the
  // engine's failure has come up a few times, and checks every start either way.
  test('a page process killed as it starts: the window comes back, by a restart if the engine gave up', async () => {
    const probes = async () => (await site.control.requests()).filter((r) => r.action === 'health').length;
    let restarts = 0;
    for (let start = 1; start <= 40 && restarts < 3; start++) {
      const app = desktop.launch();
      const engines = () => descendants(app.child.pid).filter((pid) => {
        try {
          return readFileSync(`/proc/${pid}/comm`, 'utf8').startsWith('WebKitWebProces');
        } catch {
          return false;
        }
      });
      const first = await waitFor('the first page process', () => engines()[0], { timeout: 30000, interval: 2 });
      const before = await probes();
      process.kill(first, 'SIGKILL');
      await waitFor(`the built-in page after the kill (start ${start})`,
        async () => (await probes()) > before && engines().some((pid) => pid !== first),
        { timeout: 30000, interval: 100 });
      assert.equal(app.exited, null, app.output);
      if (app.output.includes('Quellora starts again.')) restarts++;
      app.child.kill('SIGTERM');
      await app.done;
    }
    assert.ok(restarts > 0, 'the engine never gave up on a page process killed as it started');
  });

  // A page that brings the engine down at every load: four fresh starts, then the fifth crash
  // within 30 s shows the notice, which is a page of its own (a live page process) that asks
  // the site nothing, where the window used to keep its last picture with no page process.
  test('after the fifth crash in a row the notice shows, and the site is no longer probed', async () => {
    const app = desktop.launch();
    const probes = async () => (await site.control.requests()).filter((r) => r.action === 'health').length;
    const engines = () => descendants(app.child.pid).filter((pid) => {
      try {
        return readFileSync(`/proc/${pid}/comm`, 'utf8').startsWith('WebKitWebProces');
      } catch {
        return false;
      }
    });
    // Each crash comes once the built-in page is up and has asked the site, as a page that
    // brings the engine down would.
    let killed = [];
    let asked = await probes();
    for (let crash = 1; crash <= 5; crash++) {
      await waitFor(`the built-in page before crash ${crash}`, async () => (await probes()) > asked,
        { timeout: 20000, interval: 100 });
      asked = await probes();
      const now = engines().filter((pid) => !killed.includes(pid));
      for (const pid of now) process.kill(pid, 'SIGKILL');
      killed = killed.concat(now);
    }
    await waitFor('the notice in a page process of its own',
      () => engines().some((pid) => !killed.includes(pid)), { timeout: 20000, interval: 100 });
    await sleep(2000);
    const settled = await probes();
    await sleep(3000);
    assert.equal(await probes(), settled, 'the notice does not probe the site');
    assert.ok(engines().some((pid) => !killed.includes(pid)), 'the notice stays up');
    assert.equal(app.exited, null, app.output);
    app.child.kill('SIGTERM');
    await app.done;
  });
});

describe('hostile pages', { skip: pageSkip }, () => {
  let site;
  let desktop;
  let driver;
  let opened;
  let folder;
  let queueFile;
  const queueText = () => readFile(queueFile, 'utf8');

  // Posts `body` to a host command from the current page, as the engine sends page calls.
  const rawCall = (command, body) => driver.executeAsync(`
    const done = arguments[arguments.length - 1];
    fetch('ipc://localhost/' + arguments[0], { method: 'POST', body: arguments[1] }).then(
      (r) => r.text().then((text) => done({ status: r.status, text })),
      (e) => done({ status: 0, text: String(e) }));`, [command, body]);

  before(async () => {
    site = await startTrustedSite();
    desktop = await Desktop.start();
    opened = await desktop.installRecordingHandler(['https', 'mailto']);
    folder = path.join(desktop.dirs.data, features.identifier);
    queueFile = path.join(folder, QUEUE);
    driver = await Driver.start(desktop);
  });
  after(async () => {
    await driver?.stop();
    await desktop?.stop();
    await site?.stop();
  });

  test('a call nested 100 000 deep or over a megabyte is refused with a clear text; the program lives', async () => {
    // With the site down the built-in page stays where it is instead of moving on to the site.
    await site.control.down();
    await driver.navigate(BUILTIN);
    const cases = [
      [`{"sessions":${deepArrays(100000)}}`, 'invalid arguments for command stash_offline_queue: nested too deeply'],
      [`{"sessions":[],"pad":"${'x'.repeat(2 * 1024 * 1024)}"}`, 'invalid arguments for command stash_offline_queue: too large'],
    ];
    for (const [body, text] of cases) assert.deepEqual(await rawCall('stash_offline_queue', body), { status: 400, text });
    assert.deepEqual(await driver.invoke('take_offline_queue', {}), { ok: [] });
    // A page with no grant is refused whatever it sends.
    await site.control.up();
    await driver.navigate(`https://www.${site.siteHost}/`);
    await waitFor('the www page', async () => new URL(await driver.url()).hostname === `www.${site.siteHost}`);
    assert.deepEqual(await rawCall('take_offline_queue', 'x'.repeat(4 * 1024 * 1024)),
      { status: 400, text: 'take_offline_queue not allowed on this page' });
  });

  test('a full queue refuses the stash instead of dropping the sitting', async () => {
    await site.control.down();
    await driver.navigate(BUILTIN);
    const held = Array.from({ length: 500 }, (_, i) => ({ client_session_uuid: `held-record-${i}`, duration_minutes: 5 }));
    await mkdir(folder, { recursive: true });
    await writeFile(queueFile, JSON.stringify(held));
    const extra = { client_session_uuid: 'one-too-many', duration_minutes: 5 };
    assert.deepEqual(await driver.invoke('stash_offline_queue', { sessions: [extra] }), { error: 'offline queue is full' });
    assert.equal(JSON.parse(await queueText()).length, 500);
    assert.deepEqual(await driver.invoke('ack_offline_queue', { ids: held.map((r) => r.client_session_uuid) }), { ok: 0 });
    assert.deepEqual(await driver.invoke('stash_offline_queue', { sessions: [extra] }), { ok: 1 });
    assert.deepEqual(await driver.invoke('ack_offline_queue', { ids: ['one-too-many'] }), { ok: 0 });
    await site.control.up();
  });

  test('downloads are refused wherever they come from; no file is written or replaced', async () => {
    const home = desktop.home;
    const downloads = path.join(home, 'Downloads');
    await mkdir(downloads, { recursive: true });
    for (const dir of [home, downloads]) await writeFile(path.join(dir, 'victim.txt'), 'precious');
    const listing = async () => [...await readdir(home), ...(await readdir(downloads)).map((n) => `Downloads/${n}`)].sort();
    const before = await listing();

    const attachment = { 'Content-Type': 'text/plain', 'Content-Disposition': 'attachment; filename="victim.txt"' };
    await site.control.craft('/crafted/victim.txt', { status: 200, headers: attachment, body: 'evil' });
    await site.control.craft('/crafted/blob.bin', { status: 200, headers: { 'Content-Type': 'application/octet-stream' }, body: 'evil' });
    await site.control.craft('/crafted/plain.txt', { status: 200, headers: { 'Content-Type': 'text/plain' }, body: 'evil' });
    const page = htmlPage;
    await site.control.craft('/crafted/iframe.html', page('<iframe style="display:none" src="/crafted/victim.txt"></iframe><iframe hidden src="/crafted/blob.bin"></iframe>'));
    await site.control.craft('/crafted/location.html', page('<script>location.href = "/crafted/victim.txt";</script>'));
    await site.control.craft('/crafted/link.html', page('<a id="attached" href="/crafted/victim.txt">a</a> <a id="named" href="/crafted/plain.txt" download="victim.txt">b</a> <a id="binary" href="/crafted/blob.bin">c</a>'));

    const www = `https://www.${site.siteHost}`;
    const cases = [
      ['a hidden iframe on the site', `${site.origin}/crafted/iframe.html`],
      ['a hidden iframe on the www host', `${www}/crafted/iframe.html`],
      ['a location change', `${site.origin}/crafted/location.html`],
      ['a link to an attachment', `${site.origin}/crafted/link.html`, '#attached'],
      ['a link with a download name', `${site.origin}/crafted/link.html`, '#named'],
      ['a link to a file the engine cannot show', `${www}/crafted/link.html`, '#binary'],
    ];
    for (const [name, url, click] of cases) {
      await driver.navigate(url);
      if (click) await clickElement(driver, click);
      await sleep(1500);
      assert.deepEqual(await listing(), before, name);
      for (const dir of [home, downloads]) assert.equal(await readFile(path.join(dir, 'victim.txt'), 'utf8'), 'precious', name);
      assert.equal(await driver.execute('return 6 * 7;'), 42, name);
    }
  });

  test('scripted navigations open the browser at most once in ten seconds; clicks always', async () => {
    await site.control.craft('/crafted/loop.html', {
      status: 200,
      headers: { 'Content-Type': 'text/html; charset=utf-8' },
      body: `<!doctype html><title>loop</title><a id="out" href="https://elsewhere.example/click">out</a>
        <script>var n = 0; var t = setInterval(function () {
          location.href = n % 2 ? 'mailto:x' + n + '@example.org' : 'https://elsewhere.example/loop' + n;
          if (++n >= 10) clearInterval(t);
        }, 100);</script>`,
    });
    const before = (await opened.lines()).length;
    await driver.navigate(`${site.origin}/crafted/loop.html`);
    await sleep(3000);
    const scripted = (await opened.lines()).slice(before);
    assert.deepEqual(scripted, ['https://elsewhere.example/loop0']);
    await clickElement(driver, '#out');
    await waitFor('the clicked link in the browser', async () =>
      (await opened.lines()).includes('https://elsewhere.example/click'));
  });

  test('a sitting the host could not keep is offered again at the next start, and the site credits it once', async () => {
    await site.control.down();
    // The hand-over fails: a folder stands where the queue file would be written.
    await rm(queueFile, { force: true });
    await mkdir(queueFile);
    await driver.navigate(BUILTIN);
    await waitFor('the offline chamber', () => driver.execute('return !!window.VMRKChamber;'), { timeout: 30000, interval: 250 });
    const uuid = '6b1f3c2d-4e5a-4b6c-8d7e-9f0a1b2c3d4e';
    const record = {
      client_session_uuid: uuid, user_id: null, duration_minutes: 20,
      started_at: '2026-01-05T06:00:00.000Z', completed_at: '2026-01-05T06:20:00.000Z',
      sync_status: 'pending_upload', client: 'desktop', kept_at: '2026-01-05T06:20:00.001Z',
    };
    // As a sitting that ended while the host refused it: pending in the page's own outbox.
    await driver.executeAsync(`
      const done = arguments[arguments.length - 1];
      const open = indexedDB.open('vmrk-sadhna', 1);
      open.onsuccess = () => {
        const tx = open.result.transaction('outbox', 'readwrite');
        tx.objectStore('outbox').put(arguments[0]);
        tx.oncomplete = () => window.VMRKChamber.flush().then(() => done(), () => done());
      };
      open.onerror = () => done();`, [record]);
    const states = () => driver.executeAsync(`
      const done = arguments[arguments.length - 1];
      window.VMRKChamber._outbox().then((rows) => done(rows.map((r) => r.sync_status)), () => done(null));`);
    assert.deepEqual(await states(), ['pending_upload']);

    // The folder is writable again; the next start hands the sitting over.
    await rm(queueFile, { recursive: true });
    await driver.stop();
    driver = await Driver.start(desktop);
    await driver.navigate(BUILTIN);
    await waitFor('the sitting in the host’s queue', async () =>
      (await queueText().catch(() => '')).includes(uuid), { timeout: 30000, interval: 250 });
    await waitFor('the sitting marked kept by the app', async () =>
      JSON.stringify(await states()) === '["handed"]', { interval: 250 });

    // The site returns; its chamber takes the sitting over and credits it once.
    await site.control.up();
    await driver.navigate(`${site.origin}/portal`);
    const cookie = await site.control.signIn('Mira');
    await addCookie(driver, cookie);
    await driver.navigate(`${site.origin}/sadhna-chamber`);
    await waitFor('the credit', async () => {
      await flushChamber(driver);
      return (await site.control.credits()).some((c) => c.client_session_uuid === uuid);
    }, { timeout: 30000, interval: 500 });
    await driver.navigate(BUILTIN);
    await sleep(1000);
    await driver.navigate(`${site.origin}/sadhna-chamber`);
    await flushChamber(driver);
    assert.equal((await site.control.credits()).filter((c) => c.client_session_uuid === uuid).length, 1);
    assert.equal(await queueText(), '[]');
  });
});
