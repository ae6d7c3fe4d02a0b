// The emblem picture and the application icons: PNG form, transparency, and
// that they are what the drawing renders to.
import { test } from "node:test";
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { mkdtempSync, readFileSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join, dirname } from "node:path";
import { fileURLToPath } from "node:url";

const ROOT = join(dirname(fileURLToPath(import.meta.url)), "..", "..");
const FILES = [
  { path: "src/vendor/img/vmrk-emblem-512.png", size: 512, interlace: 1 },
  { path: "desktop/icons/icon-32.png", size: 32 },
  { path: "desktop/icons/128x128.png", size: 128 },
  { path: "desktop/icons/128x128@2x.png", size: 256 },
];

function ihdr(buf) {
  assert.ok(buf.subarray(0, 8).equals(Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a])), "PNG signature");
  assert.equal(buf.subarray(12, 16).toString("latin1"), "IHDR");
  return {
    width: buf.readUInt32BE(16),
    height: buf.readUInt32BE(20),
    depth: buf[24],
    colour: buf[25],
    interlace: buf[28],
  };
}

function alphaAt(path, x, y) {
  return Number(execFileSync("convert", [path, "-format", `%[fx:p{${x},${y}}.a]`, "info:"]).toString());
}

test("PNG headers: sizes, 8-bit RGBA, the emblem Adam7-interlaced", () => {
  for (const f of FILES) {
    const h = ihdr(readFileSync(join(ROOT, f.path)));
    assert.deepEqual(h, { width: f.size, height: f.size, depth: 8, colour: 6, interlace: f.interlace ?? h.interlace }, f.path);
  }
});

test("the emblem stands on a transparent ground and the icons on their disc", () => {
  const emblem = join(ROOT, FILES[0].path);
  assert.equal(alphaAt(emblem, 0, 0), 0);
  assert.equal(alphaAt(emblem, 511, 511), 0);
  assert.equal(alphaAt(emblem, 256, 180), 1, "the flame is opaque");
  const icon = join(ROOT, "desktop/icons/128x128.png");
  assert.equal(alphaAt(icon, 0, 0), 0, "icon corners stay clear");
  assert.equal(alphaAt(icon, 64, 64), 1);
});

test("the committed pictures are what the drawing renders to", () => {
  const out = mkdtempSync(join(tmpdir(), "emblem-"));
  try {
    execFileSync(join(ROOT, "tools/media/make_emblem.sh"), [out]);
    for (const f of FILES) {
      assert.ok(readFileSync(join(out, f.path)).equals(readFileSync(join(ROOT, f.path))), f.path);
    }
  } finally {
    rmSync(out, { recursive: true, force: true });
  }
});
