#!/usr/bin/env python3
"""Draws the program's icon in the 16 standard VGA colours and writes it as 4-bit palette PNGs: the
32 x 32 original (resources/pelarion.png) and the sizes the desktop asks for (resources/icons/
pelarion-N.png). Each size is drawn at its own resolution from one set of proportions, so every size is
sharp. Standard library only; run it again after a change."""
import math
import os
import struct
import zlib

SIZES = (16, 24, 32, 48, 64, 128, 256)
PALETTE = [
    (0, 0, 0), (128, 0, 0), (0, 128, 0), (128, 128, 0),
    (0, 0, 128), (128, 0, 128), (0, 128, 128), (192, 192, 192),
    (128, 128, 128), (255, 0, 0), (0, 255, 0), (255, 255, 0),
    (0, 0, 255), (255, 0, 255), (0, 255, 255), (255, 255, 255),
]
BLACK, NAVY, TEAL, SILVER, GRAY, RED, LIME, YELLOW, WHITE, AQUA = 0, 4, 6, 7, 8, 9, 10, 11, 15, 14
TRANSPARENT = 13  # fuchsia stands for "no colour" and is made transparent in the PNG


def draw(size):
    """The icon at size x size pixels. Positions are those of the 32 px drawing scaled by k; a line one
    pixel wide at 32 px is lw pixels wide, a whole number of pixels and never less than one."""
    k = size / 32
    lw = max(1, int(k))
    px = [[TRANSPARENT] * size for _ in range(size)]

    # A navy tile with rounded corners, a black outline and a silver inner rim, each lw wide. All layers
    # share the corners' centres; r * r + 1 rather than r * r joins the round to the edges without a notch.
    corner = round(4 * k)

    def inside(x, y, layer):
        lo, hi = layer * lw, size - 1 - layer * lw
        r = max(0, corner - lo)
        if x < lo or x > hi or y < lo or y > hi:
            return False
        cx = min(max(x, lo + r), hi - r)
        cy = min(max(y, lo + r), hi - r)
        return (x - cx) ** 2 + (y - cy) ** 2 <= r * r + 1

    for y in range(size):
        for x in range(size):
            if inside(x, y, 2):
                px[y][x] = NAVY
            elif inside(x, y, 1):
                px[y][x] = SILVER
            elif inside(x, y, 0):
                px[y][x] = BLACK

    def fill(x0, y0, x1, y1, colour):  # the rectangle [x0, x1) x [y0, y1)
        for y in range(y0, y1):
            for x in range(x0, x1):
                px[y][x] = colour

    left, right = round(4 * k), round(28 * k)

    # The zero line and a decaying wave above it, both lw thick: the wave is a one-pixel curve through
    # the columns, each step joined vertically, then widened to an lw x lw pen.
    axis = round(12.5 * k - lw / 2)
    fill(left, axis, right, axis + lw, GRAY)
    before, after = lw // 2, lw - 1 - lw // 2  # the pen's reach either side of the curve's pixel
    first, last = left + before, right - 1 - after
    curve = []
    prev = None
    for x in range(first, last + 1):
        t = (x - first) / (last - first)
        centre = (12.5 - 7.0 * math.exp(-1.6 * t) * math.sin(2 * math.pi * 2.2 * t)) * k
        y = int(round(centre - (lw % 2) / 2))
        if prev is not None:
            curve += [(x, yy) for yy in range(min(prev, y), max(prev, y) + 1)]
        curve.append((x, y))
        prev = y
    for x, y in curve:
        fill(x - before, y - before, x + after + 1, y + after + 1, LIME)

    # A level chart: one bar per statistic, the last in red, each with a white cap, on a silver base.
    bars = [(6, YELLOW), (9, YELLOW), (5, AQUA), (8, YELLOW), (3, AQUA), (7, RED)]
    pitch = round(4 * k)
    base = round(28 * k)
    for i, (height, colour) in enumerate(bars):
        x0 = left + i * pitch + lw
        top = base - max(1, round(height * k))
        fill(x0, top, x0 + pitch - lw, base, colour)
        fill(x0, top - lw, x0 + pitch - lw, top, WHITE)
    fill(left, base, right, base + lw, SILVER)
    return px


def png(pixels):
    size = len(pixels)

    def chunk(tag, body):
        data = tag + body
        return struct.pack(">I", len(body)) + data + struct.pack(">I", zlib.crc32(data) & 0xFFFFFFFF)

    raw = b""
    for row in pixels:
        raw += b"\0" + bytes((row[i] << 4) | row[i + 1] for i in range(0, size, 2))
    plte = b"".join(bytes(c) for c in PALETTE)
    trns = bytes(0 if i == TRANSPARENT else 255 for i in range(16))
    return (b"\x89PNG\r\n\x1a\n"
            + chunk(b"IHDR", struct.pack(">IIBBBBB", size, size, 4, 3, 0, 0, 0))
            + chunk(b"PLTE", plte) + chunk(b"tRNS", trns)
            + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


if __name__ == "__main__":
    resources = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "resources")
    os.makedirs(os.path.join(resources, "icons"), exist_ok=True)
    for size in SIZES:
        name = "pelarion.png" if size == 32 else os.path.join("icons", "pelarion-%d.png" % size)
        with open(os.path.join(resources, name), "wb") as f:
            f.write(png(draw(size)))
