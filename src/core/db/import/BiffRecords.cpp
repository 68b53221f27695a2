/*
 * Walks the records of an .xls workbook stream by their 4-byte headers. ForEachRecord hands each
 * record's type, data offset and length to a callback, and each reader picks the records it needs.
 * The globals substream at offset 0 yields the tabs and number formats. ReadSheetCellKinds then
 * starts at a BOUNDSHEET offset and needs the NumberFormats read first, since cell records name
 * their cell format only by index. WithGeneralNumberFormats rewrites bytes in place without
 * changing any length.
 */
#include "db/import/BiffRecords.h"

#include <string_view>

namespace corvane::db {

namespace {

// Record types.
constexpr unsigned Bof = 0x0809;
constexpr unsigned Eof = 0x000A;
constexpr unsigned Window1 = 0x003D;
constexpr unsigned BoundSheet = 0x0085;
constexpr unsigned DateMode = 0x0022;
constexpr unsigned Format = 0x041E;
constexpr unsigned CellFormat = 0x00E0; ///< XF
constexpr unsigned Number = 0x0203;
constexpr unsigned Rk = 0x027E;
constexpr unsigned MulRk = 0x00BD;
constexpr unsigned Formula = 0x0006;
constexpr unsigned BoolErr = 0x0205;

constexpr unsigned Biff8Version = 0x0600;
constexpr std::size_t RecordHeaderSize = 4;
/// Where the number format index stands in an XF record.
constexpr std::size_t XfFormatOffset = 2;

// Little-endian; each caller has already checked that both bytes lie inside the record.
unsigned U16(const std::string& s, std::size_t at) {
    return static_cast<unsigned>(static_cast<unsigned char>(s[at]) | static_cast<unsigned char>(s[at + 1])
                                                                         << 8);
}

std::uint32_t U32(const std::string& s, std::size_t at) {
    return U16(s, at) | static_cast<std::uint32_t>(U16(s, at + 2)) << 16;
}

/// Calls `visit(type, dataOffset, length)` for the records of the substream that starts at `from`, up to
/// its EOF record.
template <typename Visit> void ForEachRecord(const std::string& s, std::size_t from, Visit visit) {
    std::size_t at = from;
    // The walk stops when fewer than 4 header bytes remain, when a record's data would run past
    // the end, at EOF, or at a BOF after the first record. Example: a NUMBER header with length 14
    // at offset 100 puts the data at 104 and the next header at 118.
    for (bool first = true; at + RecordHeaderSize <= s.size(); first = false) {
        const unsigned type = U16(s, at);
        const unsigned length = U16(s, at + 2);
        const std::size_t data = at + RecordHeaderSize;
        if (data + length > s.size() || type == Eof || (!first && type == Bof))
            break;
        visit(type, data, length);
        at = data + length;
    }
}

/// The format code of a FORMAT record's text, with every character outside ASCII as "?" (a format code
/// shows dates by ASCII letters only). BIFF8 writes the text as a Unicode string with a 16-bit length,
/// BIFF5 as bytes with an 8-bit length.
std::string FormatCode(const std::string& s, std::size_t data, unsigned length, bool biff8) {
    std::string code;
    const std::size_t end = data + length;
    // In BIFF5, byte 2 holds the character count and the characters follow from byte 3.
    if (!biff8) {
        if (length < 3)
            return code;
        const std::size_t count = static_cast<unsigned char>(s[data + 2]);
        for (std::size_t at = data + 3; at < end && code.size() < count; ++at)
            code += static_cast<unsigned char>(s[at]) < 0x80 ? s[at] : '?';
        return code;
    }
    if (length < 5)
        return code;
    // In BIFF8, bytes 2-3 hold the count, and the option byte's low bit marks two-byte characters,
    // which follow from byte 5. Copying stops at the count or at the record's end, whichever comes
    // first.
    const std::size_t count = U16(s, data + 2);
    const bool wide = (s[data + 4] & 1) != 0;
    const std::size_t unit = wide ? 2 : 1;
    for (std::size_t at = data + 5; at + unit <= end && code.size() < count; at += unit) {
        const unsigned c = wide ? U16(s, at) : static_cast<unsigned char>(s[at]);
        code += c < 0x80 ? static_cast<char>(c) : '?';
    }
    return code;
}

} // namespace

WorkbookTabs ReadWorkbookTabs(const std::string& s) {
    WorkbookTabs tabs;
    ForEachRecord(s, 0, [&](unsigned type, std::size_t data, unsigned length) {
        if (type == Window1 && length >= 12) {
            // WINDOW1 keeps the active tab's index at byte 10 of its data.
            tabs.selected = U16(s, data + 10);
        } else if (type == BoundSheet && length >= 6) {
            // BOUNDSHEET begins with the sheet's 32-bit stream offset, and byte 5 is 0 for a
            // worksheet. Both vectors grow together, one entry per tab.
            tabs.isWorksheet.push_back(s[data + 5] == 0);
            tabs.offsets.push_back(U32(s, data));
        }
    });
    return tabs;
}

NumberFormats ReadNumberFormats(const std::string& s) {
    NumberFormats formats;
    bool biff8 = false;
    std::map<unsigned, DateKind> custom;
    std::vector<unsigned> formatOfXf;
    ForEachRecord(s, 0, [&](unsigned type, std::size_t data, unsigned length) {
        // The BOF is the substream's first record, so biff8 is known before any FORMAT record is
        // decoded.
        if (type == Bof && length >= 2) {
            biff8 = U16(s, data) == Biff8Version;
        } else if (type == DateMode && length >= 2) {
            formats.date1904 = U16(s, data) == 1;
        } else if (type == Format && length >= 2) {
            custom[U16(s, data)] = DateKindOfFormatCode(FormatCode(s, data, length, biff8));
        } else if (type == CellFormat && length >= XfFormatOffset + 2) {
            formatOfXf.push_back(U16(s, data + XfFormatOffset));
        }
    });
    // XF ids are resolved only after the walk, so a FORMAT record is found wherever it stands in
    // the globals. A custom format overrides a built-in one with the same number.
    for (const unsigned id : formatOfXf) {
        const auto it = custom.find(id);
        formats.cellFormats.push_back(it != custom.end() ? it->second
                                                         : DateKindOfBuiltInFormat(static_cast<int>(id)));
    }
    return formats;
}

std::string WithGeneralNumberFormats(std::string stream) {
    ForEachRecord(stream, 0, [&](unsigned type, std::size_t data, unsigned length) {
        if (type == CellFormat && length >= XfFormatOffset + 2) {
            // The 16-bit format index becomes 0 in place; the record's length stays the same.
            stream[data + XfFormatOffset] = 0;
            stream[data + XfFormatOffset + 1] = 0;
        }
    });
    return stream;
}

SheetCellKinds ReadSheetCellKinds(const std::string& s, std::uint32_t offset, const NumberFormats& formats) {
    SheetCellKinds kinds;
    // An offset past the end gives empty kinds.
    if (offset >= s.size())
        return kinds;
    auto number = [&](unsigned row, unsigned column, unsigned xf) {
        // An XF index beyond the cell formats read leaves the cell unmarked.
        if (xf < formats.cellFormats.size() && formats.cellFormats[xf] != DateKind::None)
            kinds.dates[{row, column}] = formats.cellFormats[xf];
    };
    ForEachRecord(s, offset, [&](unsigned type, std::size_t data, unsigned length) {
        // Records too short for row, column and XF are skipped.
        if (length < 6)
            return;
        const unsigned row = U16(s, data);
        const unsigned column = U16(s, data + 2);
        if ((type == Number && length >= 14) || (type == Rk && length >= 10)) {
            number(row, column, U16(s, data + 4));
        } else if (type == MulRk) {
            // After row and first column a format and an RK value for each cell, then the last column.
            constexpr std::size_t Step = 6;
            // Example: a MULRK of length 18 holds two cells, since i = 1 needs 4 + 12 + 2 = 18
            // while i = 2 needs 24. It marks column and column + 1.
            for (std::size_t i = 0; 4 + (i + 1) * Step + 2 <= length; ++i)
                number(row, column + static_cast<unsigned>(i), U16(s, data + 4 + i * Step));
        } else if (type == Formula && length >= 14) {
            // A result marked by FFFF in its last two bytes is no number: 1 is a boolean, 2 an error.
            const bool special = U16(s, data + 12) == 0xFFFF;
            // Byte 6 holds the result type of a special result; any other special result is marked
            // neither way.
            if (special && (s[data + 6] == 1 || s[data + 6] == 2))
                kinds.noValue.emplace(row, column);
            else if (!special)
                number(row, column, U16(s, data + 4));
        } else if (type == BoolErr && length >= 8) {
            // A BOOLERR cell is always marked as having no value.
            kinds.noValue.emplace(row, column);
        }
    });
    return kinds;
}

} // namespace corvane::db
