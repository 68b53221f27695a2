#pragma once
// The main window's Send and Test: the checks, the Transmission dialog, the run with its progress window,
// and the summary at its end.

#include "common/d_SendProgressForm.h"
#include "session/MailSession.h"
#include "transmit/SendJournal.h"
#include "transmit/Timer.h"
#include "transmit/Transmission.h"
#include "transmit/TransmissionChoice.h"

#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>
#include <optional>

class QWidget;

namespace corvane::ui {

class SendObserverBridge;

/// Starts transmissions for the main window `window` over `session`; `collectFields` takes the window's
/// fields into the mail first. One run at a time: Send and Test do nothing while one is going. The window
/// stays responsive; the run's end arrives as a queued signal.
class SendCommands : public QObject {
    Q_OBJECT
public:
    SendCommands(QWidget* window, session::MailSession& session, std::function<void()> collectFields);
    ~SendCommands() override;

    /// "Send...": preflight, Transmission dialog, records, character check, the timer's countdown when
    /// "Send using Timer" was checked, run.
    void send();
    /// "Test": one mail to the test address of the settings.
    void test();
    /// Cancels a run still going and waits for its end (the window closes); no summary is shown.
    void stop();
    /// True from the start of a run until its summary has been shown.
    [[nodiscard]] bool running() const { return m_run != nullptr; }
    /// The progress window of the run going (for tests); null when none.
    [[nodiscard]] d_SendProgressForm* progressForm() const { return m_progress; }
    /// The clock of the timer's countdown (tests set their own).
    void setTimerClock(transmit::TimerClock clock) { m_timerClock = std::move(clock); }

signals:
    /// The summary box of a run has been answered (or shown, when answered beforehand).
    void runEnded();
    /// "View Log" was chosen in the summary box of a run.
    void viewLogRequested();
    /// The mail's character set was changed before a run (the user chose UTF-8 over losing characters).
    void charsetChanged();

private:
    /// Settles the project's uncertain records with the user and takes its journal; false: nothing is sent.
    bool takeJournal();
    /// The one question before a real run (unless the settings turn it off); true: go on.
    bool confirm(const transmit::TransmissionChoice& choice);
    /// Makes the run of `makeRequest` and reads its records (`choice`: null in test mode). Characters the
    /// charset cannot hold are told, with the choice of UTF-8 (the request is made again then) or going on;
    /// false, no run, when the selection is empty or the user stops.
    bool prepare(const std::function<transmit::SendRequest()>& makeRequest,
                 const transmit::TransmissionChoice* choice);
    void start(bool minimize);
    void runFinished();
    /// After a run on the database: marks the mail changed and leaves the journal until the next save.
    void keepResults();
    void inform(int textId);

    QWidget* m_window;
    session::MailSession& m_session;
    std::function<void()> m_collectFields;
    std::unique_ptr<transmit::Transmission> m_run;
    std::unique_ptr<transmit::SendJournal> m_journal;
    SendObserverBridge* m_bridge = nullptr;
    QPointer<d_SendProgressForm> m_progress;
    bool m_minimized = false;
    /// The last choice of the Transmission dialog, offered again at the next Send of the same mail.
    std::optional<transmit::TransmissionChoice> m_lastChoice;
    unsigned m_lastChoiceMail = 0; ///< the session's mailNumber() of m_lastChoice
    transmit::TimerClock m_timerClock = transmit::SystemTimerClock();
};

} // namespace corvane::ui
