// libFuzzer target: an .xlsx workbook, its worksheet list and every worksheet read. Raw zip bytes make
// the fuzzer spend its time on the compression; so an input that is no zip file is taken as a list of
// parts ("name NUL content NUL name NUL content ..."), packed into a zip file here, which lets it change
// the XML of the parts directly. An input that starts like a zip file is read as it is.

#include "FuzzFile.h"
#include "db/import/ImportTable.h"
#include "db/import/XlsxWorkbook.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <zip.h>

namespace {

/// Writes the parts of `list` as a zip file at `path`, compressed, and returns false when the list names
/// no part.
bool PackParts(std::string_view list, const std::string& path) {
    int error = 0;
    zip_t* archive = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    if (!archive)
        std::abort();
    bool any = false;
    while (!list.empty()) {
        const std::size_t nameEnd = list.find('\0');
        const std::string name(list.substr(0, nameEnd));
        list = nameEnd == std::string_view::npos ? std::string_view() : list.substr(nameEnd + 1);
        const std::size_t contentEnd = list.find('\0');
        const std::string_view content = list.substr(0, contentEnd);
        list = contentEnd == std::string_view::npos ? std::string_view() : list.substr(contentEnd + 1);
        if (name.empty())
            continue;
        zip_source_t* source = zip_source_buffer(archive, content.data(), content.size(), 0);
        if (!source)
            continue;
        if (zip_file_add(archive, name.c_str(), source, ZIP_FL_OVERWRITE | ZIP_FL_ENC_UTF_8) < 0) {
            zip_source_free(source);
            continue;
        }
        any = true;
    }
    if (zip_close(archive) != 0) {
        zip_discard(archive);
        return false;
    }
    return any;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace corvane::db;
    static corvane::fuzz::FuzzFile file(".xlsx");
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const auto& path = file.write(bytes);
    if (bytes.substr(0, 2) != "PK" && !PackParts(bytes, path.string()))
        return 0;
    try {
        const XlsxWorkbook workbook(path);
        for (const auto& name : workbook.workbook().sheetNames)
            (void)workbook.readSheet(name);
    } catch (const ImportError&) {
    }
    return 0;
}
