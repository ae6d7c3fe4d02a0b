// Self-update of a user-installed older build against the reference site: "Check for
// Updates..." in the tray, the notices on the notification server, and the program's file.
// Every failure leaves one notice and the installed file exactly as it was (bytes and mtime)
// with nothing beside it; a good signed package replaces the file and the program restarts
// into the new version.
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { copyFile, mkdir, readFile, readdir, readlink, stat, writeFile } from 'node:fs/promises';
import http from 'node:http';
import path from 'node:path';
import { Desktop, PROGRAM, buildFeatures, sleep, waitFor } from './support/desktop.mjs';
import { siteSkipReason, startTrustedSite } from './support/site.mjs';
import { registeredTray, startNotificationServer, startWatcher } from './support/tray.mjs';
import {
  OLDER_VERSION, checkForUpdates, hasMinisign, keyPair, olderBuild, sign, testKey, userInstall,
} from './support/update_builds.mjs';

const NEWER_VERSION = '1.1.0';
const A = ['Quellora', "Couldn't check for updates (offline?). Your sadhna works offline all the same."];
const B = (v) => ['Quellora is up to date', `You have the latest version (${v}). Velmoa 🙏`];
const C = (v) => ['Updating Quellora', `Version ${v} is downloading; Quellora restarts when it is ready. Velmoa 🙏`];
const D = (host) => ['Quellora', `The update couldn't be installed just now. Please try again later, or download it from ${host}/apps.`];

const features = buildFeatures();
const skip = !features.program ? 'no built program'
  : !features.testCommands ? 'needs a build with --test-commands'
    : !(await hasMinisign()) ? 'needs the minisign tool' : await siteSkipReason();

describe('self-update of a user install', { skip, timeout: 30 * 60 * 1000 }, () => {
  let desktop, notifications, watcher, site, app, tray;
  let key, installed, original, packages, plain;
  const siteHost = new URL(features.siteOrigin).hostname;

  before(async () => {
    key = await testKey();
    const older = await olderBuild(key);
    site = await startTrustedSite();
    desktop = await Desktop.start();
    notifications = await startNotificationServer(desktop);
    watcher = await startWatcher(desktop);
    installed = await userInstall(path.join(desktop.home, 'user'), older);
    assert.equal((await desktop.exec(installed, ['--version'])).trim(), `Quellora ${OLDER_VERSION}`);
    original = { bytes: await readFile(installed), mtimeMs: (await stat(installed)).mtimeMs };

    // The newer release: the program under test, signed with the test key.
    const dir = path.join(desktop.home, 'release');
    const other = await keyPair(path.join(desktop.home, 'other-key'), 'other');
    const newer = path.join(dir, `quellora-${NEWER_VERSION}-linux-x86_64`);
    await mkdir(dir, { recursive: true });
    await copyFile(PROGRAM, newer);
    const junk = path.join(dir, 'junk');
    await writeFile(junk, 'not the package');
    packages = {
      path: newer,
      good: await sign(key, newer, { version: NEWER_VERSION }),
      wrongFile: await sign(key, junk, { version: NEWER_VERSION }),
      otherKey: await sign(other, newer, { version: NEWER_VERSION }),
      legacy: await sign(key, newer, { version: NEWER_VERSION, legacy: true }),
      rollback: await sign(key, newer, { version: '1.0.5' }),
    };

    // A plain-http server that no package request may reach while the site is on https.
    plain = await startPlainServer();
    // Each request must end within 8 s plus its length at 8 MiB/s, whatever its pace: a
    // trickled package (the program, tens of MB) then ends within a notice's wait.
    app = desktop.launch({
      program: installed,
      env: {
        QUELLORA_TEST_UPDATE_IO_TIMEOUT: '2',
        QUELLORA_TEST_UPDATE_GRACE: '8',
        QUELLORA_TEST_UPDATE_FLOOR_RATE: String(8 << 20),
      },
    });
    tray = await registeredTray(desktop, watcher, { pid: app.child.pid, timeout: 30000 });
  });
  after(async () => {
    await desktop?.stop();
    await notifications?.stop();
    await watcher?.stop();
    await site?.stop();
    await plain?.stop();
  });

  const offer = (signature, { version = NEWER_VERSION, name = 'quellora', mode, missing, url } = {}) =>
    site.control.setUpdate({
      version, notes: 'Steadier drone.', pub_date: '2026-12-01T00:00:00Z',
      platforms: { 'linux-x86_64': { url: url ?? `${features.siteOrigin}/downloads/${missing ? 'gone' : name}`, signature } },
    }, { packagePath: packages.path, packageName: name, packageMode: mode });

  const click = (count) => checkForUpdates(tray, notifications, count);

  async function assertUntouched() {
    assert.deepEqual(await readFile(installed), original.bytes, 'the installed file is unchanged');
    assert.equal((await stat(installed)).mtimeMs, original.mtimeMs, 'and not rewritten');
    assert.deepEqual(await readdir(path.dirname(installed)), ['quellora'], 'no temporary file');
    assert.equal(app.exited, null, 'the program still runs');
  }

  test('no newer version: "up to date" with the installed version', async () => {
    await offer(packages.good, { version: OLDER_VERSION });
    assert.deepEqual(await click(1), [B(OLDER_VERSION)]);
    await assertUntouched();
  });

  test('failed checks: one "couldn\'t check" notice each', async () => {
    const trickling = { status: 200, body: JSON.stringify({ version: NEWER_VERSION, padding: 'x'.repeat(200) }), trickle: true };
    for (const answer of [{ status: 503, body: '{}' }, { status: 200, body: '{"version":' }, trickling]) {
      await site.control.setUpdate({ version: NEWER_VERSION }, { answer });
      assert.deepEqual(await click(1), [A], JSON.stringify(answer));
      await assertUntouched();
    }
  });

  test('failed installs: "updating" then one "couldn\'t install" each, the file untouched', async () => {
    const rows = [
      ['a signature over another file', () => offer(packages.wrongFile)],
      ['another key', () => offer(packages.otherKey)],
      ['a legacy signature', () => offer(packages.legacy)],
      ['an older signed release offered as new', () => offer(packages.rollback)],
      ['a missing package', () => offer(packages.good, { missing: true })],
      ['a stalled download', () => offer(packages.good, { name: 'stalled', mode: 'stall' })],
      ['a package without end', () => offer(packages.good, { name: 'endless', mode: 'oversize' })],
      ['a package sent a byte at a time', () => offer(packages.good, { name: 'trickled', mode: 'trickle' })],
      ['a plain-http package address', () => offer(packages.good, { url: plain.url('/quellora') })],
      ['a redirect to plain http', async () => {
        await site.control.craft('/downloads/moved', { status: 302, headers: { Location: plain.url('/quellora') } });
        await offer(packages.good, { url: `${features.siteOrigin}/downloads/moved` });
      }],
    ];
    for (const [name, arrange] of rows) {
      await arrange();
      assert.deepEqual(await click(2), [C(NEWER_VERSION), D(siteHost)], name);
      await assertUntouched();
    }
    assert.deepEqual(plain.requests, [], 'nothing was fetched over plain http');
  });

  test('a good signed package replaces the file and the program restarts as the new version', async () => {
    const registrations = (await watcher.records()).length;
    await offer(packages.good);
    assert.deepEqual(await click(1), [C(NEWER_VERSION)]);

    assert.deepEqual(await readFile(installed), await readFile(packages.path), 'the newer build is installed');
    assert.deepEqual(await readdir(path.dirname(installed)), ['quellora'], 'no temporary file');
    // Same process, new program: it runs the installed path again and registers its tray anew.
    await waitFor('the restarted program to register its tray', async () =>
      (await watcher.records()).length > registrations, { timeout: 30000 });
    assert.equal(app.exited, null, 'the process lives on through the restart');
    // The process now runs the installed path (not a deleted file), which holds the new build.
    assert.equal(await readlink(`/proc/${app.child.pid}/exe`), installed);
    assert.equal((await desktop.exec(installed, ['--version'])).trim(), `Quellora ${NEWER_VERSION}`);
    await desktop.waitForWindow(app.child.pid, { timeout: 30000 });
    const after = (await notifications.records()).length;
    await sleep(1000);
    assert.equal((await notifications.records()).length, after, 'no notice follows "updating"');
  });
});

// A plain-http server on loopback that records each request and answers 404.
async function startPlainServer() {
  const requests = [];
  const server = http.createServer((req, res) => {
    requests.push(req.url);
    res.writeHead(404).end();
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  const { port } = server.address();
  return {
    requests,
    url: (p) => `http://127.0.0.1:${port}${p}`,
    stop: () => new Promise((resolve) => server.close(resolve)),
  };
}
