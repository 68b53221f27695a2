#pragma once
// How the database layer asks the user and tells the window: implemented by the window program (message
// boxes) and by corvane-cli (fixed answers). All texts are string-table numbers; the caption is always 128.

#include <string>

namespace corvane::db {

class DbObserver {
public:
    enum class Answer { Yes, No, Cancel };
    virtual ~DbObserver() = default;
    /// A Yes/No (or Yes/No/Cancel) question whose default button is No.
    virtual Answer ask(int textId, bool withCancel) = 0;
    /// An information message.
    virtual void info(int textId) = 0;
    /// An information message whose text is not in the string table.
    virtual void infoText(const std::string& text) = 0;
    /// The field captions were (re)loaded.
    virtual void captionsChanged() {}
};

} // namespace corvane::db
