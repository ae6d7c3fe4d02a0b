// Temple Dark as the browser computes it: the splash, the emblem figure and
// the chamber, idle and sitting, with and without reduced motion.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import {
  launchBrowser, newContext, closedPort, silentServer, servePages, openSplash, openChamber, computed, contrast, settle, until,
} from './support/look.mjs';

let browser;
let dead; // the site refuses connections: the page goes offline at once
let silent; // the site never answers: the page stays on its splash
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

const viewport = { width: 1000, height: 700 };
// Tall enough for the chamber's full look; shorter windows are tests/look/fit.test.mjs.
const tall = { width: 1200, height: 900 };

test('splash and emblem figure', async () => {
  const context = await newContext(browser, { viewport });
  const page = await openSplash(context, silent);
  const expect = {
    html: { 'background-color': 'rgb(13, 11, 9)', 'color-scheme': 'dark', margin: '0px' },
    body: {
      'background-color': 'rgb(13, 11, 9)', color: 'rgb(252, 251, 247)', margin: '0px', 'font-size': '16px',
      'line-height': '24px', 'font-family': '-apple-system, BlinkMacSystemFont, "Segoe UI", system-ui, sans-serif', 'user-select': 'none',
    },
    '.splash': {
      display: 'grid', 'min-height': '700px', gap: '6px', 'padding-top': '28px', overflow: 'hidden',
      'justify-content': 'center', 'align-content': 'center', 'justify-items': 'center', 'align-items': 'center',
      'background-color': 'rgb(13, 11, 9)',
      'background-image': 'radial-gradient(640px 480px at 50% 40%, rgba(217, 119, 6, 0.22), rgba(0, 0, 0, 0) 65%), none',
    },
    '.splash__name': {
      margin: '0px', 'font-weight': '500', 'font-size': '35.2px', 'line-height': '38.72px',
      'font-family': '"Cormorant Garamond", Georgia, serif', 'letter-spacing': '0.704px',
    },
    '.splash__status': { margin: '0px', color: 'rgb(217, 207, 194)' },
    '.divine-emblem': {
      position: 'relative', width: '392px', height: '392px', perspective: '900px', isolation: 'isolate', 'aspect-ratio': '1 / 1',
    },
    '.divine-emblem__body': {
      position: 'absolute', 'z-index': '1', 'transform-style': 'preserve-3d', 'will-change': 'transform',
      top: '0px', left: '0px', width: '392px', height: '392px',
    },
    '.divine-emblem__halo': {
      position: 'absolute', 'border-radius': '50%', 'pointer-events': 'none',
      'box-shadow': 'rgba(252, 211, 77, 0.18) 0px 0px 60px 6px',
      'background-image': 'radial-gradient(circle at 50% 52%, rgb(255, 255, 255) 0%, rgb(255, 253, 246) 40%, '
        + 'rgba(255, 246, 220, 0.96) 52%, rgba(253, 236, 196, 0.72) 60%, rgba(246, 205, 120, 0.28) 68%, rgba(246, 205, 120, 0) 74%)',
    },
    '.divine-emblem__img': {
      position: 'absolute', width: '392px', height: '392px', 'object-fit': 'contain', 'user-select': 'none',
      filter: 'drop-shadow(rgba(245, 158, 11, 0.45) 0px 0px 25px)',
    },
  };
  for (const [selector, props] of Object.entries(expect)) {
    const got = await computed(page, selector, Object.keys(props));
    for (const [name, value] of Object.entries(props)) {
      assert.equal(got[name], value, `${selector} ${name}`);
    }
  }
  // The halo is inset by 9% of the figure (layout rounds to 1/64 px).
  const halo = await computed(page, '.divine-emblem__halo', ['top', 'left', 'width']);
  for (const [name, want] of [['top', 0.09 * 392], ['left', 0.09 * 392], ['width', 0.82 * 392]]) {
    assert.ok(Math.abs(parseFloat(halo[name]) - want) < 0.1, `halo ${name} ${halo[name]}`);
  }
  // The stage size wins over the figure's own min(100%, 520px), and caps at 420px.
  await page.setViewportSize({ width: 1400, height: 1000 });
  assert.equal((await computed(page, '.divine-emblem', ['width'])).width, '420px');
  await context.close();
});

test('chamber colours, boxes and buttons', async () => {
  const context = await newContext(browser, { viewport: tall });
  const page = await openChamber(context, dead);
  const vars = await computed(page, '.chamber', [
    '--ch-onyx', '--ch-surface', '--ch-raised', '--ch-ink', '--ch-muted', '--ch-gold', '--ch-gold-strong', '--ch-amber', '--ch-glow',
  ]);
  assert.deepEqual(vars, {
    '--ch-onyx': '#0B0B15', '--ch-surface': '#14131F', '--ch-raised': '#1F1A16', '--ch-ink': '#FCFBF7', '--ch-muted': '#D9CFC2',
    '--ch-gold': 'rgba(217, 119, 6, 0.25)', '--ch-gold-strong': 'rgba(245, 158, 11, 0.55)', '--ch-amber': '#F59E0B', '--ch-glow': '#FCD34D',
  });
  const round = (x) => Math.round(x * 10) / 10;
  assert.equal(round(contrast(vars['--ch-ink'], vars['--ch-onyx'])), 18.9, 'ink on onyx');
  assert.equal(round(contrast(vars['--ch-muted'], vars['--ch-surface'])), 11.9, 'muted on surface');
  assert.equal(round(contrast(vars['--ch-onyx'], vars['--ch-amber'])), 9.1, 'onyx on amber');

  const expect = {
    '.chamber': {
      'background-color': 'rgb(11, 11, 21)', color: 'rgb(252, 251, 247)', 'min-height': '630px', 'padding-top': '28px', 'color-scheme': 'dark',
      'background-image': 'radial-gradient(760px 520px at 50% 18%, rgba(217, 119, 6, 0.16), rgba(0, 0, 0, 0) 65%), none',
    },
    '.chamber__wrap': { 'max-width': '760px', width: '760px', 'padding-top': '56px', 'padding-bottom': '56px' },
    '.chamber__greet': {
      color: 'rgb(252, 211, 77)', 'font-weight': '600', 'letter-spacing': '0.64px', 'text-align': 'center', 'margin-top': '16px', 'margin-bottom': '16px',
    },
    '.chamber__title': { 'margin-top': '32.16px', 'margin-bottom': '32.16px', 'font-weight': '500', 'font-size': '48px', 'line-height': '52.8px', 'font-family': '"Cormorant Garamond", Georgia, serif' },
    '.chamber__lead': { 'max-width': '544px', 'margin-top': '16px', 'margin-bottom': '16px', color: 'rgb(217, 207, 194)', 'line-height': '25.6px' },
    '.chamber__sit': { 'margin-top': '36px', 'text-align': 'center' },
    '.chamber__ring': { width: '320px' },
    '.chamber__ring svg': { width: '320px', height: '320px', transform: 'matrix(0, -1, 1, 0, 0, 0)' },
    '.chamber__track': { fill: 'none', stroke: 'rgba(245, 158, 11, 0.14)', 'stroke-width': '6px' },
    '.chamber__arc': {
      fill: 'none', stroke: 'rgb(245, 158, 11)', 'stroke-width': '6px', 'stroke-linecap': 'round', 'stroke-dasharray': '1000px',
      filter: 'drop-shadow(rgba(245, 158, 11, 0.55) 0px 0px 8px)', 'transition-property': 'stroke-dashoffset',
      'transition-duration': '1s', 'transition-timing-function': 'linear',
    },
    '.chamber__time': {
      position: 'absolute', width: '320px', height: '320px', 'font-weight': '500', 'font-size': '67.2px', 'line-height': '67.2px',
      'font-variant-numeric': 'tabular-nums', color: 'rgb(252, 251, 247)', 'font-family': '"Cormorant Garamond", Georgia, serif',
    },
    '.chamber__phase': { 'margin-top': '12.8px', 'margin-left': '0px', width: '320px', 'min-height': '25.6px', color: 'rgb(252, 211, 77)' },
    '.chamber__lengths': { display: 'flex', 'flex-wrap': 'wrap', 'justify-content': 'center', gap: '8px', 'margin-top': '19.2px' },
    '.chamber__len[data-minutes="15"]': {
      'min-height': '44px', 'min-width': '76px', 'padding-left': '14px', 'border-top-width': '1px',
      'border-top-color': 'rgba(245, 158, 11, 0.55)', 'background-color': 'rgb(20, 19, 31)', color: 'rgb(252, 251, 247)',
    },
    '.chamber__len[aria-checked="true"]': {
      'background-color': 'rgb(245, 158, 11)', color: 'rgb(11, 11, 21)', 'border-top-color': 'rgb(245, 158, 11)', 'font-weight': '600',
    },
    '.chamber__actions': { display: 'flex', 'flex-wrap': 'wrap', gap: '10px', 'margin-top': '19.2px' },
    '.chamber__btn--primary': {
      'min-height': '50px', 'padding-left': '24px', 'font-size': '16px', 'font-weight': '600', 'line-height': '16px',
      'background-color': 'rgb(245, 158, 11)', color: 'rgb(11, 11, 21)', 'box-shadow': 'rgba(245, 158, 11, 0.7) 0px 10px 28px -12px',
      'border-top-color': 'rgba(0, 0, 0, 0)', 'border-top-width': '1px',
    },
    '[data-chamber-drone]': { 'background-color': 'rgb(31, 26, 22)', color: 'rgb(252, 251, 247)', 'border-top-color': 'rgba(245, 158, 11, 0.55)' },
    '[data-chamber-end]': { display: 'none' },
    '.chamber__audio': { 'margin-top': '16px', color: 'rgb(217, 207, 194)', 'font-size': '14.72px', 'min-height': '20.608px' },
    '.chamber__log': {
      'margin-top': '48px', 'padding-top': '20px', 'border-top-left-radius': '20px', 'background-color': 'rgb(20, 19, 31)',
      'border-top-width': '1px', 'border-top-style': 'solid', 'border-top-color': 'rgba(217, 119, 6, 0.25)',
    },
    '.chamber__log-head': { display: 'flex', 'flex-wrap': 'wrap', 'align-items': 'baseline', 'justify-content': 'space-between', gap: '8px' },
    '#chamber-log-h': { 'margin-top': '0px', 'font-size': '19.2px', color: 'rgb(252, 251, 247)' },
    '.chamber__net': { 'margin-top': '0px', 'font-size': '14.4px' },
    '.chamber__sync': { 'margin-top': '9.6px', 'min-height': '21.28px', color: 'rgb(252, 211, 77)', 'font-size': '15.2px' },
    '.chamber__list': { display: 'grid', gap: '6px', 'padding-left': '0px', 'list-style-type': 'none', 'margin-top': '12.8px' },
    '#chamber-sit-h': { position: 'absolute', width: '1px', height: '1px', overflow: 'hidden', 'white-space': 'nowrap' },
  };
  for (const [selector, props] of Object.entries(expect)) {
    const got = await computed(page, selector, Object.keys(props));
    for (const [name, value] of Object.entries(props)) assert.equal(got[name], value, `${selector} ${name}`);
  }

  // The network line: muted, green once online.
  const net = await page.evaluate(() => {
    const el = document.querySelector('[data-chamber-net]');
    el.setAttribute('data-online', 'false');
    const muted = getComputedStyle(el).color;
    el.setAttribute('data-online', 'true');
    return [muted, getComputedStyle(el).color];
  });
  assert.deepEqual(net, ['rgb(217, 207, 194)', 'rgb(134, 239, 172)']);

  // Pressed ghost button: glow border and an inner glow ring; primary on hover: glow ground.
  await page.evaluate(() => document.querySelector('[data-chamber-drone]').setAttribute('aria-pressed', 'true'));
  assert.deepEqual(await computed(page, '[data-chamber-drone]', ['border-top-color', 'box-shadow']),
    { 'border-top-color': 'rgb(252, 211, 77)', 'box-shadow': 'rgb(252, 211, 77) 0px 0px 0px 1px inset' });
  await page.hover('[data-chamber-begin]');
  assert.equal((await computed(page, '[data-chamber-begin]', ['background-color']))['background-color'], 'rgb(252, 211, 77)');
  await page.mouse.move(0, 0);

  // Focus by keyboard: a 3px glow ring, 3px apart.
  for (let i = 0; i < 12; i += 1) {
    await page.keyboard.press('Tab');
    if (await page.evaluate(() => document.activeElement.matches('.chamber__len, .chamber__btn'))) break;
  }
  const ring = await page.evaluate(() => {
    const cs = getComputedStyle(document.activeElement);
    return [document.activeElement.className, cs.outlineStyle, cs.outlineWidth, cs.outlineColor, cs.outlineOffset];
  });
  assert.deepEqual(ring.slice(1), ['solid', '3px', 'rgb(252, 211, 77)', '3px'], `focus ring on ${ring[0]}`);
  await context.close();
});

test('kept sittings: item grid and status colours', async () => {
  const context = await newContext(browser, { viewport: tall });
  const page = await openChamber(context, dead);
  await page.evaluate(() => {
    const list = document.querySelector('[data-chamber-list]');
    list.innerHTML = ['pending_upload', 'synced', 'rejected'].map((s) => `<li class="chamber__item" data-state="${s}">`
      + '<span class="chamber__item-m">15 min</span><span class="chamber__item-d">Wed, Jan 31 · 5:15</span>'
      + '<span class="chamber__item-s">x</span></li>').join('');
  });
  const item = await computed(page, '.chamber__item', [
    'display', 'grid-template-columns', 'column-gap', 'align-items', 'padding-top', 'padding-left', 'border-top-left-radius', 'background-color',
  ]);
  assert.equal(item.display, 'grid');
  assert.match(item['grid-template-columns'], /^72px \d+(\.\d+)?px \d+(\.\d+)?px$/);
  assert.deepEqual([item['column-gap'], item['align-items'], item['padding-top'], item['padding-left'], item['border-top-left-radius'], item['background-color']],
    ['10px', 'center', '10px', '12px', '12px', 'rgb(31, 26, 22)']);
  assert.deepEqual(await computed(page, '.chamber__item-m', ['font-weight', 'color', 'font-variant-numeric']),
    { 'font-weight': '600', color: 'rgb(252, 251, 247)', 'font-variant-numeric': 'tabular-nums' });
  assert.deepEqual(await computed(page, '.chamber__item-d', ['color', 'font-size']), { color: 'rgb(217, 207, 194)', 'font-size': '14.72px' });
  const status = (state) => computed(page, `.chamber__item[data-state="${state}"] .chamber__item-s`, ['color', 'font-size']);
  assert.deepEqual(await status('pending_upload'), { color: 'rgb(252, 211, 77)', 'font-size': '13.6px' });
  assert.equal((await status('synced')).color, 'rgb(134, 239, 172)');
  assert.equal((await status('rejected')).color, 'rgb(252, 165, 165)');
  await context.close();
});

async function boxes(page) {
  return page.evaluate(() => ['.chamber__ring', '.chamber__time', '.chamber__phase', '.chamber__lengths', '.chamber__actions', '.chamber__log']
    .map((s) => { const r = document.querySelector(s).getBoundingClientRect(); return [s, r.x, r.y, r.width, r.height]; }));
}

test('sitting: the ring breathes, lengths are dimmed, nothing shifts while the time counts down', async () => {
  const context = await newContext(browser, { viewport: tall });
  const page = await openChamber(context, dead);
  await page.click('[data-chamber-begin]');
  await until(() => page.evaluate(() => document.querySelector('.chamber').classList.contains('is-sitting')));
  await page.clock.runFor(1000);
  await settle(100);
  assert.deepEqual(await computed(page, '.chamber__ring', ['animation-name', 'animation-duration', 'animation-timing-function', 'animation-iteration-count']),
    { 'animation-name': 'chamber-breath', 'animation-duration': '8s', 'animation-timing-function': 'ease-in-out', 'animation-iteration-count': 'infinite' });
  const midpoint = await page.evaluate(() => {
    for (const sheet of document.styleSheets) {
      for (const rule of sheet.cssRules) {
        if (rule instanceof CSSKeyframesRule && rule.name === 'chamber-breath') return rule.findRule('50%')?.style.transform;
      }
    }
    return null;
  });
  assert.equal(midpoint, 'scale(1.015)');
  assert.deepEqual(await computed(page, '.chamber__len[data-minutes="15"]', ['opacity', 'cursor']), { opacity: '0.55', cursor: 'default' });

  await page.evaluate(() => {
    window.__shifts = 0;
    new PerformanceObserver((list) => { for (const e of list.getEntries()) window.__shifts += e.value; }).observe({ type: 'layout-shift' });
  });
  // The breathing transform does not move layout boxes, but it does scale the
  // ring's bounding box; a paused animation can still be caught a frame apart,
  // so take the transform away and compare the layout boxes alone.
  await page.addStyleTag({ content: '.chamber__ring { animation: none !important; }' });
  const before = await boxes(page);
  const times = [];
  for (let i = 0; i < 12; i += 1) {
    await page.clock.runFor(1000);
    await settle(30);
    times.push(await page.textContent('[data-chamber-time]'));
  }
  assert.equal(new Set(times).size, 12, `the time counts: ${times.join(' ')}`);
  assert.deepEqual(await boxes(page), before);
  assert.equal(await page.evaluate(() => window.__shifts), 0, 'no layout shift');
  await context.close();
});

test('reduced motion: no breathing, no easing of the arc, and the time still counts', async () => {
  const context = await newContext(browser, { viewport: tall, reducedMotion: 'reduce' });
  const page = await openChamber(context, dead);
  assert.equal((await computed(page, '.chamber__arc', ['transition-duration']))['transition-duration'], '0s');
  await page.click('[data-chamber-begin]');
  await until(() => page.evaluate(() => document.querySelector('.chamber').classList.contains('is-sitting')));
  assert.equal((await computed(page, '.chamber__ring', ['animation-name']))['animation-name'], 'none');
  const t0 = await page.textContent('[data-chamber-time]');
  await page.clock.runFor(2000);
  await settle(50);
  assert.notEqual(await page.textContent('[data-chamber-time]'), t0);
  assert.equal((await computed(page, '.divine-emblem__body', ['will-change']))['will-change'], 'auto');
  await context.close();
});
