// A small reader of MPEG-1 Layer III streams, independent of the generators'
// own, so the tests do not trust the code they check.
import { execFileSync } from "node:child_process";

const BITRATES = [0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 0];
const RATES = [44100, 48000, 32000, 0];
const MODES = ["stereo", "joint stereo", "dual channel", "mono"];

export function id3Header(buf) {
  if (buf.subarray(0, 3).toString("latin1") !== "ID3") return null;
  let size = 0;
  for (const b of buf.subarray(6, 10)) {
    if (b & 0x80) throw new Error("ID3 size is not synchsafe");
    size = (size << 7) | b;
  }
  return { major: buf[3], revision: buf[4], flags: buf[5], length: 10 + size + (buf[5] & 0x10 ? 10 : 0) };
}

export function id3Frames(buf) {
  const head = id3Header(buf);
  const frames = {};
  let pos = 10;
  while (pos + 10 <= head.length && buf[pos] !== 0) {
    const id = buf.subarray(pos, pos + 4).toString("latin1");
    let size = 0;
    for (const b of buf.subarray(pos + 4, pos + 8)) size = (size << 7) | b;
    frames[id] = buf.subarray(pos + 10, pos + 10 + size);
    pos += 10 + size;
  }
  return frames;
}

export function header(buf, pos) {
  if (buf[pos] !== 0xff || (buf[pos + 1] & 0xe0) !== 0xe0) return null;
  const b1 = buf[pos + 1], b2 = buf[pos + 2], b3 = buf[pos + 3];
  const h = {
    version: (b1 >> 3) & 3, // 3 = MPEG-1
    layer: (b1 >> 1) & 3, // 1 = Layer III
    bitrate: BITRATES[b2 >> 4],
    rate: RATES[(b2 >> 2) & 3],
    padding: (b2 >> 1) & 1,
    mode: MODES[b3 >> 6],
  };
  h.length = Math.floor((144 * h.bitrate * 1000) / h.rate) + h.padding;
  return h;
}

export function frames(buf) {
  const out = [];
  let pos = id3Header(buf)?.length ?? 0;
  while (pos < buf.length) {
    const h = header(buf, pos);
    if (!h || h.version !== 3 || h.layer !== 1 || !h.bitrate || !h.rate) {
      throw new Error(`no MPEG-1 Layer III frame at byte ${pos}`);
    }
    out.push({ ...h, offset: pos, bytes: buf.subarray(pos, pos + h.length) });
    pos += h.length;
  }
  if (pos !== buf.length) throw new Error("the last frame runs past the end");
  return out;
}

export function crc16(bytes, crc = 0) {
  for (const b of bytes) {
    crc ^= b;
    for (let i = 0; i < 8; i++) crc = crc & 1 ? (crc >>> 1) ^ 0xa001 : crc >>> 1;
  }
  return crc;
}

// The Xing/Info fields and LAME tag of a first frame (stereo side info: 32 bytes).
export function infoFrame(frame) {
  const at = 36;
  const magic = frame.subarray(at, at + 4).toString("latin1");
  if (magic !== "Info" && magic !== "Xing") return null;
  const flags = frame.readUInt32BE(at + 4);
  let pos = at + 8;
  const info = { magic, flags };
  if (flags & 1) { info.frames = frame.readUInt32BE(pos); pos += 4; }
  if (flags & 2) { info.bytes = frame.readUInt32BE(pos); pos += 4; }
  if (flags & 4) { info.toc = frame.subarray(pos, pos + 100); pos += 100; }
  if (flags & 8) pos += 4;
  info.encoder = frame.subarray(pos, pos + 9).toString("latin1");
  const p = frame.subarray(pos + 21, pos + 24);
  info.delay = (p[0] << 4) | (p[1] >> 4);
  info.padding = ((p[1] & 0x0f) << 8) | p[2];
  info.musicLength = frame.readUInt32BE(pos + 28);
  info.musicCrc = frame.readUInt16BE(pos + 32);
  info.tagCrc = frame.readUInt16BE(pos + 34);
  info.tagCrcSpan = pos + 34;
  return info;
}

// Decoded interleaved 16-bit stereo, with the gapless delay and padding removed.
export function decode(file, tool = "ffmpeg") {
  const args = tool === "ffmpeg"
    ? ["ffmpeg", ["-v", "error", "-i", file, "-f", "s16le", "-ac", "2", "-"]]
    : ["mpg123", ["-q", "-s", file]];
  const raw = execFileSync(args[0], args[1], { maxBuffer: 64 << 20 });
  return new Int16Array(raw.buffer, raw.byteOffset, raw.length / 2);
}

export function channel(interleaved, which) {
  const out = new Float64Array(interleaved.length / 2);
  for (let i = 0; i < out.length; i++) out[i] = interleaved[2 * i + which];
  return out;
}

export function rms(x, from, to) {
  let s = 0;
  for (let i = from; i < to; i++) s += x[i] * x[i];
  return Math.sqrt(s / Math.max(1, to - from));
}

// Signal to error ratio in dB of b against a over [from, to).
export function snr(a, b, from, to) {
  let p = 0, e = 0;
  for (let i = from; i < to; i++) { p += a[i] * a[i]; e += (a[i] - b[i]) ** 2; }
  return 10 * Math.log10(p / Math.max(e, 1e-9));
}

// Power at one frequency (Goertzel) over [from, from + n).
export function goertzel(x, rate, freq, from, n) {
  const w = (2 * Math.PI * freq) / rate;
  const k = 2 * Math.cos(w);
  let s1 = 0, s2 = 0;
  for (let i = 0; i < n; i++) {
    const hann = 0.5 - 0.5 * Math.cos((2 * Math.PI * i) / (n - 1));
    const s0 = x[from + i] * hann + k * s1 - s2;
    s2 = s1;
    s1 = s0;
  }
  return s1 * s1 + s2 * s2 - k * s1 * s2;
}

export function readWavStereo16(buf) {
  // Finds the data chunk of a RIFF/WAVE file written by Python's wave module.
  let pos = 12;
  while (pos < buf.length) {
    const id = buf.subarray(pos, pos + 4).toString("latin1");
    const size = buf.readUInt32LE(pos + 4);
    if (id === "data") {
      const data = buf.subarray(pos + 8, pos + 8 + size);
      return new Int16Array(data.buffer.slice(data.byteOffset, data.byteOffset + data.length));
    }
    pos += 8 + size + (size & 1);
  }
  throw new Error("no data chunk");
}
