// The page bridge script: the desktop marker everywhere, the live count poll on
// the site host only.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { join } from 'node:path';
import {
  REPO, renderAssets, builtInSetup, launchBrowser, newContext, settle, until, pausedClock, recordingHost,
} from './support/index.mjs';

// A real host name (and its www twin) for the reference site, resolved to the loopback address.
const SITE_HOST = 'site.test';
let browser;
let site;
let bridge;

before(async () => {
  const { startSite } = await import(join(REPO, 'site', 'harness.mjs'));
  site = await startSite({ siteHost: SITE_HOST });
  const assets = renderAssets(site.origin);
  bridge = assets.bridge;
  assets.remove();
  browser = await launchBrowser({
    args: [`--host-resolver-rules=MAP ${SITE_HOST} 127.0.0.1, MAP www.${SITE_HOST} 127.0.0.1`],
  });
});

after(async () => {
  await browser?.close();
  await site?.stop();
});

async function openWithBridge(url, { injections = 1, host = true } = {}) {
  const context = await newContext(browser);
  await pausedClock(context); // first, so the bridge's timers are the fake ones
  const recorded = host ? await recordingHost(context) : null;
  for (let i = 0; i < injections; i++) await context.addInitScript(bridge);
  const page = await context.newPage();
  const polls = [];
  page.on('request', (r) => { if (r.url().includes('action=sadhna_stream_status')) polls.push(r); });
  await page.goto(url, { waitUntil: 'domcontentloaded' });
  return { context, page, host: recorded, polls };
}

const counts = (host) => host.of('set_active_sadhaks').map((c) => c.args);

test('polls at 1.5 s and then every 60 s from the start, without credentials', async () => {
  await site.control.reset();
  await site.control.setCount(7);
  const cookie = await site.control.signIn('Mira');
  const { context, page, host, polls } = await openWithBridge(`${site.origin}/portal`);
  await context.addCookies([cookie]);
  assert.equal(await page.evaluate(() => document.documentElement.classList.contains('vmrk-desktop')), true);
  assert.equal(await page.evaluate(() => window.__vmrkDesktopBridge), true);
  await page.clock.runFor(1499);
  await settle(200);
  assert.equal(polls.length, 0);
  await page.clock.runFor(1);
  await until(() => host.of('set_active_sadhaks').length === 1);
  assert.deepEqual(counts(host), [{ n: 7 }]);
  const first = polls[0];
  assert.equal(first.url(), `${site.origin}/api.php?action=sadhna_stream_status`);
  assert.equal(first.method(), 'GET');
  await page.clock.runFor(58499); // 59 999 ms after the start
  await settle(200);
  assert.equal(polls.length, 1);
  await page.clock.runFor(1);
  await until(() => polls.length === 2);
  const logged = (await site.control.requests()).filter((r) => r.action === 'sadhna_stream_status');
  assert.ok(logged.length >= 2 && logged.every((r) => r.cookies === false), 'no cookies on the count request');

  // The site goes away: nothing more is sent, and nothing breaks.
  await site.control.down();
  try {
    await page.clock.runFor(60000);
    await settle(500);
    assert.deepEqual(counts(host), [{ n: 7 }, { n: 7 }]);
  } finally {
    await site.control.up();
  }
  await context.close();
});

test('the count is rounded down and never negative; anything but a number sends nothing', async () => {
  const cases = [
    { value: 12.7, sent: [{ n: 12 }] },
    { value: -3, sent: [{ n: 0 }] },
    { value: 0, sent: [{ n: 0 }] },
    { value: '12', sent: [] },
    { value: null, sent: [] },
  ];
  for (const c of cases) {
    await site.control.setCount(c.value);
    const { context, page, host, polls } = await openWithBridge(`${site.origin}/portal`);
    await page.clock.runFor(1500);
    await until(() => polls.length === 1);
    await settle(300);
    assert.deepEqual(counts(host), c.sent, `activeSadhaks ${JSON.stringify(c.value)}`);
    await context.close();
  }
});

test('elsewhere only the marker: the www host and the built-in page make no request', async () => {
  const builtIn = await builtInSetup(site.origin);
  try {
    for (const url of [`https://www.${SITE_HOST}:${site.port}/`, builtIn.url()]) {
      const { context, page, host, polls } = await openWithBridge(url);
      assert.equal(await page.evaluate(() => document.documentElement.classList.contains('vmrk-desktop')), true, url);
      await page.clock.runFor(61000);
      await settle(200);
      assert.equal(polls.length, 0, url);
      assert.equal(host.of('set_active_sadhaks').length, 0, url);
      await context.close();
    }
  } finally {
    await builtIn.close();
  }
});

test('injected twice, it runs once and publishes nothing but its flag', async () => {
  await site.control.setCount(3);
  const { context, page, polls } = await openWithBridge(`${site.origin}/portal`, { injections: 2 });
  await page.clock.runFor(1500);
  await until(() => polls.length >= 1);
  await settle(300);
  assert.equal(polls.length, 1);
  await context.close();

  const fresh = await newContext(browser);
  const clean = await fresh.newPage();
  await clean.goto('about:blank');
  const before = await clean.evaluate(() => Object.keys(window));
  await clean.evaluate(bridge);
  const added = (await clean.evaluate(() => Object.keys(window))).filter((k) => !before.includes(k));
  assert.deepEqual(added, ['__vmrkDesktopBridge']);
  await fresh.close();
});

test('the host bridge is looked up at each poll, so a late one is still found', async () => {
  await site.control.setCount(5);
  const { context, page, polls } = await openWithBridge(`${site.origin}/portal`, { host: false });
  const calls = [];
  await page.exposeFunction('__lateHost', (command, args) => { calls.push({ command, args }); return null; });
  await page.clock.runFor(1500);
  await until(() => polls.length === 1);
  await settle(300);
  assert.deepEqual(calls, []);
  await page.evaluate(() => {
    window.__SHELL__ = { core: { invoke: (command, args) => window.__lateHost(command, args) } };
  });
  await page.clock.runFor(58500);
  await until(() => polls.length === 2);
  await until(() => calls.length === 1);
  assert.deepEqual(calls, [{ command: 'set_active_sadhaks', args: { n: 5 } }]);
  await context.close();
});
