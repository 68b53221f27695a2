#pragma once
// How the database layer asks the user and tells the window: implemented by the window program (message
// boxes) and by corvane-cli (fixed answers). All texts are string-table numbers; the caption is always 128.

#include "app/TextId.h"

#include <string>

namespace corvane::db {

class DbObserver {
public:
    enum class Answer { Yes, No, Cancel };
    virtual ~DbObserver() = default;
    /// A Yes/No (or Yes/No/Cancel) question; its default button is DefaultAnswer(textId).
    virtual Answer ask(int textId, bool withCancel) = 0;
    /// An information message.
    virtual void info(int textId) = 0;
    /// An information message whose text is not in the string table.
    virtual void infoText(const std::string& text) = 0;
    /// The field captions were (re)loaded.
    virtual void captionsChanged() {}

    /// The default answer of question `textId`: Yes where No would throw work away (the save question
    /// of the database editor's close), else No.
    [[nodiscard]] static Answer DefaultAnswer(int textId) {
        return textId == app::text::SaveProjectChanges ? Answer::Yes : Answer::No;
    }
};

} // namespace corvane::db
