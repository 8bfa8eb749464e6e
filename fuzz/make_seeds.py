#!/usr/bin/env python3
"""Writes the seeds of the fuzz targets whose inputs are easier made than
written by hand: console fonts (PSF1 and PSF2, plain and gzip-compressed,
whole and damaged), key scripts, terminal input, command lines, pictures
for the graphics viewer and --render in every mode and cell size the input's
size picks, and the loading loop's paced and keyed mode. Standard library
only, and the same bytes every time: run it again after changing it, and
commit the files.

    fuzz/make_seeds.py
"""
import gzip
import pathlib
import struct

CORPORA = pathlib.Path(__file__).resolve().parent / "corpus"
ESC = b"\x1b"


def write(target, name, data):
    folder = CORPORA / target
    folder.mkdir(parents=True, exist_ok=True)
    (folder / name).write_bytes(data)


def glyphs(count, height):
    """A glyph a code: its number's bits, shifted a line down each line."""
    return bytes(((code >> (line % 8)) | (line << 4)) & 0xFF for code in range(count) for line in range(height))


def psf2(count, height, header=32, width=8, glyph_bytes=None, table=b""):
    glyph_bytes = height if glyph_bytes is None else glyph_bytes
    head = struct.pack("<8I", 0x864AB572, 0, header, 1 if table else 0, count, glyph_bytes, height, width)
    return head + b"\0" * (header - 32) + glyphs(count, height) + table


def gz(data):
    return gzip.compress(data, mtime=0)


def psf_seeds():
    write("psf", "psf1-256x16.psf", b"\x36\x04\x00\x10" + glyphs(256, 16))
    write("psf", "psf1-512x8.psf", b"\x36\x04\x01\x08" + glyphs(512, 8))
    write("psf", "psf1-table.psf.gz", gz(b"\x36\x04\x02\x0e" + glyphs(256, 14) + b"\x41\x00\xff\xff" * 4))
    write("psf", "psf1-cut.psf", b"\x36\x04\x00\x10" + glyphs(100, 16))
    write("psf", "psf1-zero-high.psf", b"\x36\x04\x00\x00")
    write("psf", "psf2-256x16.psf.gz", gz(psf2(256, 16)))
    write("psf", "psf2-long-header.psf", psf2(256, 8, header=48))
    write("psf", "psf2-short-header.psf", psf2(16, 8, header=31)[:300])
    write("psf", "psf2-wide.psf", psf2(16, 16, width=9, glyph_bytes=32))
    write("psf", "psf2-bytes-differ.psf", psf2(16, 16, glyph_bytes=17))
    write("psf", "psf2-table.psf", psf2(32, 8, table=b"A\xff" * 32))
    write("psf", "psf2-many.psf", psf2(70000, 1)[:32 + 64])
    write("psf", "gzip-cut.psf.gz", gz(psf2(256, 16))[:60])
    write("psf", "not-a-font.psf", b"PSF?")


def key_script_seeds():
    write("key_script", "named.keys", b"Enter Esc Up Down Left Right PgUp PgDn Home End Space Plus Minus")
    write("key_script", "function.keys", b"F1 F2 F3 F4 F5 F6 F7 F8 F9 F10")
    write("key_script", "quoted.keys", b"'a' 'Z' ' ' ''' '~' '\\' '|'\t'1'\n'?'")
    write("key_script", "waits.keys", b"wait:0 wait:999999999 wait:1000000000 wait:12x wait:")
    write("key_script", "captures.keys", b"png:out.png screen:rows.bin png: screen:a'b'c wait:5 Esc")
    write("key_script", "bad.keys", b"Enter F11 Esc")
    write("key_script", "blanks.keys", b"\r\n\t  Up\r\n\r\nDown  ")


def terminal_keys_seeds():
    # The first byte says where the reads are cut and how long they wait.
    seeds = {
        "cursor.in": b"\x00\x1b[A\x1b[B\x1b[C\x1b[D\x1bOA\x1bOH\x1b[H\x1b[F",
        "tilde.in": b"\x55\x1b[1~\x1b[5~\x1b[6~\x1b[11~\x1b[24~\x1b[200~x\x1b[201~",
        "ss3.in": b"\xaa\x1bOP\x1bOQ\x1bOM\x1bOk\x1bOp\x1bOy\x1bO5A",
        "linux.in": b"\x0f\x1b[[A\x1b[[E\x1b[[",
        "alt.in": b"\xff\x1b\x1b[A\x1b\x1bOB\x1b[1;3C\x1b[1;9D\x1b\x1bx\x1bx\x1b\x1b",
        "lone-esc.in": b"\x80\x1b",
        "controls.in": b"\x01\x03\x08\x09\x0a\x0d\x1a\x1c\x1f\x7f\x00 a",
        "utf8.in": b"\x10\xc3\xa9\xe2\x96\x88\xe2\x96\xf0\x9f\x98\x80\xc3\xff\x80",
        "endless.in": b"\x33\x1b[" + b"1;" * 30 + b"~a\x1bO" + b"7" * 40 + b"Pb",
    }
    for name, data in seeds.items():
        write("terminal_keys", name, data)


def options_seeds():
    lines = {
        "display.args": [b"--display=none", b"--keys=Enter wait:5", b"--clock=real", b"."],
        "separate.args": [b"--display", b"terminal", b"--heap", b"64M", b"--font", b"own", b"--keys", b"Esc"],
        "render.args": [b"--render=out.png", b"--rows=50", b"--ice", b"art.ans"],
        "render-dir.args": [b"--render=pics/", b"a.ans", b"b.ans", b"--heap=1G"],
        "info.args": [b"--info", b"a.ans", b"--info=json", b"b.ans"],
        "mount.args": [b"--mount=E:/", b"--mount=F:/tmp", b"--mount=G:pack.zip", b"--", b"-x"],
        "help.args": [b"-h", b"--bogus"],
        "version.args": [b"--version"],
        "clash.args": [b"--render=x.png", b"--display=none", b"a"],
        "bad.args": [b"--rows=30", b"--heap=12Q", b"--info=", b"--mount=EE"],
    }
    for name, args in lines.items():
        write("options", name, b"\0".join(args))


def art_row(row):
    colour = 31 + row % 7
    return (ESC + b"[0;%d;4%dm" % (colour, row % 8) + bytes([0xB0 + row % 3]) * 30 + ESC + b"[1m" +
            b"\xdb" * 20 + ESC + b"[5;44m" + b"\xdf" * 20 + ESC + b"[s" + ESC + b"[2A" + b"x" + ESC + b"[u" +
            b"\r\n")


def picture(size):
    """ANSI art of exactly `size` bytes, with clears, moves and a saved cursor."""
    out = ESC + b"[2J" + ESC + b"[10;70H" + b"corner" + ESC + b"[H"
    row = 0
    while len(out) < size:
        out += art_row(row)
        if row % 13 == 12:
            out += ESC + b"[2J"
        row += 1
    return out[:size].ljust(size, b".")


def graphics_seeds():
    # The size picks the model (bit 0), bright backgrounds (bit 1), the cell
    # size (size / 4 % 5) and the mode (size / 20 % modes).
    for i, size in enumerate([401, 402, 407, 413, 1600, 1621, 2046, 2091, 3003, 3020, 4142, 7777]):
        write("graphics", "art-%02d.ans" % i, picture(size))
    write("graphics", "long-rows.ans", b"\xdb" * 80 * 120 + b"\r\n" * 40)
    # Taller than a screen of the smallest cells, in both models and several
    # cell sizes: short rows, so that the window scrolls over a few pages.
    for i, size in enumerate([5200, 5205, 5214, 5219, 9612, 9633]):
        rows = b"".join(ESC + b"[3%dm%02d\xdb\xdb\r\n" % (r % 8, r % 100) for r in range(size // 11 + 1))
        write("graphics", "tall-%d.ans" % i, rows[:size])
    # Every foreground on every background (bright ones by blink, as bright
    # backgrounds have them) in each of the three shades: more blended
    # colours than the palette holds, so that the nearest one is taken.
    cells = b""
    for fg in range(16):
        for bg in range(16):
            sgr = b"0;%s%d;%s%d" % (b"1;" if fg > 7 else b"", 30 + fg % 8, b"5;" if bg > 7 else b"", 40 + bg % 8)
            cells += ESC + b"[" + sgr + b"m\xb0\xb1\xb2"
    size = len(cells) + (2 - len(cells) % 4) % 4  # bright backgrounds: size % 4 is 2 or 3
    write("graphics", "palette-full.ans", cells.ljust(size, b"."))
    # Both models, with and without bright backgrounds.
    colours = extended_colours()
    for model_bright in range(4):
        size = len(colours) + (model_bright - len(colours) % 4) % 4
        write("graphics", "extended-colours-%d.ans" % model_bright, colours.ljust(size, b"."))


def render_seeds():
    for i, size in enumerate([300, 301, 302, 303, 2500, 9001]):
        write("render", "art-%d.ans" % i, picture(size))
    write("render", "extended-colours.ans", extended_colours())
    write("render", "empty.ans", b"")
    write("render", "eof-mark.ans", b"text\x1ahidden")
    write("render", "sauce.ans", b"hi\x1aSAUCE00" + b" " * 120)
    # A record with a title, an author and a group, which the PNG carries.
    record = (b"SAUCE00" + b"Fuzzed title".ljust(35) + b"\x8e\x99 author".ljust(20) + b"group".ljust(20) +
              b"19960704" + struct.pack("<I", 30) + b"\x01\x01" + struct.pack("<4H", 80, 2, 0, 0) + b"\x00\x01" +
              b"IBM VGA".ljust(22, b"\0"))
    write("render", "sauce-titled.ans", ESC + b"[1;31mtitled art\r\n" + ESC + b"[0m\x1a" + record)


def loading_keyed_seeds():
    # FFh, settings (speed, 50 rows), the keys (line, character, scan code), the file.
    def keyed(settings, keys, file):
        return b"\xff" + bytes([settings, len(keys)]) + b"".join(bytes(k) for k in keys) + file

    art = picture(3000)
    write("loading", "keyed-esc.ans", keyed(3, [(2, 0x1B, 0x01)], art))
    write("loading", "keyed-arrows.ans", keyed(12, [(1, 0, 0x48), (3, 0, 0x50), (5, 0x0D, 0x1C)], art))
    write("loading", "keyed-late-esc.ans", keyed(7, [(1, 0x20, 0x39), (30, 0x1B, 0x01)], art))
    write("loading", "keyed-slow.ans", keyed(0, [(1, ord("q"), 0x10), (2, 0x1B, 0x01)], art[:600]))
    write("loading", "extended-colours.ans", extended_colours())
    write("loading", "keyed-none.ans", keyed(9, [], art[:1500] + b"\x1a" + art[1500:1800]))


def extended_colours():
    """38 and 48 with 5;n and 2;r;g;b: the 256-colour cube and grey ramp at
    their edges, true colours, values past 255, incomplete forms, and the
    forms among other parameters."""
    out = b""
    for n in [0, 7, 8, 15, 16, 17, 51, 100, 196, 230, 231, 232, 233, 240, 243, 250, 254, 255, 256, 999, 65535]:
        out += ESC + b"[38;5;%dm\xdb" % n + ESC + b"[48;5;%dm\xb1" % n
    for rgb in [(0, 0, 0), (255, 255, 255), (80, 80, 80), (128, 0, 0), (1, 2, 3), (300, 70000, 255), (170, 85, 0)]:
        out += ESC + b"[38;2;%d;%d;%dm\xdb" % rgb + ESC + b"[48;2;%d;%d;%dm\xb2" % rgb
    out += b"\r\n"
    for form in [b"38m", b"38;5m", b"38;5;m", b"38;2;1;2m", b"48;2;9m", b"38;7;1m", b"1;38;5;200;4m",
                 b"0;48;5;21;38;2;255;0;0;5m", b"38;5;12;48;5;3m", b"48;5;9;38m", b"38;;5;1m", b"38:5:1m"]:
        out += ESC + b"[" + form + b"x" + ESC + b"[0m"
    return out + b"\r\n"


if __name__ == "__main__":
    psf_seeds()
    key_script_seeds()
    terminal_keys_seeds()
    options_seeds()
    graphics_seeds()
    render_seeds()
    loading_keyed_seeds()
