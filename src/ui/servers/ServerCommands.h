#pragma once
// The main window's server commands: "Server Settings..." and the Initial Setup of the first start.

class QLineEdit;
class QWidget;

namespace corvane::session {
class MailSession;
}

namespace corvane::ui {

/// Opens Server Settings over the session's standard server and project record. The sender fields go into
/// the standard server first and show its sender after the dialog, whichever way it ended.
void OpenServerSettings(QWidget* window, session::MailSession& session, QLineEdit* senderAddress,
                        QLineEdit* senderName);

/// Opens Initial Setup over the session's standard server; after OK the sender fields show its sender.
void OpenInitialSetup(QWidget* window, session::MailSession& session, QLineEdit* senderAddress,
                      QLineEdit* senderName);

} // namespace corvane::ui
