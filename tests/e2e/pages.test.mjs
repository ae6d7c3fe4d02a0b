// What pages in the real main window can do, driven through WebKitWebDriver: host calls
// from the built-in origin and from another origin, links to other hosts and schemes.
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import http from 'node:http';
import { Desktop, buildFeatures, sleep, waitFor } from './support/desktop.mjs';
import { Driver } from './support/webdriver.mjs';

const features = buildFeatures();
const skip = !features.program ? 'no built program'
  : !features.automation ? 'needs a build with --automation'
    : !features.testCommands ? 'needs a build with --test-commands' : false;
const BUILTIN_PAGE = 'quellora://localhost/index.html';

describe('pages in the main window', { skip }, () => {
  let desktop;
  let driver;
  let opened;

  before(async () => {
    desktop = await Desktop.start();
    opened = await desktop.installRecordingHandler(['https', 'http', 'mailto']);
    driver = await Driver.start(desktop);
    await driver.navigate(BUILTIN_PAGE);
  });
  after(async () => {
    await driver?.stop();
    await desktop?.stop();
  });

  test('the built-in page calls a host command and gets its answer', async () => {
    assert.deepEqual(await driver.invoke('test_echo', { b: [1, 'two'], a: null }),
      { ok: { a: null, b: [1, 'two'] } });
    assert.deepEqual(await driver.invoke('no_such_command', {}),
      { error: 'no_such_command not allowed on this page' });
  });

  test('the built-in page sets its titles in the display face it carries', async () => {
    // Served, allowed by the page's policy and decoded by the engine: a face that failed
    // any of these would end in "error" and the titles would fall back to another serif.
    const faces = await driver.executeAsync(`
      const done = arguments[arguments.length - 1];
      document.fonts.ready.then(() => done([...document.fonts]
        .map((face) => [face.family.replace(/"/g, ''), face.weight, face.status])));`);
    assert.deepEqual(faces, [['Cormorant Garamond', '500', 'loaded']]);
  });

  test('the emblem\'s light engine starts once the page has painted', async () => {
    // It waits for the engine's first paint; a paint this engine never reported would leave
    // the emblem without its engine for good.
    await waitFor('the aura engine to start', async () => (await driver.execute(
      "return document.querySelector('[data-divine-emblem]').getAttribute('data-aura-state');")) !== null);
  });

  test('a link to another https host goes to the default browser; the window stays', async () => {
    const target = 'https://elsewhere.example/path?q=1';
    await driver.execute(`
      const a = document.createElement('a');
      a.href = arguments[0];
      document.body.append(a);
      a.click();`, [target]);
    await waitFor('the handler to be called', async () => (await opened.lines()).includes(target));
    assert.equal(await driver.url(), BUILTIN_PAGE);
  });

  test('an ftp link does nothing at all', async () => {
    const before = await opened.lines();
    await driver.execute(`
      const a = document.createElement('a');
      a.href = 'ftp://files.example/x';
      document.body.append(a);
      a.click();`);
    await sleep(1500);
    assert.deepEqual(await opened.lines(), before);
    assert.equal(await driver.url(), BUILTIN_PAGE);
  });

  test('zoom keys and ctrl+wheel leave the page at its size', async () => {
    const width = await driver.execute('return window.innerWidth;');
    const [windowId] = await desktop.windows('Quellora');
    await desktop.xdotool('windowactivate', '--sync', windowId);
    await desktop.xdotool('mousemove', '--window', windowId, 600, 400);
    await desktop.xdotool('key', 'ctrl+plus', 'ctrl+equal', 'ctrl+minus');
    await desktop.xdotool('keydown', 'ctrl', 'click', '4', 'click', '4', 'keyup', 'ctrl');
    await sleep(500);
    assert.equal(await driver.execute('return window.innerWidth;'), width);
    assert.equal(width, 1200);
  });

  describe('a page of another origin', {
    skip: new URL(features.siteOrigin || 'https://x').hostname !== '127.0.0.1'
      && 'needs a build with --site-origin https://127.0.0.1:<port>',
  }, () => {
    let server;
    let origin;

    before(async () => {
      // Plain http on the site host, another port: the window may show it, but no grant
      // covers its origin.
      server = http.createServer((request, response) => {
        response.writeHead(200, { 'content-type': 'text/html' });
        response.end('<!doctype html><title>other</title><p>other origin</p>');
      });
      await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
      origin = `http://127.0.0.1:${server.address().port}`;
      await driver.navigate(origin + '/');
    });
    after(async () => {
      server?.close();
    });

    test('has the host bridge but every call is refused', async () => {
      assert.equal(await driver.url(), origin + '/');
      for (const [command, args] of [['test_echo', { a: 1 }], ['set_active_sadhaks', { n: 3 }],
        ['stash_offline_queue', { records: [] }]])
        assert.deepEqual(await driver.invoke(command, args),
          { error: `${command} not allowed on this page` });
    });

    test('a direct request without the bridge is refused before any command runs', async () => {
      const answer = await driver.executeAsync(`
        const done = arguments[arguments.length - 1];
        fetch('ipc://localhost/test_echo', { method: 'POST', body: '{"x":1}' })
          .then((r) => r.text().then((t) => done({ status: r.status, text: t })),
                (e) => done({ error: String(e) }));`);
      assert.deepEqual(answer, { status: 400, text: 'test_echo not allowed on this page' });
    });
  });
});
