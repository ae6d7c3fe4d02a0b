// Test control: knobs that tests turn to make the site misbehave on purpose, and
// the /__control/ endpoints that turn them. The endpoints exist only when the
// server was started with --control.
import { statSync } from 'node:fs';
import { basename, isAbsolute } from 'node:path';
import { readBody, sendJson, BodyTooLarge } from './http.mjs';
import { signIn } from './sessions.mjs';

const REQUEST_LOG_LIMIT = 1000;

export function createKnobs() {
  return {
    liveCount: 0, // any JSON value: tests also want strings and fractions
    degraded: false,
    down: false,
    slowMs: 0,
    forced: null, // { status, actions: Set }
    rejections: new Map(), // uuid -> { code, reason }
    update: null, // { manifest, serveAlways, answer: { status, body, trickle } | null, target, arch }
    packages: new Map(), // file name -> { path (absolute), mode: 'normal' | 'stall' | 'oversize' | 'trickle' }
    googleName: 'Asha',
    requests: [],
    crafted: new Map(), // path -> { status, headers, body }: answers a test writes itself
  };
}

export function logRequest(knobs, entry) {
  knobs.requests.push(entry);
  if (knobs.requests.length > REQUEST_LOG_LIMIT) knobs.requests.shift();
}

class ControlError extends Error {}

function need(condition, message) {
  if (!condition) throw new ControlError(message);
}

const FORCEABLE = new Set([401, 403, 503]);

// Each handler takes the parsed body and the context and returns the answer object.
const POST_HANDLERS = {
  members(body, { store }) {
    need(Array.isArray(body.members), 'members must be an array');
    for (const m of body.members) {
      need(m && typeof m.firstName === 'string' && m.firstName.trim() !== '', 'each member needs a firstName');
      need(m.id === undefined || (Number.isInteger(m.id) && m.id > 0), 'a member id must be a positive integer');
    }
    return { members: store.setMembers(body.members.map((m) => ({ id: m.id, firstName: m.firstName.trim() }))) };
  },
  'sign-in'(body, { store }) {
    need(typeof body.name === 'string' && body.name.trim() !== '', 'name must be a non-empty string');
    const member = store.memberNamed(body.name.trim());
    const { value } = signIn(store, member);
    return { cookie: { name: 'vmrk_session', value }, member };
  },
  count(body, { knobs }) {
    need('value' in body, 'value is required');
    knobs.liveCount = body.value;
    return {};
  },
  degraded(body, { knobs }) {
    knobs.degraded = Boolean(body.on);
    return {};
  },
  down(_body, { knobs, dropConnections, req }) {
    knobs.down = true;
    dropConnections(req.socket);
    return {};
  },
  up(_body, { knobs }) {
    knobs.down = false;
    return {};
  },
  slow(body, { knobs }) {
    need(Number.isInteger(body.ms) && body.ms >= 0, 'ms must be a whole number of zero or more');
    knobs.slowMs = body.ms;
    return {};
  },
  force(body, { knobs }) {
    if (body.status === null || body.status === 0 || body.status === undefined) {
      knobs.forced = null;
      return {};
    }
    need(FORCEABLE.has(body.status), 'status must be 401, 403, 503 or null');
    const actions = body.actions ?? ['sync_offline_sadhna'];
    need(Array.isArray(actions) && actions.every((a) => typeof a === 'string'), 'actions must be strings');
    knobs.forced = { status: body.status, actions: new Set(actions) };
    return {};
  },
  reject(body, { knobs }) {
    need(Array.isArray(body.uuids) && body.uuids.every((u) => typeof u === 'string'), 'uuids must be strings');
    need(typeof body.code === 'string' && body.code !== '', 'code must be a non-empty string');
    need(typeof body.reason === 'string', 'reason must be a string');
    for (const uuid of body.uuids) knobs.rejections.set(uuid, { code: body.code, reason: body.reason });
    return {};
  },
  update(body, { knobs, origin }) {
    if (body.manifest === null) {
      knobs.update = null;
      return {};
    }
    const m = body.manifest;
    need(m && typeof m === 'object' && typeof m.version === 'string', 'manifest needs a version');
    // answer: a raw status and body served instead of the manifest (a 5xx, unreadable JSON),
    // with `trickle` one byte of the body at a time.
    const a = body.answer ?? null;
    need(a === null || (Number.isInteger(a.status) && a.status >= 200 && a.status <= 599
      && typeof a.body === 'string'), 'answer needs a status (200-599) and a body text');
    need(a === null || a.trickle === undefined || typeof a.trickle === 'boolean', 'answer.trickle must be a boolean');
    // target and arch: the one system the release is for ("windows", "x86_64"); else any.
    need((body.target === undefined && body.arch === undefined)
      || (typeof body.target === 'string' && typeof body.arch === 'string'), 'target and arch go together, as strings');
    knobs.update = { manifest: m, serveAlways: Boolean(body.serveAlways), answer: a, target: body.target, arch: body.arch };
    if (body.package === undefined) return {};
    const p = body.package;
    need(p && typeof p.path === 'string' && isAbsolute(p.path), 'package.path must be an absolute path');
    need(statSync(p.path, { throwIfNoEntry: false })?.isFile(), 'package.path is not a file');
    const name = typeof p.name === 'string' ? p.name : basename(p.path);
    need(/^[A-Za-z0-9._-]+$/.test(name) && !name.startsWith('.'), 'package.name has unsafe characters');
    const mode = p.mode ?? 'normal';
    need(['normal', 'stall', 'oversize', 'trickle'].includes(mode), 'package.mode must be normal, stall, oversize or trickle');
    knobs.packages.set(name, { path: p.path, mode });
    return { url: `${origin}/downloads/${name}` };
  },
  // An answer of the test's own making at a path, on the site host and the www host alike,
  // in place of whatever the site would answer there: hostile pages, redirects, downloads.
  craft(body, { knobs }) {
    need(typeof body.path === 'string' && /^\/[A-Za-z0-9._\/-]*$/.test(body.path), 'path must be a plain absolute path');
    need(Number.isInteger(body.status) && body.status >= 200 && body.status <= 599, 'status must be an HTTP status');
    const headers = body.headers ?? {};
    need(headers && typeof headers === 'object' && Object.values(headers).every((v) => typeof v === 'string'), 'headers must be strings');
    need(typeof (body.body ?? '') === 'string', 'body must be a string');
    knobs.crafted.set(body.path, { status: body.status, headers, body: body.body ?? '' });
    return {};
  },
  google(body, { knobs }) {
    need(typeof body.name === 'string' && body.name.trim() !== '', 'name must be a non-empty string');
    knobs.googleName = body.name.trim();
    return {};
  },
  reset(_body, ctx) {
    const fresh = createKnobs();
    for (const key of Object.keys(fresh)) ctx.knobs[key] = fresh[key];
    ctx.store.clear();
    ctx.google.clear();
    return {};
  },
};

const GET_HANDLERS = {
  credits: ({ store }) => ({ credits: store.credits() }),
  requests: ({ knobs }) => ({ requests: knobs.requests }),
};

export async function handleControl(req, res, name, ctx) {
  try {
    if (req.method === 'GET' && GET_HANDLERS[name]) {
      sendJson(res, 200, { ok: true, ...GET_HANDLERS[name](ctx) });
      return;
    }
    if (req.method !== 'POST' || !POST_HANDLERS[name]) {
      sendJson(res, 404, { ok: false, error: 'no such control' });
      return;
    }
    const text = await readBody(req);
    let body;
    try {
      body = text.trim() === '' ? {} : JSON.parse(text);
    } catch {
      throw new ControlError('body is not JSON');
    }
    need(body && typeof body === 'object' && !Array.isArray(body), 'body must be a JSON object');
    sendJson(res, 200, { ok: true, ...POST_HANDLERS[name](body, { ...ctx, req }) });
  } catch (err) {
    if (err instanceof ControlError) sendJson(res, 400, { ok: false, error: err.message });
    else if (err instanceof BodyTooLarge) sendJson(res, 413, { ok: false, error: err.message });
    else throw err;
  }
}
