#!/usr/bin/env python3
"""Draws the program's icon (a disc with a quill) at the hicolor sizes, and the toolbar strip at twice
its size for screens with a scale factor of 2 (each pixel doubled, so the images stay sharp).
Run from anywhere; writes next to this script and into ../toolbar. Needs only Python 3."""
import math
import os
import struct
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
SIZES = (16, 24, 32, 48, 64, 128, 256)


def write_png(path, width, height, rgba_rows):
    raw = b"".join(b"\0" + bytes(row) for row in rgba_rows)

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)

    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n")
        f.write(chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)))
        f.write(chunk(b"IDAT", zlib.compress(raw, 9)))
        f.write(chunk(b"IEND", b""))


def read_png(path):
    """Non-interlaced 8-bit RGB/RGBA or 1/2/4/8-bit palette PNG -> (width, height, rows of RGBA)."""
    data = open(path, "rb").read()
    pos, idat, palette, trns = 8, b"", [], b""
    while pos < len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        if kind == b"IHDR":
            width, height, depth, colour, _, _, interlace = struct.unpack(">IIBBBBB", body)
        elif kind == b"PLTE":
            palette = [tuple(body[i:i + 3]) for i in range(0, len(body), 3)]
        elif kind == b"tRNS":
            trns = body
        elif kind == b"IDAT":
            idat += body
        pos += 12 + length
    assert interlace == 0
    channels = {0: 1, 2: 3, 3: 1, 4: 2, 6: 4}[colour]
    bpp = max(1, channels * depth // 8)
    stride = (width * channels * depth + 7) // 8
    raw = zlib.decompress(idat)
    rows, prev = [], bytearray(stride)
    for y in range(height):
        kind = raw[y * (stride + 1)]
        line = bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for i in range(stride):
            a = line[i - bpp] if i >= bpp else 0
            b = prev[i]
            c = prev[i - bpp] if i >= bpp else 0
            if kind == 1:
                line[i] = (line[i] + a) & 255
            elif kind == 2:
                line[i] = (line[i] + b) & 255
            elif kind == 3:
                line[i] = (line[i] + (a + b) // 2) & 255
            elif kind == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                line[i] = (line[i] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
        prev = line
        out = []
        for x in range(width):
            if colour == 3:
                bit = x * depth
                index = (line[bit // 8] >> (8 - depth - bit % 8)) & ((1 << depth) - 1)
                r, g, b = palette[index]
                a = trns[index] if index < len(trns) else 255
                out += [r, g, b, a]
            elif colour == 2:
                out += list(line[x * 3:x * 3 + 3]) + [255]
            elif colour == 6:
                out += list(line[x * 4:x * 4 + 4])
            else:
                raise ValueError("unsupported colour type %d" % colour)
        rows.append(out)
    return width, height, rows


def icon_pixel(u, v):
    """Colour of the icon at (u, v) in [0, 1]^2 as (r, g, b, a) floats."""
    dx, dy = u - 0.5, v - 0.5
    r = math.hypot(dx, dy)
    colour = None
    if r <= 0.46:
        # The disc: silver with a bluish sheen that turns with the angle, a label ring and the hole.
        shade = 0.5 + 0.5 * math.cos(2 * math.atan2(dy, dx) - 0.8)
        base = (0.62 + 0.25 * shade, 0.68 + 0.22 * shade, 0.80 + 0.15 * shade)
        if r < 0.07:
            colour = None
        elif r < 0.17:
            colour = (0.86, 0.88, 0.92)
        elif r > 0.445:
            colour = (0.35, 0.40, 0.50)
        else:
            colour = base
    # The quill: a slim leaf from the lower left to the upper right, its nib over the disc.
    t = (u - 0.15) * 0.7071 + (0.85 - v) * 0.7071
    s = (u - 0.15) * 0.7071 - (0.85 - v) * 0.7071
    length = 0.95
    if 0.0 <= t <= length:
        width = 0.11 * math.sin(math.pi * min(1.0, max(0.0, (t - 0.1) / (length - 0.1)))) if t > 0.1 else 0.012
        if abs(s) <= max(width, 0.012):
            if abs(s) <= 0.012:
                colour = (0.10, 0.12, 0.20)
            else:
                vane = 0.20 + 0.25 * (abs(s) / max(width, 1e-6))
                colour = (0.12 + vane * 0.3, 0.22 + vane * 0.5, 0.55 + vane * 0.4)
    if colour is None:
        return (0, 0, 0, 0)
    return colour + (1.0,)


def draw_icon(size):
    rows, n = [], 4
    for y in range(size):
        row = []
        for x in range(size):
            acc = [0.0, 0.0, 0.0, 0.0]
            for sy in range(n):
                for sx in range(n):
                    r, g, b, a = icon_pixel((x + (sx + 0.5) / n) / size, (y + (sy + 0.5) / n) / size)
                    acc[0] += r * a
                    acc[1] += g * a
                    acc[2] += b * a
                    acc[3] += a
            a = acc[3] / (n * n)
            if a == 0:
                row += [0, 0, 0, 0]
            else:
                row += [round(255 * acc[i] / acc[3]) for i in range(3)] + [round(255 * a)]
        rows.append(row)
    return rows


def main():
    for size in SIZES:
        write_png(os.path.join(HERE, "quillmoor-%d.png" % size), size, size, draw_icon(size))
    strip = os.path.join(HERE, "..", "toolbar", "main.png")
    width, height, rows = read_png(strip)
    doubled = []
    for row in rows:
        line = []
        for x in range(width):
            line += row[x * 4:x * 4 + 4] * 2
        doubled += [line, list(line)]
    write_png(os.path.join(HERE, "..", "toolbar", "main@2x.png"), width * 2, height * 2, doubled)


if __name__ == "__main__":
    main()
