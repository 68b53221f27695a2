/*
 * Implements ByteCursor's bounds-checked reads. Every typed read goes through bytes(), which
 * checks the count against remaining() before it slices, so a short file raises
 * MailFileFormatError naming the field rather than reading past the end. Multi-byte numbers are
 * built one byte at a time in either byte order, so the result does not depend on the host.
 * FieldText and U16beAt work on fixed blocks whose size the caller has already checked.
 */
#include "mail/ByteCursor.h"

namespace corvane::mail {

void ByteCursor::seek(size_t position) {
    // A position equal to the size is allowed and leaves the cursor atEnd.
    if (position > m_bytes.size())
        throw MailFileFormatError("A position lies past the end of the file.");
    m_pos = position;
}

std::string_view ByteCursor::bytes(std::uint64_t count, const char* what) {
    // The count is compared before it is narrowed to size_t, so a huge length field fails here
    // instead of being truncated.
    if (count > remaining())
        throw MailFileFormatError(std::string("The file ends inside ") + what + ".");
    std::string_view out = m_bytes.substr(m_pos, static_cast<size_t>(count));
    m_pos += static_cast<size_t>(count);
    return out;
}

std::uint8_t ByteCursor::u8(const char* what) {
    return static_cast<std::uint8_t>(bytes(1, what)[0]);
}

std::uint16_t ByteCursor::u16be(const char* what) {
    auto b = bytes(2, what);
    // Example: bytes 0x12 0x34 give 0x1234.
    return static_cast<std::uint16_t>((static_cast<unsigned char>(b[0]) << 8) |
                                      static_cast<unsigned char>(b[1]));
}

std::uint32_t ByteCursor::u32be(const char* what) {
    auto b = bytes(4, what);
    std::uint32_t v = 0;
    for (int i = 0; i < 4; ++i)
        v = (v << 8) | static_cast<unsigned char>(b[static_cast<size_t>(i)]);
    return v;
}

std::uint16_t ByteCursor::u16le(const char* what) {
    auto b = bytes(2, what);
    return static_cast<std::uint16_t>(static_cast<unsigned char>(b[0]) |
                                      (static_cast<unsigned char>(b[1]) << 8));
}

std::uint32_t ByteCursor::u32le(const char* what) {
    auto b = bytes(4, what);
    std::uint32_t v = 0;
    // The loop runs from the last byte down, so bytes 01 02 03 04 give 0x04030201.
    for (int i = 3; i >= 0; --i)
        v = (v << 8) | static_cast<unsigned char>(b[static_cast<size_t>(i)]);
    return v;
}

std::string_view ByteCursor::peek(size_t count) const {
    // substr shortens count to what remains, and it cannot throw because seek and bytes keep m_pos
    // within the size.
    return m_bytes.substr(m_pos, count);
}

std::string FieldText(std::string_view field) {
    // With no NUL, find returns npos and substr(0, npos) takes the whole field.
    return std::string(field.substr(0, field.find('\0')));
}

std::uint16_t U16beAt(std::string_view block, size_t offset) {
    return static_cast<std::uint16_t>((static_cast<unsigned char>(block[offset]) << 8) |
                                      static_cast<unsigned char>(block[offset + 1]));
}

} // namespace corvane::mail
