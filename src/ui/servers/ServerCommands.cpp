/*
 * Two commands open the server dialogs over the session's settings and then show the standard
 * server's sender in the main window's sender fields.
 */
#include "servers/ServerCommands.h"

#include "common/UiText.h"
#include "servers/d_InitialSetup.h"
#include "servers/d_ServerSettings.h"
#include "session/MailSession.h"

#include <QLineEdit>

namespace corvane::ui {

namespace {

void showSender(const settings::Settings& settings, QLineEdit* senderAddress, QLineEdit* senderName) {
    senderAddress->setText(ToQ(settings.from));
    senderName->setText(ToQ(settings.name));
}

} // namespace

void OpenServerSettings(QWidget* window, session::MailSession& session, QLineEdit* senderAddress,
                        QLineEdit* senderName) {
    settings::Settings& settings = session.settings();
    // The typed sender goes into the settings first, so the dialog opens with it.
    settings.from = FromQ(senderAddress->text());
    settings.name = FromQ(senderName->text());
    // A copy: the project record goes back to the session only on OK, so Cancel discards its
    // edits.
    mail::ProjectServerSettings project = session.mail().projectServer;
    d_ServerSettings dialog(settings, project, session.folders().settingsFile(), session.folders().logFile(),
                            window);
    if (dialog.exec() == QDialog::Accepted)
        session.setProjectServer(project);
    // Runs after either outcome, so the fields show whatever sender the settings now hold.
    showSender(settings, senderAddress, senderName);
}

void OpenInitialSetup(QWidget* window, session::MailSession& session, QLineEdit* senderAddress,
                      QLineEdit* senderName) {
    d_InitialSetup dialog(session.settings(), session.folders().settingsFile(), session.folders().logFile(),
                          window);
    // Only after OK; on Cancel the fields keep their text.
    if (dialog.exec() == QDialog::Accepted)
        showSender(session.settings(), senderAddress, senderName);
}

} // namespace corvane::ui
