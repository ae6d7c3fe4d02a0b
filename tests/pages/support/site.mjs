// The reference site on the loopback address, so that the router's rendered
// constant (https://127.0.0.1:PORT) is the site's real origin.
import { join } from 'node:path';
import { REPO } from './assets.mjs';

export async function startTestSite(options = {}) {
  const { startSite } = await import(join(REPO, 'site', 'harness.mjs'));
  return startSite({ siteHost: '127.0.0.1', ...options });
}
