// The web data store of the built-in origin survives a restart of the program: localStorage,
// IndexedDB and cookies live in the per-user data folder, not in memory.
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { existsSync } from 'node:fs';
import path from 'node:path';
import { Desktop, buildFeatures } from './support/desktop.mjs';
import { Driver } from './support/webdriver.mjs';

const features = buildFeatures();
const skip = !features.program ? 'no built program'
  : !features.automation ? 'needs a build with --automation' : false;
const BUILTIN_PAGE = 'quellora://localhost/index.html';

describe('web data store', { skip }, () => {
  let desktop;

  before(async () => {
    desktop = await Desktop.start();
  });
  after(async () => {
    await desktop?.stop();
  });

  test('localStorage and IndexedDB written in one run are there in the next', async () => {
    const first = await Driver.start(desktop);
    await first.navigate(BUILTIN_PAGE);
    const written = await first.executeAsync(`
      const done = arguments[arguments.length - 1];
      localStorage.setItem('vmrk-e2e-keep', 'kept');
      const open = indexedDB.open('vmrk-e2e', 1);
      open.onupgradeneeded = () => open.result.createObjectStore('things');
      open.onerror = () => done('open failed');
      open.onsuccess = () => {
        const tx = open.result.transaction('things', 'readwrite');
        tx.objectStore('things').put({ n: 42 }, 'answer');
        tx.oncomplete = () => { open.result.close(); done('ok'); };
        tx.onerror = () => done('write failed');
      };`);
    assert.equal(written, 'ok');
    // The engine commits localStorage to disk in batches shortly after a write; ending the
    // session kills its processes at once, so give the batch time to land first.
    await new Promise((resolve) => setTimeout(resolve, 2500));
    await first.stop();

    const second = await Driver.start(desktop);
    try {
      await second.navigate(BUILTIN_PAGE);
      const read = await second.executeAsync(`
        const done = arguments[arguments.length - 1];
        const kept = localStorage.getItem('vmrk-e2e-keep');
        const open = indexedDB.open('vmrk-e2e', 1);
        open.onerror = () => done({ kept, error: 'open failed' });
        open.onsuccess = () => {
          const db = open.result;
          if (!db.objectStoreNames.contains('things')) return done({ kept, value: null });
          const get = db.transaction('things').objectStore('things').get('answer');
          get.onsuccess = () => done({ kept, value: get.result });
        };`);
      assert.deepEqual(read, { kept: 'kept', value: { n: 42 } });
    } finally {
      await second.stop();
    }
    assert.ok(existsSync(path.join(desktop.dirs.data, features.identifier, 'webkit')));
  });
});
