// Opening a page the way the page tests do: a fresh profile (browser context), the recording
// host when the test gives answers, the test's own set-up and init scripts, and a page on the
// paused clock.
import { newContext } from './browser.mjs';
import { until } from './built-in.mjs';
import { pausedClock } from './clock.mjs';
import { recordingHost } from './host-bridge.mjs';

// `prepare(context)` runs first (routes, cookies, audio probes); `host` holds the recording
// host's answers by command (no host without it); `init` is one init script or a list.
// Without `url` the page stays blank, for tests that set something up before going.
export async function openPage(browser, url, { host, prepare, init = [], context: options } = {}) {
  const context = await newContext(browser, options);
  if (prepare) await prepare(context);
  const recorded = host ? await recordingHost(context, host) : null;
  for (const script of [].concat(init)) await context.addInitScript(script);
  const page = await context.newPage();
  await pausedClock(page);
  if (url) await page.goto(url);
  return { context, page, host: recorded };
}

// Brings a built-in page whose start probe fails to its offline chamber. The failure comes
// back in real time and only then is the 600 ms step set on the paused clock, so the clock
// runs once the status says so; running it earlier can leave the chamber hidden for good.
// `ms` is how far the clock then runs: the chamber shows at 600.
export async function revealOfflineChamber(page, ms = 600) {
  await until(async () => ((await page.textContent('[data-status]')) ?? '').startsWith('Offline'), 15000);
  await page.clock.runFor(ms);
  await until(() => page.isVisible('[data-chamber-local]'));
}

// The built-in page served for a site that does not answer (`builtIn` from builtInSetup),
// switched to its offline chamber.
export async function openOfflineChamber(browser, builtIn, options = {}) {
  const opened = await openPage(browser, builtIn.url(), options);
  await revealOfflineChamber(opened.page, 650); // and the preselection 50 ms later
  return opened;
}
