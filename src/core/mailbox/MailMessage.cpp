/*
 * Splits a message into header fields and body in one pass. The constructor records, for each
 * field, its lower-case name and the offsets of its value inside the owned text; Header, RawHeader
 * and Body then cut their results from that text on demand. The offsets stay valid because only
 * the constructor changes m_text.
 */
#include "mailbox/MailMessage.h"

#include "app/TextHelpers.h"

namespace corvane::mailbox {

// The body begins at the text's end until an empty line is found, so a message without one has an
// empty body.
MailMessage::MailMessage(std::string text) : m_text(std::move(text)), m_bodyBegin(m_text.size()) {
    size_t pos = 0;
    while (pos < m_text.size()) {
        size_t nl = m_text.find('\n', pos);
        const size_t next = nl == std::string::npos ? m_text.size() : nl + 1;
        size_t lineEnd = nl == std::string::npos ? m_text.size() : nl;
        if (lineEnd > pos && m_text[lineEnd - 1] == '\r')
            --lineEnd;
        // The carriage return was already stripped, so both "\n" and "\r\n" count as the empty
        // line.
        if (lineEnd == pos) { // the empty line
            m_bodyBegin = next;
            return;
        }
        const char first = m_text[pos];
        // A line starting with a blank or tab extends the previous field's value; such a line
        // before any field is ignored.
        if ((first == ' ' || first == '\t') && !m_fields.empty()) {
            m_fields.back().valueEnd = lineEnd;
        } else if (const size_t colon = m_text.find(':', pos);
                   colon != std::string::npos && colon < lineEnd) {
            m_fields.push_back({app::AsciiLower(app::Trim(std::string_view(m_text).substr(pos, colon - pos))),
                                colon + 1, lineEnd});
        }
        pos = next;
    }
}

const MailMessage::Field* MailMessage::find(std::string_view name) const {
    const std::string lower = app::AsciiLower(name);
    for (const auto& f : m_fields)
        if (f.name == lower)
            return &f;
    return nullptr;
}

std::string MailMessage::Header(std::string_view name) const {
    const std::string raw = RawHeader(name);
    std::string out;
    out.reserve(raw.size());
    // Removing only CR and LF keeps the leading blank of a continuation line, so "a\r\n b" becomes
    // "a b".
    for (char c : raw)
        if (c != '\r' && c != '\n')
            out += c;
    return std::string(app::Trim(out));
}

std::string MailMessage::RawHeader(std::string_view name) const {
    const Field* f = find(name);
    if (!f)
        return {};
    size_t b = f->valueBegin;
    while (b < f->valueEnd && (m_text[b] == ' ' || m_text[b] == '\t'))
        ++b;
    return m_text.substr(b, f->valueEnd - b);
}

std::string_view MailMessage::Body() const {
    return std::string_view(m_text).substr(m_bodyBegin);
}

std::string AddressForm(std::string_view value) {
    const size_t open = value.find('<');
    const size_t close = value.find('>');
    // "<>" has no character between the brackets and gives the whole value; "Name <a@b>" gives
    // "a@b".
    if (open != std::string_view::npos && close != std::string_view::npos && close > open + 1)
        return std::string(value.substr(open + 1, close - open - 1));
    return std::string(value);
}

} // namespace corvane::mailbox
