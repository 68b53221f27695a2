/*
 * Stores the server list in section SERVERS of an INI-style settings file, one comma-separated
 * line per entry, and reads it back. FormatLine quotes text values with quoteIfNeeded and encodes
 * both passwords. ParseLine splits a line with nextValue, pads it to thirteen values and turns the
 * numbers into ints through toInt. Load and Save move entries between the fixed array and a
 * CIniFile, and LoadFile and SaveFile add reading and writing the file itself. m_countAtLoad, set
 * by Load, lets Save delete the keys of entries removed since.
 */
#include "servers/ServerList.h"

#include "app/PasswordEncoding.h"

#include <cctype>
#include <climits>
#include <vector>

namespace corvane::servers {

namespace {

constexpr const char* Section = "SERVERS";
// What a missing key reads as: thirteen empty quoted values.
constexpr const char* MissingLine = "\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"\"";

// A value is left bare unless it holds a comma or begins with a double quote. For example, a,b
// becomes "a,b" and "x becomes """x" with the inner quote doubled, so nextValue reads both back
// unchanged; an empty value stays empty.
std::string quoteIfNeeded(const std::string& value) {
    if (value.find(',') == std::string::npos && (value.empty() || value.front() != '"'))
        return value;
    std::string out = "\"";
    for (char c : value) {
        if (c == '"')
            out += '"';
        out += c;
    }
    return out + "\"";
}

// The value starting at `pos`; `pos` moves past the comma that ends it (or to npos at the end).
std::string nextValue(std::string_view line, size_t& pos) {
    // A quoted value turns each doubled quote into one quote and ends at a quote that is followed
    // by a comma or by the end of the line.
    if (pos < line.size() && line[pos] == '"') {
        std::string value;
        for (size_t i = pos + 1; i < line.size(); ++i) {
            if (line[i] != '"') {
                value += line[i];
            } else if (i + 1 < line.size() && line[i + 1] == '"') {
                value += '"';
                ++i;
            } else if (i + 1 == line.size() || line[i + 1] == ',') {
                // i + 2 skips the closing quote and its comma; at the end of the line pos becomes
                // npos, which ends ParseLine's loop.
                pos = i + 1 == line.size() ? std::string_view::npos : i + 2;
                return value;
            } else {
                break; // a quote inside an unquoted value: read as a plain value below
            }
        }
    }
    // This is the plain path, also reached when a quoted value does not close before a comma; pos
    // is still unchanged then. For example, "ab"c,d gives "ab"c here, and stripping the leading
    // quote below leaves ab"c.
    size_t comma = line.find(',', pos);
    std::string value(
        line.substr(pos, comma == std::string_view::npos ? std::string_view::npos : comma - pos));
    pos = comma == std::string_view::npos ? std::string_view::npos : comma + 1;
    if (!value.empty() && value.front() == '"') {
        value.erase(0, 1);
        if (!value.empty() && value.back() == '"')
            value.pop_back();
    }
    return value;
}

// The decimal prefix of `text` like atoi (blanks and one sign allowed, clamped); `fallback` when empty.
int toInt(const std::string& text, int fallback) {
    // Only empty text gives the fallback; text with no digits, such as "abc" or " ", gives 0 as
    // atoi does.
    if (text.empty())
        return fallback;
    size_t i = 0;
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i])))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        negative = text[i++] == '-';
    long long value = 0;
    for (; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i) {
        value = value * 10 + (text[i] - '0');
        // The digit loop stops once the value passes INT_MAX + 1, so the long long cannot
        // overflow. For example, -2147483648 reaches exactly INT_MAX + 1 and negates to INT_MIN,
        // while 99999999999 stops at ten digits and clamps to INT_MAX.
        if (value > static_cast<long long>(INT_MAX) + 1)
            break;
    }
    value = negative ? -value : value;
    if (value > INT_MAX)
        return INT_MAX;
    if (value < INT_MIN)
        return INT_MIN;
    return static_cast<int>(value);
}

} // namespace

std::string ServerList::FormatLine(const ServerEntry& e) {
    // The order here is the index order ParseLine reads back (0 to 12). The numbers never need
    // quoting, and the passwords are written as EncodePassword returns them.
    const std::string values[] = {
        quoteIfNeeded(e.name),
        quoteIfNeeded(e.from),
        quoteIfNeeded(e.smtpServer),
        quoteIfNeeded(e.popServer),
        quoteIfNeeded(e.userId),
        app::EncodePassword(e.password),
        std::to_string(e.smtpPort),
        std::to_string(e.smtpVerifMethod),
        std::to_string(e.smtpAuthType),
        quoteIfNeeded(e.smtpUserName),
        app::EncodePassword(e.smtpPassword),
        std::to_string(e.smtpConnectionType),
        quoteIfNeeded(e.replyTo),
    };
    std::string line;
    for (const auto& v : values) {
        // Comparing the element's address with the array's start puts a comma before every value
        // but the first, so there is no trailing comma.
        if (&v != values)
            line += ',';
        line += v;
    }
    return line;
}

ServerEntry ServerList::ParseLine(std::string_view line) {
    std::vector<std::string> v;
    // At most thirteen values are read, so anything after the thirteenth is ignored. resize pads a
    // short line with empty strings, which toInt turns into port 25, method -1 and 0 for the
    // others.
    for (size_t pos = 0; pos != std::string_view::npos && v.size() < 13;)
        v.push_back(nextValue(line, pos));
    v.resize(13);
    ServerEntry e;
    e.name = v[0];
    e.from = v[1];
    e.smtpServer = v[2];
    e.popServer = v[3];
    e.userId = v[4];
    e.password = app::DecodePassword(v[5]);
    e.smtpPort = toInt(v[6], 25);
    e.smtpVerifMethod = toInt(v[7], -1);
    e.smtpAuthType = toInt(v[8], 0);
    e.smtpUserName = v[9];
    e.smtpPassword = app::DecodePassword(v[10]);
    e.smtpConnectionType = toInt(v[11], 0);
    e.replyTo = v[12];
    return e;
}

void ServerList::Load(const settings::CIniFile& ini) {
    int stored = ini.GetInt(Section, "No", 0);
    // "No" is clamped into 0..Capacity; for example, 150 gives 100 and -3 gives 0.
    m_countAtLoad = stored < 0 ? 0 : (stored > Capacity ? Capacity : stored);
    m_count = m_countAtLoad;
    // Slots at or past the count are reset to a default ServerEntry, so entries from an earlier
    // Load do not linger behind m_count.
    for (int i = 0; i < Capacity; ++i)
        m_entries[static_cast<size_t>(i)] =
            i < m_count ? ParseLine(ini.GetText(Section, std::to_string(i), MissingLine)) : ServerEntry();
}

bool ServerList::Save(settings::CIniFile& ini) const {
    // The old keys are deleted first. For example, with 5 loaded and 3 kept, keys 3 and 4
    // disappear and keys 0 to 2 are rewritten.
    for (int i = 0; i < m_countAtLoad; ++i)
        ini.DeleteKey(Section, std::to_string(i));
    bool ok = ini.SetInt(Section, "No", m_count);
    for (int i = 0; i < m_count; ++i)
        ok = ini.SetText(Section, std::to_string(i), FormatLine(At(i))) && ok;
    return ok;
}

void ServerList::LoadFile(const std::filesystem::path& path) {
    settings::CIniFile ini(path);
    ini.SetDiagnosticOutput(stderr);
    ini.Load();
    Load(ini);
}

bool ServerList::SaveFile(const std::filesystem::path& path, std::string* why) const {
    settings::CIniFile ini(path);
    ini.SetDiagnosticOutput(stderr);
    // Loading first lets Save edit the file's existing keys rather than starting from an empty
    // ini.
    ini.Load();
    bool stored = Save(ini);
    // A write failure takes precedence: why reports it even when a value also could not be stored.
    if (!ini.Save()) {
        if (why)
            *why = "Cannot write " + path.string() + ": " + ini.LastError().message();
        return false;
    }
    if (!stored && why)
        *why = "A server entry holds a line break and could not be stored.";
    return stored;
}

bool ServerList::Add(const ServerEntry& entry) {
    // AddLimit (99) is below Capacity (100), so only Load can fill the last slot.
    if (m_count >= AddLimit)
        return false;
    m_entries[static_cast<size_t>(m_count++)] = entry;
    return true;
}

bool ServerList::Remove(int index) {
    if (index < 0 || index >= m_count)
        return false;
    // Later entries move down one slot and the last slot is reset to a default entry. For example,
    // with count 4, Remove(1) moves 2 to 1 and 3 to 2, resets slot 3 and leaves count 3.
    for (int i = index; i + 1 < m_count; ++i)
        m_entries[static_cast<size_t>(i)] = std::move(m_entries[static_cast<size_t>(i + 1)]);
    m_entries[static_cast<size_t>(--m_count)] = ServerEntry();
    return true;
}

} // namespace corvane::servers
