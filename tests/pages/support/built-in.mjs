// The built-in page as the program serves it, rendered for one site origin; `extraFiles`
// (name -> source path) are served beside it.
import { copyFileSync } from 'node:fs';
import { join } from 'node:path';
import { renderAssets } from './assets.mjs';
import { serveBuiltIn } from './static-server.mjs';

export async function builtInSetup(siteOrigin, { extraFiles = {} } = {}) {
  const assets = renderAssets(siteOrigin);
  for (const [name, source] of Object.entries(extraFiles)) copyFileSync(source, join(assets.dir, name));
  const server = await serveBuiltIn(assets.dir, assets.csp);
  return {
    siteOrigin,
    origin: server.origin,
    bridge: assets.bridge,
    requests: server.requests,
    url: (query = '') => `${server.origin}/index.html${query}`,
    at: (path) => `${server.origin}/${path}`,
    async close() {
      await server.close();
      assets.remove();
    },
  };
}

// Lets real work (network, IndexedDB, promises) finish while the fake clock stands still.
export function settle(ms = 150) {
  return new Promise((resolve) => setTimeout(resolve, ms));
}

// Waits (in real time) until check() gives a truthy value, and returns it.
export async function until(check, timeout = 5000) {
  const end = Date.now() + timeout;
  for (;;) {
    const value = await check();
    if (value) return value;
    if (Date.now() > end) throw new Error(`condition not met within ${timeout} ms: ${check}`);
    await settle(25);
  }
}
