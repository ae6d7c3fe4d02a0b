// A private Wayland desktop for end-to-end tests: a headless sway (software rendering, no
// input devices, no XWayland), its own session bus and fresh XDG folders. sway refuses to run
// as root, so under root (CI) the compositor, the bus, the program and every tool that talks to
// them run as the unprivileged user `quellora-e2e`, made here when it is missing.
import { execFile, spawn } from 'node:child_process';
import { copyFile, mkdir, writeFile, chmod, chown, readdir } from 'node:fs/promises';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { promisify } from 'node:util';
import { PROGRAM, PrivateDesktop, waitFor } from './private-desktop.mjs';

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

export class WaylandDesktop extends PrivateDesktop {
  async setUp() {
    const user = await account();
    if (user) this.as = { uid: user.uid, gid: user.gid };
    await this.makeHome('quellora-wl-', { XDG_SESSION_TYPE: 'wayland', XDG_CURRENT_DESKTOP: 'sway' });
    const dirs = this.dirs;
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
    await this.startBus();

    const sway = spawn('sway', ['-c', config], {
      stdio: 'ignore',
      env: { ...this.env, WLR_BACKENDS: 'headless', WLR_LIBINPUT_NO_DEVICES: '1', WLR_RENDERER: 'pixman' },
      ...this.as,
    });
    this.children.push(sway);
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

  swaymsg(...args) {
    return this.exec('swaymsg', args.map(String));
  }

  // Types on a virtual keyboard (wtype's arguments, e.g. '-M', 'ctrl', 'q', '-m', 'ctrl'). The
  // pause first lets the compositor hand the new keyboard to the focused window.
  keys(...args) {
    return this.exec('wtype', ['-s', '300', ...args]);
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
}
