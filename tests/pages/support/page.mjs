// Opening a page the way the page tests do: a fresh profile (browser context), the recording
// host when the test gives answers, the test's own set-up and init scripts, and a page on the
// paused clock.
import { newContext } from './browser.mjs';
import { settle } from './built-in.mjs';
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

// The built-in page served for a site that does not answer (`builtIn` from builtInSetup),
// switched to its offline chamber: the probe fails at once and the chamber shows 600 ms later.
export async function openOfflineChamber(browser, builtIn, options = {}) {
  const opened = await openPage(browser, builtIn.url(), options);
  await settle(150);
  await opened.page.clock.runFor(650);
  return opened;
}
