"""A character-cell canvas and an encoder to the ANSI subset Kestrel reads.

Cells hold a Unicode character (written out in code page 437), a foreground
0-15, a background 0-7 and a blink flag. Pixels drawn with pset() live on a
half-block layer of twice the row count and are folded into the cells by
flatten().
"""

import random

# PC colour numbers.
BLACK, BLUE, GREEN, CYAN, RED, MAGENTA, BROWN, GREY = range(8)
DARKGREY, LBLUE, LGREEN, LCYAN, LRED, LMAGENTA, YELLOW, WHITE = range(8, 16)

# PC colour -> ANSI colour digit (the inverse of the viewer's map).
PC_TO_ANSI = [0, 4, 2, 6, 1, 5, 3, 7]

SHADES = " ░▒▓█"

BAYER4 = [
    [0, 8, 2, 10],
    [12, 4, 14, 6],
    [3, 11, 1, 9],
    [15, 7, 13, 5],
]


def dither(x, y):
    """Ordered-dither threshold in [-0.5, 0.5)."""
    return (BAYER4[y % 4][x % 4] + 0.5) / 16.0 - 0.5


class Canvas:
    def __init__(self, width=80, height=25):
        self.w = width
        self.h = height
        self.cells = [[(" ", GREY, BLACK, False) for _ in range(width)] for _ in range(height)]
        self.px = [[None] * width for _ in range(height * 2)]

    # ---- cells
    def put(self, x, y, ch, fg, bg=None, blink=None):
        if 0 <= x < self.w and 0 <= y < self.h:
            old = self.cells[y][x]
            if bg is None:
                bg = old[2]
            if blink is None:
                blink = False
            assert 0 <= bg < 8, "backgrounds are 0-7; use blink for the bright half"
            self.cells[y][x] = (ch, fg, bg, blink)

    def get(self, x, y):
        return self.cells[y][x]

    def text(self, x, y, s, fg, bg=None, blink=None):
        for i, ch in enumerate(s):
            if ch != "\0":
                self.put(x + i, y, ch, fg, bg, blink)

    def center(self, y, s, fg, bg=None):
        self.text((self.w - len(s)) // 2, y, s, fg, bg)

    def fill(self, x0, y0, x1, y1, ch, fg, bg):
        for y in range(y0, y1 + 1):
            for x in range(x0, x1 + 1):
                self.put(x, y, ch, fg, bg)

    def shade(self, x, y, low, high, level):
        """A cell between colour low (0-7, behind) and high, level 0..4."""
        level = max(0, min(4, level))
        if level == 0:
            self.put(x, y, " ", GREY, low)
        elif level == 4:
            if high < 8:
                self.put(x, y, " ", GREY, high)
            else:
                self.put(x, y, "█", high, low)
        else:
            self.put(x, y, SHADES[level], high, low)

    def gradient_cell(self, x, y, stops, t, dx=None, dy=None):
        """Colour the cell by position t in [0, 1] along a list of colour stops.

        Neighbouring stops must not both be bright (8-15): one of each pair
        becomes the background.
        """
        segs = len(stops) - 1
        v = max(0.0, min(1.0, t)) * segs * 4
        v += dither(x if dx is None else dx, y if dy is None else dy)
        v = max(0.0, min(segs * 4 - 1e-9, v))
        i = int(v // 4)
        level = int(round(v - i * 4))
        a, b = stops[i], stops[i + 1]
        if level == 4 and i + 1 < segs:
            i, level = i + 1, 0
            a, b = stops[i], stops[i + 1]
        if a < 8:
            self.shade(x, y, a, b, level)
        else:
            assert b < 8, (a, b)
            self.shade(x, y, b, a, 4 - level)

    # ---- half-block pixels
    def pset(self, px, py, colour):
        if 0 <= px < self.w and 0 <= py < self.h * 2:
            self.px[py][px] = colour

    def pget(self, px, py):
        if 0 <= px < self.w and 0 <= py < self.h * 2:
            return self.px[py][px]
        return None

    def flatten(self):
        """Folds the pixel layer into the cells, over what they show."""
        for y in range(self.h):
            for x in range(self.w):
                top, bottom = self.px[2 * y][x], self.px[2 * y + 1][x]
                if top is None and bottom is None:
                    continue
                behind = self.cells[y][x][2]
                if top is None:
                    top = behind
                    if bottom == top:
                        continue
                if bottom is None:
                    bottom = behind
                if top == bottom:
                    if top < 8:
                        self.put(x, y, " ", GREY, top)
                    else:
                        self.put(x, y, "█", top, behind)
                elif bottom < 8:
                    self.put(x, y, "▀", top, bottom)
                elif top < 8:
                    self.put(x, y, "▄", bottom, top)
                else:
                    # Two bright halves cannot share a cell: darken the lower one.
                    self.put(x, y, "▀", top, bottom - 8)
                self.px[2 * y][x] = None
                self.px[2 * y + 1][x] = None

    # ---- output
    def encode(self, sauce=None, last_row_open=False):
        """The picture as ANSI bytes: CR LF line ends, cursor-forward runs.

        A row whose column 80 is written wraps by itself, so it gets no line
        end. The last row gets none either, so a screen-sized piece does not
        scroll; its column 80 must then stay blank.
        """
        out = bytearray()
        state = [GREY, BLACK, False]  # what the viewer starts with

        def sgr(fg, bg, blink):
            cur_fg, cur_bg, cur_blink = state
            params = []
            if (cur_fg >= 8 and fg < 8) or (cur_blink and not blink):
                params.append(0)
                cur_fg, cur_bg, cur_blink = GREY, BLACK, False
            if fg >= 8 and cur_fg < 8:
                params.append(1)
                cur_fg += 8
            if blink and not cur_blink:
                params.append(5)
            if fg != cur_fg:
                params.append(30 + PC_TO_ANSI[fg & 7])
            if bg != cur_bg:
                params.append(40 + PC_TO_ANSI[bg])
            if params:
                out.extend(b"\x1b[" + ";".join(str(p) for p in params).encode() + b"m")
            state[:] = [fg, bg, blink]

        def blank(cell):
            return cell[0] == " " and cell[2] == BLACK and not cell[3]

        for y in range(self.h):
            row = self.cells[y]
            # Trailing blanks on black are not written.
            end = self.w
            while end > 0 and blank(row[end - 1]):
                end -= 1
            last = y == self.h - 1
            if last and not last_row_open:
                assert end < self.w, "the last row must leave column 80 blank"
            x = 0
            while x < end:
                ch, fg, bg, blink = row[x]
                if blank(row[x]):
                    run = x
                    while run < end and blank(row[run]):
                        run += 1
                    n = run - x
                    if n >= 3:
                        out.extend(b"\x1b[%dC" % n)
                    else:
                        sgr(state[0], BLACK, False)
                        out.extend(b" " * n)
                    x = run
                    continue
                if ch == " ":
                    sgr(state[0], bg, blink)  # only the background shows
                else:
                    sgr(fg, bg, blink)
                out.extend(ch.encode("cp437"))
                x += 1
            if end < self.w and (not last or last_row_open):
                out.extend(b"\r\n")
        out.extend(b"\x1b[0m")
        if sauce is not None:
            out.extend(b"\x1a")
            out.extend(sauce_record(len(out) - 1, self.w, self.h, **sauce))
        return bytes(out)


def sauce_record(size, width, height, title, author="Kestrel project", group="Kestrel",
                 date="20240101", filetype=1):
    """A 128-byte SAUCE00 record; viewers stop at the 1Ah before it."""

    def field(s, n):
        b = s.encode("cp437")[:n]
        return b + b" " * (n - len(b))

    rec = bytearray(b"SAUCE00")
    rec += field(title, 35) + field(author, 20) + field(group, 20) + field(date, 8)
    rec += size.to_bytes(4, "little")
    rec += bytes([1, filetype])  # character data; 1 ANSi, 0 ASCII
    rec += width.to_bytes(2, "little") + height.to_bytes(2, "little")
    rec += (0).to_bytes(2, "little") * 2
    rec += bytes([0, 0])  # comments, flags
    rec += b"IBM VGA".ljust(22, b"\0")
    assert len(rec) == 128
    return bytes(rec)


class Noise:
    """Smooth value noise, deterministic for a seed."""

    def __init__(self, seed, size=256):
        rnd = random.Random(seed)
        self.size = size
        self.v = [rnd.random() for _ in range(size * size)]

    def at(self, x, y):
        import math

        x0, y0 = math.floor(x), math.floor(y)
        fx, fy = x - x0, y - y0
        fx = fx * fx * (3 - 2 * fx)
        fy = fy * fy * (3 - 2 * fy)
        s = self.size

        def g(i, j):
            return self.v[(j % s) * s + (i % s)]

        a = g(x0, y0) + (g(x0 + 1, y0) - g(x0, y0)) * fx
        b = g(x0, y0 + 1) + (g(x0 + 1, y0 + 1) - g(x0, y0 + 1)) * fx
        return a + (b - a) * fy

    def fbm(self, x, y, octaves=4):
        total, amp, norm = 0.0, 1.0, 0.0
        for _ in range(octaves):
            total += self.at(x, y) * amp
            norm += amp
            x, y, amp = x * 2.03, y * 2.03, amp * 0.5
        return total / norm
