/*
 * RunMailboxCheck checks that the settings of the chosen kind are complete, opens the matching
 * check window modally and, when it ends with OK, shows the result text as a warning or a note.
 * When the settings ask to delete processed mails on the server, SaveProjectStep becomes the
 * window's make-durable step, so the project file is saved before any mail is deleted. The return
 * value tells the caller whether unsaved database changes remain.
 */
#include "servers/MailboxCommands.h"

#include "app/TextId.h"
#include "common/MessageBox.h"
#include "common/UiText.h"
#include "mailbox/MailboxSettings.h"
#include "servers/d_CheckBounced.h"
#include "servers/d_CheckUnsubscribe.h"
#include "session/MailSession.h"

#include <memory>

namespace corvane::ui {

namespace {

/// The result text, with a note when processed mails stayed on the server.
QString ResultText(const mailbox::CheckResult& result) {
    QString text = ToQ(result.text);
    // E.g. 5 mails to delete with 3 deleted adds "2 processed mails were left on the server: " and
    // the kept reason.
    if (result.mailsToDelete > result.mailsDeleted)
        text += QObject::tr("\n\n%1 processed mails were left on the server: %2. The next check finds them "
                            "again.")
                    .arg(result.mailsToDelete - result.mailsDeleted)
                    .arg(ToQ(result.keptReason));
    return text;
}

/// Saves the project to its file, so that the check may then delete the processed mails on the server.
MailboxCheckDialog::MakeDurable SaveProjectStep(session::MailSession& session) {
    // Holds the session by reference; the window using it is destroyed before RunMailboxCheck
    // returns.
    return [&session](std::string& error) {
        // Without a project file nothing can be made durable, so the step fails with a reason and
        // the mails stay on the server.
        if (session.projectPath().empty()) {
            error = "the mail has no project file yet; save it, and the next check deletes them";
            return false;
        }
        if (!session.save()) {
            error = "the project file could not be saved";
            return false;
        }
        return true;
    };
}

} // namespace

bool RunMailboxCheck(QWidget* parent, session::MailSession& session, mailbox::CheckKind kind) {
    const settings::Settings& s = session.settings();
    const bool bounces = kind == mailbox::CheckKind::ReturnedMail;
    const bool complete =
        bounces ? mailbox::ReturnedMailSettingsComplete(s) : mailbox::UnsubscribeSettingsComplete(s);
    if (!complete) {
        const auto missing = bounces ? mailbox::CheckStatus::ReturnedMailSettingsMissing
                                     : mailbox::CheckStatus::UnsubscribeSettingsMissing;
        MessageBox::warn(parent, UiText(app::text::ApplicationCaption),
                         ToQ(mailbox::CheckStatusText(kind, missing)));
        return false;
    }
    std::unique_ptr<MailboxCheckDialog> dialog;
    if (bounces)
        dialog = std::make_unique<d_CheckBounced>(session.database(), s, session.folders().settingsFile(),
                                                  session.folders().logFile(), parent);
    else
        dialog =
            std::make_unique<d_CheckUnsubscribe>(session.database(), s, session.folders().logFile(), parent);
    // Returned mail is governed by delBouncedEmail, unsubscribe by deleteAfterCheck; when the flag
    // is zero no step is set.
    if (bounces ? s.delBouncedEmail != 0 : s.deleteAfterCheck != 0)
        dialog->setMakeDurable(SaveProjectStep(session));
    const bool accepted = dialog->exec() == QDialog::Accepted;
    // Read whatever way the window ended, since the return value needs the last run's durable
    // flag.
    const mailbox::CheckResult& result = dialog->result();
    if (accepted) {
        if (result.warning)
            MessageBox::warn(parent, UiText(app::text::ApplicationCaption), ResultText(result));
        else
            MessageBox::inform(parent, UiText(app::text::ApplicationCaption), ResultText(result));
    }
    // True only when some run changed the database and the last result was not made durable.
    return dialog->changedDatabase() && !result.durable;
}

} // namespace corvane::ui
