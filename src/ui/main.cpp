// corvane: the window program.
#include "app/Folders.h"
#include "app/InstanceClaim.h"
#include "app/SignalWatcher.h"
#include "db/WorkingCopies.h"
#include "main/CCorvaneDlg.h"
#include "main/InstanceChannel.h"
#include "main/StartupSequence.h"
#include "main/d_Password.h"
#include "net/CurlGlobal.h"
#include "settings/PasswordLock.h"

#include <QApplication>
#include <QMessageBox>
#include <QMetaObject>
#include <QPointer>
#include <QStringList>
#include <QTimer>
#include <clocale>
#include <iostream>

namespace {

/// Exit code of a process ended by a second stop signal, as the shell reports a signal's end.
constexpr int kExitAfterSecondSignal = 128;
/// Exit code when the password lock file cannot be checked (the user was told why).
constexpr int kExitLockDamaged = 1;

} // namespace

int main(int argc, char** argv) {
    // First of all, before Qt or any library starts a thread: every thread inherits the blocked signals,
    // so SIGINT, SIGTERM and SIGHUP reach only the watcher. The first one closes the window the way the
    // user's close does (on the UI thread); a second one ends the program at once.
    static QPointer<CCorvaneDlg> mainWindow;
    static corvane::app::SignalWatcher* const stopSignals = []() -> corvane::app::SignalWatcher* {
        try {
            return new corvane::app::SignalWatcher([](int signal, int count) {
                if (count > 1)
                    corvane::app::SignalWatcher::endProcessNow(
                        kExitAfterSecondSignal + signal, "corvane: a second signal (" +
                                                             corvane::app::SignalWatcher::signalName(signal) +
                                                             "): stopped at once.");
                QCoreApplication* application = QCoreApplication::instance();
                if (!application) // nothing opened yet, nothing to keep
                    corvane::app::SignalWatcher::endProcessNow(
                        kExitAfterSecondSignal + signal,
                        "corvane: " + corvane::app::SignalWatcher::signalName(signal) + " before the start.");
                QMetaObject::invokeMethod(
                    application,
                    [] {
                        if (mainWindow)
                            mainWindow->close();
                        QCoreApplication::quit();
                    },
                    Qt::QueuedConnection);
            });
        } catch (const std::exception& e) {
            std::cerr << "corvane: cannot watch for signals: " << e.what() << "\n";
            return nullptr;
        }
    }();
    (void)stopSignals;

    std::setlocale(LC_ALL, "");
    QApplication app(argc, argv);
    QApplication::setApplicationName("Corvane");
    corvane::net::InitCurlGlobal();
    try {
        corvane::app::setFolders(
            corvane::app::resolveFolders(QCoreApplication::applicationFilePath().toStdString()));
    } catch (const std::exception& e) {
        QMessageBox::critical(nullptr, "Corvane", QString::fromStdString(e.what()));
        return 1;
    }
    // One copy per settings folder: a second one must not write the first one's settings and working
    // copies. It says so and may bring the first one forward instead.
    const corvane::app::InstanceClaim claim = corvane::app::InstanceClaim::claim(corvane::app::folders());
    if (claim.state() == corvane::app::InstanceClaim::State::Running) {
        // Asked inside the event loop: a stop signal quits only a running loop, and closes the question.
        QTimer::singleShot(0, &app, [&claim] {
            QCoreApplication::exit(
                corvane::ui::AnotherCopyIsRunning(corvane::app::folders().data, claim.channel()));
        });
        return app.exec();
    }
    // The password lock comes before anything else is shown; Cancel ends the program.
    const corvane::settings::PasswordLock lock(corvane::settings::PasswordLock::defaultFile());
    if (!d_Password::unlockAtStartup(lock))
        return lock.state() == corvane::settings::LockState::Damaged ? kExitLockDamaged : 0;
    // What runs that were killed left behind: their temporary folders go, their working databases are
    // kept aside and named once (they may hold unsaved work; a run journal's copy is left for recovery).
    const corvane::db::LeftoverReport leftovers =
        corvane::db::SweepLeftovers(corvane::app::folders(), std::chrono::system_clock::now());
    CCorvaneDlg window;
    mainWindow = &window;
    if (claim.state() == corvane::app::InstanceClaim::State::First)
        (void)corvane::ui::InstanceChannel::listen(claim.channel(), &window);
    window.show();
    if (!leftovers.keptCopies.empty()) {
        QStringList kept;
        for (const auto& copy : leftovers.keptCopies)
            kept << QString::fromStdString(copy.string());
        QMessageBox::information(&window, "Corvane",
                                 "Working databases of a session that did not end normally were kept:\n" +
                                     kept.join("\n"));
    }
    // The first show: the command line's project, or a new mail with the set-up and the start screen.
    // "Exit" on the start screen ends the program at once, without the window's close-time saving.
    QTimer::singleShot(0, &window, [&window] {
        if (!StartupSequence::firstShow(window, QCoreApplication::arguments().mid(1),
                                        corvane::app::folders().settingsFile(),
                                        [](CCorvaneDlg& shown) { shown.initialSetup(); }))
            QCoreApplication::exit(0);
    });
    return app.exec();
}
