/*
 * Answers the mail session's and the recipient database's questions with message boxes and the
 * save dialog, all owned by m_parent. Each method maps Qt's standard buttons onto the session's or
 * the database's answer enums.
 */
#include "main/MainWindowPrompts.h"

#include "app/TextId.h"
#include "common/FileDialog.h"
#include "common/MessageBox.h"
#include "common/UiText.h"

namespace corvane::ui {

namespace text = app::text;

session::SessionPrompts::SaveAnswer MainWindowPrompts::askSaveChanges() {
    // Enter saves; Escape and the close box cancel: the window stays open with the mail as it is.
    switch (MessageBox::ask(m_parent, UiText(text::ConfirmSaveCaption), UiText(text::SaveChangesQuestion),
                            QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, QMessageBox::Yes)) {
    case QMessageBox::Yes:
        return SaveAnswer::Yes;
    case QMessageBox::No:
        return SaveAnswer::No;
    // Cancel and any other result, such as closing the box, count as Cancel.
    default:
        return SaveAnswer::Cancel;
    }
}

std::optional<std::filesystem::path> MainWindowPrompts::chooseSavePath() {
    const QString path = FileDialog::getSaveFileName(m_parent, UiText(text::SaveCaption),
                                                     UiText(text::ProjectFileFilter), "kly");
    // An empty path means the dialog was cancelled, so there is no path.
    if (path.isEmpty())
        return std::nullopt;
    return PathFromQ(path);
}

void MainWindowPrompts::inform(int captionId, const std::string& text) {
    MessageBox::inform(m_parent, UiText(captionId), ToQ(text));
}

db::DbObserver::Answer MainWindowPrompts::ask(int textId, bool withCancel) {
    QMessageBox::StandardButtons buttons = QMessageBox::Yes | QMessageBox::No;
    // Cancel appears only when withCancel is set. The preferred button comes from DefaultAnswer
    // for that text id.
    if (withCancel)
        buttons |= QMessageBox::Cancel;
    const QMessageBox::StandardButton preferred =
        DefaultAnswer(textId) == Answer::Yes ? QMessageBox::Yes : QMessageBox::No;
    switch (MessageBox::ask(m_parent, UiText(text::ApplicationCaption), UiText(textId), buttons, preferred)) {
    case QMessageBox::Yes:
        return Answer::Yes;
    case QMessageBox::Cancel:
        return Answer::Cancel;
    // Without a Cancel button, closing the box counts as No.
    default:
        return Answer::No;
    }
}

void MainWindowPrompts::info(int textId) {
    // Passes ids, not texts, to the MessageBox overload.
    MessageBox::inform(m_parent, text::ApplicationCaption, textId);
}

void MainWindowPrompts::infoText(const std::string& text) {
    inform(text::ApplicationCaption, text);
}

} // namespace corvane::ui
