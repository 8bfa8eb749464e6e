#!/usr/bin/env python3
"""Cuts the desktop icon out of a picture Kestrel took of its main screen.

icons.py MAIN.PNG OUTDIR: writes OUTDIR/NxN/kestrel.png for each icon size,
the kestrel's head from the logo art, square as the 4:3 monitor shows it.
Python 3, standard library only.
"""

import os
import struct
import sys
import zlib

SIZES = (16, 24, 32, 48, 64, 128, 256)
# The head in the 720x400 picture of the 80x50 main screen (9x8 dots a cell):
# columns 4-30, rows 1-23. On a 4:3 monitor a dot is 1.35 times as tall as
# it is wide, so 243 dots across and 180 down make a square.
CROP = (27, 0, 243, 180)  # x, y, width, height


def read_png(path):
    """Dots of an 8-bit RGB or a palette PNG, as rows of (r, g, b)."""
    data = open(path, "rb").read()
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        raise SystemExit(f"{path}: not a PNG")
    pos, idat, palette = 8, b"", None
    while pos < len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        pos += 12 + length
        if kind == b"IHDR":
            width, height, depth, colour, _, _, interlace = struct.unpack(">IIBBBBB", body)
        elif kind == b"PLTE":
            palette = [tuple(body[i:i + 3]) for i in range(0, len(body), 3)]
        elif kind == b"IDAT":
            idat += body
    if interlace or (colour, depth) not in ((2, 8), (3, 8), (3, 4)):
        raise SystemExit(f"{path}: colour type {colour}, depth {depth} is not read here")
    channels = 3 if colour == 2 else 1
    stride = (width * channels * depth + 7) // 8
    step = max(1, channels * depth // 8)
    raw = zlib.decompress(idat)
    rows, previous = [], bytearray(stride)
    for y in range(height):
        kind = raw[y * (stride + 1)]
        line = bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for i in range(stride):
            left = line[i - step] if i >= step else 0
            up = previous[i]
            corner = previous[i - step] if i >= step else 0
            if kind == 1:
                line[i] = (line[i] + left) & 255
            elif kind == 2:
                line[i] = (line[i] + up) & 255
            elif kind == 3:
                line[i] = (line[i] + (left + up) // 2) & 255
            elif kind == 4:
                p = left + up - corner
                pa, pb, pc = abs(p - left), abs(p - up), abs(p - corner)
                line[i] = (line[i] + (left if pa <= pb and pa <= pc else up if pb <= pc else corner)) & 255
        previous = line
        if colour == 2:
            rows.append([tuple(line[3 * x:3 * x + 3]) for x in range(width)])
        elif depth == 8:
            rows.append([palette[line[x]] for x in range(width)])
        else:
            rows.append([palette[(line[x // 2] >> (4 if x % 2 == 0 else 0)) & 15] for x in range(width)])
    return rows


def write_png(path, rows):
    height, width = len(rows), len(rows[0])
    raw = b"".join(b"\x00" + bytes(c for dot in row for c in dot) for row in rows)

    def chunk(kind, body):
        return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body) & 0xFFFFFFFF)

    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)) +
                chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


def scaled(rows, size):
    """Each icon dot is the average of the picture's dots it covers."""
    x0, y0, w, h = CROP
    out = []
    for j in range(size):
        top, bottom = y0 + j * h / size, y0 + (j + 1) * h / size
        line = []
        for i in range(size):
            left, right = x0 + i * w / size, x0 + (i + 1) * w / size
            total, weight = [0.0, 0.0, 0.0], 0.0
            for y in range(int(top), min(int(bottom + 0.999), len(rows))):
                wy = min(bottom, y + 1) - max(top, y)
                for x in range(int(left), min(int(right + 0.999), len(rows[0]))):
                    wx = min(right, x + 1) - max(left, x)
                    for k in range(3):
                        total[k] += rows[y][x][k] * wx * wy
                    weight += wx * wy
            line.append(tuple(int(round(t / weight)) for t in total))
        out.append(line)
    return out


def main(argv):
    if len(argv) != 3:
        raise SystemExit(__doc__)
    rows = read_png(argv[1])
    for size in SIZES:
        directory = os.path.join(argv[2], f"{size}x{size}")
        os.makedirs(directory, exist_ok=True)
        write_png(os.path.join(directory, "kestrel.png"), scaled(rows, size))


if __name__ == "__main__":
    main(sys.argv)
