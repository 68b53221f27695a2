#pragma once
// Conversion of an import file's bytes to UTF-8, piece by piece.

#include <cstddef>
#include <string>
#include <string_view>

namespace corvane::db {

/// Turns the bytes of a text file into UTF-8 in pieces of any size. Bytes that are not valid in the
/// source encoding become U+FFFD, so the output is always valid UTF-8. A byte-order mark at the start of
/// the text is dropped.
class TextStreamDecoder {
public:
    enum class Encoding { Utf8, Utf16Le, Utf16Be, Utf7, CodePage };

    /// What a byte-order mark at the start of `head` says, and how many bytes of it to skip. Text without
    /// a mark gives CodePage (the caller decides between UTF-8 and a code page).
    struct Bom {
        Encoding encoding = Encoding::CodePage;
        std::size_t length = 0;
        bool found = false;
    };
    [[nodiscard]] static Bom DetectBom(std::string_view head);

    /// True when `bytes` (one piece of a longer text; `last` marks the final one) continues valid UTF-8.
    /// Feed every piece in order through the same object.
    class Utf8Check {
    public:
        [[nodiscard]] bool feed(std::string_view bytes, bool last);

    private:
        std::string m_pending;
    };

    /// `codePage` is the Windows code page for Encoding::CodePage; an unknown one reads as 1252.
    TextStreamDecoder(Encoding encoding, int codePage);
    ~TextStreamDecoder();
    TextStreamDecoder(const TextStreamDecoder&) = delete;
    TextStreamDecoder& operator=(const TextStreamDecoder&) = delete;

    /// Converts the next piece and appends the UTF-8 text to `out`; bytes of a character that continues in
    /// the next piece are kept until then. `last` marks the final piece.
    void decode(std::string_view bytes, bool last, std::string& out);

private:
    void decodeUtf8(std::string_view bytes, bool last, std::string& out);
    void decodeIconv(std::string_view bytes, bool last, std::string& out);
    void decodeCodePage(std::string_view bytes, bool last, std::string& out);

    Encoding m_encoding;
    int m_codePage;
    std::string m_pending; ///< undecoded bytes carried to the next piece
    bool m_atStart = true; ///< nothing written yet: a leading U+FEFF is still to be dropped
    void* m_iconv = nullptr;
};

} // namespace corvane::db
