// Sign-in sessions: a random id in an HttpOnly cookie, the member behind it in the store.
import { randomBytes } from 'node:crypto';
import { parseCookies } from './http.mjs';

export const SESSION_COOKIE = 'vmrk_session';

export function sessionId(req) {
  const id = parseCookies(req.headers.cookie).get(SESSION_COOKIE);
  return id && /^[A-Za-z0-9_-]{43}$/.test(id) ? id : null;
}

export function currentMember(req, store) {
  const id = sessionId(req);
  return id ? store.sessionMember(id) : null;
}

// Starts a session for the member; returns the cookie value and its Set-Cookie header.
export function signIn(store, member) {
  const value = randomBytes(32).toString('base64url');
  store.startSession(value, member.id);
  return { value, header: `${SESSION_COOKIE}=${value}; Path=/; HttpOnly; Secure; SameSite=Lax` };
}

export function signOut(req, store) {
  const id = sessionId(req);
  if (id) store.endSession(id);
  return `${SESSION_COOKIE}=; Path=/; HttpOnly; Secure; SameSite=Lax; Max-Age=0`;
}
