#pragma once
// The list of saved server configurations, kept in section "SERVERS" of the settings file: key "No" with
// the number of entries and keys "0", "1", ... with one line of thirteen comma-separated values each.

#include "servers/ServerEntry.h"
#include "settings/CIniFile.h"

#include <array>
#include <filesystem>
#include <string>
#include <string_view>

namespace corvane::servers {

/// Up to 100 server entries with the number read at load (so that a save removes the keys of entries
/// deleted since). Owns its entries; no settings file is kept open.
class ServerList {
public:
    static constexpr int Capacity = 100; ///< entries read at most
    static constexpr int AddLimit = 99;  ///< adding is refused once this many entries are used

    /// Replaces the list with the entries of section "SERVERS" of `ini`: "No" entries (0 when missing, at
    /// most Capacity); a missing key or short line gives the defaults of a new entry for what is missing.
    void Load(const settings::CIniFile& ini);
    /// Deletes the keys of the entries read at load, then writes "No" and one line per entry. Returns false
    /// when a value could not be stored (a text holding a line break); the other entries are written.
    bool Save(settings::CIniFile& ini) const;

    /// Load from the settings file at `path` (a missing file gives an empty list).
    void LoadFile(const std::filesystem::path& path);
    /// Loads the settings file at `path`, replaces its server list and writes it back (atomically, mode
    /// 0600). False when a value could not be stored or the file not written; `why` then tells.
    bool SaveFile(const std::filesystem::path& path, std::string* why = nullptr) const;

    [[nodiscard]] int Count() const { return m_count; }
    [[nodiscard]] int CountAtLoad() const { return m_countAtLoad; }
    [[nodiscard]] const ServerEntry& At(int index) const { return m_entries.at(static_cast<size_t>(index)); }
    ServerEntry& At(int index) { return m_entries.at(static_cast<size_t>(index)); }

    /// Appends `entry`; false (nothing added) when AddLimit entries are already used.
    bool Add(const ServerEntry& entry);
    /// Removes entry `index`, moving the later ones up; false for an index outside the list.
    bool Remove(int index);

    /// The stored line of `entry`: name, from, SMTP server, POP3 server, user ID, password (encoded), SMTP
    /// port, method, mode, SMTP user, SMTP password (encoded), connection type, reply-to. A value holding
    /// a comma or starting with a double quote is written between double quotes with inner quotes doubled.
    [[nodiscard]] static std::string FormatLine(const ServerEntry& entry);
    /// The entry of a stored line. Values are split at commas; a value between double quotes may hold
    /// commas and doubled quotes. Missing or empty numbers give the defaults of a new entry.
    [[nodiscard]] static ServerEntry ParseLine(std::string_view line);

private:
    std::array<ServerEntry, Capacity> m_entries;
    int m_count = 0;
    int m_countAtLoad = 0;
};

} // namespace corvane::servers
