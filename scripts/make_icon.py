#!/usr/bin/env python3
"""Draws the program's icon, a 32 x 32 picture in the 16 standard VGA colours, and writes it as a
4-bit palette PNG (resources/pelarion.png). Standard library only; run it again after a change."""
import math
import os
import struct
import zlib

SIZE = 32
PALETTE = [
    (0, 0, 0), (128, 0, 0), (0, 128, 0), (128, 128, 0),
    (0, 0, 128), (128, 0, 128), (0, 128, 128), (192, 192, 192),
    (128, 128, 128), (255, 0, 0), (0, 255, 0), (255, 255, 0),
    (0, 0, 255), (255, 0, 255), (0, 255, 255), (255, 255, 255),
]
BLACK, NAVY, TEAL, SILVER, GRAY, RED, LIME, YELLOW, WHITE, AQUA = 0, 4, 6, 7, 8, 9, 10, 11, 15, 14
TRANSPARENT = 13  # fuchsia stands for "no colour" and is made transparent in the PNG


def draw():
    px = [[TRANSPARENT] * SIZE for _ in range(SIZE)]

    # A navy tile with rounded corners, a black outline and a silver inner rim.
    def inside(x, y, inset):
        r = 4 - inset if inset < 4 else 0
        lo, hi = inset, SIZE - 1 - inset
        if x < lo or x > hi or y < lo or y > hi:
            return False
        cx = min(max(x, lo + r), hi - r)
        cy = min(max(y, lo + r), hi - r)
        return (x - cx) ** 2 + (y - cy) ** 2 <= r * r + 1

    for y in range(SIZE):
        for x in range(SIZE):
            if inside(x, y, 2):
                px[y][x] = NAVY
            elif inside(x, y, 1):
                px[y][x] = SILVER
            elif inside(x, y, 0):
                px[y][x] = BLACK

    # The zero line and a decaying wave above it.
    axis = 12
    for x in range(4, 28):
        px[axis][x] = GRAY
    prev = None
    for x in range(4, 28):
        t = (x - 4) / 23.0
        y = axis - 7.0 * math.exp(-1.6 * t) * math.sin(2 * math.pi * 2.2 * t)
        y = int(round(y))
        if prev is not None:
            for yy in range(min(prev, y), max(prev, y) + 1):
                px[yy][x] = LIME
        px[y][x] = LIME
        prev = y

    # A level chart: one bar per statistic, the tallest in red.
    bars = [(5, 6, YELLOW), (9, 9, YELLOW), (13, 5, AQUA), (17, 8, YELLOW), (21, 3, AQUA), (25, 7, RED)]
    base = 27
    for left, height, colour in bars:
        for y in range(base - height + 1, base + 1):
            for x in range(left, left + 3):
                px[y][x] = colour
        for x in range(left, left + 3):
            px[base - height][x] = WHITE
    for x in range(4, 28):
        px[base + 1][x] = SILVER
    return px


def png(pixels):
    def chunk(tag, body):
        data = tag + body
        return struct.pack(">I", len(body)) + data + struct.pack(">I", zlib.crc32(data) & 0xFFFFFFFF)

    raw = b""
    for row in pixels:
        raw += b"\0" + bytes((row[i] << 4) | row[i + 1] for i in range(0, SIZE, 2))
    plte = b"".join(bytes(c) for c in PALETTE)
    trns = bytes(0 if i == TRANSPARENT else 255 for i in range(16))
    return (b"\x89PNG\r\n\x1a\n"
            + chunk(b"IHDR", struct.pack(">IIBBBBB", SIZE, SIZE, 4, 3, 0, 0, 0))
            + chunk(b"PLTE", plte) + chunk(b"tRNS", trns)
            + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


if __name__ == "__main__":
    out = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "resources", "pelarion.png")
    with open(out, "wb") as f:
        f.write(png(draw()))
