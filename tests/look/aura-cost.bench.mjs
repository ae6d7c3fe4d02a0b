// Cost of the emblem aura per frame, measured in Debian's chromium on this
// machine's software renderer, against an empty animation frame callback
// measured in the same run. Also counts the frames drawn while the page is
// hidden and while the figure is off screen (both must be 0).
//   node tests/look/aura-cost.bench.mjs
import {
  launchBrowser, newContext, closedPort, servePages, countDraws, draws, allowSoftware, setHidden, wait,
} from './support/look.mjs';

const SECONDS = 4;

// Times every animation-frame callback; with __finish set, also waits for the
// GL work of the frame to complete (the renderer's full cost).
function timeFrames() {
  const raf = window.requestAnimationFrame.bind(window);
  window.__cost = [];
  const getContext = HTMLCanvasElement.prototype.getContext;
  HTMLCanvasElement.prototype.getContext = function (kind, options) {
    const gl = getContext.call(this, kind, options);
    if (kind === 'webgl' && gl) window.__gl = gl;
    return gl;
  };
  window.requestAnimationFrame = (cb) => raf((ts) => {
    const t0 = performance.now();
    cb(ts);
    if (window.__finish && window.__gl && !window.__gl.isContextLost()) window.__gl.finish();
    window.__cost.push(performance.now() - t0);
  });
}

async function measure(browser, { software, finish = false, scale = 1, empty = false }) {
  const context = await newContext(browser, { viewport: { width: 1000, height: 700 }, deviceScaleFactor: scale });
  const page = await context.newPage();
  await page.addInitScript(timeFrames);
  await page.addInitScript(countDraws);
  if (software) await page.addInitScript(allowSoftware);
  if (finish) await page.addInitScript(() => { window.__finish = true; });
  await page.goto(pages.url(empty ? 'index.html?go=%2F' : 'aura.html'));
  if (empty) {
    // The peer: an empty callback on every frame, nothing else (the splash's own aura stopped).
    await page.evaluate(() => { document.querySelector('[data-splash]').hidden = true; });
    await page.evaluate(() => { const loop = () => requestAnimationFrame(loop); requestAnimationFrame(loop); });
  }
  await wait(500);
  await page.evaluate(() => { window.__cost = []; });
  await wait(SECONDS * 1000);
  const costs = await page.evaluate(() => window.__cost.slice());
  const state = await page.evaluate(() => document.querySelector('[data-divine-emblem]')?.getAttribute('data-aura-state'));
  const buffer = await page.evaluate(() => { const c = document.querySelector('canvas.divine-emblem__aura'); return c ? `${c.width}x${c.height}` : '-'; });

  let idle = null;
  if (!empty) {
    const d0 = await draws(page);
    const t0 = await page.evaluate(() => document.querySelector('.divine-emblem__body').style.transform);
    await setHidden(page, true);
    await wait(100);
    const h0 = await draws(page);
    await wait(2000);
    const hiddenDraws = (await draws(page)).strips - h0.strips;
    await setHidden(page, false);
    await page.evaluate(() => window.scrollTo(0, 2000));
    await wait(300);
    const o0 = await draws(page);
    const oT = await page.evaluate(() => document.querySelector('.divine-emblem__body').style.transform);
    await wait(2000);
    const offDraws = (await draws(page)).strips - o0.strips;
    const offMoved = oT !== await page.evaluate(() => document.querySelector('.divine-emblem__body').style.transform);
    idle = { hiddenDraws, offDraws, offMoved, before: d0.strips, t0 };
  }
  await context.close();
  costs.sort((a, b) => a - b);
  const mean = costs.reduce((s, c) => s + c, 0) / Math.max(1, costs.length);
  const median = costs[costs.length >> 1] ?? 0;
  return { frames: costs.length, mean, median, p95: costs[Math.floor(costs.length * 0.95)] ?? 0, state, buffer, idle };
}

const browser = await launchBrowser();
const noGl = await launchBrowser({ args: ['--disable-webgl'] });
const pages = await servePages(`https://127.0.0.1:${await closedPort()}`);
try {
  const rows = [
    ['empty rAF callback (peer)', await measure(browser, { empty: true })],
    ['aura, no WebGL (float + tilt)', await measure(noGl, {})],
    ['aura with light, JS + GL calls', await measure(browser, { software: true })],
    ['aura with light, until GL finished, DPR 1', await measure(browser, { software: true, finish: true })],
    ['aura with light, until GL finished, DPR 2', await measure(browser, { software: true, finish: true, scale: 2 })],
  ];
  const peer = rows[0][1].median;
  console.log(`frame cost over ${SECONDS} s per case (chromium, software GL)`);
  for (const [name, r] of rows) {
    console.log(`${name.padEnd(44)} ${String(r.frames).padStart(4)} frames  median ${r.median.toFixed(3)} ms  mean ${r.mean.toFixed(3)} ms  p95 ${r.p95.toFixed(3)} ms  `
      + `x${(r.median / Math.max(peer, 1e-3)).toFixed(1)} of peer (median)  state=${r.state ?? '-'} buffer=${r.buffer}`
      + (r.idle ? `  drawn hidden=${r.idle.hiddenDraws} off-screen=${r.idle.offDraws} moved off-screen=${r.idle.offMoved}` : ''));
  }
} finally {
  await browser.close();
  await noGl.close();
  await pages.close();
}
