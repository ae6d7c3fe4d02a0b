// The Windows program's start under Wine: its options, and the stop where no WebView2 runtime
// is installed (the real SDK loader beside it, no runtime on the machine), shown in a message
// box, since the program has no console.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { existsSync } from 'node:fs';

import { WineDesktop, SDK_LOADER } from './support/wine-desktop.mjs';

let desktop;
before(async () => { desktop = await WineDesktop.start(); });
after(async () => { await desktop?.stop(); });

test('--version and --help answer on the standard output and exit 0', async () => {
  const folder = await desktop.programFolder(null);
  const version = desktop.launch(folder, { args: ['--version'] });
  assert.deepEqual(await version.done, { code: 0, signal: null });
  assert.match(version.output, /^Quellora \d+\.\d+\.\d+\s*$/);
  const help = desktop.launch(folder, { args: ['--help'] });
  assert.deepEqual(await help.done, { code: 0, signal: null });
  assert.match(help.output, /--toggle/);
  const wrong = desktop.launch(folder, { args: ['--no-such-option'] });
  assert.equal((await wrong.done).code, 2);
});

test('without a WebView2 runtime the setup stops with a message box naming it, and exit 1', async () => {
  const folder = await desktop.programFolder(existsSync(SDK_LOADER) ? SDK_LOADER : null);
  const app = desktop.launch(folder);
  const text = await desktop.probe('message-box', 'Quellora');
  assert.match(text, /^Failed to setup app: /);
  assert.match(text, /WebView2 Runtime/);
  assert.match(text, /https:\/\//);
  const exited = await app.done;
  assert.equal(exited.code, 1);
});
