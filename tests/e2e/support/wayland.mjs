// A private Wayland desktop for end-to-end tests: a headless sway (software rendering, no
// input devices, no XWayland), its own session bus and fresh XDG folders. sway refuses to run
// as root, so under root (CI) the compositor, the bus, the program and every tool that talks to
// them run as the unprivileged user `quellora-e2e`, made here when it is missing.
import { spawn, execFile } from 'node:child_process';
import { copyFile, mkdtemp, mkdir, rm, writeFile, chmod, chown, readdir } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { promisify } from 'node:util';
import { PROGRAM, sleep, waitFor } from './desktop.mjs';

const run = promisify(execFile);
export const SCREEN = { width: 1600, height: 1000 };
const USER = 'quellora-e2e';
const HERE = path.dirname(fileURLToPath(import.meta.url));

async function account() {
  if (process.getuid() !== 0) return null;
  const id = async (flag) => Number((await run('id', [flag, USER])).stdout.trim());
  try {
    return { uid: await id('-u'), gid: await id('-g') };
  } catch {
    await run('/usr/sbin/useradd', ['--system', '--user-group', '--no-create-home',
      '--shell', '/usr/sbin/nologin', USER]);
    return { uid: await id('-u'), gid: await id('-g') };
  }
}

export class WaylandDesktop {
  static async start() {
    const desktop = new WaylandDesktop();
    try {
      await desktop.#start();
    } catch (e) {
      await desktop.stop();
      throw e;
    }
    return desktop;
  }

  #children = [];
  apps = [];
  as = {};  // spawn options that run a child as the desktop's user

  async #start() {
    const user = await account();
    if (user) this.as = { uid: user.uid, gid: user.gid };
    this.home = await mkdtemp(path.join(tmpdir(), 'quellora-wl-'));
    const dirs = {};
    for (const name of ['data', 'config', 'cache', 'runtime']) {
      dirs[name] = path.join(this.home, name);
      await mkdir(dirs[name], { recursive: true });
    }
    await chmod(dirs.runtime, 0o700);
    await chmod(this.home, 0o755);
    const config = path.join(this.home, 'sway.conf');
    await writeFile(config, [
      'xwayland disable',
      `output * resolution ${SCREEN.width}x${SCREEN.height} position 0 0`,
      'default_border none',
      'focus_on_window_activation focus',
      '',
    ].join('\n'));
    // The program and the bus services run from copies in the home: the checkout may sit where
    // the desktop's user cannot read (a clone in /root).
    this.program = path.join(this.home, 'quellora');
    await copyFile(PROGRAM, this.program);
    await chmod(this.program, 0o755);
    this.supportDir = path.join(this.home, 'support');
    await mkdir(this.supportDir);
    for (const name of await readdir(HERE))
      if (name.endsWith('.py')) await copyFile(path.join(HERE, name), path.join(this.supportDir, name));
    if (user) {
      for (const dir of [this.home, ...Object.values(dirs), config, this.supportDir])
        await chown(dir, user.uid, user.gid);
    }
    this.dirs = dirs;
    this.env = {
      PATH: process.env.PATH,
      HOME: this.home,
      LANG: 'C.UTF-8',
      XDG_DATA_HOME: dirs.data,
      XDG_CONFIG_HOME: dirs.config,
      XDG_CACHE_HOME: dirs.cache,
      XDG_RUNTIME_DIR: dirs.runtime,
      XDG_DATA_DIRS: '/usr/local/share:/usr/share',
      XDG_SESSION_TYPE: 'wayland',
      XDG_CURRENT_DESKTOP: 'sway',
    };

    const bus = spawn('dbus-daemon', ['--session', '--nofork', '--print-address=1'],
      { stdio: ['ignore', 'pipe', 'ignore'], env: this.env, ...this.as });
    this.#children.push(bus);
    this.env.DBUS_SESSION_BUS_ADDRESS = await new Promise((resolve, reject) => {
      let text = '';
      bus.stdout.on('data', (chunk) => {
        text += chunk;
        if (text.includes('\n')) resolve(text.trim());
      });
      bus.on('exit', (code) => reject(new Error('dbus-daemon ended with ' + code)));
    });

    const sway = spawn('sway', ['-c', config], {
      stdio: 'ignore',
      env: { ...this.env, WLR_BACKENDS: 'headless', WLR_LIBINPUT_NO_DEVICES: '1', WLR_RENDERER: 'pixman' },
      ...this.as,
    });
    this.#children.push(sway);
    const sockets = await waitFor('the compositor', async () => {
      if (sway.exitCode !== null) throw new Error('sway ended with ' + sway.exitCode);
      const names = await readdir(dirs.runtime);
      const display = names.find((n) => /^wayland-\d+$/.test(n));
      const ipc = names.find((n) => n.startsWith('sway-ipc.'));
      return display && ipc && { display, ipc };
    }, { timeout: 30000 });
    this.env.WAYLAND_DISPLAY = sockets.display;
    this.env.SWAYSOCK = path.join(dirs.runtime, sockets.ipc);
    await waitFor('the compositor to answer', async () => (await this.swaymsg('-t', 'get_version')).includes('sway'));
  }

  async exec(command, args, options = {}) {
    const { stdout } = await run(command, args, { env: this.env, encoding: 'utf8', ...this.as, ...options });
    return stdout;
  }

  swaymsg(...args) {
    return this.exec('swaymsg', args.map(String));
  }

  // Types on a virtual keyboard (wtype's arguments, e.g. '-M', 'ctrl', 'q', '-m', 'ctrl'). The
  // pause first lets the compositor hand the new keyboard to the focused window.
  keys(...args) {
    return this.exec('wtype', ['-s', '300', ...args]);
  }

  // Starts the program; `env` adds to the desktop's environment.
  launch({ env = {}, args = [] } = {}) {
    const child = spawn(this.program, args,
      { env: { ...this.env, ...env }, stdio: ['ignore', 'pipe', 'pipe'], ...this.as });
    const app = { child, output: '', stderr: '', exited: null };
    child.stdout.on('data', (c) => { app.output += c; });
    child.stderr.on('data', (c) => { app.output += c; app.stderr += c; });
    app.done = new Promise((resolve) => child.on('exit', (code, signal) => {
      app.exited = { code, signal };
      resolve(app.exited);
    }));
    this.apps.push(app);
    return app;
  }

  // The compositor's toplevel windows: {id, name, app_id, pid, visible, focused, rect}.
  async windows() {
    const tree = JSON.parse(await this.swaymsg('-t', 'get_tree'));
    const found = [];
    const walk = (node) => {
      if (node.pid) {
        found.push({ id: node.id, name: node.name, app_id: node.app_id, pid: node.pid,
          visible: node.visible, focused: node.focused, rect: node.rect });
      }
      for (const child of [...(node.nodes || []), ...(node.floating_nodes || [])]) walk(child);
    };
    walk(tree);
    return found;
  }

  async window(pid) {
    return (await this.windows()).find((w) => w.pid === pid);
  }

  waitForWindow(pid, options = {}) {
    return waitFor('the main window', () => this.window(pid), options);
  }

  // The whole output as raw RGB, through the compositor's screencopy (grim).
  async screenshot() {
    const { stdout } = await run('grim', ['-t', 'ppm', '-'],
      { env: this.env, encoding: 'buffer', maxBuffer: 64 * 1024 * 1024, ...this.as });
    // Binary PPM: "P6\n<width> <height>\n255\n" then the pixels.
    const header = stdout.subarray(0, 64).toString('latin1').match(/^P6\s+(\d+)\s+(\d+)\s+(\d+)\s/);
    const width = Number(header[1]);
    const offset = header[0].length;
    return {
      width,
      height: Number(header[2]),
      pixel(x, y) {
        const i = offset + (y * width + x) * 3;
        return [stdout[i], stdout[i + 1], stdout[i + 2]];
      },
    };
  }

  async stop() {
    for (const app of this.apps) {
      if (app.exited) continue;
      app.child.kill('SIGTERM');
      await Promise.race([app.done, sleep(3000)]);
      if (!app.exited) app.child.kill('SIGKILL');
    }
    for (const child of this.#children.reverse()) {
      if (child.exitCode === null && child.signalCode === null) child.kill('SIGTERM');
    }
    await sleep(200);
    if (this.home) await rm(this.home, { recursive: true, force: true, maxRetries: 10, retryDelay: 200 });
  }
}
