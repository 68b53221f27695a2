/*
 * Turns a MailboxCheck's reports into Qt signals; the constructor registers CheckResult so that
 * queued signals can carry it.
 */
#include "common/CheckObserverBridge.h"

#include "common/UiText.h"

namespace corvane::ui {

CheckObserverBridge::CheckObserverBridge(QObject* parent) : QObject(parent) {
    qRegisterMetaType<mailbox::CheckResult>();
}

void CheckObserverBridge::showStatus(mailbox::CheckStatus, const std::string& text) {
    emit statusShown(ToQ(text));
}

} // namespace corvane::ui
