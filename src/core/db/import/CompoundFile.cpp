/*
 * Reads and writes compound files. The constructor opens the file, and load() reads the header,
 * the allocation table (through the header's list and any chained list sectors), the directory and
 * the mini allocation table into members. readStream then finds a stream entry by name and follows
 * its chain through readChain, or, for a stream smaller than the header's cutoff, through
 * readMiniChain over the root entry's mini stream, which is loaded once on first use. Each chain
 * walk either marks visited sectors or counts against a bound, so a looping or overlong chain
 * fails instead of running on. SingleStreamFile builds a new file in memory without using any
 * reader state.
 */
#include "db/import/CompoundFile.h"

#include <algorithm>
#include <cctype>
#include <cstring>

namespace corvane::db {

namespace {

constexpr std::uint32_t EndOfChain = 0xFFFFFFFE;
constexpr std::uint32_t FreeSector = 0xFFFFFFFF;
constexpr std::uint32_t MaxRegularSector = 0xFFFFFFFA;
constexpr std::uint32_t FatSectorMark = 0xFFFFFFFD;
constexpr std::uint32_t DifatSectorMark = 0xFFFFFFFC;
constexpr std::uint32_t NoStream = 0xFFFFFFFF;
constexpr std::string_view Signature = "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1";

// What SingleStreamFile writes: a version 3 file (512-byte sectors, 64-byte mini sectors).
constexpr std::size_t HeaderSize = 512;
constexpr std::uint32_t WrittenSectorShift = 9;
constexpr std::size_t WrittenSectorSize = std::size_t{1} << WrittenSectorShift;
constexpr std::uint32_t WrittenMiniSectorShift = 6;
constexpr std::size_t WrittenMiniSectorSize = std::size_t{1} << WrittenMiniSectorShift;
constexpr std::uint32_t MiniStreamCutoff = 4096;
constexpr std::uint32_t MinorVersion = 0x3E;
constexpr std::uint32_t MajorVersion = 3;
constexpr std::uint32_t LittleEndianMark = 0xFFFE;
constexpr std::size_t HeaderFatEntries = 109; ///< allocation table sectors listed in the header itself
constexpr std::size_t EntriesPerSector = WrittenSectorSize / 4;
constexpr std::size_t DirectoryEntrySize = 128;
constexpr std::size_t DirectoryNameBytes = 64;
constexpr char StorageEntry = 5; ///< the root entry's type
constexpr char StreamEntry = 2;
constexpr char BlackNode = 1;

// Little-endian 16-bit read of the bytes at `at` and `at + 1`, with no bounds check of its own.
std::uint32_t U16(const std::string& s, std::size_t at) {
    return static_cast<unsigned char>(s[at]) |
           static_cast<std::uint32_t>(static_cast<unsigned char>(s[at + 1])) << 8;
}

std::uint32_t U32(const std::string& s, std::size_t at) {
    return U16(s, at) | U16(s, at + 2) << 16;
}

void PutU16(std::string& s, std::size_t at, std::uint32_t value) {
    s[at] = static_cast<char>(value & 0xFF);
    s[at + 1] = static_cast<char>(value >> 8 & 0xFF);
}

void PutU32(std::string& s, std::size_t at, std::uint32_t value) {
    PutU16(s, at, value & 0xFFFF);
    PutU16(s, at + 2, value >> 16);
}

// Rounds up: 1000 bytes in 512-byte sectors take 2, and zero bytes take 0.
std::size_t SectorsFor(std::size_t bytes, std::size_t sectorSize) {
    return (bytes + sectorSize - 1) / sectorSize;
}

/// One directory entry without siblings.
std::string DirectoryEntry(const std::string& name, char type, std::uint32_t child, std::uint32_t start,
                           std::uint32_t size) {
    // Each byte of the name becomes one UTF-16 unit of the same value; the loop stops at 31 units,
    // leaving the 32nd for the terminator that the zero fill supplies.
    std::string entry(DirectoryEntrySize, '\0');
    for (std::size_t i = 0; i < name.size() && 2 * i + 2 < DirectoryNameBytes; ++i)
        PutU16(entry, 2 * i, static_cast<unsigned char>(name[i]));
    const std::size_t nameUnits = std::min(name.size(), DirectoryNameBytes / 2 - 1);
    // The length counts bytes including the terminator, so "Root Entry" (10 characters) gives 22;
    // an empty name gives 0, which the unused entries need.
    PutU16(entry, 0x40, name.empty() ? 0 : static_cast<std::uint32_t>(2 * (nameUnits + 1)));
    entry[0x42] = type;
    // Written entries are black and have no siblings, and the root's child is the only link, so
    // the stream is a single node under the root.
    entry[0x43] = BlackNode;
    PutU32(entry, 0x44, NoStream);
    PutU32(entry, 0x48, NoStream);
    PutU32(entry, 0x4C, child);
    PutU32(entry, 0x74, start);
    PutU32(entry, 0x78, size);
    return entry;
}

} // namespace

// When the file cannot be opened, m_valid stays false and readStream returns nullopt.
CompoundFile::CompoundFile(const std::filesystem::path& file) {
    m_file = std::fopen(file.c_str(), "rb");
    if (m_file)
        m_valid = load();
}

CompoundFile::~CompoundFile() {
    if (m_file)
        std::fclose(m_file);
}

bool CompoundFile::readSector(std::uint32_t sector, std::string& out) {
    const std::size_t size = std::size_t{1} << m_sectorShift;
    // Sector n lies at (n + 1) << shift because the header takes the first sector's place: sector
    // 0 is at byte 512 in a 512-byte-sector file and at byte 4096 in a 4096-byte-sector file.
    const std::uint64_t offset = (static_cast<std::uint64_t>(sector) + 1) << m_sectorShift;
    // Special values above MaxRegularSector fail, as do sectors starting at or past the end; a
    // sector that starts inside the file but ends beyond it is read short.
    if (sector > MaxRegularSector || offset >= m_fileSize ||
        fseeko(m_file, static_cast<off_t>(offset), SEEK_SET) != 0)
        return false;
    const std::size_t at = out.size();
    out.resize(at + size, '\0'); // a last sector cut short reads as zeros
    std::fread(out.data() + at, 1, size, m_file);
    return !std::ferror(m_file);
}

// Follows the chain from `start` until `bytes` are covered, appending whole sectors, then cuts the
// result to `bytes`; callers pass an empty `out`, since the final resize counts from its
// beginning.
bool CompoundFile::readChain(std::uint32_t start, std::uint64_t bytes, std::string& out) {
    const std::uint64_t sectorSize = std::uint64_t{1} << m_sectorShift;
    std::uint64_t sectors = (bytes + sectorSize - 1) / sectorSize;
    // A chain cannot have more sectors than the table has entries, so an oversized entry size
    // fails before any read.
    if (sectors > m_fat.size())
        return false;
    std::vector<bool> seen(m_fat.size()); // a chain that runs into itself is damaged, not endless
    std::uint32_t sector = start;
    for (; sectors > 0; --sectors) {
        if (sector >= m_fat.size() || seen[sector] || !readSector(sector, out))
            return false;
        seen[sector] = true;
        // The end marker is not tested here; reading stops on the count, and a marker reached
        // early fails the bounds test on the next step.
        sector = m_fat[sector];
    }
    out.resize(static_cast<std::size_t>(bytes));
    return true;
}

bool CompoundFile::readMiniChain(std::uint32_t start, std::uint64_t bytes, std::string& out) {
    // The mini stream is the root entry's regular chain and is read once; if that read fails it
    // stays empty, and every later mini read fails its bounds test.
    if (!m_miniStreamLoaded) {
        m_miniStreamLoaded = true;
        if (m_entries.empty() || !readChain(m_entries[0].start, m_entries[0].size, m_miniStream))
            m_miniStream.clear();
    }
    const std::uint64_t sectorSize = std::uint64_t{1} << m_miniSectorShift;
    std::uint64_t sectors = (bytes + sectorSize - 1) / sectorSize;
    if (sectors > m_miniFat.size())
        return false;
    std::vector<bool> seen(m_miniFat.size());
    std::uint32_t sector = start;
    for (; sectors > 0; --sectors) {
        const std::uint64_t offset = static_cast<std::uint64_t>(sector) << m_miniSectorShift;
        // A mini sector must lie wholly inside the loaded mini stream; for example, sector 3 needs
        // bytes 192 to 255.
        if (sector >= m_miniFat.size() || seen[sector] || offset + sectorSize > m_miniStream.size())
            return false;
        seen[sector] = true;
        out.append(m_miniStream, static_cast<std::size_t>(offset), static_cast<std::size_t>(sectorSize));
        sector = m_miniFat[sector];
    }
    out.resize(static_cast<std::size_t>(bytes));
    return true;
}

// Returns false, leaving m_valid false, on anything it cannot follow: sectors other than 512 or
// 4096 bytes, mini sectors other than 64 bytes, an unreadable table sector, or a first directory
// entry that is not a storage.
bool CompoundFile::load() {
    if (fseeko(m_file, 0, SEEK_END) != 0)
        return false;
    m_fileSize = static_cast<std::uint64_t>(ftello(m_file));
    std::string header(512, '\0');
    if (fseeko(m_file, 0, SEEK_SET) != 0 ||
        std::fread(header.data(), 1, header.size(), m_file) != header.size())
        return false;
    if (header.compare(0, Signature.size(), Signature) != 0)
        return false;
    m_sectorShift = U16(header, 0x1E);
    m_miniSectorShift = U16(header, 0x20);
    if ((m_sectorShift != 9 && m_sectorShift != 12) || m_miniSectorShift != 6)
        return false;
    m_miniCutoff = U32(header, 0x38);
    const std::uint64_t sectorSize = std::uint64_t{1} << m_sectorShift;
    // No table can list more sectors than the file holds, plus one for the header; this bounds the
    // sector count and the list walk below.
    const std::uint64_t maxSectors = m_fileSize / sectorSize + 1;

    // The sectors of the allocation table: 109 listed in the header, the rest in a chain of list sectors.
    const std::uint32_t fatSectors = U32(header, 0x2C);
    if (fatSectors > maxSectors)
        return false;
    std::vector<std::uint32_t> fatList;
    // Header offset 0x4C holds up to 109 table sector numbers; any further numbers are in list
    // sectors, starting at the sector given at 0x44.
    for (std::size_t i = 0; i < 109 && fatList.size() < fatSectors; ++i)
        fatList.push_back(U32(header, 0x4C + 4 * i));
    std::uint32_t listSector = U32(header, 0x44);
    // The guard counts list sectors read, so a list chain that loops fails after maxSectors steps.
    for (std::uint64_t guard = 0; fatList.size() < fatSectors && listSector <= MaxRegularSector; ++guard) {
        std::string list;
        if (guard > maxSectors || !readSector(listSector, list))
            return false;
        // A list sector gives all but its last word as table sector numbers (127 of 128 for
        // 512-byte sectors); its last word links to the next list sector.
        const std::size_t perSector = list.size() / 4 - 1;
        for (std::size_t i = 0; i < perSector && fatList.size() < fatSectors; ++i)
            fatList.push_back(U32(list, 4 * i));
        listSector = U32(list, 4 * perSector);
    }
    if (fatList.size() < fatSectors)
        return false;
    // Each table sector adds sectorSize / 4 entries, so m_fat has an entry for every sector the
    // table covers, and a chain pointer beyond it counts as damage.
    for (const std::uint32_t sector : fatList) {
        std::string data;
        if (!readSector(sector, data))
            return false;
        for (std::size_t i = 0; i + 4 <= data.size(); i += 4)
            m_fat.push_back(U32(data, i));
    }

    // The directory and the mini allocation table are chains of whole sectors.
    auto readWholeChain = [&](std::uint32_t start, std::string& out) {
        std::vector<bool> seen(m_fat.size());
        // These chains have no byte count and run to EndOfChain; the seen marks stop a loop, and
        // the bounds test rejects any other special value.
        for (std::uint32_t sector = start; sector != EndOfChain; sector = m_fat[sector]) {
            if (sector >= m_fat.size() || seen[sector] || !readSector(sector, out))
                return false;
            seen[sector] = true;
        }
        return true;
    };
    std::string directory;
    if (!readWholeChain(U32(header, 0x30), directory))
        return false;
    for (std::size_t at = 0; at + 128 <= directory.size(); at += 128) {
        Entry entry;
        // The stored length is in bytes including the terminator, capped at the 64-byte name
        // field; each unit below 0x80 becomes its character and any other becomes '?'.
        const std::uint32_t nameBytes = std::min<std::uint32_t>(U16(directory, at + 0x40), 64);
        for (std::size_t i = 0; i + 2 <= nameBytes; i += 2) {
            const std::uint32_t unit = U16(directory, at + i);
            if (unit == 0)
                break;
            entry.name += unit < 0x80 ? static_cast<char>(unit) : '?';
        }
        entry.type = static_cast<unsigned char>(directory[at + 0x42]);
        entry.start = U32(directory, at + 0x74);
        entry.size = U32(directory, at + 0x78);
        // Only with 4096-byte sectors are the next four bytes read as the high half of the size.
        if (m_sectorShift == 12)
            entry.size |= static_cast<std::uint64_t>(U32(directory, at + 0x7C)) << 32;
        m_entries.push_back(std::move(entry));
    }
    if (m_entries.empty() || m_entries[0].type != 5)
        return false;
    const std::uint32_t miniFatStart = U32(header, 0x3C);
    // A file without small streams may have no mini table; m_miniFat then stays empty, and any
    // mini read fails its count test.
    if (miniFatStart != EndOfChain && miniFatStart != FreeSector) {
        std::string miniFat;
        if (!readWholeChain(miniFatStart, miniFat))
            return false;
        for (std::size_t i = 0; i + 4 <= miniFat.size(); i += 4)
            m_miniFat.push_back(U32(miniFat, i));
    }
    return true;
}

std::optional<std::string> CompoundFile::readStream(const std::string& name, std::size_t limit) {
    if (!m_valid)
        return std::nullopt;
    for (const Entry& entry : m_entries) {
        if (entry.type != 2 || entry.name.size() != name.size() ||
            !std::equal(name.begin(), name.end(), entry.name.begin(), [](char a, char b) {
                return std::tolower(static_cast<unsigned char>(a)) ==
                       std::tolower(static_cast<unsigned char>(b));
            }))
            continue;
        // `limit` cuts how much is read, but the choice between the mini and regular chain follows
        // the stream's full size, as its stored layout does.
        const std::uint64_t bytes = std::min<std::uint64_t>(entry.size, limit);
        std::string data;
        const bool ok = entry.size < m_miniCutoff ? readMiniChain(entry.start, bytes, data)
                                                  : readChain(entry.start, bytes, data);
        if (ok)
            return data;
        // Only the first stream entry with the name is tried; a failed read does not fall through
        // to later entries.
        return std::nullopt;
    }
    return std::nullopt;
}

} // namespace corvane::db

namespace corvane::db {

std::string CompoundFile::SingleStreamFile(const std::string& name, std::string_view stream) {
    // A small stream lives in the mini stream, which the root entry holds in regular sectors.
    const bool mini = stream.size() < MiniStreamCutoff;
    std::string data(stream);
    std::vector<std::uint32_t> miniFat;
    if (mini) {
        const std::size_t miniSectors = SectorsFor(stream.size(), WrittenMiniSectorSize);
        for (std::size_t i = 0; i < miniSectors; ++i)
            miniFat.push_back(i + 1 < miniSectors ? static_cast<std::uint32_t>(i + 1) : EndOfChain);
        miniFat.resize(EntriesPerSector, FreeSector);
        // The mini stream is padded to whole mini sectors and is then stored as the data in
        // regular sectors.
        data.resize(miniSectors * WrittenMiniSectorSize, '\0');
    }
    const std::size_t dataSectors = SectorsFor(data.size(), WrittenSectorSize);
    const std::size_t miniFatSectors = mini ? 1 : 0;
    const std::size_t otherSectors = 1 + miniFatSectors + dataSectors; // the directory is one sector

    // The allocation table covers its own sectors and those that list it beyond the header's 109.
    std::size_t fatSectors = 0;
    std::size_t difatSectors = 0;
    // Adding table sectors can require still more table sectors, so the counts are raised until
    // they stop changing. For a 10,000-byte stream, 20 data sectors plus the directory make 21,
    // which needs 1 table sector; 22 still needs 1, so the loop ends with one table sector and no
    // list sectors.
    for (;;) {
        const std::size_t fat = SectorsFor(fatSectors + difatSectors + otherSectors, EntriesPerSector);
        // List sectors are needed only past the header's 109 entries, and each holds 127.
        const std::size_t difat =
            fat > HeaderFatEntries ? SectorsFor(fat - HeaderFatEntries, EntriesPerSector - 1) : 0;
        if (fat == fatSectors && difat == difatSectors)
            break;
        fatSectors = fat;
        difatSectors = difat;
    }
    // Sectors are ordered as table, list sectors, directory, mini table, then data.
    const auto directorySector = static_cast<std::uint32_t>(fatSectors + difatSectors);
    const auto miniFatSector = directorySector + 1;
    const auto dataStart = static_cast<std::uint32_t>(miniFatSector + miniFatSectors);

    std::vector<std::uint32_t> fat(fatSectors * EntriesPerSector, FreeSector);
    for (std::size_t i = 0; i < fatSectors; ++i)
        fat[i] = FatSectorMark;
    for (std::size_t i = fatSectors; i < directorySector; ++i)
        fat[i] = DifatSectorMark;
    fat[directorySector] = EndOfChain;
    if (mini)
        fat[miniFatSector] = EndOfChain;
    // The data forms one chain of consecutive sectors.
    for (std::size_t i = 0; i < dataSectors; ++i)
        fat[dataStart + i] = i + 1 < dataSectors ? static_cast<std::uint32_t>(dataStart + i + 1) : EndOfChain;

    std::string out(HeaderSize, '\0');
    out.replace(0, Signature.size(), Signature);
    PutU16(out, 0x18, MinorVersion);
    PutU16(out, 0x1A, MajorVersion);
    PutU16(out, 0x1C, LittleEndianMark);
    PutU16(out, 0x1E, WrittenSectorShift);
    PutU16(out, 0x20, WrittenMiniSectorShift);
    PutU32(out, 0x2C, static_cast<std::uint32_t>(fatSectors));
    PutU32(out, 0x30, directorySector);
    PutU32(out, 0x38, MiniStreamCutoff);
    PutU32(out, 0x3C, mini ? miniFatSector : EndOfChain);
    PutU32(out, 0x40, static_cast<std::uint32_t>(miniFatSectors));
    // List sectors directly follow the table sectors, so the first one is number fatSectors.
    PutU32(out, 0x44, difatSectors > 0 ? static_cast<std::uint32_t>(fatSectors) : EndOfChain);
    PutU32(out, 0x48, static_cast<std::uint32_t>(difatSectors));
    for (std::size_t i = 0; i < HeaderFatEntries; ++i)
        PutU32(out, 0x4C + 4 * i, i < fatSectors ? static_cast<std::uint32_t>(i) : FreeSector);

    auto appendWords = [&out](const std::vector<std::uint32_t>& words) {
        std::string bytes(4 * words.size(), '\0');
        for (std::size_t i = 0; i < words.size(); ++i)
            PutU32(bytes, 4 * i, words[i]);
        out += bytes;
    };
    appendWords(fat);
    for (std::size_t d = 0; d < difatSectors; ++d) {
        std::vector<std::uint32_t> list(EntriesPerSector, FreeSector);
        for (std::size_t i = 0; i + 1 < EntriesPerSector; ++i) {
            // List sector d continues where the header stops; for example, d = 0 lists table
            // sectors 109 to 235.
            const std::size_t listed = HeaderFatEntries + d * (EntriesPerSector - 1) + i;
            if (listed < fatSectors)
                list[i] = static_cast<std::uint32_t>(listed);
        }
        // The last word links to the next list sector, which follows directly.
        list.back() = d + 1 < difatSectors ? static_cast<std::uint32_t>(fatSectors + d + 1) : EndOfChain;
        appendWords(list);
    }
    // A small stream starts at mini sector 0; an empty stream has no chain at all.
    const std::uint32_t streamStart = stream.empty() ? EndOfChain : mini ? 0 : dataStart;
    // The root entry owns the regular sectors that hold the mini stream, with its padded size;
    // without a mini stream it has no chain and size 0.
    out += DirectoryEntry("Root Entry", StorageEntry, 1, mini && dataSectors > 0 ? dataStart : EndOfChain,
                          mini ? static_cast<std::uint32_t>(data.size()) : 0);
    out +=
        DirectoryEntry(name, StreamEntry, NoStream, streamStart, static_cast<std::uint32_t>(stream.size()));
    // Two empty entries fill the directory's single sector to 512 bytes.
    out += DirectoryEntry("", 0, NoStream, 0, 0);
    out += DirectoryEntry("", 0, NoStream, 0, 0);
    if (mini)
        appendWords(miniFat);
    // The data is padded to whole sectors so the file ends on a sector boundary.
    data.resize(dataSectors * WrittenSectorSize, '\0');
    out += data;
    return out;
}

} // namespace corvane::db
