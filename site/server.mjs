// The reference site: answers the calls and pages that Quellora Desktop relies on,
// over https with a test certificate authority of its own; with --plain over http instead, for
// a client that cannot be given the test authority (the Windows program under Wine).
//
//   node site/server.mjs --host 127.0.0.1 --port 8443 --site-host vmrk.example --data DIR [--control] [--plain]
//
// Prints one JSON line once listening: {"port", "origin", "local", "ca", "control"}.
import { createServer as createHttpServer } from 'node:http';
import { createServer } from 'node:https';
import { mkdirSync } from 'node:fs';
import { resolve } from 'node:path';
import { parseArgs } from 'node:util';
import { ensureCertificates } from './certs.mjs';
import { createKnobs } from './control.mjs';
import { createGoogleStandIn } from './google.mjs';
import { createRouter } from './router.mjs';
import { openStore } from './store.mjs';

function readOptions() {
  const { values } = parseArgs({
    options: {
      host: { type: 'string', default: '127.0.0.1' },
      port: { type: 'string', default: '8443' },
      'site-host': { type: 'string', default: 'vmrk.example' },
      data: { type: 'string' },
      control: { type: 'boolean', default: false },
      plain: { type: 'boolean', default: false },
    },
    strict: true,
  });
  const port = Number(values.port);
  if (!Number.isInteger(port) || port < 0 || port > 65535) throw new Error(`--port must be 0 to 65535, not ${values.port}`);
  if (!values.data) throw new Error('--data DIR is required');
  return { host: values.host, port, siteHost: values['site-host'].toLowerCase(), dataDir: resolve(values.data), control: values.control, plain: values.plain };
}

function originOf(scheme, host, port) {
  const shown = host.includes(':') ? `[${host}]` : host;
  return port === 443 ? `${scheme}://${shown}` : `${scheme}://${shown}:${port}`;
}

async function main() {
  const options = readOptions();
  mkdirSync(options.dataDir, { recursive: true });
  const tls = ensureCertificates(options.dataDir, options.siteHost);
  const store = openStore(options.dataDir);
  const knobs = createKnobs();
  const sockets = new Set();

  const ctx = {
    store,
    knobs,
    siteHost: options.siteHost,
    control: options.control,
    google: createGoogleStandIn(store, knobs),
    origin: '', // known once listening
    wwwOrigin: '',
    dropConnections(keep) {
      for (const socket of sockets) if (socket !== keep) socket.destroy();
    },
  };
  const route = createRouter(ctx);

  const scheme = options.plain ? 'http' : 'https';
  const handle = (req, res) => {
    res.setHeader('X-Content-Type-Options', 'nosniff');
    route(req, res).catch((err) => {
      process.stderr.write(`site: ${req.method} ${req.url.split('?')[0]}: ${err.stack ?? err}\n`);
      if (!res.headersSent) {
        res.writeHead(500, { 'Content-Type': 'text/plain; charset=utf-8' });
        res.end('Something went wrong.');
      } else {
        res.destroy();
      }
    });
  };
  const server = options.plain ? createHttpServer(handle) : createServer({ key: tls.key, cert: tls.cert }, handle);
  server.on(options.plain ? 'connection' : 'secureConnection', (socket) => {
    sockets.add(socket);
    socket.on('close', () => sockets.delete(socket));
  });
  server.on('tlsClientError', () => {}); // clients that distrust the test authority are their own business

  await new Promise((done, fail) => {
    server.once('error', fail);
    server.listen(options.port, options.host, done);
  });
  const { port } = server.address();
  ctx.origin = originOf(scheme, options.siteHost, port);
  ctx.wwwOrigin = originOf(scheme, `www.${options.siteHost}`, port);
  const localHost = options.host === '0.0.0.0' || options.host === '::' ? '127.0.0.1' : options.host;

  const stop = () => {
    server.close();
    ctx.dropConnections(null);
    store.close();
    process.exit(0);
  };
  process.on('SIGTERM', stop);
  process.on('SIGINT', stop);

  process.stdout.write(`${JSON.stringify({
    port,
    origin: ctx.origin,
    local: originOf(scheme, localHost, port),
    ca: tls.caPath,
    control: options.control,
  })}\n`);
}

main().catch((err) => {
  process.stderr.write(`site: ${err.message}\n`);
  process.exit(1);
});
