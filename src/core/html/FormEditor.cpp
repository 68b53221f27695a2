/*
 * Walks the marked items of a template page one step at a time and rewrites the page as each step
 * is applied. The constructor parses the items once with FindItems; `m_index` picks the current
 * one, and current() turns it into a pointer or null. Each apply method checks the current item's
 * kind, builds new content for it and hands that to replaceContent(). replaceContent() splices the
 * content into `m_page` and parses the items again, because every offset after the change has
 * moved. Any item pointer taken before a replacement must not be used after it.
 */
#include "html/FormEditor.h"

#include "app/TextHelpers.h"

#include <cctype>
#include <string_view>

namespace corvane::html {

namespace {

// The markup keys that mark a value in an item, matched as written here.
constexpr std::string_view kImageKey = "<img src=";
constexpr std::string_view kBackgroundKey = "background=";
constexpr std::string_view kColourKey = "bgcolor=";

// Picks the key for a kind; every kind other than the two picture kinds falls through to the
// colour key.
std::string_view KeyOf(ItemKind kind) {
    return kind == ItemKind::Image             ? kImageKey
           : kind == ItemKind::BackgroundImage ? kBackgroundKey
                                               : kColourKey;
}

} // namespace

FormEditor::FormEditor(std::string page, std::vector<std::string> files)
    : m_page(std::move(page)), m_files(std::move(files)), m_items(FindItems(m_page)) {
    // Showing step 0 lets a first picture item set the frame at once; with no items `m_index` is 0
    // but current() is null.
    show(0);
}

const HtmlTemplateItem* FormEditor::current() const {
    // Null for an index outside the items (a negative one, one past the last, or any index when
    // the page has none); every caller checks for it.
    return m_index >= 0 && m_index < count() ? &m_items[static_cast<std::size_t>(m_index)] : nullptr;
}

void FormEditor::show(int index) {
    // The index is stored unchecked, and the frame is kept from an earlier picture step when this
    // item has no width and height.
    m_index = index;
    if (const HtmlTemplateItem* item = current(); item && item->kind == ItemKind::Image)
        if (const auto frame = PictureFrame(item->content))
            m_frame = *frame;
}

EditorStep FormEditor::step() const {
    EditorStep step;
    const HtmlTemplateItem* item = current();
    if (!item)
        return step;
    step.caption = item->caption;
    step.kind = item->kind;
    step.content = item->content;
    step.canGoBack = m_index > 0;
    // With 3 items, index 2 gives 3 >= 3, so the last step; an index past the end also counts as
    // last.
    step.last = m_index + 1 >= count();
    switch (item->kind) {
    case ItemKind::Image:
    case ItemKind::BackgroundImage:
        step.oldValue = QuotedValueAfter(item->content, KeyOf(item->kind));
        break;
    case ItemKind::BackgroundColour:
        step.colour = BackgroundColour(item->content);
        break;
    case ItemKind::Text:
        step.text = HtmlToRichText(item->content);
        break;
    }
    return step;
}

void FormEditor::replaceContent(const std::string& content) {
    const HtmlTemplateItem* item = current();
    if (!item)
        return;
    // Replaces only the bytes between the item's opening and closing markers: with `headEnd` 10
    // and `endStart` 20, the 9 bytes from 11 to 19.
    m_page.replace(item->headEnd + 1, item->endStart - item->headEnd - 1, content);
    // Parsed again because items after this one now start at other offsets.
    m_items = FindItems(m_page);
}

std::optional<std::string> FormEditor::applyPicture(const std::string& chosen) {
    const HtmlTemplateItem* item = current();
    if (!item || (item->kind != ItemKind::Image && item->kind != ItemKind::BackgroundImage))
        return std::nullopt;
    // Read as a copy before replaceContent() rebuilds `m_items` and leaves `item` pointing into
    // the old list.
    const std::string oldValue = QuotedValueAfter(item->content, KeyOf(item->kind));
    const std::string value = PageValue(chosen);
    // An empty value or the one already there changes nothing, and no file is deleted.
    if (value.empty() || value == oldValue)
        return std::nullopt;
    replaceContent(ReplaceQuotedValueAfter(item->content, KeyOf(item->kind), value));
    // A template may show one picture in several places: replacing it in one keeps it for the others.
    FileListChange change = ChangePicture(m_files, refersTo(oldValue) ? std::string() : oldValue, value);
    m_files = std::move(change.files);
    return change.deleteFile;
}

bool FormEditor::refersTo(const std::string& value) const {
    if (value.empty())
        return false;
    // The name counts where it stands alone: not as part of a longer name ("a.gif" in "bba.gif").
    const auto partOfName = [](char c) {
        // '/' and bytes of UTF-8 names count as name characters, so "dir/a.gif" or "bä.gif" does
        // not count as naming "a.gif".
        return std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '-' || c == '_' || c == '/' ||
               static_cast<unsigned char>(c) >= 0x80;
    };
    // Checks each occurrence in turn: "a.gif" inside `src="a.gif"` stands between quotes and
    // counts.
    for (std::size_t at = m_page.find(value); at != std::string::npos; at = m_page.find(value, at + 1)) {
        const std::size_t end = at + value.size();
        if ((at == 0 || !partOfName(m_page[at - 1])) && (end >= m_page.size() || !partOfName(m_page[end])))
            return true;
    }
    return false;
}

Backdrop FormEditor::backdrop() const {
    const HtmlTemplateItem* item = current();
    return item ? BackdropAt(m_page, item->start) : Backdrop{};
}

bool FormEditor::takesPicture() const {
    const HtmlTemplateItem* item = current();
    return item && (item->kind == ItemKind::Image || item->kind == ItemKind::BackgroundImage) &&
           app::AsciiLower(item->content).find(KeyOf(item->kind)) != std::string::npos;
}

void FormEditor::applyColour(std::uint32_t colour) {
    const HtmlTemplateItem* item = current();
    // An item without a "#RRGGBB" value never compares equal, so it still goes to the rewrite,
    // which leaves content without a value unchanged.
    if (!item || item->kind != ItemKind::BackgroundColour || BackgroundColour(item->content) == colour)
        return;
    replaceContent(ReplaceQuotedValueAfter(item->content, kColourKey, ColourText(colour)));
}

void FormEditor::applyText(const std::vector<RichRun>& runs, const std::string& baseFace) {
    const HtmlTemplateItem* item = current();
    // A text left as it was keeps its markup: the styled text holds only fonts, bold, italic and links.
    if (!item || item->kind != ItemKind::Text || runs == HtmlToRichText(item->content))
        return;
    // Fonts equal to `baseFace` are written without a face.
    replaceContent(RichTextToHtml(runs, baseFace));
}

} // namespace corvane::html
