// The chamber's markup, taken once at start from the application's built-in page
// (src/index.html), so the site's chamber cannot drift from the one the app shows offline.
// The site's copy differs only where the two places must: its root marks the site chamber
// (data-chamber) with the site's sound folder and API address, its lead line speaks of the
// site, and it has no "reachable again" line, which only the offline built-in page shows.
import { readFileSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';

const BUILT_IN_PAGE = join(dirname(fileURLToPath(import.meta.url)), '..', 'src', 'index.html');

const SITE_ROOT = '<main class="chamber" data-chamber data-audio-base="/assets/audio/" data-api="/api.php">';
const SITE_LEAD = '<p class="chamber__lead">Sit with the 432 Hz tanpura. Each sitting reaches your Quellora account, and sittings the app kept while you were offline arrive here too.</p>';

// Replaces the one match of `pattern` in `text`; a page that no longer has it is an error at
// start rather than a site chamber that quietly differs.
function replaceOnce(text, pattern, replacement, what) {
  const matches = text.match(new RegExp(pattern.source, 'g')) || [];
  if (matches.length !== 1) {
    throw new Error(`${BUILT_IN_PAGE}: expected one ${what}, found ${matches.length}`);
  }
  return text.replace(pattern, replacement);
}

export function siteChamberMarkup(page = readFileSync(BUILT_IN_PAGE, 'utf8')) {
  const found = page.match(/<main class="chamber"[^>]*>[\s\S]*?<\/main>/);
  if (!found) throw new Error(`${BUILT_IN_PAGE}: no <main class="chamber"> element`);
  let markup = replaceOnce(found[0], /<main class="chamber"[^>]*>/, SITE_ROOT, 'chamber root');
  markup = replaceOnce(markup, /<p class="chamber__lead">[\s\S]*?<\/p>/, SITE_LEAD, 'lead line');
  markup = replaceOnce(markup, /[ \t]*<p class="offline__back"[^\n]*\n/, '', '"reachable again" line');
  const placeholder = markup.match(/@QUELLORA_[A-Z_]+@/);
  if (placeholder) throw new Error(`${BUILT_IN_PAGE}: the chamber uses ${placeholder[0]}, which the site cannot fill`);
  return markup;
}
