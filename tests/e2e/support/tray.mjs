// The desktop side of the tray for end-to-end tests: a notification server and a
// StatusNotifierWatcher on the desktop's private session bus (both small Python services), and
// a client for the program's tray item and its menu over D-Bus.
import { spawn } from 'node:child_process';
import { readFile } from 'node:fs/promises';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { sleep, waitFor } from './desktop.mjs';

const HERE = path.dirname(fileURLToPath(import.meta.url));
// The system Python: the one on PATH may lack the GObject bindings.
const PYTHON = '/usr/bin/python3';

// The menu's string ids and their labels, in menu order; dbusmenu knows only numbers and labels.
export const MENU = [
  ['count', null],
  ['start', '🪔 Start 60-Minute Sadhna'],
  ['drone', '🎵 Toggle 432 Hz Ambient Tanpura'],
  ['bodh', '📖 Today\'s Zade Vevo'],
  ['separator', null],
  ['open', 'Open Sanctuary Window'],
  ['updates', 'Check for Updates...'],
  ['quit', 'Quit Quellora'],
];
export const CONNECTING = '🟢 Active Sadhaks in Dhyan: connecting…';

async function jsonLines(file) {
  try {
    return (await readFile(file, 'utf8')).split('\n').filter(Boolean).map((l) => JSON.parse(l));
  } catch {
    return [];
  }
}

// Starts one of the Python services with its arguments; resolves once it owns its bus name.
export async function startBusService(desktop, script, args = []) {
  // A desktop may carry its own copies of the services (see support/wayland.mjs).
  const child = spawn(PYTHON, [path.join(desktop.supportDir || HERE, script), ...args],
    { env: desktop.env, stdio: ['ignore', 'pipe', 'inherit'], ...(desktop.as || {}) });
  await new Promise((resolve, reject) => {
    let text = '';
    child.stdout.on('data', (chunk) => {
      text += chunk;
      if (text.includes('ready')) resolve();
    });
    child.on('exit', (code) => reject(new Error(`${script} ended with ${code}`)));
  });
  const done = new Promise((resolve) => child.on('exit', resolve));
  return {
    child,
    async stop() {
      if (child.exitCode === null && child.signalCode === null) child.kill('SIGTERM');
      await Promise.race([done, sleep(2000)]);
    },
  };
}

// A service that logs to a file in the desktop's home, one JSON record a line.
async function startService(desktop, script, logName) {
  const log = path.join(desktop.home, logName);
  const service = await startBusService(desktop, script, [log]);
  return { ...service, records: () => jsonLines(log) };
}

export const startNotificationServer = (desktop) =>
  startService(desktop, 'fake_notifications.py', 'notifications.jsonl');
export const startWatcher = (desktop) => startService(desktop, 'fake_watcher.py', 'watcher.jsonl');

// Calls a method (its arguments given in JSON for `signature`) and prints its unpacked answer
// as JSON; strings come back byte for byte.
const CALL = `
import json, sys
import gi
gi.require_version('Gio', '2.0')
from gi.repository import Gio, GLib
dest, path, iface, method, signature, args = sys.argv[1:7]
bus = Gio.bus_get_sync(Gio.BusType.SESSION, None)
params = GLib.Variant(signature, tuple(json.loads(args))) if signature else None
answer = bus.call_sync(dest, path, iface, method, params, None, Gio.DBusCallFlags.NONE, 5000, None)
print(json.dumps(answer.unpack() if answer is not None else None, ensure_ascii=False))
`;

export class TrayClient {
  constructor(desktop, service) {
    this.desktop = desktop;
    this.service = service;
  }

  async call(objectPath, iface, method, signature = '', args = []) {
    const out = await this.desktop.exec(PYTHON,
      ['-c', CALL, this.service, objectPath, iface, method, signature, JSON.stringify(args)]);
    return JSON.parse(out);
  }

  async property(name, objectPath = '/StatusNotifierItem', iface = 'org.kde.StatusNotifierItem') {
    const [value] = await this.call(objectPath, 'org.freedesktop.DBus.Properties', 'Get', '(ss)',
      [iface, name]);
    return value;
  }

  // The menu's entries: {number, label, enabled, type}, in order.
  async layout() {
    const [, [, , children]] = await this.call('/MenuBar', 'com.canonical.dbusmenu', 'GetLayout',
      '(iias)', [0, -1, []]);
    return children.map(([number, props]) => ({ number, ...props }));
  }

  async number(id) {
    const label = (MENU.find(([name]) => name === id) || [])[1];
    if (!label) throw new Error(`no clickable menu entry ${id}`);
    const entry = (await this.layout()).find((e) => e.label === label);
    if (!entry) throw new Error(`no menu entry labelled ${label}`);
    return entry.number;
  }

  // A click the way a tray host sends it.
  async click(id) {
    const number = await this.number(id);
    await this.desktop.exec('gdbus', ['call', '--session', '--dest', this.service,
      '--object-path', '/MenuBar', '--method', 'com.canonical.dbusmenu.Event',
      String(number), 'clicked', '<int32 0>', String(Math.floor(Date.now() / 1000) >>> 0)]);
  }

  async countLine() {
    return (await this.layout())[0].label;
  }

  waitForCountLine(text, options = { timeout: 20000, interval: 250 }) {
    return waitFor(`the count line "${text}"`, async () => (await this.countLine()) === text, options);
  }
}

// The tray item that the program registered with the watcher: the one of process `pid`, or the
// first whose service is not in `known`.
export async function registeredTray(desktop, watcher, { pid, known = [], timeout = 15000 } = {}) {
  const record = await waitFor('the tray item to register', async () => {
    const all = await watcher.records();
    return all.find((r) => (pid === undefined || r.service.includes(`-${pid}-`))
      && !known.includes(r.service));
  }, { timeout });
  return new TrayClient(desktop, record.service);
}
