// The release artefacts as users get them: the Debian package's control fields and files, the
// validators Debian and the desktops use, what the program's options print, and the single-file
// program installing itself for one user and removing itself again.
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { mkdtemp, mkdir, readFile, rm, stat, writeFile, lstat, readdir } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { startSite } from '../../site/harness.mjs';
import { APP_ID, SITE_ORIGIN, VERSION, artefacts, run } from './support/artefacts.mjs';

const ICON_SIZES = [16, 22, 24, 32, 48, 64, 128, 256, 512];
// The package's files; APP_ID is known once the artefacts are.
const packageFiles = () => [
  './usr/bin/quellora',
  `./usr/share/applications/${APP_ID}.desktop`,
  './usr/share/doc/quellora/changelog.gz',
  './usr/share/doc/quellora/copyright',
  ...ICON_SIZES.map((s) => `./usr/share/icons/hicolor/${s}x${s}/apps/${APP_ID}.png`),
  `./usr/share/icons/hicolor/scalable/apps/${APP_ID}.svg`,
  './usr/share/man/man1/quellora.1.gz',
  `./usr/share/metainfo/${APP_ID}.metainfo.xml`,
].sort();

// Runs a command and returns its exit code and output instead of throwing.
async function outcome(command, args, options = {}) {
  try {
    const { stdout, stderr } = await run(command, args, { maxBuffer: 16 << 20, ...options });
    return { code: 0, stdout, stderr };
  } catch (e) {
    if (typeof e.code !== 'number') throw e;
    return { code: e.code, stdout: e.stdout, stderr: e.stderr };
  }
}

async function waitForFile(file) {
  for (let i = 0; i < 100; i++) {
    try {
      await stat(file);
      return;
    } catch {
      await new Promise((resolve) => setTimeout(resolve, 100));
    }
  }
  throw new Error(`${file} never appeared`);
}

const entryValue = (text, key) => (text.match(new RegExp(`^${key}=(.*)$`, 'm')) || [])[1];

describe('the Debian package', () => {
  let built;
  let root;
  before(async () => {
    built = await artefacts();
    root = await mkdtemp(path.join(tmpdir(), 'quellora-deb-'));
    await run('dpkg-deb', ['-x', built.deb, root]);
  });
  after(async () => {
    if (root) await rm(root, { recursive: true, force: true });
  });

  test('holds the program, its menu entry, metainfo, icons and documents, all owned by root', async () => {
    const { stdout } = await run('dpkg-deb', ['-c', built.deb]);
    const rows = stdout.trim().split('\n').map((line) => {
      const [mode, owner, , , , name] = line.split(/\s+/);
      return { mode, owner, name };
    });
    const files = rows.filter((r) => !r.mode.startsWith('d'));
    assert.deepEqual(files.map((r) => r.name).sort(), packageFiles());
    for (const row of rows) {
      assert.equal(row.owner, 'root/root', row.name);
      const expected = row.mode.startsWith('d') || row.name === './usr/bin/quellora'
        ? /^[d-]rwxr-xr-x$/ : /^-rw-r--r--$/;
      assert.match(row.mode, expected, row.name);
    }
  });

  test('control fields: name, version, architecture, computed libraries and the media plugins', async () => {
    const field = async (name) => (await run('dpkg-deb', ['-f', built.deb, name])).stdout.trim();
    assert.equal(await field('Package'), 'quellora');
    assert.equal(await field('Version'), VERSION);
    assert.equal(await field('Architecture'), 'amd64');
    assert.equal(await field('Section'), 'web');
    assert.equal(await field('Priority'), 'optional');
    assert.match(await field('Maintainer'), /^Vemrakan <[^>]+@[^>]+>$/);
    assert.equal(await field('Homepage'), SITE_ORIGIN);
    const depends = (await field('Depends')).split(/,\s*/).map((d) => d.split(' ')[0]);
    for (const name of ['libc6', 'libgtk-3-0', 'libwebkit2gtk-4.1-0', 'libsodium23', 'libsoup-3.0-0',
      'gstreamer1.0-plugins-base', 'gstreamer1.0-plugins-good'])
      assert.ok(depends.includes(name), `Depends lacks ${name}: ${depends.join(', ')}`);
    // Notifications go over D-Bus; the program links no notification library.
    assert.ok(!depends.includes('libnotify4'), `Depends names libnotify4: ${depends.join(', ')}`);
    const description = await field('Description');
    assert.match(description.split('\n')[0], /^[a-z].{10,79}$/, 'a short synopsis line');
    assert.ok(description.split('\n').length > 2, 'and a longer description');
  });

  test('the menu entry and metainfo name the app id, the window class and the version; the icons have their sizes', async () => {
    const entry = await readFile(path.join(root, `usr/share/applications/${APP_ID}.desktop`), 'utf8');
    assert.equal(entryValue(entry, 'Exec'), 'quellora');
    assert.equal(entryValue(entry, 'Icon'), APP_ID);
    assert.equal(entryValue(entry, 'StartupWMClass'), APP_ID);
    assert.equal(entryValue(entry, 'StartupNotify'), 'true');
    const metainfo = await readFile(path.join(root, `usr/share/metainfo/${APP_ID}.metainfo.xml`), 'utf8');
    assert.match(metainfo, new RegExp(`<id>${APP_ID}</id>`));
    assert.match(metainfo, new RegExp(`<launchable type="desktop-id">${APP_ID}.desktop</launchable>`));
    assert.match(metainfo, new RegExp(`<release version="${VERSION.replaceAll('.', '\\.')}" date="\\d{4}-\\d\\d-\\d\\d"/>`));
    // Software centres fetch the screenshots from the site, which serves them from docs/.
    const images = [...metainfo.matchAll(/<image>([^<]+)<\/image>/g)].map((m) => new URL(m[1]));
    assert.ok(images.length >= 1);
    const site = await startSite();
    try {
      for (const image of images) {
        assert.equal(image.origin, SITE_ORIGIN);
        const answer = await site.request(image.pathname);
        assert.equal(answer.status, 200, image.pathname);
        assert.equal(answer.headers['content-type'], 'image/png');
      }
    } finally {
      await site.stop();
    }
    const { stdout: svg } = await run('file', [path.join(root, `usr/share/icons/hicolor/scalable/apps/${APP_ID}.svg`)]);
    assert.match(svg, /SVG/);
    for (const size of [16, 512]) {
      const { stdout } = await run('file', [path.join(root, `usr/share/icons/hicolor/${size}x${size}/apps/${APP_ID}.png`)]);
      assert.match(stdout, new RegExp(`PNG image data, ${size} x ${size}`));
    }
  });

  test('lintian, desktop-file-validate and appstreamcli find nothing to report', async (t) => {
    const checks = [
      ['lintian', ['--fail-on', 'error,warning', '--display-level', '>=warning', built.deb]],
      ['desktop-file-validate', [path.join(root, `usr/share/applications/${APP_ID}.desktop`)]],
      ['appstreamcli', ['validate', '--no-net', '--pedantic',
        path.join(root, `usr/share/metainfo/${APP_ID}.metainfo.xml`)]],
    ];
    for (const [command, args] of checks) {
      const result = await outcome(command, args);
      const output = (result.stdout + result.stderr).trim();
      t.diagnostic(`${command}: exit ${result.code}${output ? '\n' + output : ''}`);
      assert.equal(result.code, 0, `${command} failed:\n${output}`);
      // Any line of lintian's but its note about running as root is a finding.
      const findings = output.split('\n').filter((l) => l && !/root privileges/.test(l));
      if (command !== 'appstreamcli') assert.deepEqual(findings, [], `${command} reports:\n${output}`);
    }
  });

  test('apt can install it on this machine: every dependency resolves', async () => {
    const result = await outcome('apt-get', ['install', '--simulate', '--no-install-recommends', built.deb]);
    assert.equal(result.code, 0, result.stdout + result.stderr);
    assert.match(result.stdout, /^Inst quellora /m);
  });

  test('is a release build: no test command and no WebDriver automation in the program', async () => {
    const program = await readFile(path.join(root, 'usr/bin/quellora'));
    assert.equal(program.indexOf('test_echo'), -1, 'the test command is compiled out');
    const { stdout } = await run('nm', ['-D', '--undefined-only', path.join(root, 'usr/bin/quellora')]);
    assert.doesNotMatch(stdout, /webkit_web_context_set_automation_allowed/);
    assert.match(stdout, /webkit_web_context_register_uri_scheme/, 'the dynamic symbols were read');
  });
});

describe('the single-file program', () => {
  let built;
  let home;
  const env = () => ({ HOME: home, PATH: '/usr/bin:/bin', LANG: 'C.UTF-8' });
  before(async () => {
    built = await artefacts();
    home = await mkdtemp(path.join(tmpdir(), 'quellora-home-'));
  });
  after(async () => {
    if (home) await rm(home, { recursive: true, force: true });
  });

  test('--version, --help and a wrong option print what users expect, without a display', async () => {
    const options = { env: { PATH: '/usr/bin:/bin' } };
    assert.deepEqual(await outcome(built.single, ['--version'], options),
      { code: 0, stdout: `Quellora ${VERSION}\n`, stderr: '' });
    const help = await outcome(built.single, ['--help'], options);
    assert.equal(help.code, 0);
    assert.match(help.stdout, /^Usage: quellora \[OPTION\]\n/);
    for (const option of ['--install-user', '--uninstall-user', '--version', '--help'])
      assert.match(help.stdout, new RegExp(`^  ${option} `, 'm'));
    for (const args of [['--bogus'], ['--version', 'extra']]) {
      const wrong = await outcome(built.single, args, options);
      assert.equal(wrong.code, 2, args.join(' '));
      assert.equal(wrong.stdout, '');
      assert.match(wrong.stderr, /^quellora: .*\nTry 'quellora --help' for more information\.\n$/);
    }
  });

  const installed = () => [
    '.local/bin/quellora',
    `.local/share/applications/${APP_ID}.desktop`,
    `.local/share/metainfo/${APP_ID}.metainfo.xml`,
    `.local/share/icons/hicolor/scalable/apps/${APP_ID}.svg`,
    ...['32x32', '128x128', '256x256'].map((s) => `.local/share/icons/hicolor/${s}/apps/${APP_ID}.png`),
  ].map((f) => path.join(home, f));

  test('--install-user installs it under the XDG user folders, again and again the same', async () => {
    for (let round = 0; round < 2; round++) {
      const result = await outcome(built.single, ['--install-user'], { env: env() });
      assert.equal(result.code, 0, result.stderr);
      assert.match(result.stdout, new RegExp(`^Installed Quellora ${VERSION.replaceAll('.', '\\.')} for you as ${home}/\\.local/bin/quellora\\.`));
      assert.match(result.stdout, /is not on your PATH/, 'PATH lacks ~/.local/bin here');
    }
    for (const file of installed()) assert.ok((await stat(file)).size > 0, file);
    const program = path.join(home, '.local/bin/quellora');
    const info = await lstat(program);
    assert.ok(info.isFile(), 'a real file that an update can replace by a rename');
    assert.equal(info.mode & 0o777, 0o755);
    assert.deepEqual(await readFile(program), await readFile(built.single));
    // Nothing but the files above, and no leftovers of the writes.
    const leftovers = (await run('find', [home, '-name', '*.new'])).stdout.trim();
    assert.equal(leftovers, '');

    const entryFile = path.join(home, `.local/share/applications/${APP_ID}.desktop`);
    const entry = await readFile(entryFile, 'utf8');
    assert.equal(entryValue(entry, 'Exec'), program);
    assert.equal(entryValue(entry, 'Icon'), APP_ID);
    assert.equal((await outcome('desktop-file-validate', [entryFile])).code, 0);
    const copy = await outcome(program, ['--version'], { env: env() });
    assert.equal(copy.stdout, `Quellora ${VERSION}\n`);
  });

  test('a home folder with odd characters gets a quoted Exec line and a removal step that a shell runs', async () => {
    const spaced = path.join(home, `a "b" $c 'd'`);
    await mkdir(spaced);
    const result = await outcome(built.single, ['--install-user'],
      { env: { ...env(), HOME: spaced, XDG_DATA_HOME: path.join(spaced, 'data') } });
    assert.equal(result.code, 0, result.stderr);
    const entryFile = path.join(spaced, `data/applications/${APP_ID}.desktop`);
    assert.equal(entryValue(await readFile(entryFile, 'utf8'), 'Exec'),
      `"${spaced.replaceAll('"', '\\\\"').replaceAll('$', '\\\\$')}/.local/bin/quellora"`);
    assert.equal((await outcome('desktop-file-validate', [entryFile])).code, 0);
    // The printed removal step, pasted into a shell, removes the install.
    const step = result.stdout.match(/remove it with: (.*)\n/)[1];
    const removal = await outcome('sh', ['-c', step],
      { env: { ...env(), HOME: spaced, XDG_DATA_HOME: path.join(spaced, 'data') } });
    assert.match(removal.stdout, /^Removed Quellora/, removal.stderr);
    await assert.rejects(lstat(entryFile), { code: 'ENOENT' });
    await rm(spaced, { recursive: true });
  });

  // A launcher reads the entry's Exec line its own way (string escapes, then field codes, then
  // quoting), so each entry is started through GIO here, with the installed program replaced by
  // a script that notes it ran.
  test('home folders with quotes, backslashes and spaces: the menu entry starts exactly the installed program', async () => {
    for (const name of [`a "b" $c 'd'`, 'back\\slash `x`', ' lead and trail ']) {
      const odd = path.join(home, name);
      await mkdir(odd);
      const data = path.join(odd, 'data');
      const result = await outcome(built.single, ['--install-user'], { env: { ...env(), HOME: odd, XDG_DATA_HOME: data } });
      assert.equal(result.code, 0, `${name}: ${result.stderr}`);
      const entryFile = path.join(data, `applications/${APP_ID}.desktop`);
      assert.equal((await outcome('desktop-file-validate', [entryFile])).code, 0, name);
      const program = path.join(odd, '.local/bin/quellora');
      const mark = path.join(home, 'launched');
      await writeFile(program, `#!/bin/sh\nprintf '%s' "$0" > '${mark}'\n`, { mode: 0o755 });
      const launched = await outcome('gio', ['launch', entryFile], { env: env() });
      assert.equal(launched.code, 0, `${name}: ${launched.stderr}`);
      await waitForFile(mark);
      assert.equal(await readFile(mark, 'utf8'), program, name);
      await rm(mark);
      await rm(odd, { recursive: true });
    }
  });

  test('a path the menu entry cannot name, or a data folder it cannot write: a clear error and nothing installed', async () => {
    const rows = [
      { name: 'a line break in HOME', home: 'line\nX-Injected=1', error: /^quellora: cannot install as .*line\?X-Injected=1\/\.local\/bin\/quellora: the path has a line break or another control character, which a menu entry cannot name/ },
      { name: 'a tab in HOME', home: 'tab\there', error: /control character/ },
      // GIO reads "%f" as a field code, and cannot find a program written with "%%".
      { name: 'a % in HOME', home: '100%f', error: /^quellora: cannot install as .*\/100%f\/\.local\/bin\/quellora: the path has a %, which a menu entry cannot name/ },
      { name: 'XDG_DATA_HOME under a file', home: 'plain', data: 'file/share', error: /^quellora: cannot write .*\/file\/share\/icons/ },
    ];
    for (const row of rows) {
      const root = await mkdtemp(path.join(tmpdir(), 'quellora-refused-'));
      const odd = path.join(root, row.home);
      await mkdir(odd);
      await writeFile(path.join(odd, 'file'), 'a file where a folder belongs');
      const env2 = { ...env(), HOME: odd, ...(row.data ? { XDG_DATA_HOME: path.join(odd, row.data) } : {}) };
      const result = await outcome(built.single, ['--install-user'], { env: env2 });
      assert.equal(result.code, 1, row.name);
      assert.match(result.stderr, row.error, row.name);
      // All or nothing: no program, no folder made for it, no half-written file.
      assert.deepEqual(await readdir(odd), ['file'], row.name);
      await rm(root, { recursive: true });
    }
  });

  test('--uninstall-user removes exactly the install and leaves the sittings and web storage', async () => {
    const data = path.join(home, '.local/share', APP_ID);
    await mkdir(path.join(data, 'webkit'), { recursive: true });
    await writeFile(path.join(data, 'offline_sadhna_queue.json'), '[]');
    await writeFile(path.join(data, 'webkit', 'cookies.sqlite'), 'x');
    await mkdir(path.join(home, '.local/share/applications'), { recursive: true });
    await writeFile(path.join(home, '.local/share/applications/other.desktop'), '[Desktop Entry]\n');

    const removal = await outcome(path.join(home, '.local/bin/quellora'), ['--uninstall-user'], { env: env() });
    assert.equal(removal.code, 0, removal.stderr);
    assert.match(removal.stdout, /^Removed Quellora from your applications\. Your sittings and settings in .* stay\.\n$/);
    for (const file of installed())
      await assert.rejects(lstat(file), { code: 'ENOENT' }, file);
    assert.equal(await readFile(path.join(data, 'offline_sadhna_queue.json'), 'utf8'), '[]');
    assert.equal(await readFile(path.join(data, 'webkit', 'cookies.sqlite'), 'utf8'), 'x');
    assert.deepEqual(await readdir(path.join(home, '.local/share/applications')), ['other.desktop']);

    const again = await outcome(built.single, ['--uninstall-user'], { env: env() });
    assert.deepEqual(again, { code: 0, stdout: 'Quellora is not installed for you; nothing to remove.\n', stderr: '' });
  });

  test('an install that cannot write says why and fails', async () => {
    const blocked = path.join(home, 'blocked');
    await mkdir(blocked);
    await writeFile(path.join(blocked, '.local'), 'a file where the folder belongs');
    const result = await outcome(built.single, ['--install-user'], { env: { ...env(), HOME: blocked } });
    assert.equal(result.code, 1);
    assert.match(result.stderr, /^quellora: cannot write .*\.local\/bin/);
  });
});
