// The built-in page's markup as the router, the engine, the site's chamber and the tests find
// it: each data- attribute on its own element, with that element's tag, classes, role and
// first text. An attribute moved to a child or a wrapper breaks every page that looks it up.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { builtInSetup, launchBrowser, closedPort, openPage, openOfflineChamber, settle, until } from './support/index.mjs';

let browser;
let setup;

before(async () => {
  browser = await launchBrowser();
  setup = await builtInSetup(`https://127.0.0.1:${await closedPort()}`);
});

after(async () => {
  await browser?.close();
  await setup?.close();
});

// selector → [tag, class, other attributes, text as served (null: not compared)]
const ELEMENTS = () => ({
  '[data-splash]': ['SECTION', 'splash', { 'data-divine-zone': '', 'aria-live': 'polite' }, null],
  '[data-status]': ['P', 'splash__status', {}, 'Opening the sanctuary…'],
  '[data-chamber-local]': ['MAIN', 'chamber', { 'data-audio-base': 'vendor/audio/', 'data-api': `${setup.siteOrigin}/api.php`, hidden: '' }, null],
  '[data-back]': ['P', 'offline__back', { hidden: '' }, null],
  '[data-continue]': ['BUTTON', 'chamber__btn chamber__btn--ghost', { type: 'button' }, '127.0.0.1 is reachable again · Continue →'],
  '[data-chamber-ring]': ['DIV', 'chamber__ring', {}, null],
  '[data-chamber-arc]': ['circle', 'chamber__arc', { cx: '100', cy: '100', r: '90', pathLength: '1000' }, null],
  '[data-chamber-time]': ['DIV', 'chamber__time', { role: 'timer' }, '60:00'],
  '[data-chamber-phase]': ['P', 'chamber__phase', { 'aria-live': 'polite' }, 'Choose the length of your sitting'],
  ...Object.fromEntries([15, 30, 45, 60].map((m) => [`[data-minutes="${m}"]`,
    ['BUTTON', 'chamber__len', { role: 'radio', type: 'button', 'aria-checked': String(m === 60) }, `${m} min`]])),
  '[data-chamber-begin]': ['BUTTON', 'chamber__btn chamber__btn--primary', { type: 'button' }, '🪔 Begin Sadhna'],
  '[data-chamber-end]': ['BUTTON', 'chamber__btn chamber__btn--ghost', { type: 'button', hidden: '' }, 'End sitting'],
  '[data-chamber-drone]': ['BUTTON', 'chamber__btn chamber__btn--ghost', { type: 'button', 'aria-pressed': 'false' }, '🎵 Tanpura: Off'],
  '[data-chamber-audio]': ['P', 'chamber__audio', { 'aria-live': 'polite' }, ''],
  '[data-chamber-net]': ['P', 'chamber__net', { 'aria-live': 'polite' }, ''],
  '[data-chamber-sync]': ['P', 'chamber__sync', { 'aria-live': 'polite' }, ''],
  '[data-chamber-list]': ['UL', 'chamber__list', {}, 'No sittings yet.'],
});

test('every data- attribute sits on the element the page documents, with its first text', async () => {
  // Without scripts the page stays as served: nothing the router or the engine draws later.
  const { context, page } = await openPage(browser, setup.url(), { context: { javaScriptEnabled: false } });
  const expected = ELEMENTS();
  const found = await page.evaluate((rows) => Object.fromEntries(Object.entries(rows).map(([selector, [, , attributes, text]]) => {
    const all = document.querySelectorAll(selector);
    if (all.length !== 1) return [selector, `${all.length} elements`];
    const el = all[0];
    return [selector, [el.tagName, el.getAttribute('class'),
      Object.fromEntries(Object.keys(attributes).map((name) => [name, el.getAttribute(name)])),
      text === null ? null : el.textContent.trim()]];
  })), expected);
  assert.deepEqual(found, expected);
  await context.close();
});

test('a sitting counts down in the documented timer, with or without the digits’ own box', async () => {
  const withoutBox = async (context) => {
    await context.route('**/index.html*', async (route) => {
      const served = await route.fetch();
      const body = (await served.text()).replace(/<span class="chamber__digits">([^<]*)<\/span>/, '$1');
      await route.fulfill({ response: served, body });
    });
  };
  for (const prepare of [undefined, withoutBox]) {
    const { context, page } = await openOfflineChamber(browser, setup, { prepare });
    const timer = 'div.chamber__time[role="timer"][data-chamber-time]';
    assert.equal(await page.locator('.chamber__digits').count(), prepare ? 0 : 1);
    assert.equal(await page.textContent(timer), '60:00');
    await page.click('[data-chamber-begin]');
    await settle(50);
    await page.clock.runFor(3000);
    await until(async () => (await page.textContent(timer)) === '59:57');
    assert.equal(await page.$$eval('[data-chamber-time]', (els) => els.length), 1, 'one timer');
    // The seconds went into the digits' box, which stays: a new second repaints that box alone.
    if (!prepare) assert.equal(await page.textContent(`${timer} > .chamber__digits`), '59:57');
    await context.close();
  }
});
