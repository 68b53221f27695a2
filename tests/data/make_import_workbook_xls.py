#!/usr/bin/python3
"""Writes import-workbook-second-sheet-active.xls: a small BIFF8 workbook in a compound file.

Sheets: "Intro" (one text at B3), "データ" (the active tab: texts, numbers 3.7 and 12, a boolean, an error,
an empty row, a date), "Chart" (a chart tab), "Empty" (no cells). The workbook stream is shorter than 4096
bytes, so it lives in the mini stream of the compound file.
"""
import struct
import sys


def rec(rtype, data=b""):
    return struct.pack("<HH", rtype, len(data)) + data


def xl_string(text):  # XLUnicodeString, UTF-16
    return struct.pack("<HB", len(text), 1) + text.encode("utf-16-le")


def short_string(text):  # ShortXLUnicodeString, UTF-16
    return struct.pack("<BB", len(text), 1) + text.encode("utf-16-le")


def bof(kind):
    return rec(0x0809, struct.pack("<HHHHII", 0x0600, kind, 0x0DBB, 0x07CC, 0, 6))


def xf(fmt, style):
    flags = 0xFFF5 if style else 0x0001
    return rec(0x00E0, struct.pack("<HHH", 0, fmt, flags) + bytes(14))


def dimension(first_row, last_row, first_col, last_col):
    return rec(0x0200, struct.pack("<IIHHH", first_row, last_row + 1, first_col, last_col + 1, 0))


def label_sst(row, col, index, xf_index=15):
    return rec(0x00FD, struct.pack("<HHHI", row, col, xf_index, index))


def number(row, col, value, xf_index=15):
    return rec(0x0203, struct.pack("<HHHd", row, col, xf_index, value))


def rk_int(row, col, value):
    return rec(0x027E, struct.pack("<HHHI", row, col, 15, (value << 2) | 2))


def boolerr(row, col, value, is_error):
    return rec(0x0205, struct.pack("<HHHBB", row, col, 15, value, 1 if is_error else 0))


strings = ["intro", "Name", "Score", "Flag", "Müller, Anna", "山田 太郎", "last", "Joined"]
S = {s: i for i, s in enumerate(strings)}

sheets = [
    ("Intro", 0, dimension(2, 2, 1, 1) + label_sst(2, 1, S["intro"])),
    ("データ", 0, dimension(0, 4, 0, 3)
     + label_sst(0, 0, S["Name"]) + label_sst(0, 1, S["Score"]) + label_sst(0, 2, S["Flag"])
     + label_sst(0, 3, S["Joined"])
     + label_sst(1, 0, S["Müller, Anna"]) + number(1, 1, 3.7) + boolerr(1, 2, 1, False)
     + number(1, 3, 45292.0, 16)
     + label_sst(2, 0, S["山田 太郎"]) + rk_int(2, 1, 12) + boolerr(2, 2, 0x2A, True)
     + label_sst(4, 0, S["last"]) + number(4, 1, -0.25)),
    ("Chart", 2, b""),
    ("Empty", 0, dimension(0, 0, 0, 0)),
]
active_tab = 1

globals_head = bof(0x0005) + rec(0x0042, struct.pack("<H", 1200))
globals_head += rec(0x003D, struct.pack("<HHHHHHHHH", 0, 0, 0x4000, 0x2000, 0x38, active_tab, 0, 1, 600))
globals_head += rec(0x0031, struct.pack("<HHHHHBBBB", 200, 0, 0x7FFF, 400, 0, 0, 0, 0, 0) + short_string("Arial"))
globals_head += b"".join(xf(0, True) for _ in range(15)) + xf(0, False) + xf(14, False)
sst = rec(0x00FC, struct.pack("<II", len(strings), len(strings)) + b"".join(xl_string(s) for s in strings))
eof = rec(0x000A)

bodies = []
for name, kind, cells in sheets:
    bodies.append(bof(0x0020 if kind == 2 else 0x0010) + cells + eof)


def boundsheets(offsets):
    return b"".join(rec(0x0085, struct.pack("<IBB", off, 0, kind) + short_string(name))
                    for (name, kind, _), off in zip(sheets, offsets))


globals_len = len(globals_head) + len(boundsheets([0] * len(sheets))) + len(sst) + len(eof)
offsets = []
pos = globals_len
for body in bodies:
    offsets.append(pos)
    pos += len(body)
workbook = globals_head + boundsheets(offsets) + sst + eof + b"".join(bodies)
assert len(workbook) < 4096

# Compound file: sector 0 FAT, 1 directory, 2 mini FAT, 3.. the mini stream.
SECTOR, MINI = 512, 64
ENDCHAIN, FREE, FATSECT, NOSTREAM = 0xFFFFFFFE, 0xFFFFFFFF, 0xFFFFFFFD, 0xFFFFFFFF
mini_count = (len(workbook) + MINI - 1) // MINI
mini_stream = workbook.ljust(mini_count * MINI, b"\0")
container_sectors = (len(mini_stream) + SECTOR - 1) // SECTOR

fat = [FATSECT, ENDCHAIN, ENDCHAIN] + [3 + i + 1 for i in range(container_sectors - 1)] + [ENDCHAIN]
fat += [FREE] * (128 - len(fat))
mini_fat = [i + 1 for i in range(mini_count - 1)] + [ENDCHAIN]
mini_fat += [FREE] * (128 - len(mini_fat))


def dir_entry(name, kind, child, start, size):
    encoded = (name + "\0").encode("utf-16-le") if name else b""
    return (encoded.ljust(64, b"\0") + struct.pack("<HBB", len(encoded), kind, 1)
            + struct.pack("<III", NOSTREAM, NOSTREAM, child) + bytes(16) + bytes(4) + bytes(16)
            + struct.pack("<IQ", start, size))


directory = (dir_entry("Root Entry", 5, 1, 3, len(mini_stream)) + dir_entry("Workbook", 2, NOSTREAM, 0, len(workbook))
             + dir_entry("", 0, NOSTREAM, 0, 0) * 2)

header = b"\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1" + bytes(16)
header += struct.pack("<HHHHH", 0x3E, 3, 0xFFFE, 9, 6) + bytes(6)
header += struct.pack("<IIIIIIIII", 0, 1, 1, 0, 4096, 2, 1, ENDCHAIN, 0)
header += struct.pack("<I", 0) + struct.pack("<I", FREE) * 108
assert len(header) == 512

data = (header + struct.pack("<128I", *fat) + directory + struct.pack("<128I", *mini_fat)
        + mini_stream.ljust(container_sectors * SECTOR, b"\0"))
out = sys.argv[1] if len(sys.argv) > 1 else "import-workbook-second-sheet-active.xls"
with open(out, "wb") as f:
    f.write(data)
