// The Windows program's private desktop under Wine: its own X server (Xvfb) with an XEmbed
// notification area (trayer) its icon docks into, and the run's one Wine prefix, made once
// (scripts/test removes it before the stage) and shared by every case. The program runs from a
// folder of its own per case, with the WebView2Loader.dll the case needs beside it.
import { spawn, execFile } from 'node:child_process';
import { copyFile, mkdir, mkdtemp, rm, writeFile, chmod } from 'node:fs/promises';
import { existsSync } from 'node:fs';
import { tmpdir, userInfo } from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { promisify } from 'node:util';

import { readBuildDescription } from '../../e2e/support/build-description.mjs';
import { sleep, waitFor } from '../../e2e/support/private-desktop.mjs';

export { sleep, waitFor };

const run = promisify(execFile);
export const ROOT = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../../..');
export const BUILD_DIR = path.resolve(process.env.QUELLORA_WINDOWS_BUILD_DIR ||
  path.join(ROOT, 'build-windows'));
export const PROGRAM = path.join(BUILD_DIR, 'quellora.exe');
export const SDK_LOADER = path.join(BUILD_DIR, 'WebView2Loader.dll');
// The stand-in for the WebView2 runtime (desktop/tests/platform/win32/webview/recording_engine).
export const RECORDING_ENGINE = path.join(BUILD_DIR, 'recording-engine', 'WebView2Loader.dll');
const PROBE = path.join(BUILD_DIR, 'wine_probe.exe');
// What the build was configured as: its site, and its identifier (the class of the program's
// message window, where the test remote listens, and the name of its data folder).
export const BUILD = readBuildDescription(BUILD_DIR) ?? {};
const IDENTIFIER = BUILD.identifier;
export const PREFIX = path.resolve(process.env.QUELLORA_WINE_PREFIX || path.join(BUILD_DIR, 'wine-e2e'));

// The Wine prefix of the run, booted once; cases started side by side wait for the first.
async function bootPrefix(env) {
  const marker = path.join(PREFIX, '.booted');
  if (existsSync(marker)) return;
  await mkdir(PREFIX, { recursive: true });
  await run('flock', [path.join(PREFIX, '.boot-lock'), 'sh', '-c',
    `[ -f "${marker}" ] || { wineboot --init >/dev/null 2>&1; wineserver --wait; touch "${marker}"; }`],
  { env, timeout: 180000 });
}

export class WineDesktop {
  static async start() {
    const desktop = new WineDesktop();
    try {
      await desktop.setUp();
    } catch (e) {
      await desktop.stop();
      throw e;
    }
    return desktop;
  }

  children = [];
  apps = [];

  async setUp() {
    this.folder = await mkdtemp(path.join(tmpdir(), 'quellora-wine-'));
    const xvfb = spawn('Xvfb', ['-displayfd', '1', '-screen', '0', '1280x1024x24', '-nolisten', 'tcp'],
      { stdio: ['ignore', 'pipe', 'ignore'] });
    this.children.push(xvfb);
    const display = await new Promise((resolve, reject) => {
      let text = '';
      xvfb.stdout.on('data', (chunk) => {
        text += chunk;
        if (text.includes('\n')) resolve(':' + text.trim());
      });
      xvfb.on('exit', (code) => reject(new Error('Xvfb ended with ' + code)));
    });
    this.env = {
      PATH: process.env.PATH,
      HOME: process.env.HOME,
      LANG: 'C.UTF-8',
      DISPLAY: display,
      WINEPREFIX: PREFIX,
      WINEDEBUG: '-all',
      // No menu entries in the machine's home; no offer to download .NET or the HTML engine.
      WINEDLLOVERRIDES: 'winemenubuilder.exe=d;mscoree,mshtml=',
    };
    await bootPrefix(this.env);
    // A wineserver left from another display would show this desktop's windows there.
    await run('wineserver', ['-k'], { env: this.env }).catch(() => {});
    const tray = spawn('trayer', ['--edge', 'top', '--align', 'right', '--widthtype', 'request',
      '--height', '32', '--expand', 'true'], { env: this.env, stdio: 'ignore' });
    this.children.push(tray);
    this.trayWindow = await waitFor('the notification area', async () => {
      const ids = await this.xdotool(['search', '--name', '^panel$']).catch(() => '');
      return ids.split('\n').filter(Boolean)[0];
    });
  }

  async xdotool(args) {
    const { stdout } = await run('xdotool', args, { env: this.env, encoding: 'utf8' });
    return stdout.trim();
  }

  async wine(args, options = {}) {
    const { stdout } = await run('wine', args, { env: this.env, encoding: 'utf8', timeout: 60000, ...options });
    return stdout.replace(/\r/g, '').trim();
  }

  probe(command, name) { return this.wine([PROBE, command, name]); }

  // A folder with the program and `loader` as its WebView2Loader.dll.
  async programFolder(loader) {
    const folder = await mkdtemp(path.join(this.folder, 'program-'));
    await copyFile(PROGRAM, path.join(folder, 'quellora.exe'));
    if (loader) await copyFile(loader, path.join(folder, 'WebView2Loader.dll'));
    return folder;
  }

  launch(folder, { args = [], env = {} } = {}) {
    const child = spawn('wine', [path.join(folder, 'quellora.exe'), ...args],
      { env: { ...this.env, ...env }, stdio: ['ignore', 'pipe', 'pipe'] });
    const app = { child, output: '', exited: null };
    child.stdout.on('data', (c) => { app.output += c; });
    child.stderr.on('data', (c) => { app.output += c; });
    app.done = new Promise((resolve) => child.on('exit', (code, signal) => {
      app.exited = { code, signal };
      resolve(app.exited);
    }));
    this.apps.push(app);
    return app;
  }

  // The icons Wine docked into the notification area: where each sits on the screen.
  async dockedIcons() {
    const { stdout } = await run('xwininfo', ['-tree', '-id', this.trayWindow],
      { env: this.env, encoding: 'utf8' });
    return [...stdout.matchAll(/^\s+0x[0-9a-f]+ .*"explorer\.exe".*?(\d+)x(\d+)\+-?\d+\+-?\d+\s+\+(-?\d+)\+(-?\d+)\s*$/gm)]
      .map((m) => ({ x: Number(m[3]) + Number(m[1]) / 2, y: Number(m[4]) + Number(m[2]) / 2 }))
      .filter((icon) => icon.x >= 0 && icon.y >= 0);
  }

  // A line-by-line command for the running program's test remote; its number and answer.
  async remote(...lines) {
    const out = await this.wine([PROBE, 'send', IDENTIFIER, ...lines]);
    const newline = out.indexOf('\n');
    return { result: Number(newline < 0 ? out : out.slice(0, newline)),
      answer: newline < 0 ? '' : out.slice(newline + 1) };
  }

  // A page's call of a host command through the recording engine, as `origin`'s page makes it.
  async invoke(command, args, origin) {
    const { result, answer } = await this.remote('resource', 'POST', `ipc://localhost/${command}`,
      origin, JSON.stringify(args));
    // The answer is the response as the engine got it: its status line, headers, then the body.
    const length = Number(/^Content-Length: (\d+)$/m.exec(answer)?.[1] ?? 0);
    const bytes = Buffer.from(answer);
    return { status: result, body: bytes.subarray(bytes.length - length).toString() };
  }

  async engineLog() { return (await this.remote('log')).answer.split('\n').filter(Boolean); }

  // Clicks the icon with `button` (1 left, 3 right) and reads the menu it opens: each entry's
  // text, whether it can be chosen and where it sits.
  async openMenu(button = 3) {
    const [icon] = await waitFor('the docked icon', () => this.dockedIcons().then((i) => i.length && i));
    await this.xdotool(['mousemove', String(icon.x), String(icon.y), 'click', String(button)]);
    return waitFor('the open menu', async () => {
      const { result, answer } = await this.remote('popup');
      if (result !== 0) return null;
      return answer.split('\n').filter(Boolean).map((line) => {
        const [label, state, place] = line.split('\t');
        const [x, y] = place.split(',').map(Number);
        return { label, enabled: state === 'enabled', x, y };
      });
    });
  }

  // Opens the menu and clicks the entry labelled `label`.
  async chooseFromMenu(label) {
    const entries = await this.openMenu();
    const entry = entries.find((e) => e.label === label);
    if (!entry) throw new Error(`no menu entry ${label} in ${entries.map((e) => e.label)}`);
    await this.xdotool(['mousemove', String(entry.x), String(entry.y), 'click', '1']);
  }

  // Rests the pointer on the icon until the shell shows a tooltip holding `text` (a tooltip
  // shows only after the pointer came from elsewhere); false when none does.
  async hoverIcon(text) {
    const [icon] = await this.dockedIcons();
    for (let attempt = 0; attempt < 5; attempt++) {
      await this.xdotool(['mousemove', String(icon.x - 300), String(icon.y + 300)]);
      await sleep(200);
      await this.xdotool(['mousemove', String(icon.x), String(icon.y)]);
      const shown = await waitFor('the tooltip', async () => (await this.tooltips()).includes(text),
        { timeout: 3000, interval: 100 }).catch(() => false);
      if (shown) return true;
    }
    return false;
  }

  // The texts of the shell's tooltips and balloons (Wine's notification area draws both).
  async tooltips() {
    return (await this.wine([PROBE, 'texts', 'tooltips_class32'])).split('\n').filter(Boolean);
  }

  // What the probe sees of the first window of class `windowClass`.
  async windowState(windowClass) {
    const [visibility, focus] = (await this.probe('window', windowClass)).split(' ');
    return { visible: visibility === 'visible', focused: focus === 'focused' };
  }

  // C:\users\<user>\AppData\Roaming of the prefix, as a Linux path.
  roamingFolder() {
    return path.join(PREFIX, 'drive_c', 'users', userInfo().username, 'AppData', 'Roaming');
  }

  // Ends the programs still running (a failed case leaves its own behind), and with them Wine's
  // notification area, which would keep a killed program's icon docked.
  async stopApps() {
    const running = this.apps.filter((app) => !app.exited);
    if (running.length === 0) return;
    for (const app of running) app.child.kill('SIGKILL');
    await Promise.race([Promise.all(running.map((app) => app.done)), sleep(3000)]);
    await run('wineserver', ['-k'], { env: this.env }).catch(() => {});
    await waitFor('the notification area emptied', async () => (await this.dockedIcons()).length === 0);
  }

  async stop() {
    for (const app of this.apps) {
      if (app.exited) continue;
      app.child.kill('SIGTERM');
      await Promise.race([app.done, sleep(3000)]);
      if (!app.exited) app.child.kill('SIGKILL');
    }
    // The prefix's wineserver holds the display: it goes with this desktop.
    if (this.env) await run('wineserver', ['-k'], { env: this.env }).catch(() => {});
    for (const child of this.children.reverse()) {
      if (child.exitCode === null && child.signalCode === null) child.kill('SIGTERM');
    }
    await sleep(200);
    if (this.folder) await rm(this.folder, { recursive: true, force: true, maxRetries: 10, retryDelay: 200 });
  }
}
