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

# (ratio to the base, level, decay time in s, beat in Hz): the modes of a
# cast brass shell, far from whole-number ratios.
PARTIALS = [
    (0.562, 0.32, 3.8, 0.50),
    (1.000, 1.00, 3.0, 1.10),
    (1.340, 0.35, 2.2, 0.0),
    (2.318, 0.70, 2.1, 1.90),
    (2.853, 0.25, 1.4, 0.0),
    (4.251, 0.42, 1.1, 2.70),
    (5.180, 0.18, 0.8, 0.0),
    (6.634, 0.24, 0.6, 0.0),
    (9.382, 0.12, 0.35, 0.0),
    (11.30, 0.06, 0.25, 0.0),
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
