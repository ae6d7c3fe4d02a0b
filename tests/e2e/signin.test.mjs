// The Google sign-in through the system browser, in the real program against the reference
// site at its real host name: the site's sign-in page asks the host to begin, the recording
// "browser" receives the start address, the test plays the browser's way through the site and
// back to the loopback listener, and the main window lands on the site signed in. The site's
// chamber then uploads a kept sitting under that member. Runs inside scripts/sandbox.
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { randomUUID } from 'node:crypto';
import http from 'node:http';
import { readFileSync } from 'node:fs';
import net from 'node:net';
import { Desktop, buildFeatures, waitFor } from './support/desktop.mjs';
import { Driver } from './support/webdriver.mjs';
import { clickElement } from './support/page-actions.mjs';
import { siteSkipReason, startTrustedSite } from './support/site.mjs';
import { registeredTray, startWatcher } from './support/tray.mjs';

const features = buildFeatures();
const skip = !features.program ? 'no built program'
  : !features.automation ? 'needs a build with --automation'
    : await siteSkipReason();
const BUILTIN_PAGE = 'quellora://localhost/index.html';
const SUCCESS_BODY = '<!doctype html><meta charset="utf-8"><title>Quellora</title>'
  + '<p>You can close this tab and return to Quellora.</p>';
const TOKEN = /^[A-Za-z0-9_-]{43}$/;

// One plain GET as the browser sends it, without following redirects.
function get(url) {
  return new Promise((resolve, reject) => {
    http.get(url, (res) => {
      let body = '';
      res.setEncoding('utf8');
      res.on('data', (chunk) => { body += chunk; });
      res.on('end', () => resolve({ status: res.statusCode, headers: res.headers, body }));
    }).on('error', reject);
  });
}

function refuses(port) {
  return new Promise((resolve) => {
    const socket = net.connect(port, '127.0.0.1');
    socket.on('connect', () => { socket.destroy(); resolve(false); });
    socket.on('error', () => resolve(true));
  });
}

// Gone, or a zombie its parent has not reaped yet.
function ended(pid) {
  try {
    const stat = readFileSync(`/proc/${pid}/stat`, 'utf8');
    return stat.slice(stat.lastIndexOf(')') + 2).startsWith('Z');
  } catch {
    return true;
  }
}

describe('Google sign-in through the system browser, in the real program', { skip }, () => {
  let desktop;
  let site;
  let driver;
  let opened;
  let watcher;

  // Clicks the site's button and returns the address the recording browser received.
  async function beginOnSignInPage() {
    const before = (await opened.lines()).length;
    await driver.navigate(`${site.origin}/signin`);
    await waitFor('the Google button', () =>
      driver.execute('return !document.querySelector("[data-google-sign-in]").hidden;'));
    await clickElement(driver, '[data-google-sign-in]');
    const start = `${site.origin}/api.php?action=google_sign_in_start&desktop=`;
    return waitFor('the browser to be asked',
      async () => (await opened.lines()).slice(before).find((line) => line.startsWith(start)));
  }

  before(async () => {
    site = await startTrustedSite();
    await site.control.setGoogleName('Asha');
    desktop = await Desktop.start();
    watcher = await startWatcher(desktop);
    opened = await desktop.installRecordingHandler(['https', 'http']);
    driver = await Driver.start(desktop);
  });
  after(async () => {
    await driver?.stop();
    await desktop?.stop();
    await watcher?.stop();
    await site?.stop();
  });

  test('the browser comes back to the listener and the window lands on the site signed in', async () => {
    // The system browser is asked to open the site's start with our three pairs.
    const browser = new URL(await beginOnSignInPage());
    assert.deepEqual([...browser.searchParams.keys()], ['action', 'desktop', 'dc', 'ds']);
    const port = Number(browser.searchParams.get('desktop'));
    assert.ok(port > 0 && port < 65536);
    assert.match(browser.searchParams.get('dc'), TOKEN);
    assert.match(browser.searchParams.get('ds'), TOKEN);
    assert.equal(await waitFor('the page’s status', () =>
      driver.execute('return document.querySelector("[data-google-status]").textContent;')),
    'Continue in your browser…');

    // The browser at the site: its sign-in sends it to the loopback with a code and the state.
    const started = await site.request(`${browser.pathname}${browser.search}`);
    assert.equal(started.status, 302);
    const back = new URL(started.headers.location);
    assert.equal(`${back.origin}${back.pathname}`, `http://127.0.0.1:${port}/google-return`);
    assert.equal(back.searchParams.get('s'), browser.searchParams.get('ds'));

    // A stray favicon request first, as browsers make, then the return itself.
    const favicon = await get(`http://127.0.0.1:${port}/favicon.ico`);
    assert.equal(favicon.status, 404);
    assert.equal(favicon.body, 'Not found.');
    const landed = await get(back.href);
    assert.equal(landed.status, 200);
    assert.equal(landed.headers['content-type'], 'text/html; charset=utf-8');
    assert.equal(landed.headers['cache-control'], 'no-store');
    assert.equal(landed.body, SUCCESS_BODY);

    // The main window finishes on the site with the verifier and is signed in.
    await waitFor('the portal', async () => (await driver.url()) === `${site.origin}/portal`);
    const greeting = await driver.execute('return document.querySelector("[data-site-greeting]").textContent;');
    assert.equal(greeting, 'Velmoa 🙏 Asha, you are signed in.');
    const completions = (await site.control.requests()).filter((r) => r.action === 'google_sign_in_desktop');
    assert.deepEqual(completions.map((r) => r.status), [303], 'the window completed the sign-in once');

    // The attempt is over: the port no longer answers.
    await waitFor('the listener to close', () => refuses(port), { timeout: 2000 });
  });

  test('the site’s chamber uploads a kept sitting under the signed-in member', async () => {
    const me = await driver.executeAsync(`
      const done = arguments[arguments.length - 1];
      fetch('/api.php?action=me').then((r) => r.json()).then(done, (e) => done(String(e)));`);
    assert.equal(me.member.firstName, 'Asha');

    // A sitting kept by the app while the site was away: the offline chamber hands it to the
    // host's queue.
    await site.control.down();
    await driver.navigate(BUILTIN_PAGE);
    await waitFor('the offline chamber', () =>
      driver.execute('return document.querySelector("[data-chamber-local]").hidden === false;'));
    const uuid = randomUUID();
    const ended = Date.now() - 60_000;
    const record = {
      client: 'desktop', client_session_uuid: uuid, completed_at: new Date(ended).toISOString(),
      duration_minutes: 20, kept_at: new Date(ended + 1).toISOString(),
      started_at: new Date(ended - 20 * 60_000).toISOString(), sync_status: 'pending_upload',
      user_id: null,
    };
    assert.deepEqual(await driver.invoke('stash_offline_queue', { sessions: [record] }), { ok: 1 });

    // Back online, the site's chamber takes the queue over and credits it to Asha.
    await site.control.up();
    await driver.navigate(`${site.origin}/sadhna-chamber`);
    const credits = await waitFor('the credit', async () => {
      const all = await site.control.credits();
      return all.length > 0 && all;
    }, { timeout: 30000, interval: 500 });
    assert.deepEqual(credits.map((c) => [c.client_session_uuid, c.member_id, c.duration_minutes]),
      [[uuid, me.member.id, 20]]);
  });

  test('quitting while a sign-in waits ends the program at once and closes the port', async () => {
    const port = Number(new URL(await beginOnSignInPage()).searchParams.get('desktop'));
    assert.equal(await refuses(port), false, 'the listener is waiting');
    const [windowId] = await desktop.windows('Quellora');
    const pid = Number((await desktop.xdotool('getwindowpid', windowId)).trim());
    const tray = await registeredTray(desktop, watcher, { pid });
    await tray.click('quit');
    // The listener is stopped and joined when the loop ends: no 300-second wait.
    await waitFor('the program to end', () => ended(pid), { timeout: 5000 });
    assert.equal(await refuses(port), true);
  });
});
