// What the private desktops of the end-to-end tests share (the X11 one in desktop.mjs, the
// Wayland one in wayland.mjs): a fresh home with its own XDG folders, a private session bus,
// starting the program and the tools with the desktop's environment, and stopping it all.
import { spawn, execFile } from 'node:child_process';
import { mkdtemp, mkdir, rm, chmod } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { promisify } from 'node:util';

const run = promisify(execFile);
export const ROOT = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../../..');
export const BUILD_DIR = path.resolve(process.env.QUELLORA_BUILD_DIR || path.join(ROOT, 'build'));
export const PROGRAM = path.join(BUILD_DIR, 'quellora');

export const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

export async function waitFor(what, probe, { timeout = 15000, interval = 50 } = {}) {
  const end = Date.now() + timeout;
  let last;
  for (;;) {
    try {
      last = await probe();
      if (last) return last;
    } catch (e) {
      last = e;
    }
    if (Date.now() > end) throw new Error(`timed out waiting for ${what} (last: ${last})`);
    await sleep(interval);
  }
}

export class PrivateDesktop {
  // Starts a desktop of the subclass; a failed start stops whatever had started.
  static async start() {
    const desktop = new this();
    try {
      await desktop.setUp();
    } catch (e) {
      await desktop.stop();
      throw e;
    }
    return desktop;
  }

  children = [];  // the desktop's own processes, stopped last, newest first
  apps = [];
  as = {};  // spawn options that run a child as the desktop's user (none: as the test)
  program = PROGRAM;

  // Makes the home (a fresh temporary folder named `prefix`…) with the XDG folders, and the
  // environment every child gets; `env` adds the desktop's own variables.
  async makeHome(prefix, env) {
    this.home = await mkdtemp(path.join(tmpdir(), prefix));
    const dirs = {};
    for (const name of ['data', 'config', 'cache', 'runtime']) {
      dirs[name] = path.join(this.home, name);
      await mkdir(dirs[name], { recursive: true });
    }
    await chmod(dirs.runtime, 0o700);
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
      ...env,
    };
  }

  // A private bus, run as the desktop's user, whose address every later child gets in
  // `variable`: the session bus, or a stand-in for the system bus.
  async startBus(variable = 'DBUS_SESSION_BUS_ADDRESS') {
    const bus = spawn('dbus-daemon', ['--session', '--nofork', '--print-address=1'],
      { stdio: ['ignore', 'pipe', 'ignore'], env: this.env, ...this.as });
    this.children.push(bus);
    this.env[variable] = await new Promise((resolve, reject) => {
      let text = '';
      bus.stdout.on('data', (chunk) => {
        text += chunk;
        if (text.includes('\n')) resolve(text.trim());
      });
      bus.on('exit', (code) => reject(new Error('dbus-daemon ended with ' + code)));
    });
  }

  async exec(command, args, options = {}) {
    const { stdout } = await run(command, args, { env: this.env, encoding: 'utf8', ...this.as, ...options });
    return stdout;
  }

  // Starts the program (the desktop's unless `program` names another); `env` adds to the
  // desktop's environment. `output` collects both streams, `stderr` the error stream alone.
  launch({ env = {}, args = [], program = this.program } = {}) {
    const child = spawn(program, args,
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

  async stop() {
    for (const app of this.apps) {
      if (app.exited) continue;
      app.child.kill('SIGTERM');
      await Promise.race([app.done, sleep(3000)]);
      if (!app.exited) app.child.kill('SIGKILL');
    }
    for (const child of this.children.reverse()) {
      if (child.exitCode === null && child.signalCode === null) child.kill('SIGTERM');
    }
    // Lets the services go before their folders do.
    await sleep(200);
    if (this.home) await rm(this.home, { recursive: true, force: true, maxRetries: 10, retryDelay: 200 });
  }
}
