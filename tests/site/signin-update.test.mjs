// Sign-in (form and the desktop Google stand-in), the www host, and update answers.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { createHash, randomBytes } from 'node:crypto';
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { request as httpsRequest } from 'node:https';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { startSite } from '../../site/harness.mjs';

test('the sign-in form sets a safe session cookie and /signout ends it', async (t) => {
  const site = await startSite();
  t.after(() => site.stop());
  const answer = await site.request('/signin', {
    body: 'name=Mira', headers: { 'Content-Type': 'application/x-www-form-urlencoded' },
  });
  assert.equal(answer.status, 303);
  const [setCookie] = answer.headers['set-cookie'];
  assert.match(setCookie, /^vmrk_session=[A-Za-z0-9_-]{43}; Path=\/; HttpOnly; Secure; SameSite=Lax$/);
  const cookie = setCookie.split(';')[0];
  assert.deepEqual((await site.request('/api.php?action=me', { cookie })).json.member, { id: 1, firstName: 'Mira' });
  assert.match((await site.request('/portal', { cookie })).text, /Mira, you are signed in/);

  await site.request('/signout', { cookie });
  assert.deepEqual((await site.request('/api.php?action=me', { cookie })).json, { member: null });
  assert.equal((await site.request('/signin', { body: 'name=', headers: { 'Content-Type': 'application/x-www-form-urlencoded' } })).status, 400);
});

test('desktop Google sign-in: code to the loopback, verifier checked against the challenge', async (t) => {
  const site = await startSite();
  t.after(() => site.stop());
  await site.control.setGoogleName('Asha');

  async function begin(verifier) {
    const dc = createHash('sha256').update(verifier).digest('base64url');
    const start = await site.request(`/api.php?action=google_sign_in_start&desktop=48123&dc=${dc}&ds=state_123`);
    assert.equal(start.status, 302);
    const back = new URL(start.headers.location);
    assert.equal(`${back.origin}${back.pathname}`, 'http://127.0.0.1:48123/google-return');
    assert.equal(back.searchParams.get('s'), 'state_123');
    assert.match(back.searchParams.get('code'), /^[A-Za-z0-9_-]{32}$/);
    return back.searchParams.get('code');
  }
  const complete = (code, verifier) =>
    site.request(`/api.php?action=google_sign_in_desktop&code=${code}&verifier=${verifier}`);

  const verifier = randomBytes(32).toString('base64url');
  const wrong = await complete(await begin(verifier), randomBytes(32).toString('base64url'));
  assert.equal(wrong.status, 403);
  assert.equal(wrong.headers['set-cookie'], undefined);

  const code = await begin(verifier);
  const done = await complete(code, verifier);
  assert.equal(done.status, 303);
  assert.equal(done.headers.location, '/portal');
  const cookie = done.headers['set-cookie'][0].split(';')[0];
  assert.equal((await site.request('/api.php?action=me', { cookie })).json.member.firstName, 'Asha');
  assert.equal((await complete(code, verifier)).status, 403, 'a code works once');

  const incomplete = await site.request('/api.php?action=google_sign_in_start&desktop=48123&dc=short&ds=x');
  assert.equal(incomplete.status, 400);
});

test('the www host answers with its own page', async (t) => {
  const site = await startSite();
  t.after(() => site.stop());
  assert.match((await site.request('/portal', { host: 'www' })).text, /data-site-page="www"/);
  assert.match((await site.request('/portal')).text, /Quellora Portal/);
});

test('update: 204 until a newer release is configured, then its manifest and package', async (t) => {
  const site = await startSite();
  const dir = mkdtempSync(join(tmpdir(), 'site-update-'));
  t.after(async () => {
    await site.stop();
    rmSync(dir, { recursive: true, force: true });
  });
  const check = (version) => site.request(`/api.php?action=desktop_update&target=linux&arch=x86_64&current_version=${version}`);
  assert.equal((await check('1.1.0')).status, 204);
  assert.equal((await site.request('/api.php?action=desktop_update&target=linux')).status, 400);

  const packagePath = join(dir, 'quellora_1.2.0_amd64.deb');
  writeFileSync(packagePath, 'package bytes');
  const manifest = {
    version: '1.2.0', notes: 'Steadier drone.', pub_date: '2024-02-01T00:00:00Z',
    platforms: { 'linux-x86_64': { url: '', signature: 'sig' } },
  };
  const { url } = await site.control.setUpdate(manifest, { packagePath });
  assert.equal(url, `${site.origin}/downloads/quellora_1.2.0_amd64.deb`);

  const found = await check('1.1.0');
  assert.equal(found.status, 200);
  assert.deepEqual(found.json, manifest);
  assert.equal((await check('1.2.0')).status, 204, 'the same version is no update');
  assert.equal((await check('1.2.0-beta.1')).status, 200, 'a pre-release is older than its release');

  const download = await site.request(new URL(url).pathname);
  assert.equal(download.status, 200);
  assert.equal(download.headers['content-type'], 'application/octet-stream');
  assert.equal(download.text, 'package bytes');

  await site.control.setUpdate(null);
  assert.equal((await check('1.1.0')).status, 204);
});

test('update: a Windows release answers only Windows checks, on a site started on plain http', async (t) => {
  const site = await startSite({ plain: true });
  const dir = mkdtempSync(join(tmpdir(), 'site-update-'));
  t.after(async () => {
    await site.stop();
    rmSync(dir, { recursive: true, force: true });
  });
  assert.match(site.origin, /^http:\/\//);
  const packagePath = join(dir, 'quellora-1.2.0-x86_64.msi');
  writeFileSync(packagePath, 'msi bytes');
  const manifest = {
    version: '1.2.0', notes: '', pub_date: '2024-02-01T00:00:00Z',
    platforms: { 'windows-x86_64': { url: '', signature: 'sig' } },
  };
  const { url } = await site.control.setUpdate(manifest, { packagePath, target: 'windows', arch: 'x86_64' });
  assert.equal(url, `${site.origin}/downloads/quellora-1.2.0-x86_64.msi`);
  const check = (target, arch) =>
    site.request(`/api.php?action=desktop_update&target=${target}&arch=${arch}&current_version=1.1.0`);
  assert.equal((await check('windows', 'x86_64')).status, 200);
  assert.equal((await check('linux', 'x86_64')).status, 204);
  assert.equal((await check('windows', 'aarch64')).status, 204);
  assert.equal((await site.request(new URL(url).pathname)).text, 'msi bytes');
  const asked = (await site.control.requests()).filter((r) => r.action === 'desktop_update').map((r) => r.update);
  assert.deepEqual(asked[0], { target: 'windows', arch: 'x86_64', current_version: '1.1.0' });
});

test('update test controls: raw answers, and packages that stall, grow without end or are missing', async (t) => {
  const site = await startSite();
  const dir = mkdtempSync(join(tmpdir(), 'site-update-'));
  t.after(async () => {
    await site.stop();
    rmSync(dir, { recursive: true, force: true });
  });
  const check = () => site.request('/api.php?action=desktop_update&target=linux&arch=x86_64&current_version=1.1.0');
  const manifest = { version: '1.2.0', url: 'x', signature: 'y' };
  for (const answer of [{ status: 500, body: 'busy' }, { status: 200, body: '{"version":' }]) {
    await site.control.setUpdate(manifest, { answer });
    const got = await check();
    assert.deepEqual([got.status, got.text], [answer.status, answer.body]);
  }

  const packagePath = join(dir, 'quellora');
  writeFileSync(packagePath, Buffer.alloc(100000, 7));
  // Reads an answer's head and the bytes that arrive within `ms`, then hangs up.
  const firstBytes = async (url, ms) => {
    const { hostname, port } = new URL(site.local);
    return new Promise((resolve, reject) => {
      const req = httpsRequest({ host: hostname, port, servername: new URL(site.origin).hostname, ca: readFileSync(site.caPath),
        path: new URL(url).pathname, headers: { Host: new URL(site.origin).host }, agent: false }, (res) => {
        let received = 0;
        res.on('data', (c) => { received += c.length; });
        setTimeout(() => { resolve({ status: res.statusCode, length: res.headers['content-length'], received }); req.destroy(); }, ms);
      });
      req.on('error', (err) => { if (err.code !== 'ECONNRESET') reject(err); });
      req.end();
    });
  };
  const stalled = await site.control.setUpdate(manifest, { packagePath, packageName: 'stalled', packageMode: 'stall' });
  assert.deepEqual(await firstBytes(stalled.url, 500), { status: 200, length: '100000', received: 4096 });
  const endless = await site.control.setUpdate(manifest, { packagePath, packageName: 'endless', packageMode: 'oversize' });
  const grown = await firstBytes(endless.url, 500);
  assert.equal(grown.length, undefined);
  assert.ok(grown.received > 1 << 20, `${grown.received} bytes within half a second`);

  assert.equal((await site.request('/downloads/nothing-here')).status, 404);
  const normal = await site.control.setUpdate(manifest, { packagePath, packageName: 'whole' });
  const whole = await site.request(new URL(normal.url).pathname);
  assert.equal(whole.text.length, 100000);
});
