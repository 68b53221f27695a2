#pragma once
// Read access to the streams of a compound file (the container of .xls workbooks).

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace corvane::db {

/// A compound (structured storage) file opened for reading. Reads the allocation tables and the
/// directory at construction; streams are read on request. Every sector chain is bounded, so a damaged
/// or crafted file gives an error instead of a loop. Owns the open file.
class CompoundFile {
public:
    /// Opens `file`; false from valid() when it is not a readable compound file.
    explicit CompoundFile(const std::filesystem::path& file);
    ~CompoundFile();
    CompoundFile(const CompoundFile&) = delete;
    CompoundFile& operator=(const CompoundFile&) = delete;

    [[nodiscard]] bool valid() const { return m_valid; }

    /// The first `limit` bytes (or all) of the stream named `name` (compared without regard to ASCII case);
    /// nullopt when there is none or it cannot be read.
    [[nodiscard]] std::optional<std::string> readStream(const std::string& name, std::size_t limit);

    /// The bytes of a compound file that holds one stream, `stream` (less than 4 GiB) named `name` (ASCII,
    /// at most 31 characters), laid out as the format asks and nothing else in it: small streams in the mini
    /// stream, larger ones in regular sectors, with as many allocation table sectors as they take.
    [[nodiscard]] static std::string SingleStreamFile(const std::string& name, std::string_view stream);

private:
    struct Entry {
        std::string name;
        int type = 0;
        std::uint32_t start = 0;
        std::uint64_t size = 0;
    };

    bool load();
    bool readSector(std::uint32_t sector, std::string& out);
    bool readChain(std::uint32_t start, std::uint64_t bytes, std::string& out);
    bool readMiniChain(std::uint32_t start, std::uint64_t bytes, std::string& out);

    std::FILE* m_file = nullptr;
    bool m_valid = false;
    std::uint64_t m_fileSize = 0;
    unsigned m_sectorShift = 9;
    unsigned m_miniSectorShift = 6;
    std::uint32_t m_miniCutoff = 4096;
    std::vector<std::uint32_t> m_fat;
    std::vector<std::uint32_t> m_miniFat;
    std::vector<Entry> m_entries; ///< the directory; entry 0 is the root with the mini stream
    std::string m_miniStream;     ///< loaded when a small stream is first read
    bool m_miniStreamLoaded = false;
};

} // namespace corvane::db
