#pragma once
// The styled text of a template's text item, as runs of characters with one format each, and its HTML:
// <font face size color>, <b>, <i> and <a href> around the runs, "<br>" for a line break.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace corvane::html {

/// The size the text box starts with: 3 of the HTML sizes 1 ("Very Small") to 7 ("Largest").
inline constexpr int kBaseSize = 3;

/// The format of a run of characters. An empty face is the base face; a colour is 0xRRGGBB.
struct RichFormat {
    std::string face;
    int size = kBaseSize;
    std::optional<std::uint32_t> color;
    bool bold = false;
    bool italic = false;
    std::string link; ///< empty: no link
    bool operator==(const RichFormat&) const = default;
};

/// Characters (UTF-8; "\n" is a line break) in one format.
struct RichRun {
    std::string text;
    RichFormat format;
    bool operator==(const RichRun&) const = default;
};

/// The HTML of `runs`: a run whose face is neither empty nor `baseFace`, whose size is not the base size
/// or that has a colour gets a <font> with those attributes, then <b>, <i> and <a href> as it is bold,
/// italic or linked; tags close innermost first before the next run. Line breaks become "<br>" and one
/// trailing "<br>" is dropped. The text and the attribute values are escaped, so that a typed "<" stays
/// a character and cannot open a tag.
[[nodiscard]] std::string RichTextToHtml(const std::vector<RichRun>& runs, const std::string& baseFace);

/// The runs of a text item's HTML: tab, CR and LF are dropped, "<br>" becomes a line break, the <font>
/// (face, size, color), <b>, <i> and <a href> pairs become formats of the text they enclose, other tags
/// are dropped and character references are read. Adjacent characters of one format form one run.
[[nodiscard]] std::vector<RichRun> HtmlToRichText(std::string_view html);

/// The size of a text box height: base size + (twips - base twips) / 20, within 1 to 7.
[[nodiscard]] int SizeOfHeight(int twips, int baseTwips);
/// The height in twips of size `size`: base twips + 20 x (size - base size).
[[nodiscard]] int HeightOfSize(int size, int baseTwips);

} // namespace corvane::html
