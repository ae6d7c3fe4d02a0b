#!/usr/bin/python3
"""The 432 Hz tanpura drone: one 4-second cycle of four plucked strings
(Pa, Sa, Sa, low Sa), written as a WAV of exactly 15 identical cycles.

Each string is a harmonic tone whose upper partials bloom and fade under a
resonance that sweeps down after the pluck: the buzz of the tanpura's wide
bridge.  Notes ring longer than the cycle; they are added into the cycle
modulo its length, which is what an endless repetition of the pattern gives,
so the cycle joins itself without a seam.

Usage: make_tanpura.py OUT.wav
"""
import math
import random
import sys

import synth

SEED = 432
CYCLE_SECONDS = 4
CYCLES = 15
CYCLE = synth.RATE * CYCLE_SECONDS
NOTE_SECONDS = 7.6
NOTE_FADE = (6.0, 7.6)
TOP_FREQUENCY = 9500.0
BLOCK = 64

# (pluck time in s, fundamental in Hz, level, pan -1..1): the Pa below,
# the two Sa strings at 432 Hz (the second a hair sharp, as real strings
# are, so the pair shimmers), then the low Sa an octave down, and a rest.
# The cycle begins half a second before the Pa, inside the ringing, so the
# loop's seam never falls on a pluck.
STRINGS = [
    (0.50, 324.0, 0.95, -0.35),
    (1.30, 432.0, 0.80, -0.10),
    (2.10, 432.3, 0.80, 0.15),
    (2.90, 216.0, 1.10, 0.35),
]


def partial_envelope(n, freq, f0):
    """Amplitude of harmonic n, per block of the note."""
    pluck = 1.0 / n ** 0.85 * (0.35 + 0.65 * abs(math.sin(math.pi * n * 0.137)))
    tau = 3.4 / (1.0 + 0.22 * (n - 1))
    amps = []
    blocks = int(NOTE_SECONDS * synth.RATE / BLOCK) + 1
    for b in range(blocks):
        t = b * BLOCK / synth.RATE
        # The bridge's resonance: starts high and slides down over a few seconds.
        centre = 700.0 + 3300.0 * math.exp(-t / 1.5)
        distance = math.log(freq / centre)
        bloom = 1.9 * math.exp(-distance * distance / (2 * 0.28 ** 2)) * (1.0 - math.exp(-t / 0.06))
        body = math.exp(-t / tau) if n > 1 else math.exp(-t / 4.2)
        attack = min(1.0, t / 0.004)
        a = pluck * attack * body * (0.45 + bloom) * synth.raised_cosine_fade(t, *NOTE_FADE)
        amps.append(a)
        if t > 0.5 and a < 1e-6:
            amps.append(0.0)
            break
    return amps


def render():
    rng = random.Random(SEED)
    length = int(NOTE_SECONDS * synth.RATE) + BLOCK
    left = [0.0] * CYCLE
    right = [0.0] * CYCLE
    for when, f0, level, pan in STRINGS:
        note_l = [0.0] * length
        note_r = [0.0] * length
        gain_l = level * math.sqrt((1 - pan) / 2)
        gain_r = level * math.sqrt((1 + pan) / 2)
        n = 1
        while n * f0 < TOP_FREQUENCY:
            freq = n * f0
            amps = partial_envelope(n, freq, f0)
            synth.add_partial(note_l, note_r, 0, freq, amps, gain_l, gain_r, rng.uniform(0, 2 * math.pi), BLOCK)
            n += 1
        start = int(round(when * synth.RATE))
        for i in range(length):
            j = (start + i) % CYCLE
            left[j] += note_l[i]
            right[j] += note_r[i]
    return left, right


def main():
    if len(sys.argv) != 2:
        sys.exit("usage: make_tanpura.py OUT.wav")
    left, right = render()
    cycle = synth.to_pcm16(left, right, 0.55)
    synth.write_wav(sys.argv[1], cycle * CYCLES)


if __name__ == "__main__":
    main()
