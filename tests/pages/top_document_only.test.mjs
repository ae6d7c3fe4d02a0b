// The guard the Windows view wraps around every document-start script, since WebView2 runs
// them in frames too (desktop/src/platform/win32/webview/top_document_only.js). Chromium's
// init scripts reach every frame the same way, so here the wrapped scripts meet a real frame:
// the top document gets the channel's page side and the page bridge, the frame neither.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { REPO, renderAssets, serveBuiltIn, launchBrowser, newContext, until } from './support/index.mjs';

const GUARD = readFileSync(join(REPO, 'desktop/src/platform/win32/webview/top_document_only.js'), 'utf8');
// As the view puts a script in place of the guard's marker line.
const topDocumentOnly = (script) => GUARD.replace('//@SCRIPT@', script);

let browser;
let server;
let pages;
let scripts;

before(async () => {
  const assets = renderAssets('https://site.test');
  const channel = readFileSync(join(REPO, 'desktop/src/platform/shell_bridge.js'), 'utf8')
    .replaceAll('@QUELLORA_IPC_ORIGIN@', 'ipc://localhost');
  scripts = { channel, bridge: assets.bridge };
  assets.remove();
  pages = mkdtempSync(join(tmpdir(), 'quellora-frames-'));
  writeFileSync(join(pages, 'index.html'), '<!doctype html><title>top</title><iframe src="frame.html"></iframe>');
  writeFileSync(join(pages, 'frame.html'), '<!doctype html><title>frame</title>');
  server = await serveBuiltIn(pages, "default-src 'self'");
  browser = await launchBrowser();
});

after(async () => {
  await browser?.close();
  await server?.close();
  if (pages) rmSync(pages, { recursive: true, force: true });
});

// What each document of the page got from the scripts injected into every frame.
async function injected(wrap) {
  const context = await newContext(browser);
  for (const script of [scripts.channel, scripts.bridge]) await context.addInitScript(wrap(script));
  const page = await context.newPage();
  await page.goto(`${server.origin}/index.html`, { waitUntil: 'load' });
  await until(() => page.frames().length === 2);
  const seen = (frame) => frame.evaluate(() => ({
    shell: typeof window.__SHELL__,
    bridge: window.__vmrkDesktopBridge === true,
    marked: document.documentElement.classList.contains('vmrk-desktop'),
  }));
  const result = { top: await seen(page.mainFrame()), frame: await seen(page.frames()[1]) };
  await context.close();
  return result;
}

test('each wrapped script runs in the top document and in no frame', async () => {
  const { top, frame } = await injected(topDocumentOnly);
  assert.deepEqual(top, { shell: 'object', bridge: true, marked: true });
  assert.deepEqual(frame, { shell: 'undefined', bridge: false, marked: false });
});

test('unwrapped, the page bridge would run in the frame too', async () => {
  const { frame } = await injected((script) => script);
  assert.equal(frame.bridge, true);
  assert.equal(frame.shell, 'undefined'); // the channel's page side has a guard of its own
});
