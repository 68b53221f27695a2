#pragma once
// The Content-IDs of an HTML mail's pictures and the page's references to them.

#include <string>
#include <string_view>
#include <vector>

namespace corvane::compose {

/// Gives each inline file its Content-ID and points the page's picture references at them. A plain name
/// (printable ASCII without blanks, quotes, angle brackets or "%") is its own Content-ID, as it always
/// was; any other name ("café.png", "my logo.png") gets an ASCII Content-ID made from the name, which the
/// page refers to in its cid: form (RFC 2392), so the picture shows whatever the mail's charset.
class InlineReferences {
public:
    /// For the inline files `files` (paths or bare names; only the name after the last "/" or "\" counts).
    explicit InlineReferences(const std::vector<std::string>& files);

    /// The Content-ID (without angle brackets) of the file named `fileName`.
    [[nodiscard]] static std::string contentIdOf(std::string_view fileName);

    /// True when `fileName` is its own Content-ID.
    [[nodiscard]] static bool isPlainName(std::string_view fileName);

    /// The page with its picture references pointed at their parts: the values opened by `<img src="`,
    /// `<IMG SRC="`, `background="` and `BACKGROUND="` (exactly so written) gain "cid:" in front, except
    /// absolute addresses (http:, https:, data:, cid:), which stay as they were. A value that names one
    /// of the files by a name that is not plain (as written, or percent-encoded as a page editor writes
    /// it) becomes "cid:" and that file's Content-ID, percent-encoded.
    [[nodiscard]] std::string rewrite(std::string html) const;

private:
    std::vector<std::string> m_names; ///< the files' names that are not plain, sorted
};

} // namespace corvane::compose
