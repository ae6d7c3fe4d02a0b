// The site's HTML pages. Every dynamic text goes through escapeHtml; no page has
// inline script, so the policy below can forbid it.
import { siteChamberMarkup } from './chamber-markup.mjs';
import { escapeHtml as e } from './http.mjs';

export const PAGE_POLICY = [
  "default-src 'self'",
  "script-src 'self'",
  "style-src 'self' 'unsafe-inline'",
  "img-src 'self' data:",
  "media-src 'self' blob:",
  // The desktop app's host bridge posts to its own scheme: the chamber page takes over the
  // sittings the app kept offline through it.
  "connect-src 'self' ipc://localhost",
  "object-src 'none'",
  "base-uri 'none'",
  "form-action 'self'",
  "frame-ancestors 'none'",
].join('; ');

function page({ title, body, styles = ['/assets/site/site.css'], scripts = [], dark = false }) {
  const root = dark
    ? '<html lang="en" class="dark" style="background-color:#0D0B09;color-scheme:dark">'
    : '<html lang="en">';
  return `<!doctype html>
${root}
<head>
<meta charset="utf-8">
<meta name="viewport" content="width=device-width, initial-scale=1">
<title>${e(title)}</title>
${styles.map((href) => `<link rel="stylesheet" href="${e(href)}">`).join('\n')}
</head>
<body>
${body}
${scripts.map((src) => `<script src="${e(src)}" defer></script>`).join('\n')}
</body>
</html>
`;
}

function nav(member) {
  const who = member
    ? `<span data-site-member>${e(member.firstName)}</span> · <a href="/signout">Sign out</a>`
    : '<a href="/signin">Sign in</a>';
  return `<nav class="site-nav"><a href="/portal">Quellora Portal</a> · <a href="/sadhna-chamber">Vozedu Rizezor</a> · ${who}</nav>`;
}

export function portalPage({ member, liveCount }) {
  const greeting = member
    ? `<p data-site-greeting>Velmoa 🙏 ${e(member.firstName)}, you are signed in.</p>`
    : '<p data-site-greeting>You are not signed in. <a href="/signin">Sign in</a> to keep your sittings.</p>';
  return page({
    title: 'Quellora Portal',
    body: `<main class="site-main">
${nav(member)}
<h1>Quellora Portal</h1>
${greeting}
<p><span data-site-live>${e(liveCount)}</span> sadhaks are meditating right now.</p>
<p><a class="site-btn" href="/sadhna-chamber">Enter the Vozedu Rizezor</a> <a href="/signin">Sign-in page</a></p>
</main>`,
  });
}

export function signInPage({ member, error }) {
  return page({
    title: 'Sign in · Quellora',
    scripts: ['/assets/site/signin.js'],
    body: `<main class="site-main">
${nav(member)}
<h1>Sign in</h1>
${member ? `<p>Signed in as <strong>${e(member.firstName)}</strong>.</p>` : ''}
${error ? `<p class="site-error" role="alert">${e(error)}</p>` : ''}
<form method="post" action="/signin" class="site-form">
<label>Member name <input name="name" autocomplete="given-name" required maxlength="80"></label>
<button type="submit">Sign in</button>
</form>
<p><button type="button" data-google-sign-in hidden>Sign in with Google</button></p>
<p data-google-status aria-live="polite"></p>
</main>`,
  });
}

// The chamber in site mode: the application's built-in chamber markup (read from src/index.html
// when the site starts), rooted at data-chamber, with the site's sound folder and API address.
const CHAMBER = siteChamberMarkup();

export function chamberPage({ member }) {
  return page({
    title: 'Vozedu Rizezor · Quellora',
    dark: true,
    styles: ['/assets/css/app.css', '/assets/css/sadhna-chamber.css', '/assets/site/site.css'],
    scripts: ['/assets/js/sadhna-chamber.js'],
    body: `${nav(member)}
${CHAMBER}`,
  });
}

export function archivePage({ member }) {
  return page({
    title: 'Sadhna archive · Quellora',
    body: `<main class="site-main">
${nav(member)}
<h1 data-site-page="archive">Sadhna archive</h1>
<p>Recordings of past group sittings.</p>
</main>`,
  });
}

// Links of every kind that the application's navigation rules must sort out.
export function linksPage({ member, wwwOrigin }) {
  return page({
    title: 'Links · Quellora',
    scripts: ['/assets/site/links.js'],
    body: `<main class="site-main">
${nav(member)}
<h1>Links</h1>
<ul class="site-links">
<li><a data-link="site" href="/portal">Portal (this site)</a></li>
<li><a data-link="www" href="${e(wwwOrigin)}/">The www site</a></li>
<li><a data-link="other" href="https://elsewhere.example/page">Another site</a></li>
<li><a data-link="other-blank" href="https://elsewhere.example/new" target="_blank" rel="noopener">Another site in a new window</a></li>
<li><a data-link="mail" href="mailto:sangha@elsewhere.example">Write to the sangha</a></li>
</ul>
<p><button type="button" data-open="https://elsewhere.example/popup">window.open another site</button>
<button type="button" data-open="/sadhna-chamber">window.open the chamber</button></p>
</main>`,
  });
}

export function wwwPage({ siteOrigin }) {
  return page({
    title: 'Vemrakan · www',
    styles: [],
    body: `<main class="site-main">
<h1 data-site-page="www">Vemrakan on the www host</h1>
<p>This is the www host, a different place from <a href="${e(siteOrigin)}/portal">the Quellora Portal</a>.</p>
</main>`,
  });
}

export function appsPage({ member, downloads }) {
  const items = downloads.length
    ? downloads.map((name) => `<li><a href="/downloads/${e(name)}">${e(name)}</a></li>`).join('\n')
    : '<li>No packages are offered right now.</li>';
  return page({
    title: 'Quellora apps',
    body: `<main class="site-main">
${nav(member)}
<h1>Quellora for your computer</h1>
<ul>${items}</ul>
</main>`,
  });
}

export function notFoundPage() {
  return page({ title: 'Not found · Quellora', body: '<main class="site-main"><h1>Not found</h1><p><a href="/portal">Back to the portal</a></p></main>' });
}
