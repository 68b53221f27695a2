#pragma once
// How the mail session asks the user: implemented by the main window (message boxes and file dialogs)
// and by tests (answers given in advance).

#include <filesystem>
#include <optional>
#include <string>

namespace corvane::session {

/// The questions and messages of the mail session. Texts are UTF-8.
class SessionPrompts {
public:
    enum class SaveAnswer { Yes, No, Cancel };

    virtual ~SessionPrompts() = default;
    /// "This document has not been saved. Do you wish to save it?" (caption "Confirm Save").
    virtual SaveAnswer askSaveChanges() = 0;
    /// The save dialog of "Save As...": the project file to write, or nullopt when the user cancelled.
    virtual std::optional<std::filesystem::path> chooseSavePath() = 0;
    /// An information message with the string-table caption `captionId`.
    virtual void inform(int captionId, const std::string& text) = 0;
};

} // namespace corvane::session
