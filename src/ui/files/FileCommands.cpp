/*
 * Runs the main window's dialogs for templates, automatic texts and attachment allocation and
 * hands back what the user chose. AskTemplatePath plugs the name dialog, the overwrite question
 * and the refusal warning into the callbacks of mail::TemplateSaveQuestions, and
 * mail::ChooseTemplateFile decides when each is asked. The other functions open one dialog each
 * and report whether it was confirmed.
 */
#include "files/FileCommands.h"

#include "app/TextId.h"
#include "common/MessageBox.h"
#include "common/UiText.h"
#include "files/SelTemp.h"
#include "files/d_AttachmentAllocation.h"
#include "files/d_AutomaticText.h"
#include "files/d_SSTemplate.h"
#include "mail/TemplateSaveFlow.h"

namespace corvane::ui {

std::optional<std::string> ChooseTemplate(QWidget* parent, const std::filesystem::path& folder) {
    SelTemp dialog(folder, parent);
    dialog.exec();
    // chosenName is nullopt unless the dialog was accepted, so Cancel and closing the window both
    // give nullopt.
    return dialog.chosenName();
}

std::optional<std::filesystem::path> AskTemplatePath(QWidget* parent, const std::filesystem::path& folder) {
    mail::TemplateSaveQuestions questions;
    questions.askName = [parent](const std::string& typed) -> std::optional<std::string> {
        d_SSTemplate dialog(ToQ(typed), parent);
        if (dialog.exec() != QDialog::Accepted)
            return std::nullopt;
        return FromQ(dialog.name());
    };
    questions.askOverwrite = [parent](const std::filesystem::path&) {
        // Cancel is the default button, and any answer other than Yes or No counts as Cancel.
        switch (MessageBox::ask(parent, UiText(app::text::ProgramName), UiText(app::text::OverwriteTemplate),
                                QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, QMessageBox::Cancel,
                                QMessageBox::Warning)) {
        case QMessageBox::Yes:
            return mail::OverwriteAnswer::Yes;
        case QMessageBox::No:
            return mail::OverwriteAnswer::No;
        default:
            return mail::OverwriteAnswer::Cancel;
        }
    };
    questions.refuseName = [parent](const std::string& message) {
        MessageBox::warn(parent, "Save As Template", ToQ(message));
    };
    return mail::ChooseTemplateFile(folder, questions);
}

bool EditAutomaticText(QWidget* parent, mail::AutomaticTexts& texts, int index,
                       const std::vector<std::string>& captions, db::TDbData& db) {
    // An index outside `texts` returns false without opening a dialog.
    if (index < 0 || static_cast<std::size_t>(index) >= texts.size())
        return false;
    d_AutomaticText dialog(merge::AutomaticTextToForm(texts[static_cast<std::size_t>(index)], captions),
                           captions, db, parent);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    // A confirmed dialog returns what StoreAutomaticText reports, not just the acceptance.
    return merge::StoreAutomaticText(texts, index, dialog.form(), captions);
}

bool EditAttachmentAllocation(QWidget* parent, settings::Settings& settings,
                              const std::vector<std::string>& captions) {
    d_AttachmentAllocation dialog(settings, captions, parent);
    return dialog.exec() == QDialog::Accepted;
}

} // namespace corvane::ui
