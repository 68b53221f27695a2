#pragma once
// The wizard markers of an HTML template page. A template marks each part the user may change as
//     <!string="caption">content<!string-end>
// with one of eight marker names; browsers read both marker tags as comments, so the finished page shows
// only the content while the markers stay for the next editing run.

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace corvane::html {

/// What an item holds and how the form editor treats it.
enum class ItemKind {
    Image,           ///< "<img src=" with a quoted file name (or "http:" address), maybe width/height
    Text,            ///< styled HTML text: <br>, <font>, <b>, <i>, <a href=>
    BackgroundImage, ///< an opening element whose last attribute is background="file"
    BackgroundColour ///< an opening element whose last attribute is bgcolor="#RRGGBB"
};

/// The eight marker names, exactly as a page must spell them (letter case matters).
inline constexpr std::array<std::string_view, 8> kMarkerNames = {
    "<!image", "<!IMAGE", "<!string", "<!STRING", "<!back", "<!BACK", "<!bgcolor", "<!BGCOLOR"};

/// The kind of item a marker name opens; nothing for a text that is not one of the eight names.
[[nodiscard]] std::optional<ItemKind> KindOfMarker(std::string_view markerName);

/// One marked item of a page. Positions are byte offsets into the page text the item was found in.
struct HtmlTemplateItem {
    std::string name;         ///< the marker name as found, e.g. "<!string"
    std::string caption;      ///< text between `name` + "=\"" and the next "\">"
    std::string content;      ///< text between the opening marker's ">" and the end marker
    std::size_t start = 0;    ///< the opening marker's "<"
    std::size_t headEnd = 0;  ///< the opening marker's ">"
    std::size_t endStart = 0; ///< the end marker's "<"
    std::size_t endLast = 0;  ///< the end marker's last character (its ">")
    ItemKind kind = ItemKind::Text;

    friend bool operator==(const HtmlTemplateItem&, const HtmlTemplateItem&) = default;
};

/// Finds the marked items of `page` in page order. The search takes the earliest marker name followed by
/// "=", reads its caption up to the next "\">" and its content up to the matching `name` + "-end>", then
/// goes on after that end marker; so an item inside another item's content is not found on its own. An
/// occurrence without its "\">" or its end marker is ignored and the search goes on right after it.
/// Pure function; never throws except for memory exhaustion.
[[nodiscard]] std::vector<HtmlTemplateItem> FindItems(std::string_view page);

} // namespace corvane::html
