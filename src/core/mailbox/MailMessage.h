#pragma once
// A received message (or only its header, as TOP gives it) read as text: header fields by name and the
// body. Nothing is decoded here; see EncodedWords.h for that.

#include <string>
#include <string_view>
#include <vector>

namespace corvane::mailbox {

/// Owns the message text. Header names are matched without regard to case; the first field of a name
/// counts. The header ends at the first empty line; CRLF and LF line ends are both accepted.
class MailMessage {
public:
    explicit MailMessage(std::string text);

    /// The value of the first field `name`, unfolded (line breaks of continuation lines removed) and
    /// trimmed; empty when there is no such field.
    [[nodiscard]] std::string Header(std::string_view name) const;
    /// The same value as it stands in the message: folding line breaks kept, without the blanks after
    /// the colon and without the final line end.
    [[nodiscard]] std::string RawHeader(std::string_view name) const;
    /// Everything after the empty line that ends the header; empty when there is none.
    [[nodiscard]] std::string_view Body() const;
    [[nodiscard]] const std::string& Text() const { return m_text; }

private:
    struct Field {
        std::string name; ///< lower case
        size_t valueBegin;
        size_t valueEnd; ///< before the line end of the field's last line
    };
    [[nodiscard]] const Field* find(std::string_view name) const;

    std::string m_text;
    std::vector<Field> m_fields;
    size_t m_bodyBegin;
};

/// The address form of a header value: the text between the first "<" and the first ">" when both occur
/// with at least one character between them, else the whole value.
[[nodiscard]] std::string AddressForm(std::string_view value);

} // namespace corvane::mailbox
