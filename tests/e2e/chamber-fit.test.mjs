// The offline chamber fits the real window: at the window's own size (1200 x 800) and at the
// smallest the program allows (960 x 640), every control of a sitting is in view and clear of the
// others, before and during a sitting, and a real click reaches Begin and End where they are.
// tests/look/fit.test.mjs checks more sizes in chromium.
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { Desktop, buildFeatures, waitFor } from './support/desktop.mjs';
import { Driver } from './support/webdriver.mjs';
import { clickElement } from './support/page-actions.mjs';
import { CHAMBER_FIT_SCRIPT } from '../look/support/chamber-fit.mjs';

const features = buildFeatures();
const skip = !features.program ? 'no built program'
  : !features.automation ? 'needs a build with --automation' : false;

// Outside the sandbox the site's host has no address, inside it nothing listens there, and the
// test build's 127.0.0.1:9 refuses: the page goes offline at once in each case.
const OFFLINE_CHAMBER = `
  const chamber = document.querySelector('[data-chamber-local]');
  return !!window.VMRKChamber && !chamber.hidden;`;
const BUILTIN_PAGE = 'quellora://localhost/index.html';
const RUNNING = 'return window.VMRKChamber.state().running;';
const VIEWPORT = 'return [window.innerWidth, window.innerHeight, document.scrollingElement.scrollTop];';

describe('the offline chamber in the real window', { skip }, () => {
  let desktop;
  let driver;
  let windowId;

  before(async () => {
    desktop = await Desktop.start();
    driver = await Driver.start(desktop);
    await driver.navigate(BUILTIN_PAGE);
    await waitFor('the offline chamber', () => driver.execute(OFFLINE_CHAMBER), { timeout: 30000 });
    [windowId] = await desktop.windows('Quellora');
  });
  after(async () => {
    await driver?.stop();
    await desktop?.stop();
  });

  for (const [width, height] of [[1200, 800], [960, 640]]) {
    test(`${width} x ${height}: Begin, End and the rest in view, nothing overlapping`, async () => {
      await desktop.xdotool('windowsize', '--sync', windowId, width, height);
      await waitFor(`the page at ${width} x ${height}`, async () => {
        const [w, h] = await driver.execute(VIEWPORT);
        return w === width && h === height;
      });
      const idle = await driver.execute(CHAMBER_FIT_SCRIPT);
      assert.deepEqual([idle.out, idle.overlaps], [[], []], `idle: ${JSON.stringify(idle)}`);
      assert.equal((await driver.execute(VIEWPORT))[2], 0, 'in view without scrolling');

      await clickElement(driver, '[data-chamber-begin]');
      await waitFor('the sitting', () => driver.execute(RUNNING));
      const sitting = await driver.execute(CHAMBER_FIT_SCRIPT);
      assert.deepEqual([sitting.sitting, sitting.out, sitting.overlaps], [true, [], []], `sitting: ${JSON.stringify(sitting)}`);
      assert.equal((await driver.execute(VIEWPORT))[2], 0, 'in view without scrolling');

      await clickElement(driver, '[data-chamber-end]');
      await waitFor('the sitting to end', async () => !(await driver.execute(RUNNING)));
    });
  }
});
