// Self-update of a program installed from the .deb. The older build runs from under /usr (a
// folder of the test bound over one of /usr's folders, in the sandbox's private mount
// namespace), so it updates in the .deb form: it hands the verified package to PackageKit on
// the system bus (a private bus here, with the recording stand-in that unpacks what it accepts
// the way the real installer would) and restarts once that has installed it. A refusal says
// "couldn't install" and leaves everything as it was; a single-file package is never handed
// over; quitting in the middle of a download ends the program at once and leaves nothing.
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { execFile } from 'node:child_process';
import { existsSync } from 'node:fs';
import { copyFile, mkdir, readFile, readdir, readlink, rm, stat, writeFile } from 'node:fs/promises';
import path from 'node:path';
import { promisify } from 'node:util';
import { Desktop, PROGRAM, buildFeatures, sleep, waitFor } from './support/desktop.mjs';
import { siteSkipReason, startTrustedSite } from './support/site.mjs';
import {
  registeredTray, startBusService, startNotificationServer, startWatcher,
} from './support/tray.mjs';
import {
  OLDER_VERSION, checkForUpdates, hasMinisign, olderBuild, sign, testKey,
} from './support/update_builds.mjs';

const run = promisify(execFile);
const NEWER_VERSION = '1.1.0';

// Relative to tests/e2e/support, where startBusService looks.
const FAKE_PACKAGEKIT = '../../../desktop/tests/platform/gtk/fake_packagekit.py';
const A = ['Quellora', "Couldn't check for updates (offline?). Your sadhna works offline all the same."];
const C = (v) => ['Updating Quellora', `Version ${v} is downloading; Quellora restarts when it is ready. Velmoa 🙏`];
const D = (host) => ['Quellora', `The update couldn't be installed just now. Please try again later, or download it from ${host}/apps.`];

// A folder of /usr that Debian always has and the tests can hide for a while.
const USR_DIR = ['/usr/games', '/usr/src'].find((dir) => existsSync(dir));

const features = buildFeatures();
const skip = !features.program ? 'no built program'
  : !features.testCommands ? 'needs a build with --test-commands'
    : process.env.QUELLORA_IN_SANDBOX !== '1' || process.getuid() !== 0
      ? 'runs in scripts/sandbox only (it binds a folder over one of /usr)'
      : !USR_DIR ? 'no /usr/games or /usr/src to bind over'
        : !(await hasMinisign()) ? 'needs the minisign tool' : await siteSkipReason();

// The .deb of `program`: its file at USR_DIR/quellora, as the real package has it in /usr/bin.
async function debOf(program, dir, version) {
  const tree = path.join(dir, 'tree');
  await mkdir(path.join(tree, 'DEBIAN'), { recursive: true });
  await mkdir(path.join(tree, USR_DIR), { recursive: true });
  await copyFile(program, path.join(tree, USR_DIR, 'quellora'));
  await writeFile(path.join(tree, 'DEBIAN', 'control'), [
    'Package: quellora', `Version: ${version}`, 'Architecture: amd64',
    'Maintainer: Quellora tests <tests@vmrk.example>', 'Description: update test package', '',
  ].join('\n'));
  const deb = path.join(dir, `quellora_${version}_amd64.deb`);
  await run('dpkg-deb', ['-Znone', '--root-owner-group', '--build', tree, deb]);
  return deb;
}

describe('self-update of a .deb install', { skip, timeout: 30 * 60 * 1000 }, () => {
  let desktop, notifications, watcher, site, packagekit, app, tray;
  let key, root, installed, original, packages, updates;
  const siteHost = new URL(features.siteOrigin).hostname;
  const packagekitLog = () => path.join(desktop.home, 'packagekit.jsonl');

  before(async () => {
    key = await testKey();
    const older = await olderBuild(key);
    site = await startTrustedSite();
    desktop = await Desktop.start();
    // The system bus of this desktop: where the program looks for PackageKit.
    await desktop.startBus('DBUS_SYSTEM_BUS_ADDRESS');
    notifications = await startNotificationServer(desktop);
    watcher = await startWatcher(desktop);

    // ROOT/usr/... is what the program sees as /usr/...: the stand-in installs into ROOT.
    root = path.join(desktop.home, 'root');
    await mkdir(path.join(root, USR_DIR), { recursive: true });
    await run('mount', ['--bind', path.join(root, USR_DIR), USR_DIR]);
    installed = path.join(USR_DIR, 'quellora');
    await copyFile(older, installed);
    assert.equal((await desktop.exec(installed, ['--version'])).trim(), `Quellora ${OLDER_VERSION}`);
    original = { bytes: await readFile(installed), mtimeMs: (await stat(installed)).mtimeMs };
    updates = path.join(desktop.dirs.cache, features.identifier, 'updates');

    const dir = path.join(desktop.home, 'release');
    await mkdir(dir, { recursive: true });
    const deb = await debOf(PROGRAM, dir, NEWER_VERSION);
    const single = path.join(dir, `quellora-${NEWER_VERSION}-linux-x86_64`);
    await copyFile(PROGRAM, single);
    packages = {
      deb, debSignature: await sign(key, deb, { version: NEWER_VERSION }),
      single, singleSignature: await sign(key, single, { version: NEWER_VERSION }),
    };
    app = launch();
    tray = await registeredTray(desktop, watcher, { pid: app.child.pid, timeout: 30000 });
  });
  after(async () => {
    await packagekit?.stop();
    await desktop?.stop();
    await notifications?.stop();
    await watcher?.stop();
    await site?.stop();
    if (USR_DIR && root) await run('umount', [USR_DIR]).catch(() => {});
  });

  // A long stall deadline: only quitting may end the stalled download below.
  const launch = () => desktop.launch({ program: installed, env: { QUELLORA_TEST_UPDATE_IO_TIMEOUT: '600' } });

  async function startPackageKit(mode) {
    await packagekit?.stop();
    await rm(packagekitLog(), { force: true });
    packagekit = await startBusService(desktop, FAKE_PACKAGEKIT, [packagekitLog(), mode, root]);
  }
  async function handedOver() {
    try {
      return (await readFile(packagekitLog(), 'utf8')).split('\n').filter(Boolean).map((l) => JSON.parse(l));
    } catch {
      return [];
    }
  }

  // The manifest: `platforms` maps a platform key to the package file to name there.
  async function offer(platforms, { mode } = {}) {
    const entries = {};
    let packagePath, packageName;
    for (const [platform, { file, signature, name }] of Object.entries(platforms)) {
      entries[platform] = { url: `${features.siteOrigin}/downloads/${name}`, signature };
      packagePath = file;
      packageName = name;
    }
    await site.control.setUpdate({
      version: NEWER_VERSION, notes: 'Steadier drone.', pub_date: '2026-12-01T00:00:00Z', platforms: entries,
    }, { packagePath, packageName, packageMode: mode });
  }
  const debEntry = (name = 'quellora.deb') => ({ file: packages.deb, signature: packages.debSignature, name });
  const singleEntry = () => ({ file: packages.single, signature: packages.singleSignature, name: 'quellora' });

  const click = (count) => checkForUpdates(tray, notifications, count);

  const leftovers = async () => (existsSync(updates) ? readdir(updates) : []);

  async function assertUntouched() {
    assert.deepEqual(await readFile(installed), original.bytes, 'the installed file is unchanged');
    assert.equal((await stat(installed)).mtimeMs, original.mtimeMs, 'and not rewritten');
    assert.deepEqual(await readdir(USR_DIR), ['quellora'], 'nothing beside it');
    assert.deepEqual(await leftovers(), [], 'no temporary file');
    assert.equal(app.exited, null, 'the program still runs');
  }

  test('a single-file package is never handed to the package installer', async () => {
    await startPackageKit('success');
    const rows = [
      ['only a single-file package on offer', { 'linux-x86_64': singleEntry() }, [A]],
      ['the single-file program offered as the .deb', { 'linux-x86_64-deb': singleEntry() },
        [C(NEWER_VERSION), D(siteHost)]],
    ];
    for (const [name, platforms, notices] of rows) {
      await offer(platforms);
      assert.deepEqual(await click(notices.length), notices, name);
      assert.deepEqual(await handedOver(), [], name);
      await assertUntouched();
    }
  });

  test('PackageKit refuses: "couldn\'t install", the program as it was, no temporary file', async () => {
    await startPackageKit('refuse');
    await offer({ 'linux-x86_64-deb': debEntry() });
    assert.deepEqual(await click(2), [C(NEWER_VERSION), D(siteHost)]);
    const [record, ...more] = await handedOver();
    assert.deepEqual(more, []);
    assert.equal(record.flags, 0);
    assert.equal(record.files.length, 1);
    assert.equal(path.dirname(record.files[0]), updates, 'handed over from the cache folder');
    assert.match(record.files[0], /\.deb$/);
    assert.deepEqual(record.sizes, [(await stat(packages.deb)).size], 'the whole verified package');
    await assertUntouched();
  });

  test('quitting in the middle of a download ends the program at once and leaves nothing', async () => {
    await startPackageKit('success');
    const before = (await notifications.records()).length;
    await offer({ 'linux-x86_64-deb': debEntry('stalled.deb') }, { mode: 'stall' });
    await tray.click('updates');
    // The download has begun (its temporary file exists) and stalls for ten minutes.
    await waitFor('the download to begin', async () => (await leftovers()).length === 1, { timeout: 30000 });
    await tray.click('quit');
    await waitFor('the program to end', () => app.exited, { timeout: 20000 });
    assert.deepEqual(app.exited, { code: 0, signal: null });
    assert.deepEqual(await leftovers(), [], 'the temporary file is gone');
    assert.deepEqual(await handedOver(), []);
    const after = (await notifications.records()).slice(before).map((n) => [n.summary, n.body]);
    assert.deepEqual(after, [C(NEWER_VERSION)], 'nothing is said after quit');
    assert.deepEqual(await readFile(installed), original.bytes);
  });

  test('PackageKit installs the verified package and the program restarts into it', async () => {
    app = launch();
    tray = await registeredTray(desktop, watcher, { pid: app.child.pid, timeout: 30000 });
    await startPackageKit('success');
    const registrations = (await watcher.records()).length;
    await offer({ 'linux-x86_64-deb': debEntry() });
    assert.deepEqual(await click(1), [C(NEWER_VERSION)]);

    // The process runs the installed path again, now the new file (the unpacked package
    // replaced the old one, which the process ran until the restart), and registers its tray
    // anew.
    await waitFor('the restarted program to register its tray', async () =>
      (await watcher.records()).length > registrations, { timeout: 60000 });
    assert.equal((await handedOver()).length, 1);
    assert.deepEqual(await readFile(installed), await readFile(PROGRAM), 'the package is installed');
    assert.equal((await desktop.exec(installed, ['--version'])).trim(), `Quellora ${NEWER_VERSION}`);
    assert.deepEqual(await leftovers(), [], 'no temporary file');
    assert.equal(app.exited, null, 'the process lives on through the restart');
    assert.equal(await readlink(`/proc/${app.child.pid}/exe`), installed);
    assert.equal((await stat(`/proc/${app.child.pid}/exe`)).ino, (await stat(installed)).ino,
      'it runs the new file');
    await desktop.waitForWindow(app.child.pid, { timeout: 30000 });
    const settled = (await notifications.records()).length;
    await sleep(1000);
    assert.equal((await notifications.records()).length, settled, 'no notice follows "updating"');
  });
});
