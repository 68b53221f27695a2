#!/usr/bin/python3
"""Writes the seed inputs of the fuzz targets that Python can make into corpus/<target>/.

Small valid files, one for each way a reader takes: an .xls whose workbook stream lies in regular sectors
(the mini-stream case is tests/data/import-workbook-second-sheet-active.xls), an .xlsx both as a zip file
and as the list of parts the xlsx target packs itself, a settings file, delimited text. Deterministic, so
running it again changes nothing.
"""
import os
import struct
import zipfile
import io

HERE = os.path.dirname(os.path.abspath(__file__))


def put(target, name, data):
    folder = os.path.join(HERE, "corpus", target)
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, name), "wb") as f:
        f.write(data)


# --- .xls: a BIFF8 workbook of more than 4096 bytes, so it lives in regular sectors of the container.

def rec(rtype, data=b""):
    return struct.pack("<HH", rtype, len(data)) + data


def bof(kind):
    return rec(0x0809, struct.pack("<HHHHII", 0x0600, kind, 0x0DBB, 0x07CC, 0, 6))


def xl_string(text):
    return struct.pack("<HB", len(text), 0) + text.encode("latin-1")


def xls_workbook():
    strings = ["name", "mail"] + ["row %03d text padding the shared string table" % i for i in range(120)]
    xf = rec(0x00E0, struct.pack("<HHH", 0, 0, 0xFFF5) + bytes(14))
    head = bof(0x0005) + rec(0x0042, struct.pack("<H", 1252))
    head += rec(0x003D, struct.pack("<HHHHHHHHH", 0, 0, 0x4000, 0x2000, 0x38, 0, 0, 1, 600))
    head += rec(0x0031, struct.pack("<HHHHHBBBB", 200, 0, 0x7FFF, 400, 0, 0, 0, 0, 0)
                + struct.pack("<BB", 5, 0) + b"Arial")
    head += xf * 16 + rec(0x00E0, struct.pack("<HHH", 0, 14, 0x0001) + bytes(14))
    # The SST record holds at most 8224 bytes: the strings are few enough.
    sst = rec(0x00FC, struct.pack("<II", len(strings), len(strings)) + b"".join(xl_string(s) for s in strings))
    cells = rec(0x0200, struct.pack("<IIHHH", 0, 3, 0, 3, 0))
    cells += rec(0x00FD, struct.pack("<HHHI", 0, 0, 15, 0)) + rec(0x00FD, struct.pack("<HHHI", 0, 1, 15, 1))
    cells += rec(0x0203, struct.pack("<HHHd", 0, 2, 16, 45292.0))
    cells += rec(0x00FD, struct.pack("<HHHI", 1, 0, 15, 2)) + rec(0x027E, struct.pack("<HHHI", 1, 1, 15, 7 << 2 | 2))
    cells += rec(0x0205, struct.pack("<HHHBB", 1, 2, 15, 1, 0))
    cells += rec(0x0006, struct.pack("<HHH", 2, 0, 15) + bytes([2, 0, 0x2A, 0, 0, 0, 0xFF, 0xFF]) + bytes(6))
    body = bof(0x0010) + cells + rec(0x000A)
    name = b"Sheet1"
    sheet_len = len(rec(0x0085, struct.pack("<IBB", 0, 0, 0) + struct.pack("<BB", len(name), 0) + name))
    offset = len(head) + sheet_len + len(sst) + 4
    boundsheet = rec(0x0085, struct.pack("<IBB", offset, 0, 0) + struct.pack("<BB", len(name), 0) + name)
    workbook = head + boundsheet + sst + rec(0x000A) + body
    assert len(workbook) >= 4096
    return workbook


def compound_file(stream):
    """A version 3 compound file: sector 0 the allocation table, 1 the directory, 2.. the stream."""
    SECTOR = 512
    ENDCHAIN, FREE, FATSECT, NOSTREAM = 0xFFFFFFFE, 0xFFFFFFFF, 0xFFFFFFFD, 0xFFFFFFFF
    count = (len(stream) + SECTOR - 1) // SECTOR
    fat = [FATSECT, ENDCHAIN] + [2 + i + 1 for i in range(count - 1)] + [ENDCHAIN]
    fat += [FREE] * (128 - len(fat))

    def entry(name, kind, child, start, size):
        encoded = (name + "\0").encode("utf-16-le") if name else b""
        return (encoded.ljust(64, b"\0") + struct.pack("<HBB", len(encoded), kind, 1)
                + struct.pack("<III", NOSTREAM, NOSTREAM, child) + bytes(36) + struct.pack("<IQ", start, size))

    directory = (entry("Root Entry", 5, 1, ENDCHAIN, 0) + entry("Workbook", 2, NOSTREAM, 2, len(stream))
                 + entry("", 0, NOSTREAM, 0, 0) * 2)
    header = b"\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1" + bytes(16)
    header += struct.pack("<HHHHH", 0x3E, 3, 0xFFFE, 9, 6) + bytes(6)
    header += struct.pack("<IIIIIIIII", 0, 1, 1, 0, 4096, ENDCHAIN, 0, ENDCHAIN, 0)
    header += struct.pack("<I", 0) + struct.pack("<I", FREE) * 108
    return header + struct.pack("<128I", *fat) + directory + stream.ljust(count * SECTOR, b"\0")


put("xls_fuzz", "regular-sectors.xls", compound_file(xls_workbook()))

# --- .xlsx: two worksheets, shared strings with rich text and phonetic readings, an inline string,
# date styles.
R = "http://schemas.openxmlformats.org/officeDocument/2006/relationships"
P = "http://schemas.openxmlformats.org/package/2006/relationships"
M = "http://schemas.openxmlformats.org/spreadsheetml/2006/main"
parts = [
    ("[Content_Types].xml", '<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types"/>'),
    ("_rels/.rels", '<Relationships xmlns="' + P + '"><Relationship Id="r1" Type="' + R
     + '/officeDocument" Target="xl/workbook.xml"/></Relationships>'),
    ("xl/workbook.xml", '<workbook xmlns="' + M + '" xmlns:r="' + R + '"><workbookPr date1904="0"/>'
     '<bookViews><workbookView activeTab="1"/></bookViews><sheets><sheet name="Data" sheetId="1" r:id="a"/>'
     '<sheet name="Second" sheetId="2" r:id="b"/></sheets></workbook>'),
    ("xl/_rels/workbook.xml.rels", '<Relationships xmlns="' + P + '">'
     '<Relationship Id="a" Type="' + R + '/worksheet" Target="worksheets/sheet1.xml"/>'
     '<Relationship Id="b" Type="' + R + '/worksheet" Target="/xl/worksheets/sheet2.xml"/>'
     '<Relationship Id="s" Type="' + R + '/sharedStrings" Target="sharedStrings.xml"/>'
     '<Relationship Id="y" Type="' + R + '/styles" Target="styles.xml"/></Relationships>'),
    ("xl/sharedStrings.xml", '<sst xmlns="' + M + '" count="3" uniqueCount="3">'
     '<si><r><t xml:space="preserve">Hello </t></r><r><t>World</t></r></si>'
     '<si><t>山田</t><rPh sb="0" eb="2"><t>ヤマダ</t></rPh></si><si><t>a_x000D_b_x005F_x0041_</t></si></sst>'),
    ("xl/styles.xml", '<styleSheet xmlns="' + M + '"><numFmts count="1"><numFmt numFmtId="164" '
     'formatCode="yyyy-mm-dd hh:mm"/></numFmts><cellXfs count="3"><xf numFmtId="0"/><xf numFmtId="14"/>'
     '<xf numFmtId="164"/></cellXfs></styleSheet>'),
    ("xl/worksheets/sheet1.xml", '<worksheet xmlns="' + M + '"><dimension ref="A1:D3"/><sheetData>'
     '<row r="1"><c r="A1" t="s"><v>0</v></c><c r="B1" t="s"><v>1</v></c><c r="C1" t="s"><v>2</v></c></row>'
     '<row r="2"><c r="A2"><v>3.7</v></c><c r="B2" s="1"><v>45292</v></c><c r="C2" s="2"><v>45292.5</v></c>'
     '<c r="D2" t="inlineStr"><is><t>inline &amp; &#x41;</t></is></c></row>'
     '<row r="3"><c r="A3" t="str"><f>A1</f><v>formula</v></c><c r="B3" t="b"><v>1</v></c>'
     '<c r="C3" t="d"><v>2024-02-29T13:45:10</v></c><c r="D3" t="e"><v>#N/A</v></c></row>'
     '</sheetData></worksheet>'),
    ("xl/worksheets/sheet2.xml", '<?xml version="1.0"?><!-- second --><worksheet xmlns="' + M + '"><sheetData>'
     '<row><c><v>1E3</v></c><c t="s"><v>0</v></c></row><row><c r="C2"><v><![CDATA[7]]></v></c></row>'
     '</sheetData></worksheet>'),
]
put("xlsx_fuzz", "parts-two-sheets", b"\0".join(name.encode() + b"\0" + text.encode() for name, text in parts))
zipped = io.BytesIO()
with zipfile.ZipFile(zipped, "w", zipfile.ZIP_DEFLATED) as z:
    for name, text in parts:
        # A fixed date keeps the file the same on every run.
        z.writestr(zipfile.ZipInfo(name, date_time=(2024, 1, 1, 0, 0, 0)), text, zipfile.ZIP_DEFLATED)
put("xlsx_fuzz", "two-sheets.xlsx", zipped.getvalue())

# --- settings file: the main sections, a server list line, comments, a repeated section.
put("settings_fuzz", "settings.ini", (
    ";header comment\r\n\r\n[SETUP]\r\n;section comment\r\nFrom=news@example.com\r\nName=Caf\xc3\xa9\r\n"
    "SMTPServer=smtp.example.com\r\nSMTPPort=587\r\nPOPPort=-12abc\r\nPassword=0102\r\nlength=1\r\n\r\n"
    "[SERVER]\r\nNo=2\r\n0=one,a@example.com,smtp.example.com,pop.example.com,user,,25,-1,0,,,0,\r\n"
    "1=\"two, quoted\",b@example.com,s,p,u,,2147483648,x,1,n,,1,r@example.com\r\n\r\n"
    "[WINDOW]\r\nShowFieldWnd=0\r\n[setup]\r\nReplyTo=r@example.com\r\nkey without value\r\n").encode())

# --- delimited text: quotes, line breaks in quotes, empty cells (the first byte picks the delimiter).
put("delimited_fuzz", "comma.csv", b"\x00name,mail,\"note, with comma\"\r\n\"a \"\"b\"\"\",a@example.com,\"l1\nl2\"\r\n,,\n")
put("delimited_fuzz", "tab-sjis.txt", b"\x03\x96\xbc\x91\x4f\tmail\r\n\x8e\x52\x93\x63\ty@example.jp\r\n")
