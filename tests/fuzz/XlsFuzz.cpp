// libFuzzer target: arbitrary bytes read as an .xls workbook, through FreeXL and our own reading of the
// compound file and its workbook stream (tabs, boolean and error cells). Every listed worksheet is read.

#include "FuzzFile.h"
#include "db/import/CompoundFile.h"
#include "db/import/XlsWorkbook.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace {

/// The most bytes of a stream read here: larger than any input the fuzzer makes.
constexpr std::size_t StreamLimit = std::size_t{1} << 24;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace corvane::db;
    static corvane::fuzz::FuzzFile file(".xls");
    const auto& path = file.write(std::string_view(reinterpret_cast<const char*>(data), size));

    CompoundFile container(path);
    (void)container.readStream("Workbook", StreamLimit);
    (void)container.readStream("Book", StreamLimit);
    try {
        const XlsWorkbook workbook(path);
        for (const auto& name : workbook.workbook().sheetNames)
            (void)workbook.readSheet(name);
    } catch (const ImportError&) {
    }
    return 0;
}
