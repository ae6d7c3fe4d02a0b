// A small W3C WebDriver client for WebKitWebDriver, which starts the real program (an
// automation build) and drives its main window.
import { spawn } from 'node:child_process';
import { readdirSync, readFileSync } from 'node:fs';
import net from 'node:net';
import { PROGRAM, sleep, waitFor } from './desktop.mjs';

function freePort() {
  return new Promise((resolve, reject) => {
    const server = net.createServer();
    server.listen(0, '127.0.0.1', () => {
      const { port } = server.address();
      server.close(() => resolve(port));
    });
    server.on('error', reject);
  });
}

// Every process below `pid`: the driver starts the program, which starts the engine's.
export function descendants(pid) {
  const children = new Map();
  for (const entry of readdirSync('/proc')) {
    if (!/^\d+$/.test(entry)) continue;
    try {
      const stat = readFileSync(`/proc/${entry}/stat`, 'utf8');
      const ppid = Number(stat.slice(stat.lastIndexOf(')') + 2).split(' ')[1]);
      if (!children.has(ppid)) children.set(ppid, []);
      children.get(ppid).push(Number(entry));
    } catch {
      // the process ended meanwhile
    }
  }
  const found = [];
  const todo = [...(children.get(pid) || [])];
  while (todo.length) {
    const next = todo.pop();
    found.push(next);
    todo.push(...(children.get(next) || []));
  }
  return found;
}

export class Driver {
  // Starts WebKitWebDriver on the desktop and opens a session with the program (the built one
  // unless `program` names another), giving up after `sessionTimeout` ms when that is set.
  static async start(desktop, { program = PROGRAM, sessionTimeout } = {}) {
    const port = await freePort();
    const child = spawn('WebKitWebDriver', [`--port=${port}`, '--host=127.0.0.1'],
      { env: desktop.env, stdio: 'ignore' });
    const driver = new Driver(child, `http://127.0.0.1:${port}`);
    try {
      await waitFor('WebKitWebDriver', () => driver.#request('GET', '/status').then(() => true));
      const session = await driver.#request('POST', '/session', {
        capabilities: { alwaysMatch: { 'webkitgtk:browserOptions': { binary: program, args: [] } } },
      }, sessionTimeout ? AbortSignal.timeout(sessionTimeout) : undefined);
      driver.session = session.sessionId;
    } catch (e) {
      await driver.stop();
      throw e;
    }
    return driver;
  }

  constructor(child, base) {
    this.child = child;
    this.base = base;
  }

  async #request(method, path, body, signal) {
    const response = await fetch(this.base + path, {
      method,
      signal,
      headers: body ? { 'content-type': 'application/json' } : {},
      body: body ? JSON.stringify(body) : undefined,
    });
    const answer = await response.json();
    if (!response.ok) throw new Error(`${method} ${path}: ${JSON.stringify(answer.value)}`);
    return answer.value;
  }

  #session(method, path, body) {
    return this.#request(method, `/session/${this.session}${path}`, body);
  }

  navigate(url) {
    return this.#session('POST', '/url', { url });
  }

  url() {
    return this.#session('GET', '/url');
  }

  // Runs `script` (a function body; the last argument is the callback) in the page.
  executeAsync(script, args = []) {
    return this.#session('POST', '/execute/async', { script, args });
  }

  execute(script, args = []) {
    return this.#session('POST', '/execute/sync', { script, args });
  }

  // Settles a host call from the current page: {ok: value} or {error: text}.
  invoke(command, args) {
    return this.executeAsync(`
      const done = arguments[arguments.length - 1];
      const shell = window.__SHELL__;
      if (!shell) return done({ error: 'no host bridge' });
      shell.core.invoke(arguments[0], arguments[1]).then(
        (value) => done({ ok: value }), (error) => done({ error: String(error) }));
    `, [command, args]);
  }

  // The program lives on when its session ends (closing only hides), so it is ended here,
  // the way a logout would end it.
  async stop() {
    const programs = descendants(this.child.pid);
    if (this.session) {
      await this.#request('DELETE', `/session/${this.session}`).catch(() => {});
      this.session = null;
    }
    for (const pid of programs) {
      try {
        process.kill(pid, 'SIGTERM');
      } catch {
        // already gone
      }
    }
    this.child.kill('SIGTERM');
    await sleep(300);
  }
}
