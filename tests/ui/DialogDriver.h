#pragma once
// What the window tests share: their own folders for everything the program writes, and a way to drive a
// dialog that a command opens with exec().

#include <QApplication>
#include <QDialog>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <filesystem>
#include <functional>

namespace corvane::test {

/// Every folder of the program inside `home`: settings, previews, working databases. Other users may pass
/// through `home`: the servers a test starts (dovecot runs as its own users) keep their folders in TMPDIR.
inline void UseFoldersIn(const QTemporaryDir& home) {
    std::filesystem::permissions(home.path().toStdString(),
                                 std::filesystem::perms::group_exec | std::filesystem::perms::others_exec,
                                 std::filesystem::perm_options::add);
    qputenv("APPDATA", home.filePath("data").toUtf8());
    qputenv("TMPDIR", home.path().toUtf8());
    qputenv("XDG_STATE_HOME", home.filePath("state").toUtf8());
    qputenv("XDG_CONFIG_HOME", home.filePath("config").toUtf8());
}

/// Runs `drive` once on the modal window named `objectName` as soon as it is shown. A failed check inside
/// `drive` closes a dialog, so that no window waits for a user.
inline void WhenShown(const QString& objectName, std::function<void(QWidget*)> drive) {
    QTimer::singleShot(10, [=] {
        QWidget* dialog = QApplication::activeModalWidget();
        if (dialog && dialog->isVisible() && dialog->objectName() == objectName &&
            !dialog->property("driven").toBool()) {
            dialog->setProperty("driven", true);
            drive(dialog);
            if (QTest::currentTestFailed())
                if (auto* d = qobject_cast<QDialog*>(dialog))
                    d->done(QDialog::Rejected);
        } else {
            WhenShown(objectName, drive);
        }
    });
}

} // namespace corvane::test
