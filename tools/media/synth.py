"""Small synthesis helpers shared by the media generators (standard library only)."""
import math
import struct
import wave

RATE = 48000


def add_partial(left, right, start, freq, amps, gain_l, gain_r, phase, block=64):
    """Adds a sine of freq Hz from sample start, its amplitude given per block of
    samples (linearly joined), to the two channel lists."""
    step = 2 * math.pi * freq / RATE
    cr, sr = math.cos(step), math.sin(step)
    c, s = math.cos(phase), math.sin(phase)
    i = start
    limit = len(left)
    for b in range(len(amps) - 1):
        a = amps[b]
        da = (amps[b + 1] - a) / block
        end = min(i + block, limit)
        while i < end:
            c, s = c * cr - s * sr, s * cr + c * sr
            v = a * s
            left[i] += gain_l * v
            right[i] += gain_r * v
            a += da
            i += 1
        if i >= limit:
            break


def raised_cosine_fade(t, begin, end):
    """1 before begin, 0 after end, a half cosine between."""
    if t <= begin:
        return 1.0
    if t >= end:
        return 0.0
    return 0.5 + 0.5 * math.cos(math.pi * (t - begin) / (end - begin))


def to_pcm16(left, right, peak_target):
    peak = max(max(abs(v) for v in left), max(abs(v) for v in right)) or 1.0
    scale = peak_target * 32767 / peak
    frames = bytearray()
    pack = struct.Struct("<hh").pack
    for l, r in zip(left, right):
        frames += pack(int(round(l * scale)), int(round(r * scale)))
    return bytes(frames)


def write_wav(path, pcm16_stereo):
    with wave.open(str(path), "wb") as w:
        w.setnchannels(2)
        w.setsampwidth(2)
        w.setframerate(RATE)
        w.writeframes(pcm16_stereo)
