#pragma once
// A mailbox check's progress on its way from the worker thread to the window.

#include "mailbox/MailboxCheck.h"

#include <QMetaType>
#include <QObject>
#include <QString>

Q_DECLARE_METATYPE(corvane::mailbox::CheckResult)

namespace corvane::ui {

/// The observer a MailboxCheck reports to. It lives on the UI thread; its methods are called on the
/// worker and only emit signals, which reach receivers on the UI thread queued. Must outlive the check.
class CheckObserverBridge : public QObject, public mailbox::CheckObserver {
    Q_OBJECT
public:
    explicit CheckObserverBridge(QObject* parent = nullptr);

    void setRange(int maximum) override { emit rangeSet(maximum); }
    void setPosition(int position) override { emit positionSet(position); }
    void showStatus(mailbox::CheckStatus status, const std::string& text) override;
    void finished(const mailbox::CheckResult& result) override { emit checkFinished(result); }

signals:
    void rangeSet(int maximum);
    void positionSet(int position);
    void statusShown(const QString& text);
    /// The last signal of a run.
    void checkFinished(const corvane::mailbox::CheckResult& result);
};

} // namespace corvane::ui
