#pragma once
// Appends the binary blocks of project and template files to a byte string.

#include <cstdint>
#include <string>
#include <string_view>

namespace corvane::mail {

/// Collects bytes in memory; the caller writes them to disk in one piece.
class ByteWriter {
public:
    void bytes(std::string_view data) { m_out.append(data); }
    void zeros(size_t count) { m_out.append(count, '\0'); }
    void u8(std::uint8_t v) { m_out.push_back(static_cast<char>(v)); }
    void u16be(std::uint16_t v) {
        u8(static_cast<std::uint8_t>(v >> 8));
        u8(static_cast<std::uint8_t>(v));
    }
    void u32be(std::uint32_t v) {
        u16be(static_cast<std::uint16_t>(v >> 16));
        u16be(static_cast<std::uint16_t>(v));
    }
    void u16le(std::uint16_t v) {
        u8(static_cast<std::uint8_t>(v));
        u8(static_cast<std::uint8_t>(v >> 8));
    }
    void u32le(std::uint32_t v) {
        u16le(static_cast<std::uint16_t>(v));
        u16le(static_cast<std::uint16_t>(v >> 16));
    }
    /// `text` in a field of `size` bytes, zero-padded; the caller checked that it leaves room for the NUL.
    void field(std::string_view text, size_t size) {
        m_out.append(text.substr(0, size));
        if (text.size() < size)
            zeros(size - text.size());
    }

    [[nodiscard]] const std::string& data() const { return m_out; }
    std::string take() { return std::move(m_out); }

private:
    std::string m_out;
};

} // namespace corvane::mail
