// The per-user MSI under Wine: its tables, an install with msiexec /i … /qn into the run's
// prefix (the files under %LOCALAPPDATA%\Programs\Quellora, the Start-menu shortcut, the entry
// in Apps & features), the installed program starting, a second install of the same version,
// an upgrade with /passive, a downgrade refused, and /x removing what it installed while the
// user's data stays.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { existsSync } from 'node:fs';
import { copyFile, mkdir, readFile, writeFile } from 'node:fs/promises';
import path from 'node:path';

import { WineDesktop, RECORDING_ENGINE, SDK_LOADER, waitFor } from './support/wine-desktop.mjs';
import { buildMsi, msiTable, msiexec, installedProducts, removeMsis, userFolder, IDENTIFIER } from './support/msi.mjs';

// The package carries the SDK's loader; the installed program runs over the recording engine.
const skip = (!existsSync(SDK_LOADER) || !existsSync(RECORDING_ENGINE)) && 'the WebView2 SDK was not restored (no dotnet)';

let desktop;
let msi;
before(async () => {
  if (skip) return;
  desktop = await WineDesktop.start();
  msi = {
    '1.0.0': await buildMsi('1.0.0'),
    '1.1.0': await buildMsi('1.1.0'),
    '0.9.0': await buildMsi('0.9.0'),
    rebuilt: await buildMsi('1.0.0', { name: 'quellora-1.0.0-rebuilt.msi' }),
  };
});
after(async () => {
  await desktop?.stop();
  await removeMsis();
});

test("the package's tables: a per-user install, its Apps & features entry, the shortcut's AppUserModelID, the upgrade rules", { skip }, async () => {
  const rows = (table) => msiTable(msi['1.0.0'], table);
  const property = Object.fromEntries((await rows('Property')).map((r) => [r.Property, r.Value]));
  assert.equal(property.ProductName, 'Quellora');
  assert.equal(property.Manufacturer, 'Vemrakan');
  assert.equal(property.ProductVersion, '1.0.0');
  assert.equal(property.ARPPRODUCTICON, 'quellora.ico');
  assert.equal(property.ALLUSERS, undefined, 'a per-user install: ALLUSERS unset');
  const second = Object.fromEntries((await msiTable(msi['1.1.0'], 'Property')).map((r) => [r.Property, r.Value]));
  assert.equal(second.UpgradeCode, property.UpgradeCode, 'one upgrade code for every version');
  assert.notEqual(second.ProductCode, property.ProductCode);
  const rebuilt = Object.fromEntries((await msiTable(msi.rebuilt, 'Property')).map((r) => [r.Property, r.Value]));
  assert.equal(rebuilt.ProductCode, property.ProductCode, 'a version built twice is one product');

  const directories = Object.fromEntries((await rows('Directory')).map((r) => [r.Directory, r]));
  assert.equal(directories.INSTALLDIR.Directory_Parent, 'UserPrograms');
  assert.equal(directories.INSTALLDIR.DefaultDir, 'Quellora');
  assert.equal(directories.UserPrograms.Directory_Parent, 'LocalAppDataFolder');
  assert.deepEqual((await rows('File')).map((r) => r.FileName).sort(),
    ['WebView2Loader.LICENSE.txt', 'WebView2Loader.NOTICE.txt', 'WebView2Loader.dll', 'quellora.exe']);
  // Every key path is a value of the user's own registry.
  assert.ok((await rows('Registry')).every((r) => r.Root === '1'));
  const [shortcut] = await rows('Shortcut');
  assert.equal(shortcut.Directory_, 'ProgramMenuFolder');
  assert.equal(shortcut.Target, '[INSTALLDIR]quellora.exe');
  assert.equal(shortcut.Icon_, 'quellora.ico');
  assert.deepEqual(await rows('MsiShortcutProperty'), [{
    MsiShortcutProperty: 'AppUserModelID', Shortcut_: shortcut.Shortcut,
    PropertyKey: 'System.AppUserModel.ID', PropVariantValue: IDENTIFIER,
  }]);
  const upgrade = await rows('Upgrade');
  assert.deepEqual(upgrade.map((r) => r.ActionProperty).sort(), ['WIX_DOWNGRADE_DETECTED', 'WIX_UPGRADE_DETECTED']);
  assert.ok((await rows('InstallExecuteSequence')).some((r) => r.Action === 'RemoveExistingProducts'));
});

test('msiexec installs it for the user, the program starts from it, and /x leaves the data', { skip }, async () => {
  const local = await userFolder(desktop, 'LOCALAPPDATA');
  const roaming = await userFolder(desktop, 'APPDATA');
  const installed = path.join(local, 'Programs', 'Quellora');
  const shortcut = path.join(roaming, 'Microsoft/Windows/Start Menu/Programs/Quellora.lnk');

  assert.equal(await msiexec(desktop, ['/i', msi['1.0.0'], '/qn']), 0);
  for (const file of ['quellora.exe', 'WebView2Loader.dll', 'WebView2Loader.LICENSE.txt', 'WebView2Loader.NOTICE.txt'])
    assert.ok(existsSync(path.join(installed, file)), file);
  assert.ok(existsSync(shortcut), 'the Start-menu shortcut');
  let products = await installedProducts(desktop);
  assert.equal(products.length, 1);
  assert.equal(products[0].version, '1.0.0');
  assert.equal(products[0].publisher, 'Vemrakan');

  // The user's data, as a run of the program leaves it: the queue and the engine's folder.
  const data = path.join(roaming, IDENTIFIER);
  const engine = path.join(local, IDENTIFIER);
  await mkdir(data, { recursive: true });
  await mkdir(engine, { recursive: true });
  await writeFile(path.join(data, 'offline_sadhna_queue.json'), '[]');
  await writeFile(path.join(engine, 'kept'), 'engine storage');

  // The installed program runs: with the recording engine as its engine it docks its icon.
  {
    const before = (await desktop.dockedIcons()).length;
    const program = path.join(installed, 'quellora.exe');
    const loader = path.join(installed, 'WebView2Loader.dll');
    const original = await readFile(loader);
    await copyFile(RECORDING_ENGINE, loader);
    const app = desktop.launch(installed);
    try {
      await waitFor('the tray icon', async () => (await desktop.dockedIcons()).length > before);
    } finally {
      app.child.kill('SIGTERM');
      await app.done;
      await writeFile(loader, original);
    }
    assert.ok(existsSync(program));
  }

  // The same version again is the same product: nothing changes.
  assert.equal(await msiexec(desktop, ['/i', msi.rebuilt, '/qn']), 0);
  products = await installedProducts(desktop);
  assert.deepEqual(products.map((p) => p.version), ['1.0.0']);

  // A newer version replaces it, with the progress bar alone.
  assert.equal(await msiexec(desktop, ['/i', msi['1.1.0'], '/passive']), 0);
  products = await installedProducts(desktop);
  assert.deepEqual(products.map((p) => p.version), ['1.1.0']);

  // An older one is refused (1603, which the shell sees cut to 8 bits) and changes nothing.
  assert.equal(await msiexec(desktop, ['/i', msi['0.9.0'], '/qn']), 1603 & 0xff);
  products = await installedProducts(desktop);
  assert.deepEqual(products.map((p) => p.version), ['1.1.0']);

  assert.equal(await msiexec(desktop, ['/x', msi['1.1.0'], '/qn']), 0);
  assert.deepEqual(await installedProducts(desktop), []);
  assert.ok(!existsSync(path.join(installed, 'quellora.exe')));
  assert.ok(!existsSync(installed), 'the install folder goes with its files');
  assert.ok(!existsSync(shortcut));
  assert.equal(await readFile(path.join(data, 'offline_sadhna_queue.json'), 'utf8'), '[]');
  assert.equal(await readFile(path.join(engine, 'kept'), 'utf8'), 'engine storage');
});
