// A small https client for harnesses: it connects to the site's local address
// while naming the site host (or the www host), and trusts the site's test authority (or
// speaks plain http to a site started with --plain).
import { request as httpRequest } from 'node:http';
import { request as httpsRequest } from 'node:https';

// base: { hostname, port, ca, siteHost, plain }. Options: method, body (object → JSON,
// string sent as is), cookie (a value or "name=value"), host ("www" for the www host),
// headers. Resolves { status, headers, text, json }; json is null when the body isn't JSON.
export function siteRequest(base, path, options = {}) {
  const host = options.host === 'www' ? `www.${base.siteHost}` : base.siteHost;
  const headers = { Host: base.port === 443 ? host : `${host}:${base.port}`, ...options.headers };
  let body = options.body;
  if (body !== undefined && typeof body !== 'string') {
    body = JSON.stringify(body);
    headers['Content-Type'] ??= 'application/json';
  }
  if (options.cookie) headers.Cookie = options.cookie.includes('=') ? options.cookie : `vmrk_session=${options.cookie}`;
  return new Promise((resolve, reject) => {
    const req = (base.plain ? httpRequest : httpsRequest)({
      host: base.hostname,
      port: base.port,
      servername: host,
      ca: base.ca,
      path,
      method: options.method ?? (body === undefined ? 'GET' : 'POST'),
      headers,
      agent: false,
    }, (res) => {
      const chunks = [];
      res.on('data', (c) => chunks.push(c));
      res.on('error', reject);
      res.on('end', () => {
        const text = Buffer.concat(chunks).toString('utf8');
        let json = null;
        try {
          json = JSON.parse(text);
        } catch {
          // not JSON: callers read text
        }
        resolve({ status: res.statusCode, headers: res.headers, text, json });
      });
    });
    req.on('error', reject);
    req.end(body);
  });
}
