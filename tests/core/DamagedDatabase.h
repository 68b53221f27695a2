#pragma once
// Damages a recipient database file the way a failing disk or a broken copy does: one data page of the
// MAILS table gets a page type the engine does not know, so reading it fails with "database file appears
// corrupt". Everything else of the file stays readable, so the database still attaches.

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

namespace corvane::test {

/// Damages the middle data page of the table with the most data pages (MAILS, in a database of a few
/// hundred records) in the database that starts at byte `offset` of `file` (0 for a .klb; for a project
/// file the byte after its "DBYH" head). Returns the page number damaged, -1 when none was found.
inline long DamageRecordPage(const std::filesystem::path& file, std::uint64_t offset = 0) {
    // Firebird's on-disk pages (format 12): every page starts with its type byte; the header page holds
    // the page size at byte 16; a data page (type 5) holds its table's id at byte 20.
    constexpr int PageSizeAt = 16;
    constexpr int DataPageType = 5;
    constexpr int RelationAt = 20;
    constexpr char UnknownPageType = 0x7F;
    std::fstream io(file, std::ios::in | std::ios::out | std::ios::binary);
    io.seekg(static_cast<std::streamoff>(offset + PageSizeAt));
    std::uint16_t pageSize = 0;
    io.read(reinterpret_cast<char*>(&pageSize), sizeof pageSize);
    if (!io || pageSize == 0)
        return -1;
    std::map<std::uint16_t, std::vector<long>> dataPages; // table id -> its data pages in file order
    std::vector<char> page(pageSize);
    io.seekg(static_cast<std::streamoff>(offset));
    for (long number = 0; io.read(page.data(), pageSize); ++number) {
        std::uint16_t relation;
        std::memcpy(&relation, page.data() + RelationAt, sizeof relation);
        if (page[0] == DataPageType)
            dataPages[relation].push_back(number);
    }
    const std::vector<long>* largest = nullptr;
    for (const auto& [relation, pages] : dataPages) {
        if (!largest || pages.size() > largest->size())
            largest = &pages;
    }
    if (!largest)
        return -1;
    const long victim = (*largest)[largest->size() / 2];
    io.clear();
    io.seekp(static_cast<std::streamoff>(offset + static_cast<std::uint64_t>(victim) * pageSize));
    io.put(UnknownPageType);
    return io ? victim : -1;
}

/// The offset of the database embedded in project file `file` (after "DBYH" and its length), 0 when
/// there is none.
inline std::uint64_t EmbeddedDatabaseOffset(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const size_t tag = bytes.find("DBYH");
    return tag == std::string::npos ? 0 : tag + 8;
}

} // namespace corvane::test
