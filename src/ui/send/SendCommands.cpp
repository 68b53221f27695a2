/*
 * Drives Send and Test for the main window. send() runs the preflight, the Transmission dialog,
 * takeJournal(), prepare() (build the Transmission, load records, check characters), confirm() and
 * the optional countdown, and then start() launches the run under a progress form. The bridge
 * hands the run's end to runFinished() as a queued signal; runFinished() waits for the run,
 * restores the window, keeps the results and shows the summary. A non-null m_run is the
 * one-run-at-a-time guard. m_journal lives from takeJournal() until keepResults() or a failed step
 * resets it.
 */
#include "send/SendCommands.h"

#include "app/Folders.h"
#include "app/TextId.h"
#include "charset/CharsetTable.h"
#include "common/MessageBox.h"
#include "common/SendObserverBridge.h"
#include "common/UiText.h"
#include "common/d_SendProgressForm.h"
#include "db/DbError.h"
#include "send/d_TimerOn.h"
#include "send/d_Transmission.h"
#include "transmit/NothingToSend.h"
#include "transmit/RepresentabilityCheck.h"
#include "transmit/RunRecovery.h"
#include "transmit/TransmissionChoice.h"
#include "transmit/UncertainRecords.h"

#include <QWidget>

namespace corvane::ui {

SendCommands::SendCommands(QWidget* window, session::MailSession& session,
                           std::function<void()> collectFields)
    : QObject(window), m_window(window), m_session(session), m_collectFields(std::move(collectFields)) {
    m_bridge = new SendObserverBridge(window, this);
    // Queued, so runFinished() runs later from this object's event loop, not inside the call that
    // reported the end.
    connect(m_bridge, &SendObserverBridge::finished, this, &SendCommands::runFinished, Qt::QueuedConnection);
    connect(m_bridge, &SendObserverBridge::errorReported, this, [this](const QString& text) {
        MessageBox::warn(m_window, UiText(app::text::TransmissionErrorCaption), text);
    });
}

SendCommands::~SendCommands() {
    // The Transmission holds a pointer to the session's database, so a run still going is
    // cancelled and waited for here.
    stop();
}

void SendCommands::stop() {
    if (!m_run)
        return;
    // Open questions are cancelled first, then the run, and keepResults() reads the finished run's
    // request before the reset.
    m_bridge->cancelQuestions();
    m_run->cancel();
    m_run->wait();
    keepResults();
    m_run.reset();
    // m_progress is a QPointer: it is null when the form is already gone, and deleting null does
    // nothing.
    delete m_progress;
}

void SendCommands::keepResults() {
    // Test runs and runs not in database mode record nothing.
    if (!m_run->request().databaseMode)
        return;
    // The results are in the working database and reach the file when the user saves the mail: the mail
    // counts as changed, so that closing asks. Until that save the journal keeps them, and the next open of
    // the project writes them in (after a crash, or when the user declined to save), so that no record
    // that was sent is sent again.
    m_session.note(session::MailAction::SendResultsRecorded);
    // There is no journal when the project was never saved, because takeJournal() returned true
    // without making one.
    if (m_journal)
        (void)m_journal->finish(true, false, m_session.database().WorkingPath());
    m_journal.reset();
}

void SendCommands::inform(int textId) {
    MessageBox::inform(m_window, app::text::SendCaption, textId);
}

void SendCommands::send() {
    // A second run would replace the records the first one reads: refused before anything is read.
    if (m_run || transmit::Transmission::inProgress())
        return;
    // Fields are collected first, so the request reflects what the window shows.
    m_collectFields();
    transmit::SendRequest request = m_session.makeSendRequest();
    std::int64_t count = 0;
    try {
        count = m_session.database().CountRecords();
    } catch (const db::DbError&) {
        count = 0; // an unreadable database holds nothing to send
    }
    // A preflight may carry a message and still go on: the message is shown either way, and only
    // go decides.
    const transmit::Preflight preflight = transmit::SendPreflight(request, count);
    if (preflight.textId != 0)
        inform(preflight.textId);
    if (!preflight.go)
        return;

    std::vector<std::string> groups;
    try {
        // When the groups cannot be read, the list stays empty and the dialog still opens.
        groups = transmit::SendGroupNames(m_session.database().ListGroups());
    } catch (const db::DbError&) {
    }
    // The dialog asks this callback for the size of each choice; a DbError becomes "no count".
    d_Transmission dialog(groups, m_window, [this](const transmit::TransmissionChoice& choice) {
        try {
            return std::optional<std::int64_t>(
                m_session.database().CountSendRecords({choice.mode, choice.groupName, choice.contains}));
        } catch (const db::DbError&) {
            return std::optional<std::int64_t>(); // no count where the database cannot tell it
        }
    });
    // A remembered choice is preset only while the same mail (same mailNumber()) is loaded.
    if (m_lastChoice && m_lastChoiceMail == m_session.mailNumber())
        dialog.preset(*m_lastChoice);
    // A mail whose timer was set may wait for it; the countdown comes once the records are chosen.
    dialog.offerTimer(m_session.mail().timer.isSet);
    if (dialog.exec() != QDialog::Accepted)
        return;
    const transmit::TransmissionChoice& choice = dialog.choice();
    m_lastChoice = choice;
    m_lastChoiceMail = m_session.mailNumber();

    // The journal is taken before prepare(), which passes the journal's uncertain records to
    // loadRecords().
    if (request.databaseMode && !takeJournal())
        return;
    // The request is passed as a function, so prepare() can rebuild it after a switch to UTF-8.
    // The countdown returns false when the user cancels the timer.
    if (!prepare([this] { return m_session.makeSendRequest(); }, &choice) || !confirm(choice) ||
        (choice.useTimer && !RunCountdown(m_window, m_session.mail().timer, m_timerClock))) {
        // Nothing has started on any of these paths, so the run and the journal are dropped
        // without keeping results.
        m_run.reset();
        m_journal.reset();
        return;
    }
    start(choice.minimize);
}

void SendCommands::test() {
    if (m_run || transmit::Transmission::inProgress())
        return;
    const std::string address = m_session.settings().testEmailAddress;
    m_collectFields();
    const transmit::Preflight preflight =
        transmit::TestPreflight(address, m_session.makeSendRequest().replyTo);
    if (!preflight.go) {
        MessageBox::inform(m_window, app::text::ApplicationCaption, preflight.textId);
        return;
    }
    // Each rebuild of the request applies the test address again.
    const auto makeRequest = [this, address] {
        transmit::SendRequest request = m_session.makeSendRequest();
        transmit::UseTestAddress(request, address);
        return request;
    };
    // A null choice means prepare() loads no records; no journal is taken, and the window is not
    // minimised.
    if (prepare(makeRequest, nullptr))
        start(false);
}

bool SendCommands::prepare(const std::function<transmit::SendRequest()>& makeRequest,
                           const transmit::TransmissionChoice* choice) {
    // Each pass builds a fresh Transmission from makeRequest(). Only a switch to UTF-8 goes round
    // again, because selectCharset() changes what makeRequest() returns.
    for (;;) {
        m_run = std::make_unique<transmit::Transmission>(makeRequest(), &m_session.database());
        if (m_run->request().databaseMode && choice) {
            std::size_t loaded = 0;
            std::string empty;
            try {
                loaded = m_run->loadRecords(choice->mode, choice->groupName, choice->contains,
                                            m_journal ? m_journal->uncertain() : std::set<int>());
                // For an empty selection, CountEmptySelection() lets the message tell why nothing
                // matched.
                if (loaded == 0)
                    empty = transmit::NothingToSendText(
                        transmit::CountEmptySelection(m_session.database(),
                                                      {choice->mode, choice->groupName, choice->contains}),
                        transmit::SendFrom::Window);
            } catch (const db::DbError& e) {
                empty = e.what(); // nothing is sent from a selection that cannot be read
            }
            // After a DbError, loaded is still 0, so this same path shows e.what().
            if (loaded == 0) {
                m_run.reset();
                MessageBox::inform(m_window, UiText(app::text::SendCaption), QString::fromStdString(empty));
                return false;
            }
        }
        // The character check runs after loading, so it can see the records' text under the
        // request's charset.
        const transmit::LossReport report = m_run->checkCharacters();
        if (report.lossless())
            return true;
        const std::vector<std::string> lines = transmit::LossReportLines(report, m_run->request());
        QStringList text;
        for (const std::string& line : lines)
            text << QString::fromStdString(line);
        text << QString() << tr("Yes: switch the mail to Unicode (UTF-8), which holds every character.")
             << tr("No: go on with %1; these characters are replaced by \"?\".")
                    .arg(UiText(charset::CharsetTable()[m_run->request().charsetRow].displayTextId));
        const auto answer = MessageBox::ask(m_window, UiText(app::text::SendCaption), text.join('\n'),
                                            QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel,
                                            QMessageBox::Yes, QMessageBox::Warning);
        // No keeps this run as it is, and the characters are replaced; Cancel (or closing the box)
        // drops it and returns false.
        if (answer == QMessageBox::No)
            return true;
        m_run.reset();
        if (answer != QMessageBox::Yes)
            return false;
        m_session.selectCharset(charset::Utf8Row);
        // The window is told to show the new charset; the next pass builds the request under
        // UTF-8.
        emit charsetChanged();
    }
}

bool SendCommands::confirm(const transmit::TransmissionChoice& choice) {
    // With confirmSend off, no question is asked at all.
    if (!m_session.settings().confirmSend)
        return true;
    const transmit::SendRequest& request = m_run->request();
    const transmit::SmtpSettings& server = request.server;
    // A recipient line without merge tags names its addresses: one mail goes to them.
    const QString text = QString::fromStdString(
        request.databaseMode
            ? transmit::SendConfirmationText(static_cast<std::int64_t>(m_run->records().Count()), choice,
                                             server.smtpServer, server.smtpPort)
            : transmit::SendConfirmationText(request.recipientLine, server.smtpServer, server.smtpPort));
    // No is the default: Enter alone never sends the mail to a whole list.
    return MessageBox::ask(m_window, UiText(app::text::SendCaption), text, QMessageBox::Yes | QMessageBox::No,
                           QMessageBox::No, QMessageBox::Question) == QMessageBox::Yes;
}

bool SendCommands::takeJournal() {
    const std::filesystem::path project = m_session.projectPath();
    if (project.empty())
        return true; // a mail never saved has no file to keep a journal for
    const std::filesystem::path state = m_session.folders().state;
    try {
        // Records left uncertain for this project are read from the state folder and settled here
        // before a new run.
        const transmit::UncertainRecords open(state, project);
        if (!open.empty()) {
            const std::vector<int> ids(open.ids().begin(), open.ids().end());
            const QString text =
                QString::fromStdString(transmit::UncertainRecordsText(static_cast<int>(ids.size()))) +
                "\n\n" +
                tr("Yes: send them again in this run.\nNo: mark them as sent.\nCancel: leave them out of "
                   "this "
                   "run and decide later.");
            const auto answer = MessageBox::ask(m_window, UiText(app::text::SendCaption), text,
                                                QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel,
                                                QMessageBox::Cancel, QMessageBox::Question);
            // Cancel leaves them unresolved; Yes and No pass every listed id to
            // ResolveUncertain().
            if (answer != QMessageBox::Cancel)
                transmit::ResolveUncertain(state, project, m_session.database(), ids,
                                           answer == QMessageBox::Yes
                                               ? transmit::UncertainDecision::SendAgain
                                               : transmit::UncertainDecision::MarkAsSent);
        }
    } catch (const std::exception& e) {
        MessageBox::warn(m_window, UiText(app::text::SendCaption), QString::fromStdString(e.what()));
        return false;
    }
    m_journal = std::make_unique<transmit::SendJournal>(state, project);
    std::string error;
    // open() reports its failure through error, which is shown; the half-made journal is dropped.
    if (!m_journal->open(m_session.database(), error)) {
        m_journal.reset();
        MessageBox::warn(m_window, UiText(app::text::SendCaption), QString::fromStdString(error));
        return false;
    }
    return true;
}

void SendCommands::start(bool minimize) {
    transmit::RunJournal* journal = nullptr;
    try {
        // Only a database run with a journal gets a RunJournal. A failure to begin aborts before
        // the progress form exists.
        if (m_journal && m_run->request().databaseMode)
            journal = &m_journal->begin(m_session.database().WorkingPath());
    } catch (const std::exception& e) {
        m_run.reset();
        m_journal.reset();
        MessageBox::warn(m_window, UiText(app::text::SendCaption), QString::fromStdString(e.what()));
        return;
    }
    // A form left from an earlier run is removed before the new one is made.
    delete m_progress;
    m_progress = new d_SendProgressForm(
        *m_bridge,
        [this] {
            m_bridge->cancelQuestions();
            if (m_run)
                m_run->cancel();
        },
        m_window);
    // The bridge is readied and the form shown before the run starts, so the first reports have a
    // receiver.
    m_bridge->beginRun();
    m_progress->show();
    // The end callback captures only the bridge; its runFinished() reaches
    // SendCommands::runFinished() through the queued connection.
    if (!m_run->start(*m_bridge, journal, [bridge = m_bridge] { bridge->runFinished(); })) {
        delete m_progress;
        m_run.reset();
        m_journal.reset();
        return;
    }
    // The window is minimised only after the run has really started.
    m_minimized = minimize;
    if (minimize)
        m_window->showMinimized();
}

void SendCommands::runFinished() {
    // stop() may have reset the run before this queued call arrives; then there is nothing left to
    // do.
    if (!m_run)
        return;
    // The run is waited for to its end before its summary is read.
    m_run->wait();
    delete m_progress;
    if (m_minimized) {
        // Back as it was before (maximised or not), without taking the focus.
        m_window->setAttribute(Qt::WA_ShowWithoutActivating);
        m_window->setWindowState(m_window->windowState() & ~Qt::WindowMinimized);
        m_window->setAttribute(Qt::WA_ShowWithoutActivating, false);
        m_minimized = false;
    }
    const std::vector<std::string> lines = m_run->summaryLines();
    QStringList text;
    for (const std::string& line : lines)
        text << QString::fromStdString(line);
    // keepResults() reads m_run's request, so it runs before the reset.
    keepResults();
    m_run.reset(); // the next run may start once the summary is up
    // The box does not block. runEnded() is emitted from its answer, after a possible
    // viewLogRequested().
    MessageBox::askLater(m_window, UiText(app::text::ViewLog), text.join('\n'),
                         QMessageBox::Ok | QMessageBox::Open, QMessageBox::Open, QMessageBox::Information,
                         [this](QMessageBox::StandardButton answer) {
                             if (answer == QMessageBox::Open)
                                 emit viewLogRequested();
                             emit runEnded();
                         },
                         {{QMessageBox::Open, UiText(app::text::ViewLog)}});
}

} // namespace corvane::ui
