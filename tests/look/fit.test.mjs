// The chamber fits its window: from the smallest window the program allows (960 x 640) up, the
// controls of a sitting are in view without scrolling, before and during a sitting, with the
// text at its own size; from 900px of height up the chamber is laid out as at 1200 x 900.
// tests/e2e/chamber-fit.test.mjs checks the same in the real program's window.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { launchBrowser, newContext, closedPort, servePages, openChamber, until } from './support/look.mjs';
import { chamberFit } from './support/chamber-fit.mjs';

let browser;
let dead; // the site refuses connections: the page goes offline at once

before(async () => {
  browser = await launchBrowser();
  dead = await servePages(`https://127.0.0.1:${await closedPort()}`);
});

after(async () => {
  await browser?.close();
  await dead?.close();
});

// Text never shrinks to make room.
const TEXT_SIZES = {
  '.chamber__greet': '16px', '.chamber__title': '48px', '.chamber__lead': '16px', '[data-chamber-time]': '67.2px',
  '[data-chamber-phase]': '16px', '[data-minutes="15"]': '16px', '[data-chamber-begin]': '16px', '[data-chamber-drone]': '16px',
};

// The longest line the engine puts under the ring during a sitting (after a reload).
const RESUMED = 'In dhyan · resumed. Tap anywhere to bring back the tanpura and the closing bell.';

for (const [width, height] of [[960, 640], [1200, 800], [1024, 700], [1600, 660], [960, 900], [1920, 1080]]) {
  test(`${width} x ${height}: every control in view, before and during a sitting`, async () => {
    const context = await newContext(browser, { viewport: { width, height } });
    const page = await openChamber(context, dead);
    const idle = await page.evaluate(chamberFit);
    assert.deepEqual([idle.out, idle.overlaps], [[], []], `idle: ${JSON.stringify(idle)}`);
    const sizes = await page.evaluate((sel) => Object.fromEntries(Object.keys(sel)
      .map((s) => [s, getComputedStyle(document.querySelector(s)).fontSize])), TEXT_SIZES);
    assert.deepEqual(sizes, TEXT_SIZES);

    await page.click('[data-chamber-begin]');
    await until(() => page.evaluate(() => document.querySelector('.chamber').classList.contains('is-sitting')));
    await page.clock.runFor(1000);
    const sitting = await page.evaluate(chamberFit);
    assert.deepEqual([sitting.sitting, sitting.out, sitting.overlaps], [true, [], []], `sitting: ${JSON.stringify(sitting)}`);
    await page.evaluate((text) => { document.querySelector('[data-chamber-phase]').textContent = text; }, RESUMED);
    const resumed = await page.evaluate(chamberFit);
    assert.deepEqual([resumed.out, resumed.overlaps], [[], []], `resumed: ${JSON.stringify(resumed)}`);
    assert.equal(await page.evaluate(() => document.scrollingElement.scrollTop), 0, 'nothing scrolled');
    await context.close();
  });
}

test('from 900px of height up, the chamber is laid out as at 1200 x 900', async () => {
  const layout = async (width, height) => {
    const context = await newContext(browser, { viewport: { width, height } });
    const page = await openChamber(context, dead);
    const boxes = await page.evaluate(() => [
      '.chamber__greet', '.chamber__title', '.chamber__lead', '.chamber__ring', '.chamber__ring svg',
      '[data-chamber-time]', '[data-chamber-phase]', '.chamber__lengths', '.chamber__actions',
    ].map((s) => {
      // Heights and vertical places, and widths: the page is centred, so x follows the window.
      // (The audio line below fills in its own time, and the kept sittings follow it.)
      const r = document.querySelector(s).getBoundingClientRect();
      return `${s} ${r.top} ${r.height} ${r.width}`;
    }));
    await context.close();
    return boxes;
  };
  const reference = await layout(1200, 900);
  for (const [width, height] of [[1200, 1000], [1600, 900], [1920, 1200]]) {
    assert.deepEqual(await layout(width, height), reference, `${width} x ${height}`);
  }
});
