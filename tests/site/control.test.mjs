// The test controls: outage, live count, forced answers, the request log.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { startSite } from '../../site/harness.mjs';

test('down makes the site unreachable until up', async (t) => {
  const site = await startSite();
  t.after(() => site.stop());
  assert.equal((await site.request('/api.php?action=health')).status, 200);
  await site.control.down();
  await assert.rejects(site.request('/api.php?action=health'), /socket hang up|ECONNRESET/);
  await assert.rejects(site.request('/portal'));
  await site.control.up();
  assert.equal((await site.request('/api.php?action=health')).status, 200);
});

test('live count, degraded member answer and forced failures', async (t) => {
  const site = await startSite();
  t.after(() => site.stop());
  const status = () => site.request('/api.php?action=sadhna_stream_status');

  assert.deepEqual((await status()).json, { activeSadhaks: 0 });
  await site.control.setCount(12.7);
  assert.deepEqual((await status()).json, { activeSadhaks: 12.7 });

  const cookie = (await site.control.signIn('Mira')).value;
  await site.control.degrade(true);
  assert.deepEqual((await site.request('/api.php?action=me', { cookie })).json, { degraded: true });
  await site.control.degrade(false);
  assert.deepEqual((await site.request('/api.php?action=me', { cookie })).json.member.firstName, 'Mira');

  const upload = { client: 'web', sessions: [] };
  for (const [forced, expected] of [[401, { ok: false }], [403, { ok: false, code: 'forbidden' }], [503, { ok: false }]]) {
    await site.control.force(forced);
    const answer = await site.request('/api.php?action=sync_offline_sadhna', { cookie, body: upload });
    assert.equal(answer.status, forced);
    assert.deepEqual({ ok: answer.json.ok, ...(expected.code && { code: answer.json.code }) }, expected);
  }
  await site.control.force(null);
  assert.equal((await site.request('/api.php?action=sync_offline_sadhna', { cookie, body: upload })).status, 200);

  const log = await site.control.requests();
  const polls = log.filter((r) => r.action === 'sadhna_stream_status');
  assert.equal(polls.length, 2);
  assert.ok(polls.every((r) => r.cookies === false && r.method === 'GET'));
  assert.deepEqual(log.at(-1).body, upload);

  await site.control.reset();
  assert.deepEqual(await site.control.requests(), []);
  assert.deepEqual((await site.request('/api.php?action=me', { cookie })).json, { member: null });
});

test('without --control the control endpoints do not exist', async (t) => {
  const site = await startSite({ control: false });
  t.after(() => site.stop());
  const answer = await site.request('/__control/down', { body: {} });
  assert.equal(answer.status, 404);
  assert.equal((await site.request('/api.php?action=health')).status, 200);
});
