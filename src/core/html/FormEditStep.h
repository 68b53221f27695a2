#pragma once
// One step of the form editor on a template item: the value it starts from (a picture's file name or
// address, a background colour), the frame a picture is fitted into, and the item's content rewritten
// with the value the user chose.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace corvane::html {

/// The canvas a picture is fitted into, in pixels.
struct FrameSize {
    int width = 260;
    int height = 195;
    bool operator==(const FrameSize&) const = default;
};

/// The quoted value after `key` ("<img src=", "background=", "bgcolor=") in `content`: from after the
/// opening quote up to the next double quote. Empty when `content` has no such value.
[[nodiscard]] std::string QuotedValueAfter(std::string_view content, std::string_view key);

/// `content` with the quoted value after `key` replaced by `value`; unchanged when it has none.
[[nodiscard]] std::string ReplaceQuotedValueAfter(std::string_view content, std::string_view key,
                                                  std::string_view value);

/// The frame of a picture item: its "width" and "height" attributes when it has both, else nothing (the
/// editor then keeps the frame it had).
[[nodiscard]] std::optional<FrameSize> PictureFrame(std::string_view content);

/// The colour of a background-colour item: "#RRGGBB" after "bgcolor="; nothing for another value.
[[nodiscard]] std::optional<std::uint32_t> BackgroundColour(std::string_view content);
/// The colours a text at byte `at` of `page` is shown in: the background and the text colour of the
/// innermost element around it that sets them (a "bgcolor" or "text" attribute, a font's "color", a style's
/// "background-color", "background" or "color" in #RRGGBB or #RGB, or "white"/"black"); nothing where no
/// element sets one. The editor shows an item on these, so that a white text on a dark box stays visible.
struct Backdrop {
    std::optional<std::uint32_t> background;
    std::optional<std::uint32_t> text;
    bool operator==(const Backdrop&) const = default;
};
[[nodiscard]] Backdrop BackdropAt(std::string_view page, std::size_t at);

/// "#" and six upper-case hexadecimal digits.
[[nodiscard]] std::string ColourText(std::uint32_t colour);

/// True for a web address ("http:" or "https:"), which the page keeps whole.
[[nodiscard]] bool IsWebAddress(std::string_view value);
/// What the page is given for a chosen picture: a web address whole (quotes, angle brackets, blanks and
/// controls percent-encoded, so that it stays inside its attribute), a file by its name alone (the page
/// and its files share one folder).
[[nodiscard]] std::string PageValue(std::string_view chosen);

/// The files of the HTML body after a picture step changed `oldValue` to `newValue`: the old file leaves
/// the list (and the folder: `deleteFile`) when the list held it, and a new file name joins it.
struct FileListChange {
    std::vector<std::string> files;
    std::optional<std::string> deleteFile;
};
[[nodiscard]] FileListChange ChangePicture(std::vector<std::string> files, const std::string& oldValue,
                                           const std::string& newValue);

/// "Url" on a picture step: an entered address that is not empty and not the old value becomes the new
/// value; the old picture's file goes from the working folder unless the old value was a web address.
struct UrlChange {
    bool changed = false;
    std::optional<std::string> deleteFile; ///< a bare file name of the working folder
};
[[nodiscard]] UrlChange ChangeToUrl(const std::string& oldValue, const std::string& entered);

/// The name under which a background picture `chosenName` (a file name) is copied into `folder`: blanks,
/// quotes, "<", ">", "&", "%", "#", "?" and controls become "_" so that the page can name it, and a name
/// already taken in the folder gets "-2", "-3", ... before its extension, so that no other picture is
/// overwritten.
[[nodiscard]] std::string CopiedPictureName(const std::filesystem::path& folder,
                                            const std::string& chosenName);

/// `name`, or when `folder` holds an entry of that name already (a dangling link too), the first free of
/// "stem-2.ext", "stem-3.ext", ...
[[nodiscard]] std::string UnusedFileName(const std::filesystem::path& folder, const std::string& name);

/// The file `name` of `folder` when `name` is a bare file name; nothing for a path ("../x", "a/b"), an
/// absolute name or "." and "..": a value read from a page never reaches outside the folder.
[[nodiscard]] std::optional<std::filesystem::path> FileInFolder(const std::filesystem::path& folder,
                                                                const std::string& name);

} // namespace corvane::html
