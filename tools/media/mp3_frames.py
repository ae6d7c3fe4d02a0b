#!/usr/bin/python3
"""Reading and rewriting MPEG-1 Layer III streams: frame headers, the Info
frame with its LAME tag, and an ID3v2.4 tag in front.

The generators use it to cut an encoded stream down to exactly the frames
that carry one loop, and to write the gapless numbers (delay, padding, frame
count) that let a decoder give back exactly the source samples.
"""
import struct

SAMPLES_PER_FRAME = 1152
BITRATES_KBPS = [None, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, None]
SAMPLE_RATES = [44100, 48000, 32000, None]
MODES = ["stereo", "joint stereo", "dual channel", "mono"]
SIDE_INFO_STEREO = 32
LAME_TAG_CRC_SPAN = 190


def crc16(data, crc=0):
    """CRC-16/ARC (polynomial 0x8005, reflected, initial 0), as the LAME tag uses."""
    for byte in data:
        crc ^= byte
        for _ in range(8):
            crc = (crc >> 1) ^ 0xA001 if crc & 1 else crc >> 1
    return crc


def parse_header(data, pos):
    """Returns a dict for an MPEG-1 Layer III header at pos, or None."""
    if pos + 4 > len(data):
        return None
    b0, b1, b2, b3 = data[pos:pos + 4]
    if b0 != 0xFF or (b1 & 0xE0) != 0xE0:
        return None
    version = (b1 >> 3) & 3
    layer = (b1 >> 1) & 3
    if version != 3 or layer != 1:
        return None
    bitrate = BITRATES_KBPS[b2 >> 4]
    rate = SAMPLE_RATES[(b2 >> 2) & 3]
    if bitrate is None or rate is None:
        return None
    padding = (b2 >> 1) & 1
    return {
        "offset": pos,
        "protected": not (b1 & 1),
        "bitrate_kbps": bitrate,
        "sample_rate": rate,
        "padding": padding,
        "mode": MODES[b3 >> 6],
        "length": 144 * bitrate * 1000 // rate + padding,
    }


def id3v2_size(data):
    """Length of an ID3v2 tag at the start of data (0 when there is none)."""
    if len(data) < 10 or data[:3] != b"ID3":
        return 0
    size = 0
    for byte in data[6:10]:
        size = (size << 7) | (byte & 0x7F)
    footer = 10 if data[5] & 0x10 else 0
    return 10 + size + footer


def frames(data):
    """All frames after any ID3v2 tag, in order; stops at the first non-frame."""
    pos = id3v2_size(data)
    out = []
    while True:
        header = parse_header(data, pos)
        if header is None or pos + header["length"] > len(data):
            break
        out.append(header)
        pos += header["length"]
    return out


def info_fields(frame):
    """Fields of a Xing/Info frame with a LAME tag (frame: its bytes)."""
    at = 4 + SIDE_INFO_STEREO
    magic = frame[at:at + 4]
    if magic not in (b"Info", b"Xing"):
        return None
    flags = struct.unpack(">I", frame[at + 4:at + 8])[0]
    pos = at + 8
    fields = {"magic": magic.decode(), "flags": flags}
    if flags & 1:
        fields["frames"] = struct.unpack(">I", frame[pos:pos + 4])[0]
        pos += 4
    if flags & 2:
        fields["bytes"] = struct.unpack(">I", frame[pos:pos + 4])[0]
        pos += 4
    if flags & 4:
        fields["toc"] = bytes(frame[pos:pos + 100])
        pos += 100
    if flags & 8:
        pos += 4
    lame = pos
    fields["lame_offset"] = lame
    fields["encoder"] = bytes(frame[lame:lame + 9]).decode("latin-1")
    packed = frame[lame + 21:lame + 24]
    fields["delay"] = (packed[0] << 4) | (packed[1] >> 4)
    fields["padding"] = ((packed[1] & 0x0F) << 8) | packed[2]
    fields["music_length"] = struct.unpack(">I", frame[lame + 28:lame + 32])[0]
    fields["music_crc"] = struct.unpack(">H", frame[lame + 32:lame + 34])[0]
    fields["tag_crc"] = struct.unpack(">H", frame[lame + 34:lame + 36])[0]
    return fields


def rewrite_info(info_frame, audio, delay, padding):
    """The Info frame for the audio frames given, with gapless delay and padding."""
    frame = bytearray(info_frame)
    fields = info_fields(frame)
    if fields is None or fields["flags"] & 7 != 7:
        raise ValueError("no Info frame with frame count, byte count and table of contents")
    at = 4 + SIDE_INFO_STEREO + 8
    count = len(audio)
    total = len(frame) + sum(len(f) for f in audio)
    struct.pack_into(">II", frame, at, count, total)
    # Table of contents: for each percent of the playing time, where in the
    # stream (in 1/256 of its length) the frame that starts it begins.
    starts = [len(frame)]
    for f in audio[:-1]:
        starts.append(starts[-1] + len(f))
    toc = bytes(min(255, (starts[min(count - 1, count * i // 100)] * 512 // total + 1) // 2) for i in range(100))
    frame[at + 8:at + 108] = toc
    lame = fields["lame_offset"]
    if not (0 <= delay < 4096 and 0 <= padding < 4096):
        raise ValueError("delay and padding must fit in 12 bits")
    frame[lame + 21:lame + 24] = bytes([delay >> 4, ((delay & 0x0F) << 4) | (padding >> 8), padding & 0xFF])
    struct.pack_into(">I", frame, lame + 28, total)
    music_crc = 0
    for f in audio:
        music_crc = crc16(f, music_crc)
    struct.pack_into(">H", frame, lame + 32, music_crc)
    struct.pack_into(">H", frame, lame + 34, crc16(frame[:LAME_TAG_CRC_SPAN]))
    return bytes(frame)


def synchsafe(n):
    if n >= 1 << 28:
        raise ValueError("tag too large")
    return bytes([(n >> 21) & 0x7F, (n >> 14) & 0x7F, (n >> 7) & 0x7F, n & 0x7F])


def id3v24(texts):
    """An ID3v2.4 tag of UTF-8 text frames, e.g. {"TIT2": "Title"}."""
    body = b""
    for frame_id, text in texts.items():
        payload = b"\x03" + text.encode("utf-8")
        body += frame_id.encode("ascii") + synchsafe(len(payload)) + b"\x00\x00" + payload
    return b"ID3\x04\x00\x00" + synchsafe(len(body)) + body


def split(data):
    """(ID3 bytes, list of frame bytes) of a stream."""
    tag = id3v2_size(data)
    return data[:tag], [bytes(data[h["offset"]:h["offset"] + h["length"]]) for h in frames(data)]
