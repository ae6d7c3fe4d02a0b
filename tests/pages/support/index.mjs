export { renderAssets, contentSecurityPolicy, REPO } from './assets.mjs';
export { serveBuiltIn } from './static-server.mjs';
export { closedPort, silentServer } from './network.mjs';
export { launchBrowser, newContext } from './browser.mjs';
export { recordingHost } from './host-bridge.mjs';
export { builtInSetup, settle, until } from './built-in.mjs';
export { T0, pausedClock } from './clock.mjs';
export { startTestSite } from './site.mjs';
export { recordAudio, audioLog } from './audio-probe.mjs';
