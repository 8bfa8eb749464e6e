#!/usr/bin/env python3
"""Writes the seeds too long to write by hand: for the loading loop, files
longer than one 64512-byte block of the stream reader, with sequences across
a block's edge, ending on it, starting on its last byte and a digit run across
it, and short sequences with ":", "=" or "?" at each of their places and
parameters of 9 and 10 digits; for the mask file, lines across the
16384-byte buffer of a DOS text file. Standard library only, and the same
bytes every time: run it again after changing it, and commit the files.

    fuzz/make_long_seeds.py    # fuzz/corpus/loading/{edge,place}-*.ans, fuzz/corpus/masks/edge-*.msk
"""
import pathlib

BLOCK = 64512
ESC = b"\x1b"
CORPORA = pathlib.Path(__file__).resolve().parent / "corpus"
TEXT_BUFFER = 16384


def art(length):
    """ANSI art of exactly `length` bytes: coloured shade runs in 80-column
    rows, so that mutations of the filler still meet sequences."""
    out = bytearray()
    row = 0
    while len(out) < length:
        colour = 31 + row % 7
        line = ESC + b"[0;%d;4%dm" % (colour, row % 8) + bytes([0xB0 + row % 3]) * 40
        line += ESC + b"[1m" + b"\xdb" * 20 + ESC + b"[5;44m" + b"\xdf" * 20 + b"\r\n"
        out += line
        row += 1
    del out[length:]
    # A sequence cut off at the end would swallow what is placed after it.
    cut = out.rfind(ESC)
    if cut >= 0 and not any(0x40 <= b <= 0x7E for b in out[cut + 2:]):
        out[cut:] = b"." * (length - cut)
    return bytes(out)


def pad_to(data, offset):
    """`data` filled up with art to `offset` bytes."""
    return data + art(offset - len(data))


def placed(at, sequence, tail=b"X\r\n"):
    """Art, then `sequence` starting at file offset `at`, then a tail."""
    return pad_to(b"", at) + sequence + tail + art(200)


def two_blocks():
    """A cursor save before the first edge, a move across it and a restore;
    a clear across the second edge and a private mode after it."""
    data = pad_to(b"", BLOCK - 4) + ESC + b"[s" + ESC + b"[10A" + ESC + b"[u" + b"Y\r\n"
    data = pad_to(data, 2 * BLOCK - 2) + ESC + b"[2J" + ESC + b"[?7h" + b"Z"
    return data + art(5000)


SEEDS = {
    # ESC [ on the last two bytes of the first block, parameters in the next.
    "edge-across.ans": placed(BLOCK - 2, ESC + b"[1;33;44mX" + ESC + b"[2;5H"),
    # ESC the last byte of the block, "[" the first of the next.
    "edge-esc-last.ans": placed(BLOCK - 1, ESC + b"[0;31m"),
    # The final byte of the sequence is the block's last byte.
    "edge-final-last.ans": placed(BLOCK - len(b"\x1b[1;32m"), ESC + b"[1;32m"),
    # The block's last byte is a digit of the first parameter.
    "edge-digit-last.ans": placed(BLOCK - 3, ESC + b"[12;40H"),
    # A run of 24 digits across the edge, then more parameters.
    "edge-digit-run.ans": placed(BLOCK - 12, ESC + b"[" + b"0" * 22 + b"37;0044m"),
    # A lone ESC as the very last byte of a file of exactly one block.
    "edge-lone-esc.ans": art(BLOCK - 1) + ESC,
    # Both edges of a file of three blocks.
    "edge-two-blocks.ans": two_blocks(),
}


def at_each_place(byte):
    """`byte` put at each place of short sequences, from right after "[" to
    past the eight bytes the loop's memo reads, for a colour, a move and a
    position; each line ends in text that shows where the sequence ended."""
    out = bytearray()
    for final in (b"m", b"C", b"H"):
        body = b"1;3;44" + final
        for place in range(len(body) + 2):
            out += ESC + b"[" + body[:place] + byte + body[place:] + b"Xy\r\n"
        # The byte twice, and after a parameter of nine digits.
        out += ESC + b"[" + byte + byte + b"5" + final + b"Xy\r\n"
        out += ESC + b"[123456789" + byte + b"2" + final + b"Xy\r\n"
    return bytes(out)


def long_numbers():
    """Parameters of nine and ten digits, around 2^31 and 2^32, first and
    later, in colours, moves and positions."""
    out = bytearray()
    for number in (b"123456789", b"999999999", b"1234567890", b"2147483647", b"2147483648", b"4294967295",
                   b"4294967297", b"0000000005"):
        for final in (b"m", b"C", b"D", b"A", b"B", b"H"):
            out += ESC + b"[" + number + final + b"Ab" + ESC + b"[1;" + number + final + b"Cd\r\n"
    return bytes(out)


SEEDS.update({
    "place-colon.ans": at_each_place(b":"),
    "place-equals.ans": at_each_place(b"="),
    "place-question.ans": at_each_place(b"?"),
    "place-long-numbers.ans": long_numbers(),
})


def mask_lines(length):
    """Mask lines of exactly `length` bytes."""
    masks = [b"*.ANS", b"*.NFO", b"A*.*", b"?.TXT", b"*.*", b"PACK.*"]
    out = bytearray()
    k = 0
    while len(out) < length:
        out += masks[k % len(masks)] + b"\r\n"
        k += 1
    del out[length - 2:]
    return bytes(out) + b"\r\n"


MASK_SEEDS = {
    # CR the buffer's last byte, LF the first of the next fill.
    "edge-crlf.msk": mask_lines(TEXT_BUFFER + 1) + b"*.DIZ\r\n",
    # A line of more than 12 characters across the edge: cut, the rest skipped.
    "edge-long-line.msk": mask_lines(TEXT_BUFFER - 6) + b"LONGER*.ANSI_AND_MORE\r\n*.NFO\r\n",
    # 1Ah right after the edge.
    "edge-eof.msk": mask_lines(TEXT_BUFFER) + b"\x1a*.TXT\r\n",
}


def main():
    for corpus, seeds in (("loading", SEEDS), ("masks", MASK_SEEDS)):
        (CORPORA / corpus).mkdir(parents=True, exist_ok=True)
        for name, data in seeds.items():
            (CORPORA / corpus / name).write_bytes(data)
            print(f"{corpus}/{name}: {len(data)} bytes")


if __name__ == "__main__":
    main()
