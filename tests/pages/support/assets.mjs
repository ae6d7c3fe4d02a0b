// Renders the built-in assets for one site origin, exactly as the program embeds
// them, into a fresh temporary folder. Sound files that are not in the tree yet
// are replaced by small valid MP3 fixtures, so the chamber can decode and play.
import { execFileSync } from 'node:child_process';
import { existsSync, mkdtempSync, readFileSync, rmSync, mkdirSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';

export const REPO = join(dirname(fileURLToPath(import.meta.url)), '..', '..', '..');

const FIXTURE_SOUNDS = {
  // A short 432 Hz tone stands in for the drone, a decaying one for the bell.
  'tanpura-432hz-loop.mp3': ['synth', '4', 'sine', '432'],
  'temple-bell-ghanta.mp3': ['synth', '2', 'sine', '864', 'fade', 'q', '0', '2', '1.9'],
};

export function contentSecurityPolicy(siteOrigin) {
  return execFileSync('/usr/bin/python3', [join(REPO, 'tools', 'render_assets.py'), '--site-origin', siteOrigin, '--print-csp'], {
    encoding: 'utf8',
  }).trim();
}

function makeSound(target, synth) {
  mkdirSync(dirname(target), { recursive: true });
  const wav = `${target}.wav`;
  execFileSync('sox', ['-n', '-r', '48000', '-c', '2', wav, ...synth]);
  execFileSync('lame', ['--quiet', '-b', '112', wav, target]);
  rmSync(wav);
}

export function renderAssets(siteOrigin) {
  const dir = mkdtempSync(join(tmpdir(), 'quellora-assets-'));
  const bridgeFile = join(dir, '.bridge.js');
  execFileSync(join(REPO, 'scripts', 'render-assets'), ['--site-origin', siteOrigin, '--out', dir, '--bridge-out', bridgeFile]);
  for (const [name, synth] of Object.entries(FIXTURE_SOUNDS)) {
    const target = join(dir, 'vendor', 'audio', name);
    if (!existsSync(target)) makeSound(target, synth);
  }
  return {
    dir,
    bridge: readFileSync(bridgeFile, 'utf8'),
    csp: contentSecurityPolicy(siteOrigin),
    remove: () => rmSync(dir, { recursive: true, force: true }),
  };
}
