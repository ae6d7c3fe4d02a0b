// Sends each request to its handler: test control, the outage and delay knobs,
// the www host, the API, static files and pages.
import { setTimeout as delay } from 'node:timers/promises';
import { handleApi } from './api.mjs';
import { serveAsset } from './assets.mjs';
import { handleControl } from './control.mjs';
import { readBody, redirect, sendText, BodyTooLarge } from './http.mjs';
import * as pages from './pages.mjs';
import { currentMember, signIn, signOut } from './sessions.mjs';

const PAGE_HEADERS = {
  'Content-Type': 'text/html; charset=utf-8',
  'Content-Security-Policy': pages.PAGE_POLICY,
  'Cache-Control': 'no-store',
  'Referrer-Policy': 'same-origin',
};

function sendPage(res, status, html, headers = {}) {
  sendText(res, status, html, PAGE_HEADERS['Content-Type'], { ...PAGE_HEADERS, ...headers });
}

function hostName(req) {
  const host = (req.headers.host ?? '').toLowerCase();
  return host.startsWith('[') ? host.slice(0, host.indexOf(']') + 1) : host.replace(/:\d+$/, '');
}

async function handleSignInForm(req, res, ctx) {
  let text;
  try {
    text = await readBody(req, 4096);
  } catch (err) {
    if (!(err instanceof BodyTooLarge)) throw err;
    sendPage(res, 413, pages.signInPage({ member: null, error: 'That name is too long.' }), { Connection: 'close' });
    return;
  }
  const name = (new URLSearchParams(text).get('name') ?? '').trim();
  if (name === '' || name.length > 80) {
    sendPage(res, 400, pages.signInPage({ member: currentMember(req, ctx.store), error: 'Please give your name (up to 80 characters).' }));
    return;
  }
  const { header } = signIn(ctx.store, ctx.store.memberNamed(name));
  redirect(res, 303, '/portal', { 'Set-Cookie': header });
}

const PAGES = {
  '/portal': (req, ctx, member) => pages.portalPage({ member, liveCount: ctx.knobs.liveCount }),
  '/signin': (req, ctx, member) => pages.signInPage({ member }),
  '/sadhna-chamber': (req, ctx, member) => pages.chamberPage({ member }),
  '/sadhna-chamber-archive': (req, ctx, member) => pages.archivePage({ member }),
  '/links': (req, ctx, member) => pages.linksPage({ member, wwwOrigin: ctx.wwwOrigin }),
  '/apps': (req, ctx, member) => pages.appsPage({ member, downloads: [...ctx.knobs.packages.keys()] }),
};

export function createRouter(ctx) {
  return async function route(req, res) {
    if (!req.url.startsWith('/')) {
      sendText(res, 400, 'Bad request.');
      return;
    }
    const url = new URL(`https://site${req.url}`);
    const path = url.pathname;

    if (ctx.control && path.startsWith('/__control/')) {
      await handleControl(req, res, path.slice('/__control/'.length), ctx);
      return;
    }
    // An outage looks like a dead site: the connection ends without an answer.
    if (ctx.knobs.down) {
      req.socket.destroy();
      return;
    }
    if (ctx.knobs.slowMs > 0) {
      await delay(ctx.knobs.slowMs);
      if (ctx.knobs.down) {
        req.socket.destroy();
        return;
      }
    }

    const crafted = ctx.knobs.crafted.get(path);
    if (crafted) {
      res.writeHead(crafted.status, { 'Cache-Control': 'no-store', ...crafted.headers });
      res.end(req.method === 'HEAD' ? undefined : crafted.body);
      return;
    }
    if (hostName(req) === `www.${ctx.siteHost}`) {
      sendPage(res, 200, pages.wwwPage({ siteOrigin: ctx.origin }));
      return;
    }
    if (path === '/api.php') {
      await handleApi(req, res, url, ctx);
      return;
    }
    if ((req.method === 'GET' || req.method === 'HEAD') && await serveAsset(req, res, path, ctx.knobs)) return;

    if (path === '/favicon.ico') {
      res.writeHead(204, { 'Cache-Control': 'max-age=86400' });
      res.end();
      return;
    }
    if (path === '/signin' && req.method === 'POST') {
      await handleSignInForm(req, res, ctx);
      return;
    }
    if (path === '/signout') {
      redirect(res, 303, '/portal', { 'Set-Cookie': signOut(req, ctx.store) });
      return;
    }
    const render = Object.hasOwn(PAGES, path) ? PAGES[path] : null;
    if (!render && path !== '/') {
      sendPage(res, 404, pages.notFoundPage());
      return;
    }
    if (req.method !== 'GET' && req.method !== 'HEAD') {
      sendText(res, 405, 'Method not allowed.', undefined, { Allow: 'GET, HEAD' });
      return;
    }
    if (!render) {
      redirect(res, 302, '/portal');
      return;
    }
    sendPage(res, 200, render(req, ctx, currentMember(req, ctx.store)));
  };
}
