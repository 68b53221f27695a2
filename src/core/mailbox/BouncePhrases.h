#pragma once
// The subject phrases that mark a returned mail: a text file next to the settings file, one phrase per
// line, which the user may edit. When it holds no phrase the built-in list is used and written to it.

#include <filesystem>
#include <string>
#include <vector>

namespace corvane::mailbox {

/// The built-in phrases, in order.
[[nodiscard]] const std::vector<std::string>& DefaultBouncePhrases();

/// The phrase file of a settings file: "-BouncedMail.txt" in place of its extension
/// (".../Corvane.ini" gives ".../Corvane-BouncedMail.txt").
[[nodiscard]] std::filesystem::path BouncePhraseFilePath(const std::filesystem::path& settingsFile);

/// Reads the phrases from `path`, in the encoding its byte-order mark names (UTF-8, UTF-16 LE or BE),
/// else as UTF-8 text; every line trimmed, empty lines left out. When the file is missing or gives no
/// phrase, the built-in list is returned and written to `path` (UTF-8 with byte-order mark, one phrase a
/// line, replacing the file); a failed write changes nothing else.
[[nodiscard]] std::vector<std::string> LoadBouncePhrases(const std::filesystem::path& path);

} // namespace corvane::mailbox
