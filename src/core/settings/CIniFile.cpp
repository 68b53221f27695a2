/*
 * Reads and writes an INI-style settings file, kept as ordered sections that each hold parallel
 * key and value vectors plus comments. Load stops at the first line that starts with an
 * unprintable character and records that in m_stoppedEarly; Save then keeps one backup copy before
 * replacing the file. Lookups match names case-insensitively for ASCII letters through FindSection
 * and FindKey. SetText refuses values that Load would read back differently. Files are written
 * atomically with mode 0600.
 */
#include "settings/CIniFile.h"

#include "app/AtomicFile.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <fstream>

namespace corvane::settings {

namespace {

constexpr unsigned kFileMode = 0600; // the file holds passwords

// The code of the character that starts `line` when it is not printable, or -1 when it is printable.
// Text is UTF-8: ASCII control characters, DEL, the C1 controls U+0080..U+009F and bytes that cannot
// start a UTF-8 sequence are unprintable; every other character is accepted.
int unprintableLead(std::string_view line) {
    // Callers must pass a non-empty view. Load skips empty lines before calling, and SetText
    // rejects an empty key before its call.
    auto c = static_cast<unsigned char>(line.front());
    if (c < 0x20 || c == 0x7F)
        return c;
    if (c < 0x80)
        return -1;
    if (c < 0xC2 || c > 0xF4)
        return c; // continuation byte or overlong/out-of-range lead byte
    // Only the lead byte C2 can begin U+0080..U+009F. For example, bytes C2 85 return 0x85, the
    // value of the second byte.
    if (c == 0xC2 && line.size() > 1) {
        auto next = static_cast<unsigned char>(line[1]);
        if (next >= 0x80 && next <= 0x9F)
            return next; // C1 control: U+0080..U+009F
    }
    return -1;
}

bool hasLineBreak(std::string_view text) {
    return text.find_first_of("\r\n") != std::string_view::npos;
}

} // namespace

// Only ASCII letters are folded; other bytes must match exactly. Views of different lengths never
// compare equal, because the four-iterator std::equal checks the lengths.
bool NamesEqual(std::string_view a, std::string_view b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; };
        return lower(x) == lower(y);
    });
}

CIniFile::CIniFile(std::filesystem::path path) : m_path(std::move(path)) {}

void CIniFile::clear() {
    m_headerComments.clear();
    m_sections.clear();
    m_stoppedEarly = false;
    m_backupDone = false;
}

bool CIniFile::Load() {
    clear();
    // Also returns false when the file holds no section, for example only comments. Keys placed
    // before any section create a section with an empty name, and that section counts.
    std::ifstream in(m_path, std::ios::binary);
    if (!in)
        return false;
    int currentSection = -1;
    std::string line;
    while (std::getline(in, line)) {
        // getline splits at LF only, so this strips the CR of CRLF line ends. The CRLF output of
        // ToText therefore reads back unchanged.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.empty())
            continue;
        if (int code = unprintableLead(line); code >= 0) {
            if (m_diagnostics) {
                std::fprintf(m_diagnostics, "Failing on char %d\n", code);
                std::fflush(m_diagnostics);
            }
            // Loading stops here instead of skipping the line, so later lines stay unread. Save
            // uses this flag to back up the file before the first write.
            m_stoppedEarly = true;
            return false;
        }
        readLine(line, currentSection);
    }
    return !m_sections.empty();
}

void CIniFile::readLine(std::string_view line, int& currentSection) {
    // The first of these characters decides what kind of line it is. "a=b;c" is key a with value
    // "b;c", while ";x=1" is a comment. A line containing none of them is dropped.
    size_t pos = line.find_first_of(";#[=");
    if (pos == std::string_view::npos)
        return;
    switch (line[pos]) {
    case ';':
    case '#':
        // A comment after the first section goes to the last section added. When a section name
        // repeats, that can be an empty duplicate rather than the section receiving the keys.
        if (m_sections.empty())
            AddHeaderComment(line.substr(pos + 1));
        else
            AddSectionComment(SectionCount() - 1, line.substr(pos + 1));
        return;
    case '[': {
        size_t close = line.rfind(']');
        // The name is the text between the '[' and the last ']'. For example, "[a]b]" gives "a]b".
        if (close == std::string_view::npos || close < pos)
            return;
        // A new section is added even when the name repeats. The duplicate keeps its own comments
        // and is written out by ToText.
        currentSection = AddSection(line.substr(pos + 1, close - pos - 1));
        return;
    }
    default: {
        // Keys of a repeated section go to the first section of that name; before any section line they
        // go to a section with an empty name.
        std::string section = currentSection >= 0 ? SectionName(currentSection) : std::string();
        std::string_view key = line.substr(0, pos);
        std::string_view value = line.substr(pos + 1);
        int s = FindSection(section);
        if (s < 0)
            s = AddSection(section);
        Section& target = m_sections[static_cast<size_t>(s)];
        int k = FindKey(s, key);
        // A repeated key overwrites the earlier value and keeps the first key's position.
        if (k >= 0) {
            target.values[static_cast<size_t>(k)] = value;
        } else {
            target.keys.emplace_back(key);
            target.values.emplace_back(value);
        }
        return;
    }
    }
}

// Within each section, comments are written before keys. A comment that sat between keys in the
// file therefore comes back above them.
std::string CIniFile::ToText() const {
    std::string text;
    for (const std::string& comment : m_headerComments)
        text.append(";").append(comment).append("\r\n");
    if (!m_headerComments.empty())
        text.append("\r\n");
    for (const Section& section : m_sections) {
        text.append("[").append(section.name).append("]\r\n");
        for (const std::string& comment : section.comments)
            text.append(";").append(comment).append("\r\n");
        for (size_t i = 0; i < section.keys.size(); ++i)
            text.append(section.keys[i]).append("=").append(section.values[i]).append("\r\n");
        text.append("\r\n");
    }
    return text;
}

bool CIniFile::Save() {
    m_lastError.clear();
    // A file whose reading stopped at a line starting with an unprintable character still holds lines
    // that this object never saw; writing it back would lose them. Before the first save over such a
    // file, a copy of it is kept as "<name>.bak" (replacing an older copy); when that copy cannot be
    // made, the file is not touched.
    if (m_stoppedEarly && !m_backupDone) {
        std::error_code ec;
        if (std::filesystem::exists(m_path, ec)) {
            std::filesystem::path backup = m_path;
            backup += ".bak";
            m_lastError = app::copyFileAtomically(m_path, backup, kFileMode);
            if (m_lastError)
                return false;
        }
        m_backupDone = true;
    }
    m_lastError = app::writeFileAtomically(m_path, ToText(), kFileMode);
    return !m_lastError;
}

int CIniFile::FindSection(std::string_view name) const {
    for (size_t i = 0; i < m_sections.size(); ++i)
        if (NamesEqual(m_sections[i].name, name))
            return static_cast<int>(i);
    return -1;
}

int CIniFile::FindKey(int section, std::string_view key) const {
    // A -1 from FindSection ends here, so callers can chain FindSection and FindKey without
    // checking in between.
    if (section < 0 || section >= SectionCount())
        return -1;
    const std::vector<std::string>& keys = m_sections[static_cast<size_t>(section)].keys;
    for (size_t i = 0; i < keys.size(); ++i)
        if (NamesEqual(keys[i], key))
            return static_cast<int>(i);
    return -1;
}

int CIniFile::AddSection(std::string_view name) {
    m_sections.push_back(Section{std::string(name), {}, {}, {}});
    return SectionCount() - 1;
}

std::string CIniFile::GetText(std::string_view section, std::string_view key,
                              std::string_view defaultValue) const {
    int s = FindSection(section);
    int k = FindKey(s, key);
    if (k < 0)
        return std::string(defaultValue);
    return m_sections[static_cast<size_t>(s)].values[static_cast<size_t>(k)];
}

int CIniFile::GetInt(std::string_view section, std::string_view key, int defaultValue) const {
    // A missing key returns the default as text, which goes through the same parse below.
    std::string text = GetText(section, key, std::to_string(defaultValue));
    size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t'))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+'))
        negative = text[i++] == '-';
    long long number = 0;
    // Blanks and one sign are skipped, then digits are read up to the first other character. For
    // example, " -12abc" gives -12, while "abc" gives 0 rather than the default.
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        number = number * 10 + (text[i] - '0');
        // Clamping at INT_MAX+1 lets "-2147483648" come out exact. "99999999999" clamps to
        // 2147483648, and the final clamp turns it into INT_MAX.
        if (number > static_cast<long long>(INT_MAX) + 1)
            number = static_cast<long long>(INT_MAX) + 1; // clamp; keeps the loop from overflowing
    }
    if (negative)
        number = -number;
    return static_cast<int>(std::clamp<long long>(number, INT_MIN, INT_MAX));
}

bool CIniFile::GetBool(std::string_view section, std::string_view key, bool defaultValue) const {
    return GetInt(section, key, defaultValue ? 1 : 0) != 0;
}

bool CIniFile::SetText(std::string_view section, std::string_view key, std::string_view value, bool create) {
    // Refuse what Load would read back differently (or as further lines).
    if (hasLineBreak(section) || hasLineBreak(value) || key.empty() ||
        key.find_first_of(";#[=\r\n") != std::string_view::npos || unprintableLead(key) >= 0)
        return false;
    int s = FindSection(section);
    if (s < 0) {
        // With create false, only an existing key in an existing section is updated.
        if (!create)
            return false;
        s = AddSection(section);
    }
    Section& target = m_sections[static_cast<size_t>(s)];
    int k = FindKey(s, key);
    if (k >= 0) {
        target.values[static_cast<size_t>(k)] = value;
        return true;
    }
    if (!create)
        return false;
    target.keys.emplace_back(key);
    target.values.emplace_back(value);
    return true;
}

bool CIniFile::SetInt(std::string_view section, std::string_view key, int value, bool create) {
    return SetText(section, key, std::to_string(value), create);
}

bool CIniFile::SetBool(std::string_view section, std::string_view key, bool value, bool create) {
    return SetInt(section, key, value ? 1 : 0, create);
}

bool CIniFile::DeleteKey(std::string_view section, std::string_view key) {
    int s = FindSection(section);
    int k = FindKey(s, key);
    if (k < 0)
        return false;
    Section& target = m_sections[static_cast<size_t>(s)];
    // Erasing at the same index keeps keys and values paired. The section itself stays even when
    // this leaves it empty.
    target.keys.erase(target.keys.begin() + k);
    target.values.erase(target.values.begin() + k);
    return true;
}

void CIniFile::AddHeaderComment(std::string_view text) {
    m_headerComments.emplace_back(text);
}

bool CIniFile::AddSectionComment(int section, std::string_view text) {
    if (section < 0 || section >= SectionCount())
        return false;
    m_sections[static_cast<size_t>(section)].comments.emplace_back(text);
    return true;
}

} // namespace corvane::settings
