// The emblem aura in a real browser: when it runs, what it refuses, its
// buffer size, when it stops drawing, its motion, and mounting twice.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import {
  launchBrowser, newContext, closedPort, servePages, countDraws, draws, allowSoftware, setHidden, browserFrames, wait, until,
} from './support/look.mjs';

let browser; // WebGL present, from the machine's software renderer
let noGl; // WebGL switched off
let pages;

before(async () => {
  browser = await launchBrowser();
  noGl = await launchBrowser({ args: ['--disable-webgl'] });
  pages = await servePages(`https://127.0.0.1:${await closedPort()}`);
});

after(async () => {
  await browser?.close();
  await noGl?.close();
  await pages?.close();
});

async function open({ from = browser, software = false, reducedMotion = 'no-preference', scale = 1 } = {}) {
  const context = await newContext(from, { reducedMotion, deviceScaleFactor: scale, viewport: { width: 1000, height: 700 } });
  const page = await context.newPage();
  await page.addInitScript(countDraws);
  if (software) await page.addInitScript(allowSoftware);
  await page.goto(pages.url('aura.html'));
  await page.waitForFunction(() => document.querySelector('[data-divine-emblem]').hasAttribute('data-aura-state'));
  return page;
}

const state = (page) => page.getAttribute('[data-divine-emblem]', 'data-aura-state');
const canvases = (page) => page.locator('canvas.divine-emblem__aura').count();
const transform = (page) => page.evaluate(() => document.querySelector('.divine-emblem__body').style.transform);

async function drawsOver(page, ms) {
  const before = (await draws(page)).strips;
  await wait(ms);
  return (await draws(page)).strips - before;
}

test('data-aura-state by renderer, switch and motion preference', async () => {
  const cases = [
    { name: 'software renderer refused', opts: {}, want: 'no-webgl', canvas: 0 },
    { name: 'software renderer allowed by the switch', opts: { software: true }, want: 'ready', canvas: 1 },
    { name: 'no WebGL at all', opts: { from: noGl, software: true }, want: 'no-webgl', canvas: 0 },
    { name: 'reduced motion, no light', opts: { reducedMotion: 'reduce' }, want: 'static', canvas: 0 },
    { name: 'reduced motion with light', opts: { reducedMotion: 'reduce', software: true }, want: 'static', canvas: 1 },
  ];
  for (const c of cases) {
    const page = await open(c.opts);
    assert.equal(await state(page), c.want, c.name);
    assert.equal(await canvases(page), c.canvas, `${c.name}: canvases`);
    if (c.canvas) {
      const first = await page.evaluate(() => {
        const figure = document.querySelector('[data-divine-emblem]');
        return figure.firstElementChild.matches('canvas.divine-emblem__aura[aria-hidden="true"]');
      });
      assert.ok(first, `${c.name}: the canvas is the figure's first child`);
    }
    if (c.want === 'static') {
      await wait(400);
      assert.equal(await transform(page), '', `${c.name}: no float`);
      assert.equal((await draws(page)).strips, c.canvas, `${c.name}: one still frame`);
    } else {
      const t0 = await transform(page);
      const t1 = await until(async () => { const t = await transform(page); return t !== t0 && t; });
      // The float is written with 2 decimals and the angles with 3 (the browser drops trailing zeros).
      assert.match(t1, /^translate3d\(0px, -?\d+(\.\d{1,2})?px, 0px\) rotateX\(-?\d+(\.\d{1,3})?deg\) rotateY\(-?\d+(\.\d{1,3})?deg\)$/);
    }
    await page.context().close();
  }
});

test('context options: hardware only unless the switch says otherwise', async () => {
  for (const software of [false, true]) {
    const context = await newContext(browser);
    const page = await context.newPage();
    await page.addInitScript(() => {
      const getContext = HTMLCanvasElement.prototype.getContext;
      HTMLCanvasElement.prototype.getContext = function (kind, options) {
        window.__glOptions = options;
        return getContext.call(this, kind, options);
      };
    });
    if (software) await page.addInitScript(allowSoftware);
    await page.goto(pages.url('aura.html'));
    await page.waitForFunction(() => document.querySelector('[data-divine-emblem]').hasAttribute('data-aura-state'));
    assert.deepEqual(await page.evaluate(() => window.__glOptions), {
      alpha: true, premultipliedAlpha: true, antialias: false, powerPreference: 'low-power', failIfMajorPerformanceCaveat: !software,
    });
    await context.close();
  }
});

test('the drawing buffer follows the figure with the pixel ratio capped at 2', async () => {
  for (const [scale, ratio] of [[1, 1], [3, 2]]) {
    const page = await open({ software: true, scale });
    const { width, height, box } = await page.evaluate(() => {
      const c = document.querySelector('canvas');
      return { width: c.width, height: c.height, box: document.querySelector('[data-divine-emblem]').clientWidth };
    });
    assert.equal(width, Math.round(box * ratio), `scale ${scale}`);
    assert.equal(height, Math.round(box * ratio), `scale ${scale}`);
    // A size change is followed.
    await page.setViewportSize({ width: 1000, height: 500 });
    await until(async () => (await page.evaluate(() => document.querySelector('canvas').width)) !== width);
    const after = await page.evaluate(() => [document.querySelector('canvas').width, document.querySelector('[data-divine-emblem]').clientWidth]);
    assert.equal(after[0], Math.round(after[1] * ratio));
    await page.context().close();
  }
});

test('no frames off screen (beyond 80 px) or in a hidden page; back in view, the loop resumes', async () => {
  const page = await open({ software: true });
  assert.ok(await drawsOver(page, 600) > 0, 'drawing on screen');
  const scrollFigureOut = (by) => page.evaluate((gap) => {
    const box = document.querySelector('[data-divine-emblem]').getBoundingClientRect();
    window.scrollBy(0, box.bottom + gap);
  }, by);

  await scrollFigureOut(40); // inside the 80 px margin: still counts as on screen
  await wait(200);
  assert.ok(await drawsOver(page, 600) > 0, 'drawing 40 px out of view');

  await page.evaluate(() => window.scrollTo(0, 0));
  await scrollFigureOut(200);
  await wait(500); // the intersection report arrives with a later frame
  assert.equal(await drawsOver(page, 500), 0, 'no frame 200 px out of view');
  const transformOff = await transform(page);
  await wait(200);
  assert.equal(await transform(page), transformOff, 'no motion either');

  await page.evaluate(() => window.scrollTo(0, 0));
  await wait(200);
  assert.ok(await drawsOver(page, 600) > 0, 'drawing again in view');

  await setHidden(page, true);
  await wait(100);
  assert.equal(await drawsOver(page, 500), 0, 'no frame in a hidden page');
  await setHidden(page, false);
  assert.ok(await drawsOver(page, 600) > 0, 'drawing again when visible');
  await page.context().close();
});

test('reduced motion is followed live', async () => {
  const page = await open({ software: true, reducedMotion: 'reduce' });
  assert.equal(await state(page), 'static');
  assert.equal(await drawsOver(page, 600), 0);

  await page.emulateMedia({ reducedMotion: 'no-preference' });
  await until(async () => (await state(page)) === 'ready');
  assert.ok(await drawsOver(page, 600) > 0, 'motion resumes without a reload');
  assert.notEqual(await transform(page), '');

  await page.emulateMedia({ reducedMotion: 'reduce' });
  await until(async () => (await state(page)) === 'static');
  await wait(100);
  const still = await draws(page);
  await wait(300);
  assert.deepEqual(await draws(page), still, 'the loop stopped');
  assert.equal(await transform(page), '', 'the body stands still');
  await page.context().close();
});

test('the pointer tilts the emblem up to 6 degrees and leaving lets it spring back', async () => {
  const page = await open({ from: noGl });
  const angles = async () => {
    const m = /rotateX\((-?[\d.]+)deg\) rotateY\((-?[\d.]+)deg\)/.exec(await transform(page));
    return { x: Number(m[1]), y: Number(m[2]) };
  };
  const box = await page.locator('[data-divine-emblem]').boundingBox();
  await page.mouse.move(box.x + box.width / 2 + 5 * box.width, box.y + box.height / 2);
  await page.mouse.move(980, box.y + box.height / 2);
  // The spring takes one fixed step per painted frame: wait for frames, not time.
  await browserFrames(page, 0, 150);
  const tilted = await angles();
  assert.ok(Math.abs(tilted.y - 6) < 0.3, `about the vertical axis: ${tilted.y}`);
  assert.ok(Math.abs(tilted.x) < 0.3, `about the horizontal axis: ${tilted.x}`);

  // Leave the zone: scroll so that the space below the splash is under the pointer.
  await page.evaluate(() => window.scrollBy(0, 150));
  await page.mouse.move(500, 690);
  await browserFrames(page, 0, 150);
  const rest = await angles();
  assert.ok(Math.abs(rest.x) < 0.3 && Math.abs(rest.y) < 0.3, `back at rest: ${JSON.stringify(rest)}`);
  await page.context().close();
});

test('mountAll again adds no second engine', async () => {
  const page = await open({ software: true });
  await page.evaluate(() => {
    window.DivineLogoAura.mountAll();
    window.DivineLogoAura.mountAll(document.querySelector('.splash'));
  });
  assert.equal(await canvases(page), 1);
  const before = await draws(page);
  const frames = await browserFrames(page, 600);
  const strips = (await draws(page)).strips - before.strips;
  assert.ok(strips <= frames * 1.5 + 2, `one light per frame: ${strips} draws over ${frames} frames`);
  assert.deepEqual(await page.evaluate(() => Object.keys(window.DivineLogoAura)), ['mountAll']);
  await page.context().close();
});

test('a lost context removes the light; the emblem keeps floating', async () => {
  const page = await open({ software: true });
  await page.evaluate(() => document.querySelector('canvas').getContext('webgl').getExtension('WEBGL_lose_context').loseContext());
  await until(async () => (await state(page)) === 'no-webgl');
  assert.equal(await canvases(page), 0);
  const t0 = await transform(page);
  await until(async () => (await transform(page)) !== t0);
  await page.context().close();
});
