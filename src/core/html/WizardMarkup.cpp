/*
 * Finds the wizard marker items of a template page by plain substring searches, without parsing
 * the HTML. It repeatedly asks nextMarker for the earliest marker name followed by "=". It then
 * reads the quoted caption, the content and the matching end marker. KindOfMarker maps each of the
 * eight names to its kind.
 */
#include "html/WizardMarkup.h"

#include <utility>

namespace corvane::html {

namespace {

constexpr std::size_t npos = std::string_view::npos;

// The earliest "<marker>=" at or after `from`: its position and marker name; npos when there is none.
std::pair<std::size_t, std::string_view> nextMarker(std::string_view page, std::size_t from) {
    std::size_t best = npos;
    std::string_view bestName;
    for (std::string_view name : kMarkerNames) {
        // npos is greater than any position, so a name that is not found never replaces the
        // current best.
        const std::size_t at = page.find(std::string(name) + "=", from);
        if (at < best) {
            best = at;
            bestName = name;
        }
    }
    return {best, bestName};
}

} // namespace

std::optional<ItemKind> KindOfMarker(std::string_view markerName) {
    if (markerName == "<!image" || markerName == "<!IMAGE")
        return ItemKind::Image;
    if (markerName == "<!string" || markerName == "<!STRING")
        return ItemKind::Text;
    if (markerName == "<!back" || markerName == "<!BACK")
        return ItemKind::BackgroundImage;
    if (markerName == "<!bgcolor" || markerName == "<!BGCOLOR")
        return ItemKind::BackgroundColour;
    return std::nullopt;
}

std::vector<HtmlTemplateItem> FindItems(std::string_view page) {
    std::vector<HtmlTemplateItem> items;
    std::size_t from = 0;
    while (from < page.size()) {
        const auto [found, name] = nextMarker(page, from);
        if (found == npos)
            break;
        // An occurrence that lacks one of its parts is passed over; the page after it is still searched.
        from = found + 1;

        const std::string head = std::string(name) + "=\"";
        // The head is searched from `found`. If no quote follows that "=" directly, a later
        // occurrence that has one is taken instead.
        const std::size_t start = page.find(head, found);
        if (start == npos)
            continue;
        const std::size_t captionStart = start + head.size();
        const std::size_t close = page.find("\">", captionStart);
        if (close == npos)
            continue;
        // Worked example for <!string="T">hi<!string-end>: the caption starts at 10 and close is
        // 11. headEnd is 12, the content "hi" spans 13 to 14, endStart is 15, and endLast is 15 +
        // 13 - 1 = 27.
        const std::size_t headEnd = close + 1;
        const std::string endMarker = std::string(name) + "-end>";
        const std::size_t endStart = page.find(endMarker, headEnd + 1);
        if (endStart == npos)
            continue;

        HtmlTemplateItem item;
        item.name = std::string(name);
        item.caption = std::string(page.substr(captionStart, close - captionStart));
        item.content = std::string(page.substr(headEnd + 1, endStart - headEnd - 1));
        item.start = start;
        item.headEnd = headEnd;
        item.endStart = endStart;
        item.endLast = endStart + endMarker.size() - 1;
        // Every name comes from kMarkerNames and KindOfMarker maps all eight, so the optional
        // always holds a value.
        item.kind = *KindOfMarker(name);
        // Going on after the end marker passes over any marker inside this item's content.
        from = item.endLast + 1;
        items.push_back(std::move(item));
    }
    return items;
}

} // namespace corvane::html
