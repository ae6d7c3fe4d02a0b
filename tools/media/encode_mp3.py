#!/usr/bin/python3
"""Encodes a 48 kHz stereo WAV to a constant-bitrate MP3 that decodes back to
exactly its samples: an ID3v2.4 tag, an Info frame whose LAME tag says delay
576 and padding 576, then exactly ceil((samples + 1152) / 1152) audio frames.

--loop is for sounds that repeat: the encoder is fed the loop with its own
tail before it and its own head after it, so it never starts or stops cold
inside the kept frames, and the kept frames are cut out of the middle.  The
bit reservoir is off for a loop, so that the first kept frame needs nothing
from a frame that was cut away: the seam decodes like any other moment.

Usage: encode_mp3.py [--loop] --bitrate KBPS --title TEXT IN.wav OUT.mp3
"""
import argparse
import os
import pathlib
import subprocess
import tempfile
import wave

import mp3_frames

DELAY = 576
PADDING = 576
LEAD_FRAMES = 4  # frames encoded before the loop's start and then cut away
TRAIL_FRAMES = 4


def read_wav(path):
    with wave.open(str(path), "rb") as w:
        if (w.getnchannels(), w.getsampwidth(), w.getframerate()) != (2, 2, 48000):
            raise SystemExit(f"{path}: expected 48000 Hz, 16-bit, stereo")
        return w.readframes(w.getnframes()), w.getnframes()


def write_wav(path, pcm):
    with wave.open(str(path), "wb") as w:
        w.setnchannels(2)
        w.setsampwidth(2)
        w.setframerate(48000)
        w.writeframes(pcm)


def lame(wav, mp3, bitrate, reservoir):
    args = ["lame", "--quiet", "--cbr", "-b", str(bitrate), "-m", "j", "-q", "2", "--resample", "48"]
    if not reservoir:
        args.append("--nores")
    subprocess.run(args + [str(wav), str(mp3)], check=True)


def encode(source, target, bitrate, title, loop):
    pcm, samples = read_wav(source)
    total = DELAY + samples + PADDING
    if total % mp3_frames.SAMPLES_PER_FRAME:
        raise SystemExit(f"{source}: {samples} samples do not fill whole frames with delay {DELAY} and padding {PADDING}")
    wanted = total // mp3_frames.SAMPLES_PER_FRAME
    lead = LEAD_FRAMES if loop else 0
    bytes_per_sample = 4
    if loop:
        pre = lead * mp3_frames.SAMPLES_PER_FRAME * bytes_per_sample
        post = TRAIL_FRAMES * mp3_frames.SAMPLES_PER_FRAME * bytes_per_sample
        if pre > len(pcm) or post > len(pcm):
            raise SystemExit(f"{source}: too short to loop")
        fed = pcm[-pre:] + pcm + pcm[:post]
    else:
        fed = pcm
    with tempfile.TemporaryDirectory() as tmp:
        wav = pathlib.Path(tmp) / "fed.wav"
        mp3 = pathlib.Path(tmp) / "fed.mp3"
        write_wav(wav, fed)
        lame(wav, mp3, bitrate, reservoir=not loop)
        _, encoded = mp3_frames.split(mp3.read_bytes())
    info, audio = encoded[0], encoded[1:]
    if mp3_frames.info_fields(info) is None:
        raise SystemExit("the encoder wrote no Info frame")
    kept = audio[lead:lead + wanted]
    if len(kept) != wanted:
        raise SystemExit(f"the encoder wrote {len(audio)} frames, {lead + wanted} needed")
    tag = mp3_frames.id3v24({"TIT2": title, "TPE1": "Quellora"})
    data = tag + mp3_frames.rewrite_info(info, kept, DELAY, PADDING) + b"".join(kept)
    tmp_target = target.with_name(target.name + ".tmp")
    tmp_target.write_bytes(data)
    os.replace(tmp_target, target)


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--loop", action="store_true")
    ap.add_argument("--bitrate", type=int, required=True)
    ap.add_argument("--title", required=True)
    ap.add_argument("source", type=pathlib.Path)
    ap.add_argument("target", type=pathlib.Path)
    args = ap.parse_args()
    encode(args.source, args.target, args.bitrate, args.title, args.loop)


if __name__ == "__main__":
    main()
