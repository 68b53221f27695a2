#pragma once
// Writes the header lines of a mail: texts and display names in the mail's character set as RFC 2047
// encoded words, long lines folded, and no value ever able to start a header line of its own.

#include "compose/CharsetText.h"
#include "compose/MailAddress.h"

#include <string>
#include <string_view>
#include <vector>

namespace corvane::compose {

/// Encodes header values for one character-set row. Every line it returns is 7-bit ASCII and ends with
/// CR LF; CR, LF and other control characters inside a value become blanks.
class HeaderEncoder {
public:
    /// For the character set of table row `charsetRow` (see EncodeMailText).
    explicit HeaderEncoder(int charsetRow);

    /// An unstructured header ("Subject", ...): printable ASCII text is written as it stands, anything
    /// else as encoded words that decode back to the text.
    [[nodiscard]] std::string text(std::string_view name, std::string_view utf8) const;

    /// An address header ("From", "To", ...): mailboxes separated by ", ", a display name as a phrase
    /// (plain, quoted or encoded) before the address in angle brackets. Empty list: empty result.
    [[nodiscard]] std::string addresses(std::string_view name, const std::vector<MailAddress>& list) const;

    /// A header whose ASCII value is written unchanged apart from control characters, which become blanks.
    [[nodiscard]] static std::string plain(std::string_view name, std::string_view ascii);

    /// The encoded words for `utf8`, each at most 75 characters and each holding whole characters (and,
    /// for ISO-2022, returning to ASCII), B encoded or Q encoded with only the characters a display name
    /// may carry, whichever is shorter; ISO-2022 and HZ always B.
    [[nodiscard]] std::vector<std::string> encodedWords(std::string_view utf8) const;

private:
    [[nodiscard]] std::vector<std::string> phraseTokens(std::string_view utf8) const;

    int m_row;
    std::string m_label;
    bool m_stateful;
};

} // namespace corvane::compose
