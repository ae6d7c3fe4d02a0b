// Crediting offline sittings: checks each uploaded sitting and counts every
// client_session_uuid once, however often it arrives.

export const MAX_SESSIONS_PER_REQUEST = 500;

const UUID_V4 = /^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$/;
const ISO_TIME = /^\d{4}-\d{2}-\d{2}T\d{2}:\d{2}(:\d{2}(\.\d{1,9})?)?(Z|[+-]\d{2}:\d{2})$/;
const MAX_MINUTES = 24 * 60;

export class BadRequest extends Error {}

// Reads the request object; a wrong shape of the whole request is a BadRequest.
export function parseUpload(text) {
  let body;
  try {
    body = JSON.parse(text);
  } catch {
    throw new BadRequest('The request body is not valid JSON.');
  }
  if (!body || typeof body !== 'object' || Array.isArray(body)) throw new BadRequest('The request body must be a JSON object.');
  if (body.client !== 'desktop' && body.client !== 'web') throw new BadRequest('client must be "desktop" or "web".');
  if (!Array.isArray(body.sessions)) throw new BadRequest('sessions must be an array.');
  if (body.sessions.length > MAX_SESSIONS_PER_REQUEST) {
    throw new BadRequest(`At most ${MAX_SESSIONS_PER_REQUEST} sessions per request.`);
  }
  return { client: body.client, sessions: body.sessions };
}

function isTime(value) {
  return typeof value === 'string' && ISO_TIME.test(value) && !Number.isNaN(Date.parse(value));
}

// Returns null for a sound entry, else { code, reason }.
function problemWith(entry, member) {
  if (!UUID_V4.test(entry.client_session_uuid ?? '')) {
    return { code: 'invalid', reason: 'client_session_uuid is not a version-4 UUID.' };
  }
  const owner = entry.user_id;
  if (owner !== null && owner !== undefined && String(owner) !== String(member.id)) {
    return { code: 'other_member', reason: 'This sitting belongs to another member.' };
  }
  const minutes = entry.duration_minutes;
  if (!Number.isInteger(minutes) || minutes < 1 || minutes > MAX_MINUTES) {
    return { code: 'invalid', reason: `duration_minutes must be a whole number from 1 to ${MAX_MINUTES}.` };
  }
  if (!isTime(entry.started_at) || !isTime(entry.completed_at)) {
    return { code: 'invalid', reason: 'started_at and completed_at must be ISO 8601 times.' };
  }
  if (Date.parse(entry.completed_at) < Date.parse(entry.started_at)) {
    return { code: 'invalid', reason: 'completed_at lies before started_at.' };
  }
  return null;
}

// Credits the upload for the signed-in member and builds the answer.
export function creditUpload(store, knobs, member, upload) {
  const rejected = [];
  const good = [];
  for (const raw of upload.sessions) {
    const entry = raw && typeof raw === 'object' && !Array.isArray(raw) ? raw : {};
    const uuid = typeof entry.client_session_uuid === 'string' ? entry.client_session_uuid : null;
    const problem = (uuid && knobs.rejections.get(uuid)) ?? problemWith(entry, member);
    if (problem) {
      rejected.push({ uuid, code: problem.code, reason: problem.reason });
      continue;
    }
    good.push({
      client_session_uuid: uuid,
      duration_minutes: entry.duration_minutes,
      started_at: entry.started_at,
      completed_at: entry.completed_at,
    });
  }
  const { fresh, duplicates } = store.creditBatch(member.id, upload.client, good);
  return {
    ok: true,
    accepted: good.map((e) => e.client_session_uuid),
    rejected,
    synced_count: fresh.length,
    duplicate_count: duplicates.length,
    current_streak: store.currentStreak(member.id),
  };
}
