#!/usr/bin/env python3
"""Writes the inputs of the stock merge menus for one video standard into a work folder:

  menuN.png, menuN-hl.png, menuN-sel.png   sub-picture images (normal, highlight, select)
  menuN.spumux.xml                         spumux file with N buttons
  menuN.filter                             ffmpeg filter drawing the still background
  dvdauthor.xml                            one title set: the three menus (VOB ids 1, 2, 3)
                                           and a title with the blank picture

for N = 2, 3, 4. The buttons stand one below the other ("one button per disc"); up and down
link neighbouring buttons (the top and bottom buttons link to themselves), left and right
stay on the button, and button i's command is the neutral "g0 = i;".

Usage: stock_menus.py pal|ntsc <work folder>
Python 3 standard library only.
"""

import os
import struct
import sys
import zlib

BUTTON_COUNTS = (2, 3, 4)
BUTTON_X0, BUTTON_X1 = 200, 520
BUTTON_HEIGHT, BUTTON_PITCH = 60, 90


def button_rects(count, height):
    top = (height - ((count - 1) * BUTTON_PITCH + BUTTON_HEIGHT)) // 2
    top -= top % 2
    return [(BUTTON_X0, top + i * BUTTON_PITCH, BUTTON_X1, top + i * BUTTON_PITCH + BUTTON_HEIGHT)
            for i in range(count)]


def write_png(path, width, height, pixel):
    """RGBA PNG; pixel(x, y) -> (r, g, b, a)."""
    rows = bytearray()
    for y in range(height):
        rows.append(0)
        for x in range(width):
            rows += bytes(pixel(x, y))

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))

    png = b"\x89PNG\r\n\x1a\n"
    png += chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0))
    png += chunk(b"IDAT", zlib.compress(bytes(rows), 9))
    png += chunk(b"IEND", b"")
    with open(path, "wb") as f:
        f.write(png)


def button_image(path, width, height, rects, colour, outline_only):
    clear = (0, 0, 0, 0)

    def pixel(x, y):
        for x0, y0, x1, y1 in rects:
            if x0 <= x < x1 and y0 <= y < y1:
                if not outline_only:
                    return colour
                if x < x0 + 4 or x >= x1 - 4 or y < y0 + 4 or y >= y1 - 4:
                    return colour
        return clear

    write_png(path, width, height, pixel)


def main():
    if len(sys.argv) != 3 or sys.argv[1] not in ("pal", "ntsc"):
        print(__doc__, file=sys.stderr)
        return 2
    standard, work = sys.argv[1], sys.argv[2]
    height = 576 if standard == "pal" else 480
    width = 720
    os.makedirs(work, exist_ok=True)
    menus = []
    for count in BUTTON_COUNTS:
        rects = button_rects(count, height)
        base = os.path.join(work, f"menu{count}")
        button_image(base + ".png", width, height, rects, (255, 255, 255, 255), True)
        button_image(base + "-hl.png", width, height, rects, (255, 255, 0, 255), False)
        button_image(base + "-sel.png", width, height, rects, (255, 0, 0, 255), False)
        buttons = []
        for i, (x0, y0, x1, y1) in enumerate(rects, 1):
            up = max(i - 1, 1)
            down = min(i + 1, count)
            buttons.append(f'      <button name="b{i}" x0="{x0}" y0="{y0}" x1="{x1 - 1}" y1="{y1 - 1}" '
                           f'up="b{up}" down="b{down}" left="b{i}" right="b{i}"/>')
        with open(base + ".spumux.xml", "w") as f:
            f.write('<subpictures format="%s">\n  <stream>\n' % standard.upper())
            f.write(f'    <spu force="yes" start="00:00:00.00" image="menu{count}.png" '
                    f'highlight="menu{count}-hl.png" select="menu{count}-sel.png">\n')
            f.write("\n".join(buttons) + "\n")
            f.write("    </spu>\n  </stream>\n</subpictures>\n")
        # Grey button plates on a dark blue background, under the sub-picture outlines.
        boxes = ",".join(f"drawbox=x={x0}:y={y0}:w={x1 - x0}:h={y1 - y0}:color=0x606060:t=fill"
                         for x0, y0, x1, y1 in rects)
        with open(base + ".filter", "w") as f:
            f.write(boxes + "\n")
        commands = "\n".join(f'        <button name="b{i}">g0 = {i};</button>' for i in range(1, count + 1))
        menus.append(f'      <pgc>\n{commands}\n        <vob file="menu{count}-spu.mpg" pause="inf"/>\n      </pgc>')
    with open(os.path.join(work, "dvdauthor.xml"), "w") as f:
        f.write(f"""<dvdauthor dest="disc" jumppad="no">
  <vmgm/>
  <titleset>
    <menus>
      <video format="{standard}" aspect="4:3" resolution="{width}x{height}"/>
      <subpicture lang="en"/>
{chr(10).join(menus)}
    </menus>
    <titles>
      <video format="{standard}" aspect="4:3" resolution="{width}x{height}"/>
      <pgc>
        <vob file="empty.mpg"/>
      </pgc>
    </titles>
  </titleset>
</dvdauthor>
""")
    return 0


if __name__ == "__main__":
    sys.exit(main())
