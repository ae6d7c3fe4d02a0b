// Shared set-up of the look tests: the built-in assets rendered and served as
// the program serves them (with the pages tests' support), plus the aura
// fixture page, and a draw counter in every page.
import { join, dirname } from 'node:path';
import { fileURLToPath } from 'node:url';
import {
  builtInSetup, launchBrowser, newContext, closedPort, silentServer, pausedClock, settle, until, revealOfflineChamber,
} from '../../pages/support/index.mjs';

export { launchBrowser, newContext, closedPort, silentServer, pausedClock, settle, until };

const HERE = dirname(fileURLToPath(import.meta.url));

// Serves the assets for a site origin; the aura fixture sits beside index.html.
export async function servePages(siteOrigin) {
  const setup = await builtInSetup(siteOrigin, { extraFiles: { 'aura.html': join(HERE, '..', 'fixtures', 'aura.html') } });
  return { url: setup.at, close: setup.close };
}

// Counts the aura's draws: one full-frame strip and one cloud of points per frame.
export function countDraws() {
  window.__draws = { strips: 0, points: 0 };
  const proto = WebGLRenderingContext.prototype;
  const drawArrays = proto.drawArrays;
  proto.drawArrays = function (mode, first, count) {
    if (mode === this.TRIANGLE_STRIP) window.__draws.strips += 1;
    if (mode === this.POINTS) window.__draws.points += 1;
    return drawArrays.call(this, mode, first, count);
  };
}

export const draws = (page) => page.evaluate(() => ({ ...window.__draws }));

// Lets the page know the machine's software renderer is acceptable.
export function allowSoftware() {
  window.VMRK_GL_ALLOW_SOFTWARE = true;
}

// Hides the page the way the engine sees it: the visibility state and its event.
export async function setHidden(page, hidden) {
  await page.evaluate((h) => {
    Object.defineProperty(document, 'visibilityState', { configurable: true, get: () => (h ? 'hidden' : 'visible') });
    Object.defineProperty(document, 'hidden', { configurable: true, get: () => h });
    document.dispatchEvent(new Event('visibilitychange'));
  }, hidden);
}

// Frames the browser paints over ms of real time, or until at least `frames`
// have been painted (an independent loop); resolves with the count.
export function browserFrames(page, ms, frames = 0) {
  return page.evaluate(([span, least]) => new Promise((resolve) => {
    let n = 0;
    const end = performance.now() + span;
    const tick = (now) => { n += 1; if (now < end || n < least) requestAnimationFrame(tick); else resolve(n); };
    requestAnimationFrame(tick);
  }), [ms, frames]);
}

export { settle as wait };

// The built-in page, held on its splash: the site never answers and the
// page's clock stands still, so the probe's time limit never comes.
export async function openSplash(context, pagesServer) {
  const page = await context.newPage();
  await pausedClock(page);
  await page.goto(pagesServer.url('index.html'));
  await page.waitForSelector('[data-divine-emblem][data-aura-state]');
  return page;
}

// The built-in page switched to its offline chamber (the site is down).
export async function openChamber(context, pagesServer) {
  const page = await context.newPage();
  await pausedClock(page);
  await page.goto(pagesServer.url('index.html'));
  await revealOfflineChamber(page);
  await until(() => page.evaluate(() => !!window.VMRKChamber));
  await settle(100);
  return page;
}

export function computed(page, selector, props, pseudo = null) {
  return page.evaluate(([sel, names, pse]) => {
    const el = document.querySelector(sel);
    if (!el) throw new Error(`no element ${sel}`);
    const cs = getComputedStyle(el, pse);
    return Object.fromEntries(names.map((n) => [n, cs.getPropertyValue(n).trim()]));
  }, [selector, props, pseudo]);
}

// WCAG contrast ratio of two colours given as #RRGGBB.
export function contrast(a, b) {
  const lum = (hex) => {
    const [r, g, bl] = [1, 3, 5].map((i) => parseInt(hex.slice(i, i + 2), 16) / 255)
      .map((c) => (c <= 0.03928 ? c / 12.92 : ((c + 0.055) / 1.055) ** 2.4));
    return 0.2126 * r + 0.7152 * g + 0.0722 * bl;
  };
  const [hi, lo] = [lum(a), lum(b)].sort((x, y) => y - x);
  return (hi + 0.05) / (lo + 0.05);
}
