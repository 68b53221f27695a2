#pragma once
// The settings file in INI form: sections of "key=value" lines with comments, read and written whole.

#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

namespace corvane::settings {

/// Whether two section or key names are the same for the settings file: ASCII letters compare without
/// regard to case, every other byte as it is.
[[nodiscard]] bool NamesEqual(std::string_view a, std::string_view b);

/// One INI file in memory. Section and key names compare without regard to letter case and keep the form in
/// which they were first added. Values are UTF-8 text; integers are stored in decimal, booleans as 0 or 1.
///
/// Reading rules (Load): a trailing CR is dropped, empty lines are skipped, a line whose first character is
/// not printable stops reading. Otherwise the first of ";", "#", "[" and "=" decides the line: a comment, a
/// section header "[name]" (the last "]" of the line closes it) or "key=value" (nothing trimmed). A line with
/// none of them is skipped. Keys of a repeated section go to the first section of that name.
///
/// Writing (Save): header comments as ";text" and one empty line, then each section as "[name]", its
/// comments, its "key=value" lines and one empty line; lines end with CR LF. The file is replaced
/// atomically and gets mode 0600 because it holds passwords.
class CIniFile {
public:
    /// An empty file object for `path`; nothing is read until Load.
    explicit CIniFile(std::filesystem::path path);

    /// Reads the file, replacing the content. Returns true when at least one section was read. A file
    /// that cannot be opened leaves the content empty. A line starting with an unprintable character
    /// prints "Failing on char N" to standard output and ends the read with failure; what was read
    /// before stays (see StoppedEarly).
    bool Load();

    /// Writes the content to the file (atomically, mode 0600). Returns false when the file cannot be
    /// written; LastError() then tells why and the old file is untouched.
    bool Save();

    /// The content as Save writes it.
    [[nodiscard]] std::string ToText() const;

    /// Index of the first section named `name` (any letter case), or -1.
    [[nodiscard]] int FindSection(std::string_view name) const;
    /// Index of `key` (any letter case) within section `section`, or -1 (also for a bad section index).
    [[nodiscard]] int FindKey(int section, std::string_view key) const;
    /// Appends a section named `name` (even when one of that name exists) and returns its index.
    int AddSection(std::string_view name);

    /// The stored value, or `defaultValue` when the section or key is missing.
    [[nodiscard]] std::string GetText(std::string_view section, std::string_view key,
                                      std::string_view defaultValue = {}) const;
    /// The decimal prefix of the stored value (leading blanks and one sign allowed, "12abc" gives 12, no
    /// digits give 0, values out of range are clamped), or `defaultValue` when the key is missing.
    [[nodiscard]] int GetInt(std::string_view section, std::string_view key, int defaultValue = 0) const;
    /// GetInt(...) != 0, with 1 or 0 as the default.
    [[nodiscard]] bool GetBool(std::string_view section, std::string_view key,
                               bool defaultValue = false) const;

    /// Sets a value; an existing key keeps its place. With `create` a missing section or key is added,
    /// without it a missing one gives false. Also false, with nothing changed, when the text could not be
    /// read back as written: a line break in any part, a key that is empty, holds ";", "#", "[" or "=", or
    /// starts with an unprintable character.
    bool SetText(std::string_view section, std::string_view key, std::string_view value, bool create = true);
    bool SetInt(std::string_view section, std::string_view key, int value, bool create = true);
    bool SetBool(std::string_view section, std::string_view key, bool value, bool create = true);

    /// Removes a key and its value; false when it does not exist.
    bool DeleteKey(std::string_view section, std::string_view key);

    /// Adds a comment written before the first section.
    void AddHeaderComment(std::string_view text);
    /// Adds a comment to section `section`; false for a bad index.
    bool AddSectionComment(int section, std::string_view text);

    /// Where Load prints "Failing on char N" (standard output unless changed, e.g. to keep machine-readable
    /// output clean).
    void SetDiagnosticOutput(std::FILE* stream) { m_diagnostics = stream; }

    [[nodiscard]] const std::filesystem::path& Path() const { return m_path; }
    /// True when the last Load stopped at a line starting with an unprintable character.
    [[nodiscard]] bool StoppedEarly() const { return m_stoppedEarly; }
    /// Why the last Save failed.
    [[nodiscard]] std::error_code LastError() const { return m_lastError; }

    [[nodiscard]] int SectionCount() const { return static_cast<int>(m_sections.size()); }
    [[nodiscard]] const std::string& SectionName(int section) const { return m_sections.at(section).name; }
    [[nodiscard]] int KeyCount(int section) const {
        return static_cast<int>(m_sections.at(section).keys.size());
    }
    [[nodiscard]] const std::string& KeyName(int section, int key) const {
        return m_sections.at(section).keys.at(key);
    }
    [[nodiscard]] const std::string& KeyValue(int section, int key) const {
        return m_sections.at(section).values.at(key);
    }
    [[nodiscard]] const std::vector<std::string>& HeaderComments() const { return m_headerComments; }
    [[nodiscard]] const std::vector<std::string>& SectionComments(int section) const {
        return m_sections.at(section).comments;
    }

private:
    struct Section {
        std::string name;
        std::vector<std::string> keys; // parallel to values, in order of addition
        std::vector<std::string> values;
        std::vector<std::string> comments;
    };

    void clear();
    void readLine(std::string_view line, int& currentSection);

    std::filesystem::path m_path;
    std::FILE* m_diagnostics = stdout;
    std::vector<std::string> m_headerComments;
    std::vector<Section> m_sections;
    bool m_stoppedEarly = false;
    bool m_backupDone = false;
    std::error_code m_lastError;
};

} // namespace corvane::settings
