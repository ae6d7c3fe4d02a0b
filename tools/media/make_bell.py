#!/usr/bin/python3
"""One strike of a brass temple bell, 9.000 s long.

A bell's partials are not harmonics of one tone.  Each partial is a pair of
close modes (the bell is never perfectly round), which beat slowly: the
bell's warble.  The strike adds a short burst of noise; a tail fade makes the
last moments silent.

Usage: make_bell.py OUT.wav
"""
import math
import random
import sys

import synth

SEED = 1008
SECONDS = 9
LENGTH = synth.RATE * SECONDS
BASE = 540.0
TAIL_FADE = (6.2, 8.9)
BLOCK = 64

# (ratio to the base, level, decay time in s, beat in Hz)
PARTIALS = [
    (0.500, 0.40, 3.6, 0.55),
    (1.000, 1.00, 2.9, 1.10),
    (1.188, 0.55, 2.3, 0.85),
    (1.507, 0.38, 1.9, 1.70),
    (2.000, 0.62, 1.7, 2.30),
    (2.514, 0.36, 1.25, 0.0),
    (2.662, 0.30, 1.05, 3.10),
    (3.011, 0.26, 0.90, 0.0),
    (4.163, 0.20, 0.62, 0.0),
    (5.429, 0.15, 0.45, 0.0),
    (6.794, 0.10, 0.32, 0.0),
    (8.210, 0.07, 0.22, 0.0),
]


def envelope(level, tau):
    amps = []
    for b in range(LENGTH // BLOCK + 2):
        t = b * BLOCK / synth.RATE
        attack = min(1.0, t / 0.0015)
        amps.append(level * attack * math.exp(-t / tau) * synth.raised_cosine_fade(t, *TAIL_FADE))
    return amps


def render():
    rng = random.Random(SEED)
    left = [0.0] * LENGTH
    right = [0.0] * LENGTH
    for ratio, level, tau, beat in PARTIALS:
        freq = BASE * ratio
        if beat:
            # The two modes of the pair lean to opposite sides.
            half = envelope(level / 2, tau)
            synth.add_partial(left, right, 0, freq - beat / 2, half, 0.85, 0.55, rng.uniform(0, 2 * math.pi), BLOCK)
            synth.add_partial(left, right, 0, freq + beat / 2, half, 0.55, 0.85, rng.uniform(0, 2 * math.pi), BLOCK)
        else:
            synth.add_partial(left, right, 0, freq, envelope(level, tau), 0.7, 0.7, rng.uniform(0, 2 * math.pi), BLOCK)
    # The strike: 12 ms of noise, softened by a one-pole low-pass.
    state = 0.0
    for i in range(int(0.012 * synth.RATE)):
        state += 0.35 * (rng.uniform(-1, 1) - state)
        v = 0.9 * state * math.exp(-i / (0.003 * synth.RATE))
        left[i] += v
        right[i] += v
    return left, right


def main():
    if len(sys.argv) != 2:
        sys.exit("usage: make_bell.py OUT.wav")
    left, right = render()
    synth.write_wav(sys.argv[1], synth.to_pcm16(left, right, 0.8))


if __name__ == "__main__":
    main()
