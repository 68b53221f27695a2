#pragma once
// Bounds-checked reading of the binary blocks of project and template files.

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

namespace corvane::mail {

/// A file that does not hold what its format says (too short, a length past the end, a bad field).
class MailFileFormatError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

/// A read position in bytes that are held elsewhere (the caller keeps them alive). Every read checks the
/// remaining length first and throws MailFileFormatError naming `what` when it does not fit, so a length
/// field can never make the reader allocate or read more than the file holds.
class ByteCursor {
public:
    explicit ByteCursor(std::string_view bytes) : m_bytes(bytes) {}

    [[nodiscard]] size_t position() const { return m_pos; }
    [[nodiscard]] size_t remaining() const { return m_bytes.size() - m_pos; }
    [[nodiscard]] bool atEnd() const { return m_pos == m_bytes.size(); }
    void seek(size_t position);

    /// The next `count` bytes, without copying.
    std::string_view bytes(std::uint64_t count, const char* what);
    void skip(std::uint64_t count, const char* what) { (void)bytes(count, what); }
    std::uint8_t u8(const char* what);
    std::uint16_t u16be(const char* what);
    std::uint32_t u32be(const char* what);
    std::uint16_t u16le(const char* what);
    std::uint32_t u32le(const char* what);
    /// The `count` bytes ahead, without moving; shorter when the bytes end earlier.
    [[nodiscard]] std::string_view peek(size_t count) const;

private:
    std::string_view m_bytes;
    size_t m_pos = 0;
};

/// The text of a zero-padded field: its bytes up to the first NUL (all of them when there is none).
[[nodiscard]] std::string FieldText(std::string_view field);

/// The 16-bit big-endian number at `offset` of `block` (the caller checked the block's size).
[[nodiscard]] std::uint16_t U16beAt(std::string_view block, size_t offset);

} // namespace corvane::mail
