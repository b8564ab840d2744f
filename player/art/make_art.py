#!/usr/bin/env python3
"""Draws Player's own art: the window background (608 x 418, 24-bit BMP) and the icon (PNG).

Run it from anywhere; it rewrites background.bmp and icon-*.png beside itself. Only the standard
library is used and the output is the same on every run, so the committed files can be checked.

The window shows the top-left 418 x 385 pixels of the background. The layout follows the
window's controls (pixels): the heading at 121,16, the list at 17,56 (383 x 210), the text box
at 17,288 (383 x 25) and the command labels at y 336 (67 x 20 each). The strip behind the
labels is kept light, so that a label whose background turns transparent under the mouse stands
out clearly from the tan of its normal look.
"""

import math
import os
import struct
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))

WIDTH, HEIGHT = 608, 418
SHOWN_W, SHOWN_H = 418, 385

PAPER_LIGHT = (240, 228, 196)
PAPER_DARK = (196, 164, 112)
INK = (92, 52, 22)
SEAL = (168, 36, 28)
STRIP = (250, 242, 220)


def mix(a, b, t):
    t = max(0.0, min(1.0, t))
    return tuple(a[i] + (b[i] - a[i]) * t for i in range(3))


def noise(x, y):
    """Deterministic value noise in [0, 1) from an integer hash."""
    n = (x * 374761393 + y * 668265263) & 0xFFFFFFFF
    n = ((n ^ (n >> 13)) * 1274126177) & 0xFFFFFFFF
    return ((n ^ (n >> 16)) & 0xFFFF) / 65536.0


def smooth_noise(x, y, cell):
    gx, gy = x / cell, y / cell
    x0, y0 = int(math.floor(gx)), int(math.floor(gy))
    fx, fy = gx - x0, gy - y0
    fx, fy = fx * fx * (3 - 2 * fx), fy * fy * (3 - 2 * fy)
    top = noise(x0, y0) * (1 - fx) + noise(x0 + 1, y0) * fx
    bottom = noise(x0, y0 + 1) * (1 - fx) + noise(x0 + 1, y0 + 1) * fx
    return top * (1 - fy) + bottom * fy


class Canvas:
    def __init__(self, width, height):
        self.w, self.h = width, height
        self.px = [[(0.0, 0.0, 0.0)] * width for _ in range(height)]

    def blend(self, x, y, colour, alpha):
        if 0 <= x < self.w and 0 <= y < self.h and alpha > 0:
            self.px[y][x] = mix(self.px[y][x], colour, alpha)

    def rect(self, x0, y0, x1, y1, colour, alpha=1.0):
        for y in range(max(0, y0), min(self.h, y1)):
            for x in range(max(0, x0), min(self.w, x1)):
                self.blend(x, y, colour, alpha)

    def frame(self, x0, y0, x1, y1, colour, width=1, alpha=1.0):
        self.rect(x0, y0, x1, y0 + width, colour, alpha)
        self.rect(x0, y1 - width, x1, y1, colour, alpha)
        self.rect(x0, y0 + width, x0 + width, y1 - width, colour, alpha)
        self.rect(x1 - width, y0 + width, x1, y1 - width, colour, alpha)

    def diamond(self, cx, cy, r, colour, alpha=1.0):
        for y in range(int(cy - r - 1), int(cy + r + 2)):
            for x in range(int(cx - r - 1), int(cx + r + 2)):
                d = abs(x + 0.5 - cx) + abs(y + 0.5 - cy)
                self.blend(x, y, colour, alpha * max(0.0, min(1.0, r - d + 0.5)))

    def disc(self, cx, cy, r, colour, alpha=1.0):
        for y in range(int(cy - r - 1), int(cy + r + 2)):
            for x in range(int(cx - r - 1), int(cx + r + 2)):
                d = math.hypot(x + 0.5 - cx, y + 0.5 - cy)
                self.blend(x, y, colour, alpha * max(0.0, min(1.0, r - d + 0.5)))

    def hline(self, x0, x1, y, colour, alpha=1.0):
        self.rect(x0, y, x1, y + 1, colour, alpha)

    def bytes_rgb(self, y):
        return bytes(int(round(c)) for p in self.px[y] for c in p)


def paper(c):
    """Parchment: light in the middle of the shown part, darker to its edges, with fibres."""
    cx, cy = SHOWN_W / 2, SHOWN_H / 2
    for y in range(c.h):
        for x in range(c.w):
            dx, dy = (x - cx) / (SHOWN_W / 2), (y - cy) / (SHOWN_H / 2)
            edge = min(1.0, (dx * dx + dy * dy) ** 1.5 * 0.55)
            grain = smooth_noise(x, y, 23) * 0.6 + smooth_noise(x, y, 7) * 0.3
            fibre = smooth_noise(x * 4, y // 3, 11)
            base = mix(PAPER_LIGHT, PAPER_DARK, edge + (grain - 0.45) * 0.35)
            if fibre > 0.82:
                base = mix(base, PAPER_DARK, (fibre - 0.82) * 2.0)
            c.px[y][x] = base


def cloud(c, cx, cy, scale, alpha):
    """A curl of auspicious cloud made of overlapping rings."""
    for ox, oy, r in ((0, 0, 9), (11, -4, 7), (20, 1, 6), (-9, 3, 6)):
        x0, y0, rr = cx + ox * scale, cy + oy * scale, r * scale
        for y in range(int(y0 - rr - 2), int(y0 + rr + 3)):
            for x in range(int(x0 - rr - 2), int(x0 + rr + 3)):
                d = math.hypot(x + 0.5 - x0, y + 0.5 - y0)
                ring = max(0.0, 1.0 - abs(d - rr) / 0.9)
                if y + 0.5 <= y0 + rr * 0.35:
                    c.blend(x, y, INK, alpha * ring)


def seal(c, x0, y0, size):
    """A red seal with a nested-square mark cut into it (no script on it), its edge worn."""
    c.rect(x0, y0, x0 + size, y0 + size, SEAL, 0.9)
    step = size // 6
    for i, colour in ((1, STRIP), (2, SEAL)):
        c.frame(x0 + i * step, y0 + i * step, x0 + size - i * step, y0 + size - i * step, colour,
                max(1, step // 2), 0.85)
    c.rect(x0 + size // 2 - 2, y0 + size // 2 - 2, x0 + size // 2 + 2, y0 + size // 2 + 2, STRIP,
           0.85)
    for i in range(size):
        if noise(i, 7) > 0.7:
            c.blend(x0 + i, y0, PAPER_LIGHT, 0.6)
        if noise(i, 9) > 0.7:
            c.blend(x0 + size - 1, y0 + i, PAPER_LIGHT, 0.6)


def background():
    c = Canvas(WIDTH, HEIGHT)
    paper(c)

    # Double frame round the part the window shows, with diamond corners.
    c.frame(3, 3, SHOWN_W - 3, SHOWN_H - 3, INK, 2, 0.85)
    c.frame(8, 8, SHOWN_W - 8, SHOWN_H - 8, INK, 1, 0.6)
    for cx, cy in ((8, 8), (SHOWN_W - 9, 8), (8, SHOWN_H - 9), (SHOWN_W - 9, SHOWN_H - 9)):
        c.diamond(cx + 0.5, cy + 0.5, 6, INK, 0.9)
        c.diamond(cx + 0.5, cy + 0.5, 2.5, SEAL, 0.9)

    # Rules either side of the heading, clouds above the list's corners, a seal at the right.
    for x0, x1 in ((22, 112), (306, 352)):
        c.hline(x0, x1, 30, INK, 0.7)
        c.hline(x0 + 6, x1 - 6, 34, INK, 0.45)
    for cx in (112, 306):
        c.diamond(cx + 0.5, 32, 4, SEAL, 0.9)
    cloud(c, 44, 22, 0.9, 0.45)
    seal(c, 364, 15, 30)

    # A soft shadow under the list and the text box, which paint their own colours.
    for x0, y0, x1, y1 in ((17, 56, 400, 266), (17, 288, 400, 313)):
        for i in range(1, 5):
            c.frame(x0 - i, y0 - i + 1, x1 + i, y1 + i, PAPER_DARK, 1, 0.18 * (5 - i) / 4)
    c.hline(17, 400, 276, INK, 0.3)
    c.diamond(208.5, 276.5, 3, INK, 0.5)

    # The light strip behind the command labels.
    c.rect(13, 330, 406, 363, STRIP, 0.92)
    c.frame(13, 330, 406, 363, INK, 1, 0.5)

    # Beyond the shown part: the paper goes on, with a second cloud band.
    for cx in range(440, 600, 48):
        cloud(c, cx, 200, 1.1, 0.35)
    return c


def write_bmp(path, c):
    """A 24-bit bitmap stored top-down (negative height), so that Player can show its pixels
    straight from the embedded file without decoding them."""
    row = c.w * 3
    pad = (4 - row % 4) % 4
    image = bytearray()
    for y in range(c.h):
        rgb = c.bytes_rgb(y)
        for x in range(c.w):
            image += bytes((rgb[3 * x + 2], rgb[3 * x + 1], rgb[3 * x]))
        image += b"\0" * pad
    header = struct.pack("<2sIHHI", b"BM", 14 + 40 + len(image), 0, 0, 14 + 40)
    info = struct.pack("<IiiHHIIiiII", 40, c.w, -c.h, 1, 24, 0, len(image), 3780, 3780, 0, 0)
    with open(path, "wb") as f:
        f.write(header + info + image)


def write_png(path, c, alpha):
    raw = bytearray()
    for y in range(c.h):
        raw.append(0)
        rgb = c.bytes_rgb(y)
        for x in range(c.w):
            raw += rgb[3 * x:3 * x + 3] + bytes((int(round(alpha[y][x] * 255)),))

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(
            ">I", zlib.crc32(kind + data) & 0xFFFFFFFF)

    ihdr = struct.pack(">IIBBBBB", c.w, c.h, 8, 6, 0, 0, 0)
    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", ihdr) +
                chunk(b"IDAT", zlib.compress(bytes(raw), 9)) + chunk(b"IEND", b""))


def icon(size):
    """A red seal with a rounded corner and a pale figure of a player in it."""
    c = Canvas(size, size)
    alpha = [[0.0] * size for _ in range(size)]
    r = size * 0.18
    for y in range(size):
        for x in range(size):
            # Rounded square coverage.
            dx = max(r - (x + 0.5), 0, (x + 0.5) - (size - r))
            dy = max(r - (y + 0.5), 0, (y + 0.5) - (size - r))
            cover = max(0.0, min(1.0, r - math.hypot(dx, dy) + 0.5))
            alpha[y][x] = cover
            c.px[y][x] = mix(SEAL, (120, 20, 16), (x + y) / (2 * size))
    s = size / 32
    c.frame(int(2 * s), int(2 * s), size - int(2 * s), size - int(2 * s), STRIP, max(1, int(s)),
            0.8)
    c.disc(16 * s, 11 * s, 4.6 * s, STRIP)
    for y in range(size):
        for x in range(size):
            # Shoulders: the upper half of an ellipse.
            ex, ey = (x + 0.5 - 16 * s) / (9 * s), (y + 0.5 - 26 * s) / (8.5 * s)
            if y + 0.5 <= 26 * s and ex * ex + ey * ey <= 1.0:
                c.blend(x, y, STRIP, 1.0)
    return c, alpha


def main():
    write_bmp(os.path.join(HERE, "background.bmp"), background())
    for size in (16, 32, 48):
        c, alpha = icon(size)
        write_png(os.path.join(HERE, "icon-%d.png" % size), c, alpha)


if __name__ == "__main__":
    main()
