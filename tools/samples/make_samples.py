"""Writes the sample pictures of samples/ (code page 437 ANSI files).

    python3 tools/samples/make_samples.py [OUTDIR]

Everything here is drawn by this script: shapes, letters, noise and colours.
The output is deterministic, so the committed files can be checked against it.
"""

import math
import os
import random
import sys

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from ansi import (BLACK, BLUE, BROWN, CYAN, DARKGREY, GREEN, GREY, LBLUE, LCYAN, LGREEN,  # noqa: E402
                  LMAGENTA, LRED, MAGENTA, RED, WHITE, YELLOW, Canvas, Noise, dither)

# ---------------------------------------------------------------- block letters
# Ten pixel rows, drawn with half blocks: five text rows a letter.
LETTERS = {
    "K": ["##....##", "##...##.", "##..##..", "##.##...", "####....",
          "####....", "##.##...", "##..##..", "##...##.", "##....##"],
    "E": ["########", "########", "##......", "##......", "######..",
          "######..", "##......", "##......", "########", "########"],
    "S": [".######.", "########", "##......", "##......", "#######.",
          ".#######", "......##", "......##", "########", ".######."],
    "T": ["########", "########", "...##...", "...##...", "...##...",
          "...##...", "...##...", "...##...", "...##...", "...##..."],
    "R": ["#######.", "########", "##....##", "##....##", "#######.",
          "######..", "##..##..", "##...##.", "##....##", "##....##"],
    "L": ["##......", "##......", "##......", "##......", "##......",
          "##......", "##......", "##......", "########", "########"],
    "A": [".######.", "########", "##....##", "##....##", "########",
          "########", "##....##", "##....##", "##....##", "##....##"],
    "N": ["##....##", "###...##", "####..##", "##.#..##", "##.##.##",
          "##..#.##", "##..####", "##...###", "##....##", "##....##"],
    "P": ["#######.", "########", "##....##", "##....##", "########",
          "#######.", "##......", "##......", "##......", "##......"],
    "U": ["##....##", "##....##", "##....##", "##....##", "##....##",
          "##....##", "##....##", "##....##", "########", ".######."],
    "O": [".######.", "########", "##....##", "##....##", "##....##",
          "##....##", "##....##", "##....##", "########", ".######."],
    "C": [".#######", "########", "##......", "##......", "##......",
          "##......", "##......", "##......", "########", ".#######"],
    "I": ["######", "######", "..##..", "..##..", "..##..",
          "..##..", "..##..", "..##..", "######", "######"],
    "F": ["########", "########", "##......", "##......", "######..",
          "######..", "##......", "##......", "##......", "##......"],
    "W": ["##....##", "##....##", "##....##", "##....##", "##.##.##",
          "##.##.##", "##.##.##", "########", "###..###", "##....##"],
    "D": ["#######.", "########", "##....##", "##....##", "##....##",
          "##....##", "##....##", "##....##", "########", "#######."],
    "G": [".#######", "########", "##......", "##......", "##..####",
          "##..####", "##....##", "##....##", "########", ".######."],
    "H": ["##....##", "##....##", "##....##", "##....##", "########",
          "########", "##....##", "##....##", "##....##", "##....##"],
    "M": ["##....##", "###..###", "########", "##.##.##", "##.##.##",
          "##....##", "##....##", "##....##", "##....##", "##....##"],
    "B": ["#######.", "########", "##....##", "##....##", "#######.",
          "#######.", "##....##", "##....##", "########", "#######."],
    "Y": ["##....##", "##....##", "##....##", ".##..##.", "..####..",
          "...##...", "...##...", "...##...", "...##...", "...##..."],
    " ": ["....", "....", "....", "....", "....", "....", "....", "....", "....", "...."],
}


def word_width(word, gap=1):
    return sum(len(LETTERS[c][0]) for c in word) + gap * (len(word) - 1)


def draw_word(cv, word, px, py, colours, shadow=None, gap=1, depth=1):
    """Block letters on the pixel layer; colours[i] is pixel row i's colour."""
    spots = []
    x = px
    for c in word:
        glyph = LETTERS[c]
        for j, line in enumerate(glyph):
            for i, bit in enumerate(line):
                if bit == "#":
                    spots.append((x + i, py + j, j))
        x += len(glyph[0]) + gap
    lit = {(a, b) for a, b, _ in spots}
    if shadow is not None:
        for d in range(depth, 0, -1):
            for a, b, _ in spots:
                if (a + d, b + d) not in lit:
                    cv.pset(a + d, b + d, shadow[d - 1] if isinstance(shadow, list) else shadow)
    for a, b, j in spots:
        cv.pset(a, b, colours[j])


# ---------------------------------------------------------------- the kestrel
# The left half of a hovering kestrel seen from above, pixel by pixel; the
# right half is its mirror. Rufous back and coverts with black spots, dark
# primaries, blue-grey head and tail with a black band and a white tip.
KESTREL_HALF = [
    ".............................d",
    "............................yy",
    "...........................ggg",
    "..............rrr.........Kggg",
    "...........rrrbbbrr.......Kggg",
    ".........ddrbbbbbbbrr.....gKgg",
    ".......dddddbbKbbbbbbrr..ggKgg",
    ".....dddddddbbbbbbKbbbbrrbbbbb",
    "...dddddddddbbbbbbbbbbbbbbbbbb",
    ".KddddddddddbKbbbbbKbbbbbbbbbb",
    "KKdddddddddddbbbbbbbbbKbbbbKbb",
    ".KKKddddddddddbbbKbbbbbbbbbbbb",
    "...KKdKddddddddbbbbbbbbbbKbbbb",
    ".....KK.KKdKdddddbbbbbKbbbbbbb",
    "..........KK.KKdddddbbbbbbbbbb",
    "...............KKddddddbbbbbbb",
    ".................KKKddddbbbbbb",
    ".....................KKddbbbbb",
    ".........................dgggg",
    ".........................dgggg",
    "........................dggggg",
    "........................dggggg",
    ".......................dgggggg",
    ".......................KKKKKKK",
    "......................KKKKKKKK",
    "......................wwwwwwww",
    "......................wwwwwwww",
]
BIRD_COLOURS = {"K": BLACK, "d": DARKGREY, "g": GREY, "b": BROWN, "r": RED, "y": YELLOW,
                "w": WHITE, "B": BLUE}


def kestrel(cv, cx, top, art=KESTREL_HALF, colours=None):
    """The bird centred on the pixel boundary cx, its beak at pixel row top."""
    colours = colours or BIRD_COLOURS
    half = len(art[0])
    for j, line in enumerate(art):
        for i, k in enumerate(line):
            if k != ".":
                cv.pset(cx - half + i, top + j, colours[k])
                cv.pset(cx + half - 1 - i, top + j, colours[k])


# ---------------------------------------------------------------- KESTREL.ANS
def kestrel_ans():
    cv = Canvas(80, 25)
    sky = [BLACK, BLUE, LBLUE, CYAN, LCYAN]
    for y in range(0, 15):
        for x in range(80):
            cv.gradient_cell(x, y, sky, 0.25 + 0.75 * (y / 14.0) ** 1.2)
    rnd = random.Random(3)
    for _ in range(40):
        x, y = rnd.randrange(80), rnd.randrange(0, 5)
        ch, fg, bg, _b = cv.get(x, y)
        if ch == " ":
            cv.put(x, y, rnd.choice("∙∙∙·*+"), rnd.choice([GREY, WHITE, DARKGREY, LCYAN]), bg)
    # Hills along the horizon.
    hills = Noise(11)
    for x in range(80):
        h1 = 25 + int(6 * hills.fbm(x / 14.0, 0.5))
        h2 = 28 + int(3 * hills.fbm(x / 7.0 + 30, 2.5))
        for py in range(h1, 50):
            cv.pset(x, py, BLUE)
        for py in range(h2, 50):
            cv.pset(x, py, BLACK)
    kestrel(cv, 40, 1)
    cv.flatten()
    for y in range(14, 25):
        for x in range(80):
            if y >= 16:
                cv.put(x, y, " ", GREY, BLACK)
    fire = [YELLOW, YELLOW, YELLOW, BROWN, BROWN, BROWN, LRED, RED, RED, RED]
    w = word_width("KESTREL", gap=2)
    draw_word(cv, "KESTREL", (80 - w) // 2, 32, fire, shadow=DARKGREY, gap=2)
    cv.flatten()
    tag = "an ANSI art viewer for the VGA PC"
    cv.center(21, tag, GREY)
    for i, ch in enumerate("ANSI"):
        cv.put((80 - len(tag)) // 2 + 3 + i, 21, ch, WHITE)
    cv.center(23, "F1 help  ·  Enter view  ·  F2 mode  ·  F8 blink  ·  Esc quit", DARKGREY)
    return cv.encode(sauce=dict(title="Kestrel"))


# ---------------------------------------------------------------- SUNSET50.ANS
def sunset50():
    cv = Canvas(80, 50)
    horizon = 31  # text row of the water line
    sky = [BLACK, BLUE, MAGENTA, RED, BROWN, YELLOW]
    for y in range(horizon):
        for x in range(80):
            cv.gradient_cell(x, y, sky, (y / (horizon - 1.0)) ** 1.25)
    rnd = random.Random(50)
    for _ in range(45):
        x, y = rnd.randrange(80), rnd.randrange(0, 8)
        if cv.get(x, y)[0] == " ":
            cv.put(x, y, rnd.choice("∙∙∙··*"), rnd.choice([GREY, WHITE, DARKGREY]))

    # The sun, half set, striped where it sinks.
    water_line = 2 * horizon
    cx, r = 40, 16
    gaps = {-1, -2, -4, -5, -7, -10}
    for py in range(water_line - r, water_line):
        dy = py - water_line
        if dy in gaps:
            continue
        for px in range(cx - r - 1, cx + r + 1):
            dx = px + 0.5 - cx
            if dx * dx + (dy + 0.5) ** 2 > r * r:
                continue
            colour = YELLOW if dy < -8 else LRED if dy < -3 else RED
            cv.pset(px, py, colour)
    # Long thin clouds.
    for y0, x0, x1 in [(21, 6, 30), (25, 44, 75), (33, 20, 50), (38, 56, 72), (42, 6, 24), (49, 33, 54)]:
        for px in range(x0, x1):
            cv.pset(px, y0, MAGENTA if y0 < 36 else RED)
        for px in range(x0 + 3, x1 - 5):
            cv.pset(px, y0 + 1, BLUE if y0 < 36 else MAGENTA)
    # Hills: a far range across the lake, black shores near by.
    ridge = Noise(8)
    for px in range(80):
        valley = min(1.0, abs(px + 0.5 - cx) / 30.0)
        far = water_line - 3 - int(9 * valley * ridge.fbm(px / 10.0, 1.0) + 2 * ridge.at(px / 3.0, 4.0))
        for py in range(far, water_line):
            cv.pset(px, py, MAGENTA if py == far else BLUE)
        left = 16 - abs(px - 6) * 0.9
        right = 12 - abs(px - 74) * 0.8
        near = max(left, right, 0) + 3 * ridge.at(px / 4.0, 9.0)
        for py in range(water_line - int(near), water_line):
            cv.pset(px, py, BLACK)
    # A kestrel far away.
    for j, line in enumerate(["KK.......KK", "..KK...KK..", "....KKK....", ".....K....."]):
        for i, k in enumerate(line):
            if k == "K":
                cv.pset(15 + i, 17 + j, BLACK)
    cv.flatten()

    # Water: the sky's colours upside down in long streaks, and the sun's path.
    ripple = Noise(21)
    water = [BLACK, BLUE, MAGENTA, RED, BROWN]
    for y in range(horizon, 50):
        depth = (y - horizon) / (49.0 - horizon)
        for x in range(80):
            streak = ripple.fbm(x / 28.0, y * 0.8) - 0.5
            t = 0.75 * (1.0 - depth) ** 1.7 + 0.3 * streak
            cv.gradient_cell(x, y, water, t)
    # The sun's path: broken dashes, wide and bright by the shore line,
    # narrower and dimmer towards the viewer.
    rnd = random.Random(31)
    for y in range(horizon, 49):
        depth = (y - horizon) / (49.0 - horizon)
        half = r * (0.95 - 0.5 * depth)
        for _ in range(3 if depth < 0.25 else 2):
            mid = cx + rnd.uniform(-half * 0.8, half * 0.8)
            length = rnd.randint(2, max(2, int(9 - 7 * depth)))
            for x in range(int(mid - length / 2), int(mid + length / 2) + 1):
                if abs(x + 0.5 - cx) > half:
                    continue
                behind = cv.get(x, y)[2]
                if depth < 0.25:
                    edge = x in (int(mid - length / 2), int(mid + length / 2))
                    cv.shade(x, y, BROWN, YELLOW, 2 if edge else 3)
                else:
                    colour = YELLOW if depth < 0.5 else LRED if depth < 0.8 else LMAGENTA
                    cv.put(x, y, "▀" if y % 2 else "▄", colour, behind)
    # Reeds on the near shore.
    rnd = random.Random(9)
    for x in list(range(0, 15)) + list(range(67, 80)):
        tall = rnd.randrange(3, 9) if x < 10 or x > 70 else rnd.randrange(0, 4)
        for k in range(tall):
            top = k == tall - 1
            cv.put(x, 49 - k, rnd.choice("││║") if not top else rnd.choice("┐┌╕╒'"), BLACK if k < 2 else DARKGREY,
                   None)
    cv.put(79, 49, " ", GREY, BLACK)
    return cv.encode(sauce=dict(title="Sunset over the lake"))


# ---------------------------------------------------------------- PALETTE.ANS
COLOUR_NAMES = ["black", "blue", "green", "cyan", "red", "magenta", "brown", "grey",
                "dark grey", "light blue", "light green", "light cyan", "light red",
                "light magenta", "yellow", "white"]


def palette_ans():
    cv = Canvas(80, 25)
    # A bar of the sixteen colours with their numbers.
    for c in range(16):
        for x in range(5 * c, 5 * c + 5):
            if c == 0:
                cv.put(x, 0, "▄", DARKGREY, BLACK)
            else:
                cv.put(x, 0, "█", c, BLACK)
        label = "%2d" % c
        cv.text(5 * c + 2, 1, label, c if c else DARKGREY)
    cv.put(79, 0, "▄", DARKGREY, BLACK)
    cv.center(2, "sixteen colours on eight backgrounds, and on eight more with bit 7", GREY)
    x0 = 12
    # Column heads: the foreground's SGR codes.
    ansi = [0, 4, 2, 6, 1, 5, 3, 7]
    for c in range(16):
        code = "%d" % (30 + ansi[c & 7])
        cv.text(x0 + 4 * c, 3, code, c if c else DARKGREY)
        if c >= 8:
            cv.put(x0 + 4 * c + 2, 3, "+", DARKGREY)
    cv.text(1, 3, "fg  ->", DARKGREY)
    sample = "A▓▒░"
    for half in range(2):
        base = 4 if half == 0 else 13
        for b in range(8):
            y = base + b
            label = ("5;%d" if half else "%d") % (40 + ansi[b])
            cv.text(1, y, label, GREY if half == 0 else LMAGENTA)
            cv.text(6, y, "bg", DARKGREY)
            for c in range(16):
                for i, ch in enumerate(sample):
                    cv.put(x0 + 4 * c + i, y, ch, c, b, blink=bool(half))
        if half == 0:
            note = "SGR 5 below: blinking, or bright backgrounds after F8"
            cv.text(1, 12, note, DARKGREY)
            cv.text(1, 12, "SGR 5", LMAGENTA)
            cv.text(1 + note.index("F8"), 12, "F8", WHITE)
    cv.text(62, 12, "+ : SGR 1, bold", DARKGREY)
    # The names, two columns.
    for c in range(16):
        col, row = (1 + 20 * (c // 4), 21 + c % 4)
        if row == 24 and col + 19 >= 80:
            pass
        cv.put(col, row, "█" if c else "▒", c if c else DARKGREY)
        cv.text(col + 2, row, COLOUR_NAMES[c], GREY if c < 8 else WHITE)
    return cv.encode(sauce=dict(title="The sixteen colours"))


# ---------------------------------------------------------------- KESTREL.NFO
def block_text(word, gap=1):
    """Rows of half-block text for an NFO: ten pixel rows, five text rows."""
    width = word_width(word, gap)
    lit = [[False] * width for _ in range(10)]
    x = 0
    for c in word:
        glyph = LETTERS[c]
        for j, line in enumerate(glyph):
            for i, bit in enumerate(line):
                lit[j][x + i] = bit == "#"
        x += len(glyph[0]) + gap
    rows = []
    for y in range(5):
        row = ""
        for x in range(width):
            t, b = lit[2 * y][x], lit[2 * y + 1][x]
            row += "█" if t and b else "▀" if t else "▄" if b else " "
        rows.append(row)
    return rows


def kestrel_nfo():
    width = 76
    lines = []

    def box_line(text=""):
        lines.append("  ║ " + text.ljust(width - 4)[: width - 4] + " ║")

    def rule(left="╟", mid="─", right="╢"):
        lines.append("  " + left + mid * (width - 2) + right)

    logo = block_text("KESTREL", gap=2)
    lit = [[ch != " " for ch in row] + [False] for row in logo]
    lines.append("")
    for y, row in enumerate(logo):
        out = ""
        for x in range(len(row) + 1):
            if x < len(row) and row[x] != " ":
                out += row[x]
            elif x > 0 and lit[y][x - 1]:
                out += "░"  # the letters' shadow
            else:
                out += " "
        pad = (80 - len(out)) // 2
        lines.append(" " * pad + out.rstrip())
    lines.append(" " * 6 + "░▒▓" + "▀" * 62 + "▓▒░")
    lines.append("")
    rule("╔", "═", "╗")
    box_line("        K E S T R E L   ·   an ANSI art viewer for the VGA PC")
    rule("╠", "═", "╣")
    for k, v in [("Release", "Kestrel 0.1"), ("Kind", "viewer for ANSI art and release notes"),
                 ("Runs on", "DOS with a VGA, or its own virtual PC"),
                 ("Video", "text 80x25 and 80x50; 320x200 up to 360x240 in 256"),
                 ("", "colours, each character a block of 1x1 to 2x4 pixels"),
                 ("Files", "*.ANS and *.NFO, or the masks of KESTREL.MSK")]:
        box_line(("  %s : %s" % ((k + " ").ljust(12, "."), v)) if k else " " * 17 + v)
    rule()
    box_line("  THE MAIN SCREEN")
    box_line()
    for k, v in [("Up Down", "move the bar through the list"),
                 ("PgUp PgDn", "a page of 19 entries"),
                 ("Home End", "the first or the last entry"),
                 ("Enter", "view the file, or enter [drive] or <directory>"),
                 ("F1", "the help panel"),
                 ("F2", "display mode: 25 row, 50 row, 320x200, 320x400,"),
                 ("", "360x200, 320x240, 360x240"),
                 ("F3", "cell size in the VGA modes: 1x1 up to 2x4"),
                 ("F4", "pause after each screen"),
                 ("F5 + -", "modem speed, 300 to 57600 bps, or off"),
                 ("F6", "Viewer draws while reading, Reader reads first"),
                 ("F7", "QUILL"),
                 ("F8", "attribute bit 7: blinking or bright backgrounds"),
                 ("Esc", "back to DOS")]:
        box_line(("    %-10s %s" % (k, v)) if k else "               " + v)
    rule()
    box_line("  THE VIEWER")
    box_line()
    for k, v in [("Up Down", "scroll one row"), ("PgUp PgDn", "scroll one screen"),
                 ("Home End", "the top or the bottom of the picture"),
                 ("Esc Enter", "back to the list (Esc while loading stops it)")]:
        box_line("    %-10s %s" % (k, v))
    rule()
    box_line("  IN THIS DIRECTORY")
    box_line()
    for k, v in [("KESTREL.ANS", "the kestrel over the hills, 80x25"),
                 ("SUNSET50.ANS", "a sunset over a lake, 80x50"),
                 ("SCROLLER.ANS", "from the stars down to the fire, 340 rows"),
                 ("PALETTE.ANS", "the sixteen colours, blinking and bright"),
                 ("KESTREL.NFO", "this file")]:
        box_line("    %-13s %s" % (k, v))
    rule()
    box_line("  MASKS")
    box_line()
    box_line("    KESTREL.MSK, in the current directory or on the PATH, holds one")
    box_line("    mask per line, such as *.DIZ or ART?.*; without it Kestrel lists")
    box_line("    *.ANS and *.NFO.")
    rule("╚", "═", "╝")
    lines.append("")
    lines.append("              ·  drawn for Kestrel, byte by byte, in code page 437  ·")
    body = "\r\n".join(lines) + "\r\n"
    for line in lines:
        assert len(line) < 80, line
    data = body.encode("cp437")
    from ansi import sauce_record
    return data + b"\x1a" + sauce_record(len(data), 80, len(lines), title="Kestrel release notes", filetype=0)


# ---------------------------------------------------------------- SCROLLER.ANS
SMALL_KESTREL_HALF = [
    "d.........",
    ".dd.......",
    "..ddbb...g",
    "...dbbbbgg",
    ".....dbbbb",
    ".......dbb",
    "........gg",
    "........gg",
    "........KK",
]


def label(cv, y, text):
    """A marker at the right edge: a tick and a short text."""
    x = 79 - len(text) - 2
    for i, ch in enumerate("─ " + text):
        behind = cv.get(x + i, y)[2]
        cv.put(x + i, y, ch, BLACK if behind in (GREY, CYAN, GREEN) else WHITE, behind)


def tree(cv, tx, base, height, dark, light):
    """A pine on the pixel layer, its trunk's foot at pixel row base."""
    top = base - height
    for py in range(top, base - 2):
        d = py - top
        tier = d % max(3, height // 4)
        half = 0.5 + d * 0.32 - (0.9 if tier == 0 and d > 2 else 0)
        for px in range(int(tx - half), int(tx + half) + 1):
            if abs(px + 0.5 - tx) <= half:
                cv.pset(px, py, light if px + 0.5 < tx - half * 0.3 else dark)
    for py in range(base - 2, base):
        cv.pset(int(tx), py, BROWN)


def scroller():
    rows = 340
    cv = Canvas(80, rows)
    rnd = random.Random(340)
    noise = Noise(34)

    # Space: stars, the moon and the title.
    for _ in range(260):
        x, y = rnd.randrange(80), rnd.randrange(0, 60)
        if rnd.random() < y / 70.0:
            continue
        cv.put(x, y, rnd.choice("·····∙∙∙*+°"), rnd.choice([GREY, WHITE, DARKGREY, DARKGREY, LCYAN, YELLOW]))
    mx, my, mr = 60, 20, 11.5
    for py in range(int(my - mr) - 1, int(my + mr) + 2):
        for px in range(int(mx - mr) - 1, int(mx + mr) + 2):
            dx, dy = px + 0.5 - mx, py + 0.5 - my
            if dx * dx + dy * dy <= mr * mr:
                crater = noise.fbm(px / 4.0, py / 4.0 + 90) > 0.56
                lit = dx + dy < 6
                cv.pset(px, py, (GREY if crater else WHITE) if lit else (DARKGREY if crater else GREY))
    cv.flatten()
    ice = [WHITE, WHITE, LCYAN, LCYAN, CYAN, CYAN, LBLUE, BLUE, BLUE, BLUE]
    w = word_width("DESCENT", gap=2)
    draw_word(cv, "DESCENT", (80 - w) // 2, 52, ice, shadow=DARKGREY, gap=2)
    cv.flatten()
    cv.center(33, "from the stars down to the fire: Down, PgDn or End", GREY)
    cv.center(34, "Home takes you back up", DARKGREY)
    label(cv, 40, "100 km")

    # Sky with clouds and a kestrel.
    sky = [BLACK, BLUE, LBLUE, CYAN, LCYAN]
    for y in range(45, 176):
        t = min(1.0, (y - 45) / 110.0)
        for x in range(80):
            cv.gradient_cell(x, y, sky, t ** 0.9)
            d = noise.fbm(x / 15.0, y / 4.5 + 20)
            if 55 <= y <= 140 and d > 0.6:
                level = 1 + int((d - 0.6) * 40)
                if level >= 4:
                    cv.shade(x, y, GREY, WHITE, min(4, level - 2))
                else:
                    cv.shade(x, y, cv.get(x, y)[2], WHITE, level)
    label(cv, 60, "10 000 m")
    kestrel(cv, 24, 2 * 82, SMALL_KESTREL_HALF)
    kestrel(cv, 58, 2 * 92, SMALL_KESTREL_HALF)
    cv.flatten()

    # The mountain: snow above, lit rock on the left, shadow on the right.
    peak_x, peak_y = 40, 100
    for y in range(peak_y, 178):
        spread = (y - peak_y) * 0.55 + 1
        for x in range(80):
            edge = spread * (1 + 0.35 * (noise.fbm(x / 6.0, y / 3.0 + 50) - 0.5))
            off = x + 0.5 - peak_x
            if abs(off) > edge:
                continue
            ridge = noise.fbm(x / 4.0 + y / 9.0, y / 2.5 + 70)
            snow = y < peak_y + 14 + 6 * (noise.at(x / 3.0, 5.0) - 0.5)
            if snow:
                cv.shade(x, y, GREY, WHITE, 4 if off < 0 or ridge > 0.55 else 2)
            elif off < -2 or (off < 3 and ridge > 0.5):
                cv.shade(x, y, BLACK, GREY, 2 + int(ridge * 3))
            else:
                cv.shade(x, y, BLACK, DARKGREY, 1 + int(ridge * 3))
    label(cv, 101, "2 917 m")

    # Forest on the foothills, far trees first.
    for y in range(150, 190):
        for x in range(80):
            off = abs(x + 0.5 - peak_x)
            meadow = 158 + 10 * noise.fbm(x / 12.0, 130) - 6
            if y >= 176 or (off > (y - peak_y) * 0.55 * 0.85 and y > meadow):
                hill = noise.fbm(x / 10.0, y / 3.0 + 120)
                cv.gradient_cell(x, y, [BLACK, GREEN, LGREEN], 0.35 + 0.4 * hill)
    for row_y, count, size, dark, light in [(166, 16, 9, BLACK, GREEN), (176, 12, 13, GREEN, LGREEN),
                                            (187, 9, 18, GREEN, LGREEN)]:
        for _ in range(count):
            tree(cv, rnd.uniform(2, 78), 2 * row_y + rnd.randrange(-2, 3), size + rnd.randrange(-2, 3), dark, light)
    cv.flatten()
    for x in range(80):
        cv.put(x, 189, rnd.choice("▀▀▀▀▄"), LGREEN, GREEN)
        if rnd.random() < 0.15:
            cv.put(x, 188, rnd.choice("*°∙\""), rnd.choice([YELLOW, LRED, LMAGENTA, WHITE]), None)
    label(cv, 188, "0 m")

    # Soil with roots and stones, then rock in bands.
    for y in range(190, 250):
        for x in range(80):
            grain = noise.fbm(x / 5.0, y / 2.0 + 200)
            if y < 228:
                cv.shade(x, y, BROWN, BLACK if grain < 0.5 else YELLOW, int(abs(grain - 0.5) * 7))
            else:
                band = int((y + 2.5 * math.sin(x / 7.0 + y / 30.0) + 1.5 * grain) / 3) % 6
                low, high, level = [(BROWN, YELLOW, 1), (RED, BROWN, 2), (BROWN, RED, 1), (BLACK, DARKGREY, 2),
                                    (BLACK, GREY, 1), (BLACK, DARKGREY, 3)][band]
                cv.shade(x, y, low, high, level + (1 if grain > 0.62 else 0))
    for _ in range(14):
        x, y = rnd.uniform(3, 77), rnd.uniform(195, 226)
        a, b = rnd.uniform(1.5, 4.5), rnd.uniform(0.8, 1.8)
        for yy in range(int(y - b), int(y + b) + 1):
            for xx in range(int(x - a), int(x + a) + 1):
                if ((xx + 0.5 - x) / a) ** 2 + ((yy + 0.5 - y) / b) ** 2 <= 1:
                    lit = (xx - x) + (yy - y) * 2 < 0
                    cv.shade(xx, yy, GREY if lit else BLACK, WHITE if lit else DARKGREY, 2)
    for _ in range(9):
        x = rnd.randrange(2, 78)
        for y in range(190, 190 + rnd.randrange(8, 26)):
            step = rnd.choice([-1, 0, 0, 1])
            x = max(0, min(79, x + step))
            cv.put(x, y, {-1: "/", 0: "│", 1: "\\"}[step], BLACK, None)
    fish = ["  ╓╖╓╖╓╖    ", "═╬╬╬╬╬╬╬═(°>", "  ╙╜╙╜╙╜    "]
    for j, line in enumerate(fish):
        for i, ch in enumerate(line):
            if ch != " ":
                cv.put(50 + i, 214 + j, ch, WHITE if ch in "°>(" else GREY, None)
    label(cv, 220, "-30 m")

    # The crystal cave with its lake.
    for y in range(250, 300):
        for x in range(80):
            wall = 6 + 5 * noise.fbm(y / 6.0, 300) + (3 if y < 254 or y > 296 else 0)
            inside = wall < x < 80 - wall - 3 * noise.fbm(y / 5.0, 310)
            hang = 252 + 26 * max(0.0, noise.at(x / 1.6, 320) - 0.5) + 2 * noise.at(x / 6.0, 321)
            rise = 297 - 20 * max(0.0, noise.at(x / 1.6, 330) - 0.55)
            if inside and hang < y < rise:
                cv.put(x, y, " ", GREY, BLACK)
            else:
                rock = noise.fbm(x / 4.0, y / 2.0 + 340)
                cv.shade(x, y, BLACK, DARKGREY, 1 + int(rock * 3.5))
    for y in range(284, 296):
        for x in range(18, 62):
            ch = cv.get(x, y)
            if ch[0] == " " and ch[2] == BLACK and abs(x + 0.5 - 40) < 22 * math.sqrt(max(0.0, 1 - ((y - 283) / 13.0) ** 2)):
                wave = noise.at(x / 4.0, y * 1.5 + 350)
                cv.shade(x, y, BLUE, LBLUE, 1 if wave < 0.5 else 2 if wave < 0.8 else 0)
    for cx, cy, colour, glow in [(14, 270, LCYAN, CYAN), (63, 262, LMAGENTA, MAGENTA), (30, 292, LMAGENTA, MAGENTA),
                                 (66, 286, LCYAN, CYAN), (46, 258, LCYAN, CYAN)]:
        for dy in range(-2, 3):
            for dx in range(-4, 5):
                if cv.get(cx + dx, cy + dy)[0] == " " and abs(dx) / 4 + abs(dy) / 2 <= 1.2:
                    cv.put(cx + dx, cy + dy, "░", glow, BLACK)
        for dx, h in [(-1, 1), (0, 2), (1, 1), (2, 0)]:
            for k in range(h + 1):
                cv.put(cx + dx, cy - k, "▄" if k == h else "█", colour, glow if k < h else BLACK)
    cv.center(277, "~ the crystal cave ~", DARKGREY, BLACK)
    label(cv, 268, "-1 200 m")

    # Fire.
    for y in range(300, rows - 6):
        for x in range(80):
            flame = noise.fbm(x / 5.0, (y - 300) / 1.2 + 400)
            t = (y - 300) / 30.0 + (flame - 0.5) * 0.9
            cv.gradient_cell(x, y, [BLACK, RED, LRED, BROWN, YELLOW], t)
    hot = [WHITE, YELLOW, YELLOW, YELLOW, YELLOW, YELLOW, YELLOW, YELLOW, YELLOW, WHITE]
    w = word_width("THE END", gap=2)
    draw_word(cv, "THE END", (80 - w) // 2, 2 * 322, hot, shadow=RED, gap=2)
    cv.flatten()
    label(cv, 310, "-35 km")
    for y in range(rows - 6, rows):
        for x in range(80):
            cv.put(x, y, " ", GREY, BLACK)
    cv.center(rows - 4, "Kestrel  ·  340 rows, drawn for this viewer", DARKGREY)
    cv.center(rows - 2, "Home goes back up to the stars", GREY)
    return cv.encode(sauce=dict(title="Descent"))


PIECES = {
    "KESTREL.ANS": kestrel_ans,
    "SUNSET50.ANS": sunset50,
    "PALETTE.ANS": palette_ans,
    "SCROLLER.ANS": scroller,
    "KESTREL.NFO": kestrel_nfo,
}


def main(argv):
    out = argv[1] if len(argv) > 1 else os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "samples")
    for name, make in PIECES.items():
        data = make()
        with open(os.path.join(out, name), "wb") as f:
            f.write(data)
        print(f"{name}: {len(data)} bytes")


if __name__ == "__main__":
    main(sys.argv)
