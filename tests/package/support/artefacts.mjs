// The release artefacts under test: those in $QUELLORA_PACKAGE_DIR (scripts/test makes them
// first), else built here once with scripts/package.
import { execFile } from 'node:child_process';
import { readdirSync, readFileSync } from 'node:fs';
import path from 'node:path';
import { promisify } from 'node:util';
import { ROOT } from '../../e2e/support/desktop.mjs';

export const run = promisify(execFile);

// The project's version: what a package built without --version carries.
export const VERSION = readFileSync(path.join(ROOT, 'CMakeLists.txt'), 'utf8')
  .match(/project\(quellora VERSION ([0-9.]+)/)[1];
// The project's site origin: what a package built without --site-origin names.
export const SITE_ORIGIN = readFileSync(path.join(ROOT, 'CMakeLists.txt'), 'utf8')
  .match(/set\(QUELLORA_SITE_ORIGIN "([^"]+)"/)[1];
export const APP_ID = 'org.vmrk.quellora';

export async function artefacts() {
  let dir = process.env.QUELLORA_PACKAGE_DIR;
  if (!dir) {
    dir = path.join(ROOT, 'build-release', 'package');
    await run(path.join(ROOT, 'scripts', 'package'), ['--out', dir], { maxBuffer: 64 << 20 });
  }
  const names = readdirSync(dir);
  const deb = names.find((n) => n === `quellora_${VERSION}_amd64.deb`);
  const single = names.find((n) => n === `quellora-${VERSION}-linux-x86_64`);
  if (!deb || !single) throw new Error(`no artefacts of ${VERSION} in ${dir}: ${names.join(' ')}`);
  return { dir, deb: path.join(dir, deb), single: path.join(dir, single) };
}
