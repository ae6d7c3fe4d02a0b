// /api.php?action=…: the calls the desktop application and the chamber make.
import { readBody, sendJson, sendEmpty, BodyTooLarge } from './http.mjs';
import { currentMember } from './sessions.mjs';
import { parseUpload, creditUpload, BadRequest } from './sync.mjs';
import { logRequest } from './control.mjs';
import { isNewer, isVersion } from './versions.mjs';
import { trickle } from './assets.mjs';

const FORCED_ANSWERS = {
  401: { ok: false, error: 'Please sign in again.' },
  403: { ok: false, code: 'forbidden', error: 'This account may not sync sittings.' },
  503: { ok: false, error: 'The site is busy just now.' },
};

function health(_req, res) {
  sendJson(res, 200, { ok: true });
}

function me(req, res, { store, knobs }) {
  if (knobs.degraded) {
    sendJson(res, 200, { degraded: true });
    return;
  }
  const member = currentMember(req, store);
  sendJson(res, 200, { member: member ? { id: member.id, firstName: member.firstName } : null });
}

function streamStatus(_req, res, { knobs }) {
  sendJson(res, 200, { activeSadhaks: knobs.liveCount });
}

function syncOffline(req, res, { store, knobs }, body) {
  const member = currentMember(req, store);
  if (!member) {
    sendJson(res, 401, { ok: false, error: 'Not signed in.' });
    return;
  }
  let upload;
  try {
    upload = parseUpload(body);
  } catch (err) {
    if (!(err instanceof BadRequest)) throw err;
    sendJson(res, 400, { ok: false, error: err.message });
    return;
  }
  sendJson(res, 200, creditUpload(store, knobs, member, upload));
}

function desktopUpdate(_req, res, { knobs }, _body, params) {
  const [target, arch, current] = ['target', 'arch', 'current_version'].map((k) => params.get(k) ?? '');
  if (!target || !arch || !isVersion(current)) {
    sendJson(res, 400, { ok: false, error: 'target, arch and a current_version like 1.2.3 are required.' });
    return;
  }
  const update = knobs.update;
  if (update?.answer) {
    const body = Buffer.from(update.answer.body);
    res.writeHead(update.answer.status, { 'Content-Type': 'application/json', 'Content-Length': body.length });
    if (update.answer.trickle) trickle(res, body);
    else res.end(body);
    return;
  }
  // A release for one system only (target and arch set) is no answer to another.
  const elsewhere = update?.target && (update.target !== target || update.arch !== arch);
  if (!update || elsewhere || (!update.serveAlways && !isNewer(update.manifest.version, current))) {
    sendEmpty(res, 204);
    return;
  }
  sendJson(res, 200, update.manifest);
}

function googleStart(req, res, { google }, _body, params) {
  google.start(req, res, params);
}

function googleDesktop(req, res, { google }, _body, params) {
  google.complete(req, res, params);
}

const ACTIONS = {
  health: { methods: ['GET', 'HEAD', 'POST'], run: health },
  me: { methods: ['GET'], run: me },
  sadhna_stream_status: { methods: ['GET'], run: streamStatus },
  sync_offline_sadhna: { methods: ['POST'], run: syncOffline },
  desktop_update: { methods: ['GET'], run: desktopUpdate },
  google_sign_in_start: { methods: ['GET'], run: googleStart },
  google_sign_in_desktop: { methods: ['GET'], run: googleDesktop },
};

export async function handleApi(req, res, url, ctx) {
  const action = url.searchParams.get('action') ?? '';
  let body = null;
  res.on('finish', () => logRequest(ctx.knobs, {
    action,
    method: req.method,
    cookies: Boolean(req.headers.cookie),
    body: bodyForLog(body),
    status: res.statusCode,
    at: new Date().toISOString(),
    // What an update check asked for: the system, its processor and the running version.
    ...(action === 'desktop_update' ? {
      update: Object.fromEntries(['target', 'arch', 'current_version'].map((k) => [k, url.searchParams.get(k)])),
    } : {}),
  }));

  const entry = Object.hasOwn(ACTIONS, action) ? ACTIONS[action] : null;
  if (!entry) {
    sendJson(res, 404, { ok: false, error: 'Unknown action.' });
    return;
  }
  if (!entry.methods.includes(req.method)) {
    sendJson(res, 405, { ok: false, error: `Use ${entry.methods.join(' or ')}.` }, { Allow: entry.methods.join(', ') });
    return;
  }
  if (req.method === 'POST') {
    try {
      body = await readBody(req);
    } catch (err) {
      if (!(err instanceof BodyTooLarge)) throw err;
      sendJson(res, 413, { ok: false, error: 'The request body is too large.' }, { Connection: 'close' });
      return;
    }
  }
  const forced = ctx.knobs.forced;
  if (forced && forced.actions.has(action)) {
    sendJson(res, forced.status, FORCED_ANSWERS[forced.status]);
    return;
  }
  await entry.run(req, res, ctx, body, url.searchParams);
}

function bodyForLog(text) {
  if (text === null || text === '') return null;
  try {
    return JSON.parse(text);
  } catch {
    return text;
  }
}
