#!/usr/bin/python3
"""Writes the damaged and crafted workbooks that the import must refuse or read safely (ImportDamagedFileTest
and the fuzz smoke run read them). Each name says what the file holds:

xls-directory-entry-name-length-65535.xls   the workbook stream's directory entry claims a 65535-byte name
                                            (its 64-byte name field is intact); FreeXL read that many bytes
                                            off its stack
xls-date-cell-two-billion-days.xls          a date-formatted number of 2e9 days; FreeXL counted to it day by
                                            day (seconds per cell)
xlsx-row-number-2-63-then-unnumbered-row.xlsx  a row numbered 2^63-1 and a row after it without a number;
                                            the row counter overflowed
xlsx-one-shared-string-in-600-cells.xlsx    a 1,000,000-character shared string used by 600 cells: 600 MB of
                                            text from a 3 KB file
xlsx-shared-string-longer-than-a-cell.xlsx  a shared string of 2,000,000 characters

The .xls files are made from import-workbook-second-sheet-active.xls. Deterministic: running it again
changes nothing.
"""
import os
import struct
import zipfile

HERE = os.path.dirname(os.path.abspath(__file__))
with open(os.path.join(HERE, "import-workbook-second-sheet-active.xls"), "rb") as f:
    xls = f.read()


def put(name, data):
    with open(os.path.join(HERE, name), "wb") as f:
        f.write(data)


# Sector 1 is the directory (512-byte sectors, header first); entry 1 is the workbook stream.
directory = 512 * 2
entry = directory + 128
assert xls[entry:entry + 16] == "Workbook".encode("utf-16-le")
put("xls-directory-entry-name-length-65535.xls",
    xls[:entry + 0x40] + struct.pack("<H", 0xFFFF) + xls[entry + 0x42:])

date = struct.pack("<d", 45292.0)
assert xls.count(date) == 1
put("xls-date-cell-two-billion-days.xls", xls.replace(date, struct.pack("<d", 2e9)))

R = "http://schemas.openxmlformats.org/officeDocument/2006/relationships"
P = "http://schemas.openxmlformats.org/package/2006/relationships"
M = "http://schemas.openxmlformats.org/spreadsheetml/2006/main"


def xlsx(name, sheet, shared_strings=None):
    parts = [
        ("_rels/.rels", '<Relationships xmlns="' + P + '"><Relationship Id="r1" Type="' + R
         + '/officeDocument" Target="xl/workbook.xml"/></Relationships>'),
        ("xl/workbook.xml", '<workbook xmlns="' + M + '" xmlns:r="' + R + '"><sheets>'
         '<sheet name="Data" sheetId="1" r:id="a"/></sheets></workbook>'),
        ("xl/_rels/workbook.xml.rels", '<Relationships xmlns="' + P + '">'
         '<Relationship Id="a" Type="' + R + '/worksheet" Target="worksheets/sheet1.xml"/>'
         '<Relationship Id="s" Type="' + R + '/sharedStrings" Target="sharedStrings.xml"/></Relationships>'),
        ("xl/worksheets/sheet1.xml", '<worksheet xmlns="' + M + '"><sheetData>' + sheet
         + '</sheetData></worksheet>'),
    ]
    if shared_strings is not None:
        parts.append(("xl/sharedStrings.xml", '<sst xmlns="' + M + '">' + shared_strings + '</sst>'))
    path = os.path.join(HERE, name)
    with zipfile.ZipFile(path, "w", zipfile.ZIP_DEFLATED) as z:
        for part, text in parts:
            z.writestr(zipfile.ZipInfo(part, date_time=(2024, 1, 1, 0, 0, 0)), text, zipfile.ZIP_DEFLATED)


xlsx("xlsx-row-number-2-63-then-unnumbered-row.xlsx",
     '<row r="1"><c r="A1" t="inlineStr"><is><t>first</t></is></c></row>'
     '<row r="9223372036854775807"><c><v>1</v></c></row><row><c><v>2</v></c></row>')
xlsx("xlsx-one-shared-string-in-600-cells.xlsx",
     "".join('<row r="%d"><c r="A%d" t="s"><v>0</v></c></row>' % (r, r) for r in range(1, 601)),
     "<si><t>" + "a" * 1000000 + "</t></si>")
xlsx("xlsx-shared-string-longer-than-a-cell.xlsx", '<row r="1"><c r="A1" t="s"><v>0</v></c></row>',
     "<si><t>" + "a" * 2000000 + "</t></si>")
