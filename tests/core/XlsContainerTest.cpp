// The parts of .xls reading that are ours: the compound file written for FreeXL, read back by our
// reader at every size that changes its layout, and the BIFF records that tell the number formats and
// the cells FreeXL cannot tell apart.

#include "db/import/BiffRecords.h"
#include "db/import/CompoundFile.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <unistd.h>
#include <utility>
#include <vector>

using namespace corvane::db;

namespace {

TEST(XlsContainerTest, SingleStreamFileReadsBackAtEverySize) {
    struct SizeCase {
        const char* name;
        std::size_t size;
    };
    // Below 4096 bytes the stream lives in the mini stream; past about 7 MB the allocation table needs
    // sectors beyond the 109 the header lists.
    const SizeCase cases[] = {
        {"Empty", 0},           {"OneByte", 1},          {"LastMini", 4095},
        {"FirstRegular", 4096}, {"OddRegular", 100'001}, {"ListedBeyondHeader", 8'000'000}};
    const auto path = std::filesystem::temp_directory_path() / ("corvane-cfb-" + std::to_string(::getpid()));
    for (const SizeCase& c : cases) {
        std::string stream(c.size, '\0');
        for (std::size_t i = 0; i < stream.size(); ++i)
            stream[i] = static_cast<char>(i * 7 + i / 251);
        std::ofstream(path, std::ios::binary) << CompoundFile::SingleStreamFile("Workbook", stream);
        CompoundFile file(path);
        ASSERT_TRUE(file.valid()) << c.name;
        const auto read = file.readStream("workbook", stream.size() + 1);
        ASSERT_TRUE(read.has_value()) << c.name;
        EXPECT_TRUE(*read == stream) << c.name << ": " << read->size() << " bytes read";
    }
    std::filesystem::remove(path);
}

/// One BIFF record.
std::string Record(unsigned type, const std::string& data) {
    std::string r;
    for (const unsigned v : {type, static_cast<unsigned>(data.size())}) {
        r += static_cast<char>(v & 0xFF);
        r += static_cast<char>(v >> 8);
    }
    return r + data;
}

std::string U16(unsigned v) {
    return {static_cast<char>(v & 0xFF), static_cast<char>(v >> 8)};
}

std::string U32(std::uint32_t v) {
    return U16(v & 0xFFFF) + U16(v >> 16);
}

/// A cell format (XF) record with number format `format`.
std::string Xf(unsigned format) {
    return Record(0x00E0, U16(0) + U16(format) + std::string(16, '\0'));
}

TEST(XlsContainerTest, NumberFormatsAndCellKindsComeFromTheRecords) {
    // Globals: a custom date-and-time format written in UTF-16, the 1904 date system, four cell formats.
    std::string format = "yyyy/mm/dd hh:mm";
    std::string wide;
    for (const char c : format)
        wide += std::string{c, '\0'};
    std::string stream = Record(0x0809, U16(0x0600) + U16(0x0005) + std::string(12, '\0'));
    stream += Record(0x0022, U16(1));
    stream += Record(0x041E, U16(164) + U16(static_cast<unsigned>(format.size())) + '\x01' + wide);
    stream += Xf(0) + Xf(164) + Xf(14) + Xf(20);
    stream += Record(0x000A, "");
    const auto sheet = static_cast<std::uint32_t>(stream.size());
    stream += Record(0x0809, U16(0x0600) + U16(0x0010) + std::string(12, '\0'));
    const std::string number8(8, '\0');
    stream += Record(0x0203, U16(0) + U16(0) + U16(0) + number8);                           // plain number
    stream += Record(0x0203, U16(0) + U16(1) + U16(1) + number8);                           // date and time
    stream += Record(0x027E, U16(1) + U16(0) + U16(2) + U32(0));                            // date
    stream += Record(0x00BD, U16(2) + U16(3) + U16(3) + U32(0) + U16(0) + U32(0) + U16(4)); // time, number
    stream += Record(0x0006, U16(3) + U16(0) + U16(2) + number8 + U16(0) + U32(0));         // date result
    stream += Record(0x0006, U16(3) + U16(1) + U16(2) + std::string("\x01\0\x01\0\0\0\xFF\xFF", 8) + U16(0) +
                                 U32(0));                             // boolean result
    stream += Record(0x0205, U16(3) + U16(2) + U16(0) + U16(0x0101)); // error
    stream += Record(0x0203, U16(4) + U16(0) + U16(9) + number8);     // a format that does not exist
    stream += Record(0x000A, "");

    const NumberFormats formats = ReadNumberFormats(stream);
    EXPECT_TRUE(formats.date1904);
    EXPECT_EQ(formats.cellFormats,
              (std::vector<DateKind>{DateKind::None, DateKind::DateTime, DateKind::Date, DateKind::Time}));

    const SheetCellKinds kinds = ReadSheetCellKinds(stream, sheet, formats);
    using Cell = std::pair<unsigned, unsigned>;
    EXPECT_EQ(kinds.dates, (std::map<Cell, DateKind>{{{0, 1}, DateKind::DateTime},
                                                     {{1, 0}, DateKind::Date},
                                                     {{2, 3}, DateKind::Time},
                                                     {{3, 0}, DateKind::Date}}));
    EXPECT_EQ(kinds.noValue, (std::set<Cell>{{3, 1}, {3, 2}}));

    // FreeXL's copy shows every number as a plain number; nothing moves, so the sheet is where it was.
    const std::string general = WithGeneralNumberFormats(stream);
    ASSERT_EQ(general.size(), stream.size());
    EXPECT_EQ(ReadNumberFormats(general).cellFormats, std::vector<DateKind>(4, DateKind::None));
    EXPECT_EQ(ReadSheetCellKinds(general, sheet, formats).dates, kinds.dates);
}

} // namespace
