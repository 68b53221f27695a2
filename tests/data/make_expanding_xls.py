#!/usr/bin/python3
"""Writes an .xls (BIFF8 in a compound file) whose one shared string of LENGTH characters fills CELLS cells
of column A: 40,000 cells of a 16,000-character string make 640 MB of text from a file of under 600 KB
(CliSpreadsheetBoundsTest makes it when it runs; nothing is kept in tests/data).

Usage: make_expanding_xls.py OUT.xls CELLS LENGTH   (CELLS up to 65536; LENGTH up to 16436, the most one
CONTINUE record carries, which is all FreeXL reads of a string)
"""
import struct
import sys

SECTOR = 512
MAX_RECORD = 8224
ENDCHAIN, FREE, FATSECT, NOSTREAM = 0xFFFFFFFE, 0xFFFFFFFF, 0xFFFFFFFD, 0xFFFFFFFF


def rec(rtype, data=b""):
    return struct.pack("<HH", rtype, len(data)) + data


def short_string(text):  # ShortXLUnicodeString, UTF-16
    return struct.pack("<BB", len(text), 1) + text.encode("utf-16-le")


def bof(kind):
    return rec(0x0809, struct.pack("<HHHHII", 0x0600, kind, 0x0DBB, 0x07CC, 0, 6))


def xf(fmt, style):
    return rec(0x00E0, struct.pack("<HHH", 0, fmt, 0xFFF5 if style else 0x0001) + bytes(14))


def shared_strings(text):  # SST with one 8-bit string, its tail in CONTINUE records
    body = struct.pack("<IIHB", 1, 1, len(text), 0)
    first = MAX_RECORD - len(body)
    records, rest = rec(0x00FC, body + text[:first]), text[first:]
    while rest:
        piece, rest = rest[:MAX_RECORD - 1], rest[MAX_RECORD - 1:]
        records += rec(0x003C, b"\x00" + piece)
    return records


def workbook(cells, length):
    head = bof(0x0005) + rec(0x0042, struct.pack("<H", 1200))
    head += rec(0x003D, struct.pack("<HHHHHHHHH", 0, 0, 0x4000, 0x2000, 0x38, 0, 0, 1, 600))
    head += rec(0x0031, struct.pack("<HHHHHBBBB", 200, 0, 0x7FFF, 400, 0, 0, 0, 0, 0) + short_string("Arial"))
    head += b"".join(xf(0, True) for _ in range(15)) + xf(0, False)
    sst, eof = shared_strings(b"x" * length), rec(0x000A)
    sheet = bof(0x0010) + rec(0x0200, struct.pack("<IIHHH", 0, cells, 0, 1, 0))
    sheet += b"".join(rec(0x00FD, struct.pack("<HHHI", row, 0, 15, 0)) for row in range(cells)) + eof
    boundsheet = lambda offset: rec(0x0085, struct.pack("<IBB", offset, 0, 0) + short_string("Data"))
    offset = len(head) + len(boundsheet(0)) + len(sst) + len(eof)
    return head + boundsheet(offset) + sst + eof + sheet


def dir_entry(name, kind, child, start, size):
    encoded = (name + "\0").encode("utf-16-le") if name else b""
    return (encoded.ljust(64, b"\0") + struct.pack("<HBB", len(encoded), kind, 1)
            + struct.pack("<III", NOSTREAM, NOSTREAM, child) + bytes(36) + struct.pack("<IQ", start, size))


def compound_file(stream):  # sectors: the FAT, the directory, then the stream (larger than the mini cutoff)
    assert len(stream) >= 4096
    padded = stream.ljust((len(stream) + SECTOR - 1) // SECTOR * SECTOR, b"\0")
    sectors = len(padded) // SECTOR
    fat_sectors = 1
    while fat_sectors * 128 < fat_sectors + 1 + sectors:
        fat_sectors += 1
    fat = [FATSECT] * fat_sectors + [ENDCHAIN] + [fat_sectors + 2 + i for i in range(sectors - 1)] + [ENDCHAIN]
    fat += [FREE] * (fat_sectors * 128 - len(fat))
    directory = (dir_entry("Root Entry", 5, 1, ENDCHAIN, 0)
                 + dir_entry("Workbook", 2, NOSTREAM, fat_sectors + 1, len(stream))
                 + dir_entry("", 0, NOSTREAM, 0, 0) * 2)
    header = b"\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1" + bytes(16) + struct.pack("<HHHHH", 0x3E, 3, 0xFFFE, 9, 6) + bytes(6)
    header += struct.pack("<IIIIIIIII", 0, fat_sectors, fat_sectors, 0, 4096, ENDCHAIN, 0, ENDCHAIN, 0)
    header += struct.pack("<109I", *(list(range(fat_sectors)) + [FREE] * (109 - fat_sectors)))
    return header + struct.pack("<%dI" % len(fat), *fat) + directory + padded


if __name__ == "__main__":
    with open(sys.argv[1], "wb") as f:
        f.write(compound_file(workbook(int(sys.argv[2]), int(sys.argv[3]))))
