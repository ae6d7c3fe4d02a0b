// Crediting offline sittings: once per identifier, across repeats and restarts.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { startSite } from '../../site/harness.mjs';

const SYNC = '/api.php?action=sync_offline_sadhna';

function sitting(uuid, extra = {}) {
  return {
    client_session_uuid: uuid,
    user_id: null,
    duration_minutes: 30,
    started_at: '2024-01-31T05:06:07.123Z',
    completed_at: '2024-01-31T05:36:07.123Z',
    ...extra,
  };
}

const A = '11111111-1111-4111-8111-111111111111';
const B = '22222222-2222-4222-9222-222222222222';
const C = '33333333-3333-4333-a333-333333333333';

test('each sitting is credited once, across repeats and a restart of the site', async () => {
  const dataDir = mkdtempSync(join(tmpdir(), 'site-sync-'));
  try {
    let site = await startSite({ dataDir });
    const cookie = await site.control.signIn('Mira');
    const first = await site.request(SYNC, { cookie: cookie.value, body: { client: 'desktop', sessions: [sitting(A), sitting(B), sitting(A)] } });
    assert.equal(first.status, 200);
    assert.deepEqual(first.json, {
      ok: true, accepted: [A, B, A], rejected: [], synced_count: 2, duplicate_count: 1, current_streak: 0,
    });
    await site.stop();

    // The store and the session outlive the process.
    site = await startSite({ dataDir });
    const again = await site.request(SYNC, { cookie: cookie.value, body: { client: 'web', sessions: [sitting(B), sitting(C, { user_id: cookie.member.id })] } });
    assert.equal(again.status, 200);
    assert.deepEqual([again.json.synced_count, again.json.duplicate_count], [1, 1]);
    const credits = await site.control.credits();
    assert.deepEqual(credits.map((c) => c.client_session_uuid).sort(), [A, B, C]);
    assert.ok(credits.every((c) => c.member_id === cookie.member.id));
    await site.stop();
  } finally {
    rmSync(dataDir, { recursive: true, force: true });
  }
});

test('uploads: signed out, bad requests, rejected entries, streak', async (t) => {
  const site = await startSite();
  t.after(() => site.stop());
  const cookie = (await site.control.signIn('Mira')).value;

  const signedOut = await site.request(SYNC, { body: { client: 'web', sessions: [sitting(A)] } });
  assert.equal(signedOut.status, 401);
  assert.equal(signedOut.json.ok, false);

  for (const [body, why] of [
    ['{not json', 'broken JSON'],
    ['[]', 'not an object'],
    [JSON.stringify({ client: 'web' }), 'no sessions'],
    [JSON.stringify({ client: 'phone', sessions: [] }), 'unknown client'],
  ]) {
    const answer = await site.request(SYNC, { cookie, body });
    assert.equal(answer.status, 400, why);
    assert.equal(answer.json.ok, false, why);
    assert.equal(typeof answer.json.error, 'string', why);
  }

  await site.control.reject([B], 'retreat_only', 'Only retreat sittings count this week.');
  const today = new Date();
  const yesterday = new Date(today.getTime() - 86400000);
  const answer = await site.request(SYNC, {
    cookie,
    body: {
      client: 'web',
      sessions: [
        sitting(A, { completed_at: today.toISOString(), started_at: new Date(today - 60000).toISOString(), duration_minutes: 1 }),
        sitting(B),
        sitting(C, { user_id: 999 }),
        sitting('not-a-uuid'),
        sitting('44444444-4444-4444-8444-444444444444', { duration_minutes: 0 }),
        sitting('55555555-5555-4555-8555-555555555555', { completed_at: yesterday.toISOString(), started_at: yesterday.toISOString() }),
        42,
      ],
    },
  });
  assert.equal(answer.status, 200);
  assert.deepEqual(answer.json.accepted, [A, '55555555-5555-4555-8555-555555555555']);
  assert.deepEqual(answer.json.rejected.map((r) => [r.uuid, r.code]), [
    [B, 'retreat_only'], [C, 'other_member'], ['not-a-uuid', 'invalid'],
    ['44444444-4444-4444-8444-444444444444', 'invalid'], [null, 'invalid'],
  ]);
  assert.equal(answer.json.rejected[0].reason, 'Only retreat sittings count this week.');
  assert.equal(answer.json.current_streak, 2);
  assert.equal((await site.control.credits()).length, 2);
});
