#!/usr/bin/env python3
"""Draws the main toolbar's button images: 16 x 15 pixels each, side by side in one strip, on the mask
colour RGB(192,192,192) that shows as transparent. Writes a binary PPM; ImageMagick turns it into the
PNG in resources/toolbar/:  python3 scripts/make-toolbar-images.py | convert ppm:- resources/toolbar/main.png"""
import math
import sys

W, H = 16, 15
MASK = (192, 192, 192)
BLACK, WHITE, GREY, DARK = (0, 0, 0), (255, 255, 255), (128, 128, 128), (64, 64, 64)
BLUE, NAVY, GREEN, RED, YELLOW, ORANGE, SILVER = (40, 90, 200), (0, 0, 128), (0, 150, 0), (200, 0, 0), (240, 200, 40), (230, 130, 0), (224, 224, 232)


class Icon:
    def __init__(self):
        self.px = [[MASK] * W for _ in range(H)]

    def set(self, x, y, c):
        if 0 <= x < W and 0 <= y < H:
            self.px[y][x] = c

    def fill(self, x0, y0, x1, y1, c):
        for y in range(y0, y1 + 1):
            for x in range(x0, x1 + 1):
                self.set(x, y, c)

    def rect(self, x0, y0, x1, y1, c):
        for x in range(x0, x1 + 1):
            self.set(x, y0, c); self.set(x, y1, c)
        for y in range(y0, y1 + 1):
            self.set(x0, y, c); self.set(x1, y, c)

    def line(self, x0, y0, x1, y1, c):
        n = max(abs(x1 - x0), abs(y1 - y0), 1)
        for i in range(n + 1):
            self.set(round(x0 + (x1 - x0) * i / n), round(y0 + (y1 - y0) * i / n), c)

    def disc(self, cx, cy, r, c, edge=None):
        for y in range(H):
            for x in range(W):
                d = math.hypot(x - cx, y - cy)
                if d <= r + 0.3:
                    self.set(x, y, edge if edge and d > r - 0.8 else c)

    def poly(self, pts, c):  # filled, by scanline
        for y in range(H):
            xs = []
            for (x0, y0), (x1, y1) in zip(pts, pts[1:] + pts[:1]):
                if (y0 <= y < y1) or (y1 <= y < y0):
                    xs.append(x0 + (y - y0) * (x1 - x0) / (y1 - y0))
            xs.sort()
            for a, b in zip(xs[::2], xs[1::2]):
                for x in range(math.ceil(a - 0.01), math.floor(b + 0.01) + 1):
                    self.set(x, y, c)

    def glyph(self, x0, y0, rows, c):
        for dy, row in enumerate(rows):
            for dx, ch in enumerate(row):
                if ch == '#':
                    self.set(x0 + dx, y0 + dy, c)


def dvd(i, cx=6, cy=7):
    i.disc(cx, cy, 6, SILVER, GREY)
    i.disc(cx, cy, 1.5, MASK, GREY)
    i.line(cx - 3, cy - 3, cx - 1, cy - 4, WHITE)


def arrow_right(i, x, y, c):
    i.fill(x, y - 1, x + 3, y + 1, c)
    i.poly([(x + 4, y - 3), (x + 7, y), (x + 4, y + 3)], c)


def arrow_left(i, x, y, c):
    i.fill(x + 4, y - 1, x + 7, y + 1, c)
    i.poly([(x + 3, y - 3), (x, y), (x + 3, y + 3)], c)


def page(i):
    i.fill(3, 1, 12, 13, WHITE)
    i.rect(3, 1, 12, 13, DARK)
    i.line(9, 1, 12, 4, DARK)
    i.fill(10, 1, 12, 3, MASK)
    i.line(9, 1, 9, 4, DARK); i.line(9, 4, 12, 4, DARK)


def folder(i):
    i.fill(1, 4, 13, 12, YELLOW)
    i.rect(1, 4, 13, 12, DARK)
    i.fill(2, 2, 6, 3, YELLOW); i.line(2, 2, 6, 2, DARK)
    i.poly([(3, 7), (15, 7), (13, 12), (1, 12)], ORANGE)


def floppy(i):
    i.fill(1, 1, 13, 13, NAVY)
    i.fill(4, 1, 10, 5, WHITE)
    i.fill(8, 2, 9, 4, NAVY)
    i.fill(3, 8, 11, 13, SILVER)


def curved(i, left, c):
    pts = [(4 + round(4 * math.cos(a)), 8 - round(4 * math.sin(a))) for a in [k * math.pi / 8 for k in range(0, 9)]]
    for (x0, y0), (x1, y1) in zip(pts, pts[1:]):
        x0, x1 = (x0 + 3, x1 + 3)
        if not left:
            x0, x1 = 15 - x0, 15 - x1
        i.line(x0, y0, x1, y1, c); i.line(x0, y0 + 1, x1, y1 + 1, c)
    if left:
        i.poly([(0, 8), (6, 8), (3, 12)], c)
    else:
        i.poly([(15, 8), (9, 8), (12, 12)], c)


def draw(n):
    i = Icon()
    if n == 0:    # Import DVD
        dvd(i, 9, 7); arrow_right(i, 0, 7, GREEN)
    elif n == 1:  # Export DVD
        dvd(i, 6, 7); arrow_right(i, 8, 7, BLUE)
    elif n == 2:  # Export test DVD
        dvd(i, 6, 7); i.line(8, 9, 10, 12, GREEN); i.line(10, 12, 15, 5, GREEN); i.line(9, 9, 10, 11, GREEN)
    elif n == 3:  # New project
        page(i); i.fill(5, 7, 10, 7, BLUE); i.fill(5, 9, 10, 9, BLUE)
    elif n == 4:  # Open project
        folder(i)
    elif n == 5:  # Save project
        floppy(i)
    elif n == 6:  # Undo
        curved(i, True, NAVY)
    elif n == 7:  # Redo
        curved(i, False, NAVY)
    elif n == 8:  # Undo "Open Destination": back
        i.disc(7, 7, 6.5, BLUE); arrow_left(i, 3, 7, WHITE)
    elif n == 9:  # Redo "Open Destination": forward
        i.disc(7, 7, 6.5, BLUE); arrow_right(i, 4, 7, WHITE)
    elif n == 10:  # easy editing mode
        i.glyph(4, 2, ["#######", "##     ", "##     ", "#####  ", "##     ", "##     ", "##     ", "#######", "#######"], GREEN)
        i.fill(4, 11, 12, 12, GREEN)
    elif n == 11:  # advanced editing mode
        i.glyph(3, 2, ["   ###   ", "  ## ##  ", " ##   ## ", " ##   ## ", " ####### ", "##     ##", "##     ##", "##     ##", "##     ##"], RED)
        i.fill(3, 11, 12, 12, RED)
    elif n == 12:  # Skip blank frames
        i.fill(0, 2, 9, 12, DARK)
        for y in (3, 6, 9, 11):
            i.set(1, y, WHITE); i.set(8, y, WHITE)
        i.fill(3, 4, 6, 10, WHITE)
        i.poly([(10, 3), (15, 7), (10, 11)], GREEN)
    elif n == 13:  # New Window
        i.fill(1, 2, 12, 12, WHITE); i.rect(1, 2, 12, 12, DARK); i.fill(1, 2, 12, 4, BLUE)
        i.fill(10, 8, 14, 8, GREEN); i.fill(12, 6, 12, 10, GREEN)
    elif n == 14:  # Run Debug
        i.poly([(4, 1), (13, 7), (4, 13)], GREEN)
    elif n == 15:  # Step
        i.fill(2, 11, 13, 12, DARK)
        curved(i, False, BLUE)
    elif n == 16:  # Break playback
        i.fill(4, 2, 6, 12, NAVY); i.fill(9, 2, 11, 12, NAVY)
    elif n == 17:  # Locate
        i.disc(7, 7, 5, MASK, RED); i.disc(7, 7, 2, RED)
        i.line(7, 0, 7, 3, DARK); i.line(7, 11, 7, 14, DARK); i.line(0, 7, 3, 7, DARK); i.line(11, 7, 14, 7, DARK)
    elif n == 18:  # Stop Debug
        i.fill(3, 2, 12, 11, RED); i.rect(3, 2, 12, 11, (120, 0, 0))
    elif n == 19:  # About
        i.disc(7, 7, 6.5, BLUE)
        i.glyph(5, 3, [" ### ", "#   #", "    #", "   # ", "  #  ", "     ", "  #  "], WHITE)
    return i


COUNT = 20
icons = [draw(n) for n in range(COUNT)]
out = sys.stdout.buffer
out.write(b"P6\n%d %d\n255\n" % (W * COUNT, H))
for y in range(H):
    for ic in icons:
        for x in range(W):
            out.write(bytes(ic.px[y][x]))
