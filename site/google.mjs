// A stand-in for the Google sign-in used by the desktop application: the start
// sends the system browser straight back to the application's loopback listener
// with a one-time code; the completion, opened in the application's window,
// proves the verifier against the challenge and signs that window in.
import { createHash, randomInt, timingSafeEqual } from 'node:crypto';
import { sendText, redirect, escapeHtml } from './http.mjs';
import { signIn } from './sessions.mjs';

const CODE_ALPHABET = 'ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_';
const CODE_LENGTH = 32;
const CODE_LIFETIME_MS = 5 * 60 * 1000;
const TOKEN = /^[A-Za-z0-9_-]{43}$/;
const STATE = /^[A-Za-z0-9_-]{1,256}$/;

function randomCode() {
  let code = '';
  for (let i = 0; i < CODE_LENGTH; i++) code += CODE_ALPHABET[randomInt(CODE_ALPHABET.length)];
  return code;
}

function challengeOf(verifier) {
  return createHash('sha256').update(verifier, 'ascii').digest('base64url');
}

function problemPage(res, status, text) {
  sendText(res, status,
    `<!doctype html><meta charset="utf-8"><title>Sign-in</title><p>${escapeHtml(text)}</p>`,
    'text/html; charset=utf-8', { 'Cache-Control': 'no-store' });
}

export function createGoogleStandIn(store, knobs) {
  const codes = new Map(); // code -> { challenge, name, expires }

  function start(req, res, params) {
    const port = Number(params.get('desktop'));
    const challenge = params.get('dc') ?? '';
    const state = params.get('ds') ?? '';
    if (!Number.isInteger(port) || port < 1 || port > 65535 || !TOKEN.test(challenge) || !STATE.test(state)) {
      problemPage(res, 400, 'This sign-in address is incomplete. Start the sign-in again from Quellora.');
      return;
    }
    const now = Date.now();
    for (const [c, v] of codes) if (v.expires <= now) codes.delete(c);
    const code = randomCode();
    codes.set(code, { challenge, name: knobs.googleName, expires: now + CODE_LIFETIME_MS });
    redirect(res, 302, `http://127.0.0.1:${port}/google-return?code=${code}&s=${state}`);
  }

  function complete(req, res, params) {
    const code = params.get('code') ?? '';
    const verifier = params.get('verifier') ?? '';
    const pending = codes.get(code);
    codes.delete(code); // a code is good for one attempt only
    if (!pending || pending.expires <= Date.now()) {
      problemPage(res, 403, 'This sign-in has expired. Please sign in again.');
      return;
    }
    const expected = Buffer.from(pending.challenge);
    const actual = Buffer.from(challengeOf(verifier));
    if (!TOKEN.test(verifier) || actual.length !== expected.length || !timingSafeEqual(actual, expected)) {
      problemPage(res, 403, 'This sign-in could not be confirmed. Please sign in again.');
      return;
    }
    const member = store.memberNamed(pending.name);
    const { header } = signIn(store, member);
    redirect(res, 303, '/portal', { 'Set-Cookie': header });
  }

  return { start, complete, clear: () => codes.clear() };
}
