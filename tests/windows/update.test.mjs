// A whole update on Windows under Wine, as the installed 1.0.0 makes it: the program's own
// updater (the flow over WinHTTP and msiexec, from the program's configuration, run by
// update_driver.exe, which trusts a key made for the run) asks the reference site (on plain
// http: Wine cannot be given the test authority), gets a signed 1.1.0 MSI, verifies it and
// hands it to msiexec /passive, and ends with 0; then one product is installed, at 1.1.0, and
// the queue file is as it was. A bad signature, a rollback, another form's package, a missing
// package and a stalled transfer each end in "couldn't install" and install nothing.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { execFile, spawn } from 'node:child_process';
import { existsSync } from 'node:fs';
import { mkdir, mkdtemp, readFile, readdir, rm, writeFile } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { promisify } from 'node:util';

import { startSite } from '../../site/harness.mjs';
import { WineDesktop, BUILD_DIR, ROOT, SDK_LOADER, waitFor } from './support/wine-desktop.mjs';
import { buildMsi, msiexec, installedProducts, removeMsis, userFolder, IDENTIFIER } from './support/msi.mjs';

const run = promisify(execFile);
const DRIVER = path.join(BUILD_DIR, 'update_driver.exe');

let desktop;
let site;
let keys;
let scratch;
let msi;

async function keyPair(name) {
  const publicKeyFile = path.join(scratch, `${name}.pub`);
  const secretKeyFile = path.join(scratch, `${name}.key`);
  await run('minisign', ['-G', '-W', '-f', '-p', publicKeyFile, '-s', secretKeyFile]);
  return { secretKeyFile, configured: (await readFile(publicKeyFile)).toString('base64') };
}

async function sign(key, file, version) {
  const { stdout } = await run(path.join(ROOT, 'scripts/sign-update'),
    ['--key', key.secretKeyFile, '--version', version, file]);
  return stdout.trim();
}

// Offers `file` as release 1.1.0 for windows/x86_64, signed as `signature` says.
async function offer(file, signature, { mode = 'normal', name = path.basename(file), url } = {}) {
  const manifest = { version: '1.1.0', notes: '', pub_date: '2027-01-01T00:00:00Z',
    platforms: { 'windows-x86_64': { url: '', signature } } };
  const served = await site.control.setUpdate(manifest,
    { packagePath: file, packageName: name, packageMode: mode, target: 'windows', arch: 'x86_64' });
  // The site by its loopback address: Wine resolves no test host names.
  manifest.platforms['windows-x86_64'].url = url ?? served.url.replace(site.origin, site.local);
  await site.control.setUpdate(manifest,
    { packagePath: file, packageName: name, packageMode: mode, target: 'windows', arch: 'x86_64' });
}

// The installed program's update, as the tray's "Check for Updates..." runs it.
function update(currentVersion = '1.0.0') {
  return new Promise((resolve) => {
    const child = spawn('wine', [DRIVER, site.local, keys.ours.configured, currentVersion], {
      env: { ...desktop.env, QUELLORA_TEST_UPDATE_IO_TIMEOUT: '3', QUELLORA_TEST_UPDATE_GRACE: '10' },
      stdio: ['ignore', 'pipe', 'ignore'],
    });
    let output = '';
    child.stdout.on('data', (c) => { output += c; });
    child.on('exit', (code) => resolve({ code, output: output.replace(/\r/g, '').trim() }));
  });
}

// The package carries the SDK's loader.
const skip = (!existsSync(SDK_LOADER)) && 'the WebView2 SDK was not restored (no dotnet)';

before(async () => {
  if (skip) return;
  desktop = await WineDesktop.start();
  site = await startSite({ plain: true });
  scratch = await mkdtemp(path.join(tmpdir(), 'quellora-win-update-'));
  keys = { ours: await keyPair('ours'), theirs: await keyPair('theirs') };
  msi = { '1.0.0': await buildMsi('1.0.0'), '1.1.0': await buildMsi('1.1.0'), '1.0.5': await buildMsi('1.0.5') };
  assert.equal(await msiexec(desktop, ['/i', msi['1.0.0'], '/qn']), 0);
});
after(async () => {
  if (desktop && msi) await msiexec(desktop, ['/x', msi['1.0.0'], '/qn']).catch(() => {});
  if (desktop && msi) await msiexec(desktop, ['/x', msi['1.1.0'], '/qn']).catch(() => {});
  await site?.stop();
  await desktop?.stop();
  await removeMsis();
  // The run's keys go with it.
  if (scratch) await rm(scratch, { recursive: true, force: true });
});

async function versions() { return (await installedProducts(desktop)).map((p) => p.version); }

async function leftovers() {
  const folder = path.join(await userFolder(desktop, 'LOCALAPPDATA'), IDENTIFIER, 'updates');
  return existsSync(folder) ? readdir(folder) : [];
}

test('up to date: the check asks for windows, x86_64 and the running version', { skip }, async () => {
  await site.control.setUpdate(null);
  assert.deepEqual(await update('1.0.0'), { code: 10, output: 'up to date' });
  const asked = (await site.control.requests()).filter((r) => r.action === 'desktop_update').at(-1);
  assert.deepEqual(asked.update, { target: 'windows', arch: 'x86_64', current_version: '1.0.0' });
});

test('what must not be installed ends in "couldn\'t install" and installs nothing', { skip }, async () => {
  const deb = path.join(scratch, 'quellora_1.1.0_amd64.deb');
  await writeFile(deb, '!<arch>\ndebian-binary   2.0\n');
  const rows = [
    // name, package, its signer, the version it is signed as, how the site serves it
    ['a signature of another key', msi['1.1.0'], keys.theirs, '1.1.0', {}],
    ['an older signed release offered as new', msi['1.0.5'], keys.ours, '1.0.5', {}],
    ["another form's package", deb, keys.ours, '1.1.0', {}],
    ['a missing package', msi['1.1.0'], keys.ours, '1.1.0', { url: `${site.local}/downloads/nothing-here.msi` }],
    ['a stalled transfer', msi['1.1.0'], keys.ours, '1.1.0', { mode: 'stall', name: 'stalled.msi' }],
  ];
  for (const [name, file, key, signedAs, serving] of rows) {
    await offer(file, await sign(key, file, signedAs), serving);
    assert.deepEqual(await update(), { code: 12, output: 'found 1.1.0\ncouldn\'t install' }, name);
    assert.deepEqual(await versions(), ['1.0.0'], name);
    assert.deepEqual(await leftovers(), [], name);
  }
});

test('a signed 1.1.0 goes to msiexec /passive, the program ends with 0, and 1.1.0 is the one product', { skip }, async () => {
  const queue = path.join(await userFolder(desktop, 'APPDATA'), IDENTIFIER, 'offline_sadhna_queue.json');
  await mkdir(path.dirname(queue), { recursive: true });
  const records = JSON.stringify([{ client_session_uuid: '6f1c2f9e-8a4b-4c61-9d3e-2b7a5e0c4d11', duration_minutes: 20 }]);
  await writeFile(queue, records);

  await offer(msi['1.1.0'], await sign(keys.ours, msi['1.1.0'], '1.1.0'));
  assert.deepEqual(await update(), { code: 0, output: 'found 1.1.0' });
  await waitFor('1.1.0 installed in place of 1.0.0', async () => {
    const now = await versions();
    return now.length === 1 && now[0] === '1.1.0';
  }, { timeout: 120000, interval: 500 });
  assert.equal(await readFile(queue, 'utf8'), records);

  // The package waited for msiexec, which held it to the end; the next check removes it.
  assert.equal((await update('1.1.0')).code, 10);
  assert.deepEqual(await leftovers(), []);
});
