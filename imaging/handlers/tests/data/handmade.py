#!/usr/bin/env python3
"""Fixtures no tool writes: a run-length 4-bit bitmap, bitmap arrays of both
header forms, a GIF whose only colour table is the image's own. Run by
make_fixtures.sh in this folder."""
import struct


def file_header(size, offset, kind=b"BM"):
    return kind + struct.pack("<IhhI", size, 0, 0, offset)


def rle4():
    # 13 x 6, 16 grey levels; runs, literal runs (odd and even), a delta,
    # lines ended early, an end of bitmap before the last line.
    width, height = 13, 6
    table = b"".join(bytes((i * 17, i * 17, i * 17, 0)) for i in range(16))
    data = bytearray()
    data += bytes((13, 0x1E))                           # line 0: 1 E 1 E ... 13 pels
    data += bytes((0, 0))
    data += bytes((0, 5, 0x12, 0x34, 0x50, 0))          # line 1: literal 1 2 3 4 5, padded
    data += bytes((4, 0xAA, 0, 0))                      # then a run of A, end of line
    data += bytes((0, 6, 0xFE, 0xDC, 0xBA))             # line 2: literal F E D C B A
    data += bytes((0, 2, 3, 1))                         # delta: 3 right, 1 up (line 3)
    data += bytes((4, 0x77, 0, 0))                      # line 3 from column 9: 7 7 7 7
    data += bytes((7, 0x9C, 0, 0))                      # line 4: 9 C 9 C 9 C 9
    data += bytes((0, 1))                               # end of bitmap: line 5 stays 0
    info = struct.pack("<IiiHHIIiiII", 40, width, height, 1, 4, 2, len(data), 2835, 2835, 16, 0)
    offset = 14 + 40 + len(table)
    return file_header(offset + len(data), offset) + info + table + bytes(data)


def short_bitmap(width, height, bits, pels_per_row):
    """A 1.x bitmap's headers, table and bits (grey table, bottom-up rows)."""
    colors = 1 << bits if bits < 24 else 0
    table = b"".join(bytes((i * 255 // max(colors - 1, 1),) * 3) for i in range(colors))
    line = ((bits * width + 31) // 32) * 4
    rows = b"".join(pels_per_row(y).ljust(line, b"\0") for y in range(height))
    info = struct.pack("<IHHHH", 12, width, height, 1, bits)
    return info, table, rows


def array(long_form):
    """Two entries: one for a 640 x 480 display at 8 bits, one device
    independent at 1 bit (a stripe pattern), each with its own table."""
    width, height = 9, 5
    entries = [
        (640, 480, 8, lambda y: bytes((x * 25 + y) % 256 for x in range(width))),
        (0, 0, 1, lambda y: bytes((0xAA if y % 2 else 0x55, 0x80))),
    ]
    parts, images = [], []
    for display_x, display_y, bits, pels in entries:
        info, table, rows = short_bitmap(width, height, bits, pels)
        if long_form:
            info = struct.pack("<IIIHH", 16, width, height, 1, bits)
            table = b"".join(table[i:i + 3] + b"\0" for i in range(0, len(table), 3))
        parts.append((display_x, display_y, info, table))
        images.append(rows)
    headers = sum(14 + 14 + len(info) + len(table) for _, _, info, table in parts)
    out, at, image_at = b"", 0, headers
    for i, (display_x, display_y, info, table) in enumerate(parts):
        size = 14 + 14 + len(info) + len(table)
        following = at + size if i + 1 < len(parts) else 0
        out += b"BA" + struct.pack("<IIHH", 14 + 14 + len(info), following, display_x, display_y)
        out += file_header(len(images[i]) + len(table) + 26, image_at) + info + table
        at += size
        image_at += len(images[i])
    return out + b"".join(images)


def local_table_gif(source):
    """The GIF with its global colour table moved to the image."""
    data = bytearray(open(source, "rb").read())
    flags = data[10]
    assert flags & 0x80, "the source has a global table"
    size = 3 << ((flags & 7) + 1)
    table = data[13:13 + size]
    rest = data[13 + size:]
    data[10] = flags & 0x70                     # no global table, keep the colour resolution
    at = rest.index(0x2C)                       # the image descriptor (after any extensions)
    descriptor = rest[at:at + 10]
    descriptor[9] = (descriptor[9] & 0x40) | 0x80 | (flags & 7)
    return bytes(data[:13]) + bytes(rest[:at]) + bytes(descriptor) + bytes(table) + bytes(rest[at + 10:])


open("bmp/win-rle4.bmp", "wb").write(rle4())
open("bmp/array-short.bmp", "wb").write(array(False))
open("bmp/array-long.bmp", "wb").write(array(True))
open("gif/local-table.gif", "wb").write(local_table_gif("gif/plasma.gif"))
