#pragma once
// The "Save As Template" questions: a name, then, for a name already in use, whether to overwrite it.

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

namespace corvane::mail {

/// The answers to the overwrite question.
enum class OverwriteAnswer { Yes, No, Cancel };

/// How the window asks. `askName` shows the name dialog with `typed` in its field and gives the name the
/// user saved, or nullopt for "Cancel"; `askOverwrite` asks whether the existing `path` may be replaced;
/// `refuseName` tells the user why a name cannot be used (`message` in UTF-8).
struct TemplateSaveQuestions {
    std::function<std::optional<std::string>(const std::string& typed)> askName;
    std::function<OverwriteAnswer(const std::filesystem::path& path)> askOverwrite;
    std::function<void(const std::string& message)> refuseName;
};

/// Runs the questions until the user settles on a file in `folder` or cancels. A name in use asks
/// whether to overwrite: "No" asks for the name again with the typed name kept, "Cancel" ends. A name
/// that cannot be a file of the folder (empty, holding "/", or one the file system refuses) is refused
/// and asked for again. Gives the template file to write, or nullopt when the user cancelled.
[[nodiscard]] std::optional<std::filesystem::path> ChooseTemplateFile(const std::filesystem::path& folder,
                                                                      const TemplateSaveQuestions& questions);

} // namespace corvane::mail
