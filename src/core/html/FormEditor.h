#pragma once
// The form editor's walk through a template page: one step per marked item in page order, what each
// step shows, and the page rewritten as each step is applied.

#include "html/FormEditStep.h"
#include "html/RichText.h"
#include "html/WizardMarkup.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace corvane::html {

/// What one step shows.
struct EditorStep {
    std::string caption;
    ItemKind kind = ItemKind::Text;
    std::string oldValue;                ///< picture steps: the file name or address in the page
    std::optional<std::uint32_t> colour; ///< background-colour steps: the page's colour, if it has one
    std::vector<RichRun> text;           ///< text steps: the styled text
    std::string content;                 ///< the item's HTML, for the item page the editor shows
    bool canGoBack = false;
    bool last = false;
};

/// One editing run over `page` (the text of "index.html") with the HTML body's `files`. Steps are
/// applied in place; page() is the finished page after the last.
class FormEditor {
public:
    FormEditor(std::string page, std::vector<std::string> files);

    [[nodiscard]] int count() const { return static_cast<int>(m_items.size()); }
    [[nodiscard]] int index() const { return m_index; }
    /// Step `index` becomes the current one; a picture step with width and height sets the frame.
    void show(int index);
    [[nodiscard]] EditorStep step() const;
    /// The canvas for fitting a picture: 260 x 195 until a picture step with both sizes was shown.
    [[nodiscard]] FrameSize frame() const { return m_frame; }

    /// A picture or background step gets `chosen` (a file path or a web address): the page names it (a
    /// file by its name), the file list follows. Returns the replaced file to delete from the working
    /// folder, if any: a file another item of the page still shows stays, in the folder and in the list.
    /// Nothing happens for the value the step has already.
    std::optional<std::string> applyPicture(const std::string& chosen);
    /// A background-colour step gets `colour`.
    void applyColour(std::uint32_t colour);
    /// A text step gets `runs`; a text the user left as it was keeps the page's own markup.
    void applyText(const std::vector<RichRun>& runs, const std::string& baseFace);

    /// True when the page still names the file or address `value` anywhere (an attribute in any quotes or
    /// none, a style's url(...)): such a file must stay.
    [[nodiscard]] bool refersTo(const std::string& value) const;
    /// True when the current step is a picture or background whose markup has the value to replace;
    /// otherwise a chosen picture would change nothing in the page.
    [[nodiscard]] bool takesPicture() const;
    /// The colours the current item is shown on in the page (BackdropAt its start).
    [[nodiscard]] Backdrop backdrop() const;

    [[nodiscard]] const std::string& page() const { return m_page; }
    [[nodiscard]] const std::vector<std::string>& files() const { return m_files; }

private:
    void replaceContent(const std::string& content);
    [[nodiscard]] const HtmlTemplateItem* current() const;

    std::string m_page;
    std::vector<std::string> m_files;
    std::vector<HtmlTemplateItem> m_items;
    int m_index = 0;
    FrameSize m_frame;
};

} // namespace corvane::html
