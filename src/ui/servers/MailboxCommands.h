#pragma once
// The two mailbox checks as commands of a window over the mail session: the settings they need, their
// window, and the result box.

#include "mailbox/MailboxCheck.h"

class QWidget;

namespace corvane::session {
class MailSession;
}

namespace corvane::ui {

/// Runs a check of `kind` on the session's database: says so and does nothing when its settings are
/// missing, else opens its window; when the window closed with OK, shows the result text (a warning
/// unless it is "Completed"). When the settings ask to delete processed mails on the server and the mail
/// has a project file, the project is saved before any mail is deleted; otherwise the mails stay on the
/// server and the box says so. True when the database changed and is not saved yet.
bool RunMailboxCheck(QWidget* parent, session::MailSession& session, mailbox::CheckKind kind);

} // namespace corvane::ui
