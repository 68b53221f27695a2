/*
 * Supplies the returned-mail check to MailboxCheckDialog. The subject phrases are read once, when
 * the window is made, from the phrase file found through settingsFile. Each makeCheck builds a new
 * MailboxCheck from the copied settings, those phrases, the database and the observer.
 */
#include "servers/d_CheckBounced.h"

#include "mailbox/BouncePhrases.h"
#include "mailbox/MailboxSettings.h"

namespace corvane::ui {

d_CheckBounced::d_CheckBounced(db::TDbData& database, const settings::Settings& settings,
                               const std::filesystem::path& settingsFile,
                               const std::filesystem::path& logFile, QWidget* parent)
    : MailboxCheckDialog(tr("Check Returned Emails"), tr("Click \"Start\" button to check returned emails"),
                         logFile, parent),
      m_database(database), m_settings(settings),
      m_phrases(mailbox::LoadBouncePhrases(mailbox::BouncePhraseFilePath(settingsFile))) {
    setObjectName("d_CheckBounced");
}

std::unique_ptr<mailbox::MailboxCheck> d_CheckBounced::makeCheck(mailbox::CheckObserver& observer) {
    return std::make_unique<mailbox::MailboxCheck>(mailbox::ReturnedMailAccount(m_settings),
                                                   mailbox::ReturnedMailOptionsOf(m_settings, m_phrases),
                                                   m_database, observer);
}

} // namespace corvane::ui
