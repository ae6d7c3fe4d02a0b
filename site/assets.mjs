// Static files: the chamber's script, styles and sounds read from the project's
// src/ at request time (so the site always serves what the repository holds),
// the site's own files, the desktop app's screenshots from docs/, and update packages
// configured by the test control.
import { createReadStream } from 'node:fs';
import { readFile, stat } from 'node:fs/promises';
import { dirname, extname, join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { sendText } from './http.mjs';

const SITE_DIR = dirname(fileURLToPath(import.meta.url));
const SRC_DIR = join(SITE_DIR, '..', 'src');

// URL prefix -> folder; any file name the folder holds.
const FOLDERS = {
  '/assets/audio/': join(SRC_DIR, 'vendor', 'audio'),
  '/assets/img/': join(SRC_DIR, 'vendor', 'img'),
  '/assets/site/': join(SITE_DIR, 'public'),
  // The pictures the desktop app's AppStream metainfo shows in software centres.
  '/desktop/screenshots/': join(SITE_DIR, '..', 'docs'),
};

// Single files at fixed addresses.
const FILES = {
  '/assets/js/sadhna-chamber.js': join(SRC_DIR, 'vendor', 'js', 'sadhna-chamber.js'),
  '/assets/css/sadhna-chamber.css': join(SRC_DIR, 'vendor', 'css', 'sadhna-chamber.css'),
  '/assets/css/app.css': join(SRC_DIR, 'app.css'),
};

const TYPES = {
  '.js': 'text/javascript; charset=utf-8',
  '.css': 'text/css; charset=utf-8',
  '.mp3': 'audio/mpeg',
  '.png': 'image/png',
  '.svg': 'image/svg+xml',
};

const SAFE_NAME = /^[A-Za-z0-9_-][A-Za-z0-9._-]*$/;

function fileFor(pathname, packages) {
  if (Object.hasOwn(FILES, pathname)) return { path: FILES[pathname] };
  for (const [prefix, dir] of Object.entries(FOLDERS)) {
    if (!pathname.startsWith(prefix)) continue;
    const name = pathname.slice(prefix.length);
    return SAFE_NAME.test(name) ? { path: join(dir, name) } : { missing: true };
  }
  if (pathname.startsWith('/downloads/')) {
    const entry = packages.get(pathname.slice('/downloads/'.length));
    return entry ? { path: entry.path, mode: entry.mode, type: 'application/octet-stream' } : { missing: true };
  }
  return null;
}

const STALL_AFTER_BYTES = 4096;
const OVERSIZE_LIMIT_BYTES = 1 << 30;
export const TRICKLE_INTERVAL_MS = 500;

// Sends `bytes` one at a time, TRICKLE_INTERVAL_MS apart, until they or the client run out.
export function trickle(res, bytes) {
  let at = 0;
  const timer = setInterval(() => {
    if (res.destroyed || at >= bytes.length) {
      clearInterval(timer);
      res.end();
      return;
    }
    res.write(bytes.subarray(at, at + 1));
    at += 1;
  }, TRICKLE_INTERVAL_MS);
  res.on('close', () => clearInterval(timer));
}

// Update packages stream from disk (they may be large). The test modes misbehave on purpose:
// `stall` sends the length and a first block, then nothing more; `oversize` streams zeros
// without a length, up to 1 GiB, for as long as the client reads; `trickle` sends the length,
// then the file one byte at a time, each well inside any per-read timeout.
async function servePackage(req, res, found) {
  let size;
  try {
    size = (await stat(found.path)).size;
  } catch (err) {
    if (err.code !== 'ENOENT') throw err;
    sendText(res, 404, 'Not found.');
    return;
  }
  const headers = { 'Content-Type': found.type, 'Cache-Control': 'no-cache' };
  if (found.mode === 'oversize') {
    res.writeHead(200, headers);
    const zeros = Buffer.alloc(1 << 16);
    let sent = 0;
    const pump = () => {
      while (sent < OVERSIZE_LIMIT_BYTES && !res.destroyed) {
        sent += zeros.length;
        if (!res.write(zeros)) return void res.once('drain', pump);
      }
      res.end();
    };
    res.on('close', () => { sent = OVERSIZE_LIMIT_BYTES; });
    pump();
    return;
  }
  res.writeHead(200, { ...headers, 'Content-Length': size });
  if (req.method === 'HEAD') {
    res.end();
    return;
  }
  if (found.mode === 'trickle') {
    trickle(res, await readFile(found.path));
    return;
  }
  if (found.mode === 'stall') {
    createReadStream(found.path, { end: STALL_AFTER_BYTES - 1 }).on('data', (chunk) => res.write(chunk));
    return; // the answer never ends; the client gives up or the server stops
  }
  createReadStream(found.path).pipe(res);
}

// Answers and returns true when the path is a static file address.
export async function serveAsset(req, res, pathname, knobs) {
  const found = fileFor(pathname, knobs.packages);
  if (!found) return false;
  if (found.path && found.type === 'application/octet-stream') {
    await servePackage(req, res, found);
    return true;
  }
  let bytes = null;
  if (found.path) {
    try {
      bytes = await readFile(found.path);
    } catch (err) {
      if (err.code !== 'ENOENT' && err.code !== 'EISDIR') throw err;
    }
  }
  if (!bytes) {
    sendText(res, 404, 'Not found.');
    return true;
  }
  res.writeHead(200, {
    'Content-Type': found.type ?? TYPES[extname(found.path)] ?? 'application/octet-stream',
    'Content-Length': bytes.length,
    'Cache-Control': 'no-cache',
  });
  res.end(req.method === 'HEAD' ? undefined : bytes);
  return true;
}
