"""Renders an ANSI file to a PNG the way Kestrel's text viewer reads it.

    python3 preview.py FILE.ANS OUT.PNG [--font FONT8x16.BIN] [--bright]

The whole scroll-back is drawn, one 8x16 cell per character, in the VGA's
default text colours. --bright shows attribute bit 7 as bright backgrounds
(what F8 selects) instead of the blink colours. Without a font file, blocks,
shades and lines are drawn from their geometry and other glyphs as boxes.
"""

import struct
import sys
import zlib

PALETTE = [
    0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
    0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF,
]
ANSI_TO_PC = [0, 4, 2, 6, 1, 5, 3, 7]


def interpret(data, rows_on_screen=25):
    """Cells of every row, as (char, attr) lists of 80."""
    blank = [(32, 0)] * 80
    rows = [list(blank) for _ in range(rows_on_screen)]
    top = 0
    cur = 0  # screen row
    col = 1
    fg, bg, blink = 7, 0, False
    saved = (1, 0)
    i = 0
    n = len(data)

    def put(c, ch):
        rows[top + cur][c - 1] = (ch, (fg | (bg << 4) | (0x80 if blink else 0)) & 0xFF)

    def newline():
        nonlocal col, cur, top
        col = 1
        if cur == rows_on_screen - 1:
            rows.append(list(blank))
            top += 1
        else:
            cur += 1

    while i < n:
        b = data[i]
        i += 1
        if b == 26:
            break
        if b == 27:
            if i >= n:
                break
            c = data[i]
            i += 1
            if c == ord("["):
                params = []
                digits = ""
                if i < n and data[i] == ord(";"):
                    params.append(1)
                    i += 1
                while i < n:
                    c = data[i]
                    i += 1
                    if 48 <= c <= 57:
                        digits += chr(c)
                    elif c == ord(";"):
                        params.append(int(digits or "0") % 65536)
                        digits = ""
                    else:
                        break
                if digits:
                    params.append(int(digits) % 65536)
                f = chr(c)
                p1 = params[0] if params else None
                if f in "=?":
                    while i < n and data[i] != ord("h"):
                        i += 1
                    i += 1
                elif f == "A":
                    cur = max(0, cur - (1 if p1 is None else p1))
                elif f == "B":
                    cur = min(rows_on_screen - 1, cur + (1 if p1 is None else p1))
                elif f == "C":
                    col = min(80, col + (1 if p1 is None else p1))
                elif f == "D":
                    col = max(1, col - (1 if p1 is None else p1))
                elif f == "H":
                    r = (p1 or 1) % 256
                    col = (params[1] % 256 if len(params) > 1 else 1) or 1
                    col = min(col, 80)
                    cur = min(max(r, 1), rows_on_screen) - 1
                elif f == "s":
                    saved = (col, cur)
                elif f == "u":
                    col, cur = saved
                elif f == "J":
                    rows = [list(blank) for _ in range(rows_on_screen)]
                    top, cur, col, saved = 0, 0, 1, (1, 0)
                elif f == "K":
                    for c2 in range(col, 81):
                        put(c2, 32)
                elif f == "m":
                    for p in params or [0]:
                        if p == 0:
                            fg, bg, blink = 7, 0, False
                        elif p == 1:
                            fg |= 8
                        elif p == 5:
                            blink = True
                        elif p == 7:
                            fg, bg, blink = 0, 7, False
                        elif p == 8:
                            fg, bg, blink = 0, 0, False
                        elif 30 <= p <= 37:
                            fg = ANSI_TO_PC[p - 30] | (fg & 8)
                        elif 40 <= p <= 47:
                            bg = ANSI_TO_PC[p - 40]
                continue
            put(col, 27)
            if col < 80:
                put(col + 1, c)
            col += 2
            b = c
        elif b == 8:
            col = max(1, col - 1)
        elif b in (10, 13):
            pass
        else:
            put(col, b)
            col += 1
        if b == 10 or col >= 81:
            newline()
    return rows


def box_glyphs():
    """Geometric glyphs for blocks, shades and box drawing (8x16)."""
    g = {}

    def grid(fn):
        return [sum(1 << (7 - x) for x in range(8) if fn(x, y)) for y in range(16)]

    g[0xDB] = grid(lambda x, y: True)
    g[0xDF] = grid(lambda x, y: y < 8)
    g[0xDC] = grid(lambda x, y: y >= 8)
    g[0xDD] = grid(lambda x, y: x < 4)
    g[0xDE] = grid(lambda x, y: x >= 4)
    g[0xB0] = grid(lambda x, y: (x % 4 == 0 and y % 2 == 0) or (x % 4 == 2 and y % 2 == 1))
    g[0xB1] = grid(lambda x, y: (x + y) % 2 == 0)
    g[0xB2] = grid(lambda x, y: not ((x % 4 == 0 and y % 2 == 0) or (x % 4 == 2 and y % 2 == 1)))
    g[0xFE] = grid(lambda x, y: 2 <= x <= 5 and 5 <= y <= 10)
    g[0xF9] = grid(lambda x, y: 3 <= x <= 4 and 7 <= y <= 8)
    g[0xFA] = grid(lambda x, y: x == 3 and y == 8)
    # Box drawing from a table of (up, down, left, right) line weights: 1 single, 2 double.
    import unicodedata

    for code in range(0xB3, 0xDB):
        ch = bytes([code]).decode("cp437")
        name = unicodedata.name(ch)
        arms = {"UP": 0, "DOWN": 0, "LEFT": 0, "RIGHT": 0}
        words = name.replace("BOX DRAWINGS ", "").split()
        weight = 1
        if "DOUBLE" in words and "SINGLE" not in words:
            weight = 2
        if "VERTICAL" in words:
            arms["UP"] = arms["DOWN"] = 1
        if "HORIZONTAL" in words:
            arms["LEFT"] = arms["RIGHT"] = 1
        # Mixed names: "DOWN SINGLE AND HORIZONTAL DOUBLE" etc.
        cur = None
        for w in words:
            if w in arms:
                cur = [w]
                arms[w] = 1
            elif w in ("VERTICAL", "HORIZONTAL"):
                cur = ["UP", "DOWN"] if w == "VERTICAL" else ["LEFT", "RIGHT"]
                for a in cur:
                    arms[a] = 1
            elif w in ("DOUBLE", "SINGLE", "LIGHT") and cur:
                for a in cur:
                    arms[a] = 2 if w == "DOUBLE" else 1
        for a in arms:
            if arms[a] and weight == 2 and "SINGLE" not in words:
                arms[a] = 2

        def on(x, y, arms=arms):
            vx = {1: (3,), 2: (2, 5)}
            hy = {1: (7,), 2: (6, 9)}
            if arms["UP"] and x in vx[arms["UP"]] and y <= 7:
                return True
            if arms["DOWN"] and x in vx[arms["DOWN"]] and y >= 7:
                return True
            if arms["LEFT"] and y in hy[arms["LEFT"]] and x <= 3:
                return True
            if arms["RIGHT"] and y in hy[arms["RIGHT"]] and x >= 3:
                return True
            return False

        g[code] = grid(on)
    return g


def load_font(path):
    if path:
        data = open(path, "rb").read()
        return [list(data[c * 16:(c + 1) * 16]) for c in range(256)]
    geo = box_glyphs()
    font = []
    for c in range(256):
        if c in geo:
            font.append(geo[c])
        elif 33 <= c < 127 or c >= 128:
            font.append([0, 0, 0, 0x7C, 0x44, 0x44, 0x44, 0x44, 0x44, 0x44, 0x7C, 0, 0, 0, 0, 0])
        else:
            font.append([0] * 16)
    return font


def write_png(path, width, height, rgb_rows):
    raw = b"".join(b"\x00" + bytes(r) for r in rgb_rows)

    def chunk(tag, body):
        c = struct.pack(">I", len(body)) + tag + body
        return c + struct.pack(">I", zlib.crc32(tag + body) & 0xFFFFFFFF)

    png = b"\x89PNG\r\n\x1a\n"
    png += chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0))
    png += chunk(b"IDAT", zlib.compress(raw, 9))
    png += chunk(b"IEND", b"")
    open(path, "wb").write(png)


def render(rows, font, bright, scale=1):
    out = []
    for row in rows:
        for line in range(16):
            pix = bytearray()
            for ch, attr in row:
                fg = attr & 15
                bg = (attr >> 4) & 7
                if attr & 0x80 and bright:
                    bg += 8
                bits = font[ch][line]
                for x in range(8):
                    c = PALETTE[fg] if bits & (0x80 >> x) else PALETTE[bg]
                    pix += bytes(((c >> 16) & 255, (c >> 8) & 255, c & 255)) * scale
            for _ in range(scale):
                out.append(pix)
    return out


def main(argv):
    args = [a for a in argv[1:] if not a.startswith("--")]
    font = None
    if "--font" in argv:
        font = argv[argv.index("--font") + 1]
        args.remove(font)
    bright = "--bright" in argv
    data = open(args[0], "rb").read()
    rows = interpret(data)
    while len(rows) > 25 and all(c == (32, 0) for c in rows[-1]):
        rows.pop()
    pixels = render(rows, load_font(font), bright)
    write_png(args[1], 640, len(pixels), pixels)
    print(f"{args[0]}: {len(rows)} rows")


if __name__ == "__main__":
    main(sys.argv)
