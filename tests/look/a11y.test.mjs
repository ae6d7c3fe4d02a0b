// Accessibility audit (axe-core) of the splash and of the chamber, idle and sitting.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { createRequire } from 'node:module';
import {
  launchBrowser, newContext, closedPort, silentServer, servePages, openSplash, openChamber, settle, until,
} from './support/look.mjs';

const AXE = readFileSync(createRequire(import.meta.url).resolve('axe-core/axe.min.js'), 'utf8');

let browser;
let dead;
let silent;
let quiet;

before(async () => {
  browser = await launchBrowser();
  dead = await servePages(`https://127.0.0.1:${await closedPort()}`);
  quiet = await silentServer();
  silent = await servePages(`https://127.0.0.1:${quiet.port}`);
});

after(async () => {
  await browser?.close();
  await dead?.close();
  await silent?.close();
  await quiet?.close();
});

// axe is evaluated through the driver: the page's policy forbids inline scripts.
// It schedules its work with timers, so the page's clock runs again first.
async function audit(page, skip = []) {
  await page.clock.resume();
  await page.evaluate(AXE);
  const rules = Object.fromEntries(skip.map((id) => [id, { enabled: false }]));
  const result = await page.evaluate((r) => window.axe.run(document, { resultTypes: ['violations'], rules: r }), rules);
  return result.violations.map((v) => `${v.id}: ${v.nodes.map((n) => n.target.join(' ')).join(', ')}`);
}

test('axe finds no violation on the splash, the idle chamber and the sitting chamber', async () => {
  const context = await newContext(browser, { viewport: { width: 1000, height: 700 } });
  const splash = await openSplash(context, silent);
  await settle(300);
  // While the splash shows, the document's main element is still hidden and
  // the product name is a line of the splash, not a heading: the two
  // page-level best-practice rules about them are left out here only.
  assert.deepEqual(await audit(splash, ['landmark-one-main', 'page-has-heading-one']), [], 'splash');

  const chamber = await openChamber(context, dead);
  assert.deepEqual(await audit(chamber), [], 'chamber, idle');

  await chamber.click('[data-chamber-begin]');
  await until(() => chamber.evaluate(() => document.querySelector('.chamber').classList.contains('is-sitting')));
  await chamber.clock.runFor(3000);
  await settle(100);
  assert.deepEqual(await audit(chamber), [], 'chamber, sitting');
  await context.close();
});
