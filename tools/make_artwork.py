#!/usr/bin/env python3
"""Draws Sorvin's artwork and writes res/sorvin.ico, res/logo.png and res/logo.bmp.

The mark is a small stack of two cards: a light front card with a coloured
title bar and a few lines of memo text, and a second card peeking out behind
it. A transparent gap around the front card keeps the two apart on any
background. The title-bar logo is drawn only 18 px high on the dark card
presets, so its back card is translucent white and takes the preset's hue.

The program draws the logo from logo.bmp, the same pixels as logo.png ready to use: reading them takes
no image decoder, whose libraries cost a start more than the rest of the logo's work.

Only the standard library is used, so the artwork can be rebuilt anywhere:

    python3 tools/make_artwork.py            # writes into res/
    python3 tools/make_artwork.py --out DIR  # writes into DIR

Shapes are rounded rectangles measured by their signed distance; each pixel
is sampled on a grid of sub-pixels and every sample is itself weighted by its
distance to the edge, which gives smooth anti-aliasing. The small icon sizes
have their own layouts on whole pixels so that their edges stay crisp.
"""

import argparse
import math
import os
import struct
import zlib

# Card colour presets, and the colours of the mark built from them.
SORVIN = (51, 50, 88)
NAVY = (26, 42, 74)
PRESETS = {
    "sorvin": SORVIN,
    "navy": NAVY,
    "black": (32, 32, 32),
    "wine": (64, 32, 48),
    "forest": (32, 48, 40),
}
PAPER = (247, 247, 252)  # body of the front card
TEXT_LINE = (190, 188, 222)  # memo lines on the front card
SMALL_TEXT_LINE = (160, 156, 210)  # the same, where a line is one or two pixels thin
OUTLINE = SORVIN  # thin edge that keeps the front card visible on white
BACK_CARD = (112, 108, 196)  # the card behind, in the icon
BACK_BAR = (78, 75, 150)  # title bar of the card behind, in the icon
LOGO_BAR = (138, 132, 232)  # front title bar in the logo (sits on dark presets)

SUPERSAMPLE = 4


# ---------------------------------------------------------------- geometry


class RoundRect:
    """Axis-aligned rectangle [x0, x1) x [y0, y1) with corner radius r."""

    def __init__(self, x0, y0, x1, y1, r=0.0):
        self.x0, self.y0, self.x1, self.y1 = float(x0), float(y0), float(x1), float(y1)
        self.r = max(0.0, min(float(r), (self.x1 - self.x0) / 2, (self.y1 - self.y0) / 2))

    def distance(self, x, y):
        """Signed distance to the edge: negative inside, positive outside."""
        cx = (self.x0 + self.x1) / 2
        cy = (self.y0 + self.y1) / 2
        qx = abs(x - cx) - ((self.x1 - self.x0) / 2 - self.r)
        qy = abs(y - cy) - ((self.y1 - self.y0) / 2 - self.r)
        outside = math.hypot(max(qx, 0.0), max(qy, 0.0))
        inside = min(max(qx, qy), 0.0)
        return outside + inside - self.r

    def grown(self, d):
        return RoundRect(self.x0 - d, self.y0 - d, self.x1 + d, self.y1 + d, self.r + d if self.r > 0 else 0)

    def bounds(self):
        return self.x0, self.y0, self.x1, self.y1


class Clip:
    """The part of `shape` that lies inside `within` (e.g. a title bar inside its card)."""

    def __init__(self, shape, within):
        self.shape, self.within = shape, within

    def distance(self, x, y):
        return max(self.shape.distance(x, y), self.within.distance(x, y))

    def bounds(self):
        a, b = self.shape.bounds(), self.within.bounds()
        return max(a[0], b[0]), max(a[1], b[1]), min(a[2], b[2]), min(a[3], b[3])


class Ring:
    """The band of width `width` just inside the edge of `shape`."""

    def __init__(self, shape, width):
        self.shape, self.width = shape, float(width)

    def distance(self, x, y):
        d = self.shape.distance(x, y)
        return max(d, -self.width - d)

    def bounds(self):
        return self.shape.bounds()


# ------------------------------------------------------------------ canvas


class Canvas:
    """RGBA canvas holding premultiplied floats in 0..1."""

    def __init__(self, width, height):
        self.width, self.height = width, height
        self.px = [[0.0, 0.0, 0.0, 0.0] for _ in range(width * height)]

    def _coverage(self, shape):
        """Yields (index, coverage) for every pixel the shape touches."""
        x0, y0, x1, y1 = shape.bounds()
        n = SUPERSAMPLE
        step = 1.0 / n
        for py in range(max(0, int(math.floor(y0 - 1))), min(self.height, int(math.ceil(y1 + 1)))):
            for px in range(max(0, int(math.floor(x0 - 1))), min(self.width, int(math.ceil(x1 + 1)))):
                total = 0.0
                for sy in range(n):
                    y = py + (sy + 0.5) * step
                    for sx in range(n):
                        d = shape.distance(px + (sx + 0.5) * step, y)
                        # Each sample covers a 1/n pixel square; weight it by its distance to the edge.
                        total += min(1.0, max(0.0, 0.5 - d * n))
                if total > 0.0:
                    yield py * self.width + px, total / (n * n)

    def fill(self, shape, rgb, alpha=1.0):
        r, g, b = (c / 255.0 for c in rgb)
        for i, cov in self._coverage(shape):
            a = cov * alpha
            p = self.px[i]
            keep = 1.0 - a
            p[0] = r * a + p[0] * keep
            p[1] = g * a + p[1] * keep
            p[2] = b * a + p[2] * keep
            p[3] = a + p[3] * keep

    def erase(self, shape):
        """Cuts the shape out of what is already drawn (destination-out)."""
        for i, cov in self._coverage(shape):
            p = self.px[i]
            keep = 1.0 - cov
            for k in range(4):
                p[k] *= keep

    def rgba_rows(self):
        """Straight (non-premultiplied) 8-bit RGBA rows, top to bottom."""
        rows = []
        for y in range(self.height):
            row = bytearray()
            for p in self.px[y * self.width : (y + 1) * self.width]:
                a = p[3]
                if a <= 0.0:
                    row += b"\0\0\0\0"
                    continue
                row += bytes(
                    (
                        min(255, int(p[0] / a * 255 + 0.5)),
                        min(255, int(p[1] / a * 255 + 0.5)),
                        min(255, int(p[2] / a * 255 + 0.5)),
                        min(255, int(a * 255 + 0.5)),
                    )
                )
            rows.append(bytes(row))
        return rows


# ---------------------------------------------------------------- the mark


class Card:
    """One card of the mark: outer rectangle, title bar height and memo lines.

    `lines` holds (x0, y0, x1, y1) rectangles in canvas coordinates; they are
    drawn with fully rounded ends.
    """

    def __init__(self, rect, bar, lines=()):
        self.rect, self.bar, self.lines = rect, bar, list(lines)

    def bar_shape(self):
        r = self.rect
        return Clip(RoundRect(r.x0, r.y0, r.x1, r.y0 + self.bar), r)


def draw_stack(canvas, front, back, gap, style):
    """Draws the back card, cuts the gap around the front card, draws the front card."""
    canvas.fill(back.rect, style["back"], style.get("back_alpha", 1.0))
    if back.bar:
        canvas.fill(back.bar_shape(), style["back_bar"], style.get("back_bar_alpha", 1.0))
    canvas.erase(front.rect.grown(gap))

    canvas.fill(front.rect, PAPER)
    canvas.fill(front.bar_shape(), style["bar"])
    for x0, y0, x1, y1 in front.lines:
        canvas.fill(RoundRect(x0, y0, x1, y1, (y1 - y0) / 2), style.get("line", TEXT_LINE))
    if style.get("outline"):
        width, alpha = style["outline"]
        canvas.fill(Ring(front.rect, width), OUTLINE, alpha)


ICON_STYLE = {"back": BACK_CARD, "back_bar": BACK_BAR, "bar": SORVIN}
LOGO_STYLE = {
    "back": (255, 255, 255),
    "back_alpha": 0.42,
    "back_bar": (255, 255, 255),
    "back_bar_alpha": 0.62,
    "bar": LOGO_BAR,
}


def memo_lines(x0, x1, top, pitch, height, widths):
    """Left-aligned memo lines, one per entry of `widths` (fractions of x1 - x0)."""
    return [
        (x0, top + i * pitch, x0 + (x1 - x0) * w, top + i * pitch + height) for i, w in enumerate(widths)
    ]


def icon_layout_scaled(size):
    """The mark for large icons: drawn on a 256 grid, snapped to whole pixels at `size`."""
    s = size / 256.0

    def q(v):
        return round(v * s)

    front_rect = RoundRect(q(20), q(64), q(180), q(244), 22 * s)
    back_rect = RoundRect(q(76), q(14), q(236), q(194), 22 * s)
    bar = q(44)
    pad = q(24)
    lines = memo_lines(
        front_rect.x0 + pad, front_rect.x1 - pad, front_rect.y0 + bar + q(22), q(26), max(2, q(12)),
        (1.0, 0.7, 0.88, 0.5),
    )
    lines = [(x0, y0, round(x1), y1) for x0, y0, x1, y1 in lines]
    front = Card(front_rect, bar, lines)
    back = Card(back_rect, q(44))
    style = dict(ICON_STYLE, outline=(max(1.0, 3 * s), 0.30))
    return front, back, max(1, q(10)), style


def icon_layout_small(size):
    """Hand-placed layouts for the small sizes, every edge on a whole pixel."""
    # (front rect, corner radius, front bar, back rect, back bar, gap, memo lines, outline alpha)
    table = {
        16: ((0, 4, 12, 16), 1.5, 3, (4, 0, 16, 12), 3, 1, [(2, 9, 10, 10), (2, 12, 7, 13)], 0.45),
        20: (
            (0, 5, 14, 20), 2.0, 4, (5, 0, 20, 15), 4, 1,
            [(2, 11, 12, 12), (2, 14, 9, 15), (2, 17, 11, 18)], 0.40,
        ),
        24: (
            (1, 6, 17, 23), 2.0, 5, (7, 1, 23, 18), 5, 1,
            [(4, 13, 14, 14), (4, 16, 11, 17), (4, 19, 13, 20)], 0.40,
        ),
        32: (
            (1, 9, 23, 31), 3.0, 6, (9, 1, 31, 23), 6, 1,
            [(4, 17, 20, 19), (4, 21, 15, 23), (4, 25, 18, 27)], 0.35,
        ),
    }
    f, fr, bar, b, back_bar, gap, lines, outline = table[size]
    front = Card(RoundRect(*f, fr), bar, lines)
    back = Card(RoundRect(*b, fr), back_bar)
    # One-pixel memo lines need more contrast than the wide ones of the large sizes.
    return front, back, gap, dict(ICON_STYLE, outline=(1.0, outline), line=SMALL_TEXT_LINE)


def draw_icon(size):
    canvas = Canvas(size, size)
    layout = icon_layout_small(size) if size <= 32 else icon_layout_scaled(size)
    draw_stack(canvas, *layout)
    return canvas


def draw_logo():
    """The 110 x 204 title-bar logo: a tall card stack on a transparent ground."""
    canvas = Canvas(110, 204)
    front_rect = RoundRect(0, 44, 86, 204, 13)
    back_rect = RoundRect(24, 0, 110, 160, 13)
    bar = 30
    # Three thick lines rather than more thin ones: at 18 px they must not melt into grey.
    lines = memo_lines(14, 72, 44 + bar + 24, 32, 14, (1.0, 0.66, 0.84))
    draw_stack(canvas, Card(front_rect, bar, lines), Card(back_rect, 30), 7, LOGO_STYLE)
    return canvas


# ------------------------------------------------------------------ files


def png_bytes(canvas):
    def chunk(tag, data):
        return struct.pack(">I", len(data)) + tag + data + struct.pack(">I", zlib.crc32(tag + data) & 0xFFFFFFFF)

    raw = b"".join(b"\0" + row for row in canvas.rgba_rows())
    header = struct.pack(">IIBBBBB", canvas.width, canvas.height, 8, 6, 0, 0, 0)  # 8-bit RGBA
    return (
        b"\x89PNG\r\n\x1a\n"
        + chunk(b"IHDR", header)
        + chunk(b"IDAT", zlib.compress(raw, 9))
        + chunk(b"IEND", b"")
    )


def dib_bytes(canvas):
    """A 32-bit icon image: BITMAPINFOHEADER, bottom-up BGRA rows, then the AND mask."""
    w, h = canvas.width, canvas.height
    rows = canvas.rgba_rows()
    color = bytearray()
    mask = bytearray()
    mask_stride = ((w + 31) // 32) * 4
    for row in reversed(rows):
        bits = bytearray(mask_stride)
        for x in range(w):
            r, g, b, a = row[4 * x : 4 * x + 4]
            color += bytes((b, g, r, a))
            if a == 0:
                bits[x // 8] |= 0x80 >> (x % 8)
        mask += bits
    header = struct.pack("<IiiHHIIiiII", 40, w, h * 2, 1, 32, 0, len(color) + len(mask), 0, 0, 0, 0)
    return header + bytes(color) + bytes(mask)


def bmp_bytes(canvas):
    """A 32-bit BMP file of top-down BGRA rows with straight (not premultiplied) alpha."""
    w, h = canvas.width, canvas.height
    pixels = bytearray()
    for row in canvas.rgba_rows():
        for x in range(w):
            r, g, b, a = row[4 * x : 4 * x + 4]
            pixels += bytes((b, g, r, a))
    info = struct.pack("<IiiHHIIiiII", 40, w, -h, 1, 32, 0, len(pixels), 0, 0, 0, 0)
    header = struct.pack("<2sIHHI", b"BM", 14 + len(info) + len(pixels), 0, 0, 14 + len(info))
    return header + info + bytes(pixels)


def ico_bytes(images):
    """images: list of (size, encoded image bytes), PNG or DIB."""
    out = struct.pack("<HHH", 0, 1, len(images))
    offset = 6 + 16 * len(images)
    body = b""
    for size, data in images:
        dim = 0 if size >= 256 else size
        out += struct.pack("<BBBBHHII", dim, dim, 0, 0, 1, 32, len(data), offset)
        offset += len(data)
        body += data
    return out + body


ICON_SIZES = (16, 20, 24, 32, 40, 48, 64, 256)


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--out", default=os.path.join(here, "..", "res"), help="output folder")
    parser.add_argument("--previews", help="also write each icon size as a PNG into this folder")
    args = parser.parse_args()
    os.makedirs(args.out, exist_ok=True)

    images = []
    for size in ICON_SIZES:
        canvas = draw_icon(size)
        # The largest image is stored as PNG; the others as DIBs, which every loader reads.
        images.append((size, png_bytes(canvas) if size >= 256 else dib_bytes(canvas)))
        if args.previews:
            os.makedirs(args.previews, exist_ok=True)
            with open(os.path.join(args.previews, "icon-%d.png" % size), "wb") as f:
                f.write(png_bytes(canvas))
    with open(os.path.join(args.out, "sorvin.ico"), "wb") as f:
        f.write(ico_bytes(images))
    logo = draw_logo()
    with open(os.path.join(args.out, "logo.png"), "wb") as f:
        f.write(png_bytes(logo))
    with open(os.path.join(args.out, "logo.bmp"), "wb") as f:
        f.write(bmp_bytes(logo))


if __name__ == "__main__":
    main()
