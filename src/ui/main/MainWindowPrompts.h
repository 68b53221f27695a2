#pragma once
// The main window's answers to the mail session and the recipient database: message boxes and the save
// dialog, through the wrappers that tests answer in advance.

#include "db/DbObserver.h"
#include "session/SessionPrompts.h"

class QWidget;

namespace corvane::ui {

/// Asks and tells through MessageBox and FileDialog with `parent` as owner.
class MainWindowPrompts : public session::SessionPrompts, public db::DbObserver {
public:
    explicit MainWindowPrompts(QWidget* parent) : m_parent(parent) {}

    SaveAnswer askSaveChanges() override;
    std::optional<std::filesystem::path> chooseSavePath() override;
    void inform(int captionId, const std::string& text) override;

    Answer ask(int textId, bool withCancel) override;
    void info(int textId) override;
    void infoText(const std::string& text) override;

private:
    QWidget* m_parent;
};

} // namespace corvane::ui
