// Prints the built-in page's figures, each beside a peer measured in the same run:
// the splash's first contentful paint (peer: a bare page of one line), and the
// main thread's work while the offline chamber sits idle (peer: about:blank).
//   node tests/pages/figures.mjs
import { builtInSetup, launchBrowser, newContext, closedPort, settle, serveBuiltIn } from './support/index.mjs';
import { mkdtempSync, writeFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';

const RUNS = 7;
const IDLE_MS = 10000;
const median = (xs) => xs.slice().sort((a, b) => a - b)[Math.floor(xs.length / 2)];

async function firstPaint(browser, url) {
  const context = await newContext(browser);
  const page = await context.newPage();
  await page.goto(url);
  const fcp = await page.evaluate(() => new Promise((resolve) => {
    const found = () => performance.getEntriesByName('first-contentful-paint')[0];
    if (found()) { resolve(found().startTime); return; }
    new PerformanceObserver(() => { if (found()) resolve(found().startTime); }).observe({ type: 'paint', buffered: true });
  }));
  await context.close();
  return fcp;
}

// Main-thread task time and timer/frame callbacks over IDLE_MS of real time.
async function idleWork(browser, url, ready) {
  const context = await newContext(browser);
  await context.addInitScript(() => {
    const counts = { timeouts: 0, intervals: 0, frames: 0 };
    window.__callbackCounts = counts;
    const wrap = (name, key) => {
      const original = window[name];
      window[name] = function (fn, ...rest) {
        const counted = typeof fn === 'function' ? function (...a) { counts[key]++; return fn.apply(this, a); } : fn;
        return original.call(window, counted, ...rest);
      };
    };
    wrap('setTimeout', 'timeouts');
    wrap('setInterval', 'intervals');
    wrap('requestAnimationFrame', 'frames');
  });
  const page = await context.newPage();
  await page.goto(url);
  if (ready) await ready(page);
  const cdp = await context.newCDPSession(page);
  await cdp.send('Performance.enable');
  const metric = async () => {
    const { metrics } = await cdp.send('Performance.getMetrics');
    return Object.fromEntries(metrics.map((m) => [m.name, m.value]));
  };
  const countsBefore = await page.evaluate(() => ({ ...(window.__callbackCounts || {}) }));
  const before = await metric();
  await settle(IDLE_MS);
  const after = await metric();
  const countsAfter = await page.evaluate(() => ({ ...(window.__callbackCounts || {}) }));
  await context.close();
  const perSecond = (k) => ((countsAfter[k] ?? 0) - (countsBefore[k] ?? 0)) / (IDLE_MS / 1000);
  return {
    taskMsPerSecond: ((after.TaskDuration - before.TaskDuration) * 1000) / (IDLE_MS / 1000),
    timersPerSecond: perSecond('timeouts') + perSecond('intervals'),
    framesPerSecond: perSecond('frames'),
  };
}

const browser = await launchBrowser();
const setup = await builtInSetup(`https://127.0.0.1:${await closedPort()}`);
const bareDir = mkdtempSync(join(tmpdir(), 'quellora-bare-'));
writeFileSync(join(bareDir, 'index.html'), '<!DOCTYPE html><html lang="en"><title>bare</title><p>Quellora</p></html>');
const bare = await serveBuiltIn(bareDir, "default-src 'self'");
try {
  const splash = [];
  const peer = [];
  for (let i = 0; i < RUNS; i++) {
    splash.push(await firstPaint(browser, setup.url()));
    peer.push(await firstPaint(browser, `${bare.origin}/index.html`));
  }
  const s = median(splash);
  const p = median(peer);
  console.log(`first contentful paint, median of ${RUNS}: splash ${s.toFixed(1)} ms, bare page ${p.toFixed(1)} ms, ratio ${(s / p).toFixed(2)}`);

  const chamber = await idleWork(browser, setup.url(), async (page) => {
    await page.waitForSelector('[data-chamber-local]:not([hidden])');
    await page.waitForFunction(() => document.querySelector('[data-chamber-audio]').textContent !== '');
    await settle(1000);
  });
  const blank = await idleWork(browser, 'about:blank');
  const fmt = (r) => `${r.taskMsPerSecond.toFixed(2)} ms of main-thread tasks per s, ${r.timersPerSecond.toFixed(2)} timer callbacks/s, ${r.framesPerSecond.toFixed(2)} frames/s`;
  console.log(`idle over ${IDLE_MS / 1000} s, offline chamber shown: ${fmt(chamber)}`);
  console.log(`idle over ${IDLE_MS / 1000} s, about:blank (peer):     ${fmt(blank)}`);
  console.log(`idle task time ratio chamber/blank: ${(chamber.taskMsPerSecond / Math.max(blank.taskMsPerSecond, 1e-6)).toFixed(2)}`);
} finally {
  await browser.close();
  await setup.close();
  await bare.close();
  rmSync(bareDir, { recursive: true, force: true });
}
