// The page side of the command channel (desktop/src/platform/shell_bridge.js), in a browser
// that runs injected scripts in every frame, as some engines do: only the top document gets
// window.__SHELL__. Its channel is pointed at a recording server here (the build points it at
// the host's own channel origin), so each call's request and its settling can be seen.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { createServer } from 'node:http';
import { join } from 'node:path';
import { REPO, launchBrowser, newContext } from './support/index.mjs';

const SCRIPT = readFileSync(join(REPO, 'desktop', 'src', 'platform', 'shell_bridge.js'), 'utf8');
let browser;
let server;
let origin;
const requests = [];

before(async () => {
  // The page and the channel on one server: a page, and answers by command name.
  server = createServer((request, response) => {
    let body = '';
    request.on('data', (chunk) => { body += chunk; });
    request.on('end', () => {
      if (request.method === 'GET') {
        response.writeHead(200, { 'Content-Type': 'text/html' });
        response.end('<!doctype html><title>page</title><iframe src="/frame"></iframe>');
        return;
      }
      requests.push({ method: request.method, path: request.url, body });
      const answers = {
        '/echo': [200, body],
        '/nothing': [200, ''],
        '/refused': [400, 'refused not allowed on this page'],
      };
      const [status, text] = answers[request.url] ?? [400, 'unknown'];
      response.writeHead(status, { 'Content-Type': 'text/plain' });
      response.end(text);
    });
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  origin = `http://127.0.0.1:${server.address().port}`;
  browser = await launchBrowser();
});

after(async () => {
  await browser?.close();
  await new Promise((resolve) => server?.close(resolve) ?? resolve());
});

async function openPage() {
  const context = await newContext(browser);
  await context.addInitScript(SCRIPT.replaceAll('@QUELLORA_IPC_ORIGIN@', origin));
  const page = await context.newPage();
  await page.goto(`${origin}/`, { waitUntil: 'load' });
  return { context, page };
}

test('only the top document gets the bridge, fixed in place; frames get nothing', async () => {
  const { context, page } = await openPage();
  try {
    assert.equal(await page.evaluate(() => typeof window.__SHELL__.core.invoke), 'function');
    assert.equal(await page.evaluate(() => {
      window.__SHELL__ = null;  // a page script cannot replace it
      return Object.isFrozen(window.__SHELL__) && Object.isFrozen(window.__SHELL__.core);
    }), true);
    const frame = page.frames().find((f) => f !== page.mainFrame());
    assert.ok(frame, 'the page has its frame');
    assert.equal(await frame.evaluate(() => typeof window.__SHELL__), 'undefined');
  } finally {
    await context.close();
  }
});

test('a call posts its arguments to the command\'s address and settles with the answer', async () => {
  const { context, page } = await openPage();
  try {
    requests.length = 0;
    const outcomes = await page.evaluate(async () => {
      const settle = (p) => p.then((value) => ({ value }), (error) => ({ error }));
      const invoke = window.__SHELL__.core.invoke;
      return Promise.all([
        settle(invoke('echo', { b: [1], a: 'x' })),
        settle(invoke('nothing')),
        settle(invoke('refused', {})),
        settle(invoke('echo', { big: 1n })),  // cannot be sent as JSON: no request at all
        settle(invoke('a b/c', {})),
      ]);
    });
    assert.deepEqual(outcomes[0], { value: { b: [1], a: 'x' } });
    assert.deepEqual(outcomes[1], { value: null });
    assert.deepEqual(outcomes[2], { error: 'refused not allowed on this page' });
    assert.equal(typeof outcomes[3].error, 'string');
    assert.deepEqual(outcomes[4], { error: 'unknown' });
    assert.deepEqual(requests.map((r) => [r.method, r.path, r.body]).sort(), [
      ['POST', '/a%20b%2Fc', '{}'],
      ['POST', '/echo', '{"b":[1],"a":"x"}'],
      ['POST', '/nothing', '{}'],
      ['POST', '/refused', '{}'],
    ]);
  } finally {
    await context.close();
  }
});
