// What the update tests need beside the program under test: a test signing key made by the
// minisign tool, an older build of the program that trusts that key, and signed packages.
// The key and the older build live in the build folder and are reused by later runs; the
// older build is compiled once (only its version and key differ, so ccache serves the rest).
import assert from 'node:assert/strict';
import { execFile } from 'node:child_process';
import { existsSync } from 'node:fs';
import { copyFile, mkdir, readFile } from 'node:fs/promises';
import path from 'node:path';
import { promisify } from 'node:util';
import { BUILD_DIR, ROOT, buildFeatures, sleep, waitFor } from './desktop.mjs';

const run = promisify(execFile);
export const OLDER_VERSION = '1.0.0';
const HOME = path.join(BUILD_DIR, 'e2e-update');

export async function hasMinisign() {
  try {
    await run('minisign', ['-v']);
    return true;
  } catch {
    return false;
  }
}

// A key pair in `dir` (made once): { dir, publicKeyFile, secretKeyFile, configured } where
// `configured` is the base64 of the public-key file, the form the build takes.
export async function keyPair(dir, name = 'update') {
  await mkdir(dir, { recursive: true });
  const publicKeyFile = path.join(dir, `${name}.pub`);
  const secretKeyFile = path.join(dir, `${name}.key`);
  if (!existsSync(secretKeyFile)) {
    await run('minisign', ['-G', '-W', '-f', '-p', publicKeyFile, '-s', secretKeyFile]);
  }
  const configured = (await readFile(publicKeyFile)).toString('base64');
  return { dir, publicKeyFile, secretKeyFile, configured };
}

// Signs `file` with the release step (scripts/sign-update) and returns the manifest's
// `signature`. A legacy signature (refused by the updater) needs the tool itself.
export async function sign(key, file, { version, legacy = false } = {}) {
  if (legacy) {
    const out = `${file}.legacy.minisig`;
    await run('minisign', ['-S', '-l', '-s', key.secretKeyFile, '-m', file, '-x', out,
      '-t', `file:${path.basename(file)}\tversion:${version}`]);
    return (await readFile(out)).toString('base64');
  }
  const { stdout } = await run(path.join(ROOT, 'scripts/sign-update'),
    ['--key', key.secretKeyFile, '--version', version, file]);
  return stdout.trim();
}

// The program at OLDER_VERSION, trusting `key`; built on first use into the build folder.
export async function olderBuild(key) {
  const dir = path.join(HOME, `build-${OLDER_VERSION}`);
  const program = path.join(dir, 'quellora');
  const generator = existsSync(path.join(dir, 'Makefile')) ? [] : ['-G', 'Ninja'];
  await run('cmake', ['-S', ROOT, '-B', dir, ...generator,
    `-DQUELLORA_VERSION=${OLDER_VERSION}`, `-DQUELLORA_UPDATER_PUBKEY=${key.configured}`,
    `-DQUELLORA_SITE_ORIGIN=${buildFeatures().siteOrigin}`, '-DQUELLORA_TEST_COMMANDS=ON'],
  { maxBuffer: 16 * 1024 * 1024 });
  await run('cmake', ['--build', dir, '--target', 'quellora'], { maxBuffer: 64 * 1024 * 1024 });
  return program;
}

export async function testKey() {
  return keyPair(HOME);
}

// A copy of `program` as a user install: DIR/bin/quellora.
export async function userInstall(dir, program) {
  const bin = path.join(dir, 'bin');
  await mkdir(bin, { recursive: true });
  const target = path.join(bin, 'quellora');
  await copyFile(program, target);
  return target;
}

// Clicks "Check for Updates..." in the tray and returns the [title, body] pairs shown after
// the click, once `count` have arrived and a quiet moment has passed (so an extra notice
// would show).
export async function checkForUpdates(tray, notifications, count) {
  const before = (await notifications.records()).length;
  await tray.click('updates');
  const shown = await waitFor(`${count} notice(s)`, async () => {
    const all = await notifications.records();
    return all.length >= before + count && all.slice(before);
  }, { timeout: 30000, interval: 100 });
  await sleep(700);
  const all = (await notifications.records()).slice(before);
  assert.equal(all.length, shown.length, 'no further notice');
  return all.map((n) => [n.summary, n.body]);
}
