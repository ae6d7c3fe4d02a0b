// Starts the reference site as a child process for tests and hands back its
// addresses, a request helper and the test controls.
//
//   const site = await startSite({ siteHost: 'vmrk.example' });
//   await site.control.setCount(7);
//   const cookie = await site.control.signIn('Mira'); // ready for context.addCookies([cookie])
//   await site.stop();
import { spawn } from 'node:child_process';
import { X509Certificate, createHash } from 'node:crypto';
import { mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join } from 'node:path';
import { createInterface } from 'node:readline';
import { fileURLToPath } from 'node:url';
import { siteRequest } from './client.mjs';

const SERVER = join(dirname(fileURLToPath(import.meta.url)), 'server.mjs');

// Children still running when the test process ends are killed with it.
const running = new Set();
process.on('exit', () => {
  for (const child of running) child.kill('SIGKILL');
});

function waitForListening(child) {
  return new Promise((resolve, reject) => {
    let stderr = '';
    const onErr = (chunk) => { stderr += chunk; };
    child.stderr.on('data', onErr);
    const lines = createInterface({ input: child.stdout });
    const onExit = (code) => reject(new Error(`site exited with ${code} before listening: ${stderr.trim()}`));
    child.once('exit', onExit);
    lines.once('line', (line) => {
      child.off('exit', onExit);
      child.stderr.off('data', onErr);
      child.stderr.pipe(process.stderr);
      lines.close();
      try {
        resolve(JSON.parse(line));
      } catch {
        reject(new Error(`site printed an unreadable line: ${line}`));
      }
    });
  });
}

export async function startSite({ siteHost = 'vmrk.example', host = '127.0.0.1', port = 0, dataDir, control = true, plain = false } = {}) {
  const ownDir = dataDir === undefined;
  const dir = ownDir ? mkdtempSync(join(tmpdir(), 'quellora-site-')) : dataDir;
  const args = [SERVER, '--host', host, '--port', String(port), '--site-host', siteHost, '--data', dir];
  if (control) args.push('--control');
  if (plain) args.push('--plain');
  const child = spawn(process.execPath, args, { stdio: ['ignore', 'pipe', 'pipe'] });
  running.add(child);
  child.once('exit', () => running.delete(child));

  let info;
  try {
    info = await waitForListening(child);
  } catch (err) {
    child.kill('SIGKILL');
    if (ownDir) rmSync(dir, { recursive: true, force: true });
    throw err;
  }
  // A test that forgets stop() must not hang on the child.
  child.unref();
  child.stdout.unref?.();
  child.stderr.unref?.();

  const ca = readFileSync(info.ca, 'utf8');
  // For chromium's --ignore-certificate-errors-spki-list: trusts this server's key only.
  const serverCert = new X509Certificate(readFileSync(join(dirname(info.ca), 'server.pem')));
  const spki = createHash('sha256').update(serverCert.publicKey.export({ type: 'spki', format: 'der' })).digest('base64');
  const base = { hostname: new URL(info.local).hostname, port: info.port, ca, siteHost, plain };
  const request = (path, options) => siteRequest(base, path, options);

  async function call(name, body) {
    const answer = await request(`/__control/${name}`, body === undefined ? {} : { method: 'POST', body });
    if (answer.status !== 200 || !answer.json?.ok) {
      throw new Error(`control ${name} failed (${answer.status}): ${answer.json?.error ?? answer.text}`);
    }
    return answer.json;
  }
  const post = (name, body = {}) => call(name, body);

  return {
    origin: info.origin,
    local: info.local,
    port: info.port,
    caPath: info.ca,
    ca,
    spki,
    dataDir: dir,
    siteHost,
    request,
    control: {
      setCount: (value) => post('count', { value }).then(() => undefined),
      degrade: (on = true) => post('degraded', { on }).then(() => undefined),
      down: () => post('down').then(() => undefined),
      up: () => post('up').then(() => undefined),
      slow: (ms) => post('slow', { ms }).then(() => undefined),
      // status 401, 403 or 503 (null clears); by default only the upload is affected.
      force: (status, actions) => post('force', { status, actions }).then(() => undefined),
      reject: (uuids, code, reason) => post('reject', { uuids, code, reason }).then(() => undefined),
      setMembers: (members) => post('members', { members }).then((a) => a.members),
      // A cookie ready for playwright's addCookies; .member and .header ride along unlisted.
      signIn: async (name) => {
        const { cookie, member } = await post('sign-in', { name });
        const ready = { name: cookie.name, value: cookie.value, url: info.origin, httpOnly: true, secure: true, sameSite: 'Lax' };
        Object.defineProperty(ready, 'member', { value: member });
        Object.defineProperty(ready, 'header', { value: `${cookie.name}=${cookie.value}` });
        return ready;
      },
      // manifest null clears; packagePath (absolute) is served at the returned url, in
      // packageMode 'normal', 'stall', 'oversize' or 'trickle'; answer {status, body, trickle}
      // replaces the manifest (trickle: one byte at a time); target and arch ("windows",
      // "x86_64") offer the release to that system alone.
      setUpdate: (manifest, { packagePath, packageName, packageMode, serveAlways, answer, target, arch } = {}) =>
        post('update', {
          manifest,
          serveAlways,
          answer,
          target,
          arch,
          package: packagePath ? { path: packagePath, name: packageName, mode: packageMode } : undefined,
        }).then((a) => ({ url: a.url })),
      setGoogleName: (name) => post('google', { name }).then(() => undefined),
      // Serves { status, headers, body } at `path` on the site and www hosts, over the site's own.
      craft: (path, answer) => post('craft', { path, ...answer }).then(() => undefined),
      credits: () => call('credits').then((a) => a.credits),
      requests: () => call('requests').then((a) => a.requests),
      reset: () => post('reset').then(() => undefined),
    },
    async stop() {
      if (child.exitCode === null && child.signalCode === null) {
        const exited = new Promise((done) => child.once('exit', done));
        child.ref(); // keep the test process alive until the site has gone
        child.kill('SIGTERM');
        await exited;
      }
      if (ownDir) rmSync(dir, { recursive: true, force: true });
    },
  };
}
