// The drone and the bell: stream form, gapless sample counts, and what a
// decoder gives back (periodicity, seam, pitch, decay).
import { test, describe, before, after } from "node:test";
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { mkdtempSync, readFileSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join, dirname } from "node:path";
import { fileURLToPath } from "node:url";
import * as mpeg from "./support/mpeg.mjs";

const ROOT = join(dirname(fileURLToPath(import.meta.url)), "..", "..");
const AUDIO = join(ROOT, "src", "vendor", "audio");
const TOOLS = join(ROOT, "tools", "media");
const PY = "/usr/bin/python3";
const RATE = 48000;
const PERIOD = 4 * RATE;

const SOUNDS = [
  { file: "tanpura-432hz-loop.mp3", kbps: 112, frames: 2501, samples: 2880000 },
  { file: "temple-bell-ghanta.mp3", kbps: 160, frames: 376, samples: 432000 },
];

for (const sound of SOUNDS) {
  describe(sound.file, () => {
    const path = join(AUDIO, sound.file);
    const buf = readFileSync(path);

    test("ID3v2.4 tag, then an Info frame and constant-bitrate MPEG-1 Layer III frames", () => {
      const tag = mpeg.id3Header(buf);
      assert.ok(tag, "an ID3v2 tag at the start");
      assert.deepEqual([tag.major, tag.revision], [4, 0]);
      assert.ok(mpeg.id3Frames(buf).TIT2, "a title frame");

      const all = mpeg.frames(buf);
      for (const f of all) {
        assert.deepEqual(
          { rate: f.rate, mode: f.mode, bitrate: f.bitrate },
          { rate: 48000, mode: "joint stereo", bitrate: sound.kbps },
          `frame at byte ${f.offset}`,
        );
      }
      const info = mpeg.infoFrame(all[0].bytes);
      assert.ok(info, "the first frame is an Info header");
      assert.equal(info.magic, "Info");
      assert.equal(all.length - 1, sound.frames, "audio frames after the Info frame");
      assert.equal(info.frames, sound.frames);
      assert.equal(info.bytes, buf.length - tag.length, "byte count of the stream");
      assert.match(info.encoder, /^LAME/);
      assert.deepEqual([info.delay, info.padding], [576, 576]);
      assert.equal(sound.frames * 1152, info.delay + sound.samples + info.padding);
      assert.equal(info.musicLength, buf.length - tag.length);
      let crc = 0;
      for (const f of all.slice(1)) crc = mpeg.crc16(f.bytes, crc);
      assert.equal(info.musicCrc, crc, "CRC of the audio frames");
      assert.equal(info.tagCrc, mpeg.crc16(all[0].bytes.subarray(0, info.tagCrcSpan)), "LAME tag CRC");
    });

    test("decodes to exactly the stated samples per channel (ffmpeg and mpg123)", () => {
      for (const tool of ["ffmpeg", "mpg123"]) {
        assert.equal(mpeg.decode(path, tool).length / 2, sound.samples, tool);
      }
    });
  });
}

// Regenerates the sources (the generators are deterministic), so the tests
// can hold the committed files against them.
function regenerate(dir, maker, wavName, encodeArgs, mp3Name) {
  const wav = join(dir, wavName);
  execFileSync("nice", [PY, join(TOOLS, maker), wav]);
  const mp3 = join(dir, mp3Name);
  execFileSync(PY, [join(TOOLS, "encode_mp3.py"), ...encodeArgs, wav, mp3]);
  return { wav: mpeg.readWavStereo16(readFileSync(wav)), mp3: readFileSync(mp3) };
}

describe("tanpura drone", () => {
  const path = join(AUDIO, "tanpura-432hz-loop.mp3");
  let dir, source, decoded, left;
  before(() => {
    dir = mkdtempSync(join(tmpdir(), "tanpura-"));
    source = regenerate(dir, "make_tanpura.py", "t.wav",
      ["--loop", "--bitrate", "112", "--title", "Tanpura 432 Hz (loop)"], "t.mp3");
    decoded = mpeg.decode(path);
    left = mpeg.channel(decoded, 0);
  });
  after(() => rmSync(dir, { recursive: true, force: true }));

  test("the source is 15 identical 4 s periods and encodes to the committed file", () => {
    const wav = source.wav;
    assert.equal(wav.length / 2, 15 * PERIOD);
    const first = Buffer.from(wav.buffer, 0, PERIOD * 4);
    for (let k = 1; k < 15; k++) {
      assert.ok(first.equals(Buffer.from(wav.buffer, k * PERIOD * 4, PERIOD * 4)), `period ${k}`);
    }
    assert.ok(source.mp3.equals(readFileSync(path)), "committed file = generator output");
  });

  test("decoded, every 4 s period matches the first", () => {
    const a = left.subarray(0, PERIOD);
    for (let k = 1; k < 15; k++) {
      const b = left.subarray(k * PERIOD, (k + 1) * PERIOD);
      assert.ok(mpeg.snr(a, b, 0, PERIOD) > 15, `period ${k}`);
    }
  });

  test("looped, the seam is no different from any other moment", () => {
    for (const which of [0, 1]) {
      const x = mpeg.channel(decoded, which);
      const n = x.length;
      const d2 = (i) => Math.abs(x[(i - 1 + n) % n] - 2 * x[i % n] + x[(i + 1) % n]);
      const all = [];
      for (let i = 1; i < n - 1; i += 3) all.push(d2(i));
      all.sort((p, q) => p - q);
      const p999 = all[Math.floor(all.length * 0.999)];
      for (const i of [n - 2, n - 1, n, n + 1]) assert.ok(d2(i) <= p999, `second difference at the seam (${d2(i)} > ${p999})`);

      // The decoder gives back the source as faithfully at both ends as inside.
      const src = new Float64Array(n);
      for (let i = 0; i < n; i++) src[i] = source.wav[2 * i + which];
      const w = 2304;
      const inside = [];
      for (let from = PERIOD; from + w < n - PERIOD; from += 7 * w) inside.push(mpeg.snr(src, x, from, from + w));
      inside.sort((p, q) => p - q);
      const median = inside[inside.length >> 1];
      assert.ok(mpeg.snr(src, x, 0, w) > median - 3, "fidelity of the first samples");
      assert.ok(mpeg.snr(src, x, n - w, n) > median - 3, "fidelity of the last samples");
    }
  });

  test("tuned to 432 Hz", () => {
    const n = 16384;
    const at = (f) => mpeg.goertzel(left, RATE, f, PERIOD, n);
    const sa = at(432);
    for (const off of [421, 426, 438, 443]) assert.ok(sa > 20 * at(off), `432 Hz stands out against ${off} Hz`);
  });
});

describe("temple bell", () => {
  const path = join(AUDIO, "temple-bell-ghanta.mp3");
  let dir, source;
  before(() => {
    dir = mkdtempSync(join(tmpdir(), "bell-"));
    source = regenerate(dir, "make_bell.py", "b.wav", ["--bitrate", "160", "--title", "Temple bell (ghanta)"], "b.mp3");
  });
  after(() => rmSync(dir, { recursive: true, force: true }));

  test("the committed file is the generator's output", () => {
    assert.equal(source.wav.length / 2, 9 * RATE);
    assert.ok(source.mp3.equals(readFileSync(path)));
  });

  test("one strike that decays over 9 s to silence", () => {
    const x = mpeg.channel(mpeg.decode(path), 0);
    const windows = [];
    for (let s = 0; s < 9; s++) windows.push(mpeg.rms(x, s * RATE, (s + 1) * RATE));
    assert.equal(windows.indexOf(Math.max(...windows)), 0, "loudest in the first second");
    for (let s = 1; s < 9; s++) assert.ok(windows[s] < windows[s - 1], `second ${s} quieter than second ${s - 1}`);
    const tail = mpeg.rms(x, x.length - RATE / 10, x.length);
    assert.ok(20 * Math.log10(tail / windows[0]) < -60, "the last 100 ms are silent");
  });

  test("inharmonic: its partials are not the harmonics of one tone", () => {
    // The strongest partial and its neighbours do not sit at whole ratios.
    const x = mpeg.channel(mpeg.decode(path), 0);
    const n = 32768;
    const peaks = [];
    for (let f = 200; f < 3000; f += 2) peaks.push([f, mpeg.goertzel(x, RATE, f, 2400, n)]);
    const local = peaks.filter(([, p], i) => i > 0 && i < peaks.length - 1 && p > peaks[i - 1][1] && p > peaks[i + 1][1]);
    local.sort((a, b) => b[1] - a[1]);
    const top = local.slice(0, 5).map(([f]) => f).sort((a, b) => a - b);
    const ratios = top.slice(1).map((f) => f / top[0]);
    assert.ok(ratios.some((r) => Math.abs(r - Math.round(r)) > 0.1), `ratios ${ratios.map((r) => r.toFixed(2))}`);
  });
});
