// The release artefacts under test: those in $QUELLORA_PACKAGE_DIR (scripts/test makes them
// first), else built here once with scripts/package.
import { execFile } from 'node:child_process';
import { readdirSync } from 'node:fs';
import path from 'node:path';
import { promisify } from 'node:util';
import { readBuildDescription } from '../../e2e/support/build-description.mjs';
import { ROOT } from '../../e2e/support/desktop.mjs';

export const run = promisify(execFile);

// What the artefacts were built as, from the build description scripts/package writes beside
// them; set by artefacts().
export let VERSION;
export let SITE_ORIGIN;
export let APP_ID;

export async function artefacts() {
  let dir = process.env.QUELLORA_PACKAGE_DIR;
  if (!dir) {
    dir = path.join(ROOT, 'build-release', 'package');
    await run(path.join(ROOT, 'scripts', 'package'), ['--out', dir], { maxBuffer: 64 << 20 });
  }
  const description = readBuildDescription(dir);
  if (!description) throw new Error(`no build description beside the artefacts in ${dir}`);
  ({ version: VERSION, siteOrigin: SITE_ORIGIN, identifier: APP_ID } = description);
  const names = readdirSync(dir);
  const deb = names.find((n) => n === `quellora_${VERSION}_amd64.deb`);
  const single = names.find((n) => n === `quellora-${VERSION}-linux-x86_64`);
  if (!deb || !single) throw new Error(`no artefacts of ${VERSION} in ${dir}: ${names.join(' ')}`);
  return { dir, deb: path.join(dir, deb), single: path.join(dir, single) };
}
