#pragma once
// What window tests share: the program's folders inside a temporary folder, acting on a modal dialog once
// it is shown, clicking its buttons as a user does.

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QAccessible>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QFile>
#include <QLineEdit>
#include <QMap>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QTextEdit>
#include <QTimer>
#include <QtTest>

#include <filesystem>
#include <functional>

namespace corvane::test {

/// Points every folder of the program (settings, previews, working databases, logs) into `home`, never
/// the user's own. Call before the first window is made. Other users may pass through `home`: the
/// servers a test starts (dovecot runs as its own users) keep their folders in TMPDIR.
inline void UseFoldersIn(const QTemporaryDir& home) {
    std::filesystem::permissions(home.path().toStdString(),
                                 std::filesystem::perms::group_exec | std::filesystem::perms::others_exec,
                                 std::filesystem::perm_options::add);
    qputenv("APPDATA", home.filePath("data").toUtf8());
    qputenv("TMPDIR", home.path().toUtf8());
    qputenv("XDG_STATE_HOME", home.filePath("state").toUtf8());
    qputenv("XDG_CONFIG_HOME", home.filePath("config").toUtf8());
}

/// The environment in which a started window program keeps every folder (settings, previews, working
/// databases) inside `home`.
inline QProcessEnvironment ProgramEnvironment(const QTemporaryDir& home) {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("HOME", home.path());
    environment.insert("APPDATA", home.filePath("data"));
    environment.insert("XDG_CONFIG_HOME", home.filePath("config"));
    environment.insert("XDG_STATE_HOME", home.filePath("state"));
    environment.insert("TMPDIR", home.path());
    return environment;
}

/// Runs corvane-cli with `args` (the test's folders come from its environment), `input` on its standard
/// input; its errors are shown, its standard output goes to `output` when given. True when it ended
/// normally with status 0 within a minute.
inline bool RunCli(const QStringList& args, const QByteArray& input = {}, QByteArray* output = nullptr) {
    QProcess program;
    program.setProcessChannelMode(output ? QProcess::ForwardedErrorChannel : QProcess::ForwardedChannels);
    program.start(CORVANE_CLI_PROGRAM, args);
    program.write(input);
    program.closeWriteChannel();
    const bool done = program.waitForFinished(60000) && program.exitStatus() == QProcess::NormalExit &&
                      program.exitCode() == 0;
    if (output)
        *output = program.readAllStandardOutput();
    return done;
}

/// Writes `bytes` to the file `name` in `folder` and gives its path (empty when it cannot be written).
inline QString WriteFile(const QTemporaryDir& folder, const QString& name, const QByteArray& bytes) {
    QFile file(folder.filePath(name));
    if (!file.open(QIODevice::WriteOnly))
        return {};
    file.write(bytes);
    return file.fileName();
}

/// Runs `drive` on the modal dialog `objectName` once it is shown; each dialog is driven once. A dialog
/// that a failed check left open is closed as rejected (without its own Cancel questions).
inline void WhenShown(const QString& objectName, std::function<void(QWidget*)> drive) {
    constexpr int PollMs = 10;
    QTimer::singleShot(PollMs, [=] {
        QWidget* dialog = QApplication::activeModalWidget();
        if (dialog && dialog->isVisible() && dialog->objectName() == objectName &&
            !dialog->property("driven").toBool()) {
            dialog->setProperty("driven", true);
            drive(dialog);
            if (QTest::currentTestFailed() && dialog->isVisible()) // leave no dialog waiting for a user
                if (auto* d = qobject_cast<QDialog*>(dialog))
                    d->done(QDialog::Rejected);
        } else {
            WhenShown(objectName, drive);
        }
    });
}

/// Runs `act` on the next message box once it is shown (for boxes a test answers by keys or clicks).
inline void WhenBoxUp(const std::function<void(QMessageBox*)>& act) {
    QTimer::singleShot(10, [act] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box || !box->isVisible())
            return WhenBoxUp(act);
        act(box);
    });
}

/// Clicks the button, check box or radio button `button` of `dialog` with the mouse.
inline void Click(QWidget* dialog, const char* button) {
    auto* b = dialog->findChild<QAbstractButton*>(button);
    QVERIFY2(b != nullptr, button);
    // near the left edge: a check box or radio button reacts only on its box and label
    constexpr int BoxEdge = 8;
    QTest::mouseClick(b, Qt::LeftButton, {}, QPoint(qMin(b->width() / 2, BoxEdge), b->height() / 2));
}

/// What a screen reader would meet in `window`: every control a user can work (buttons, fields, lists,
/// scroll bars, combo boxes, web views) that is shown has a name, no two of them share one, and a combo
/// box is named for its label, not for its value. Returns one line per problem.
inline QStringList AccessibilityProblems(QWidget* window) {
    QStringList problems;
    QMap<QString, QString> owners; // name -> objectName of the control that has it
    QList<QWidget*> widgets = window->findChildren<QWidget*>();
    for (QWidget* widget : widgets) {
        const bool control = qobject_cast<QAbstractButton*>(widget) || qobject_cast<QLineEdit*>(widget) ||
                             qobject_cast<QComboBox*>(widget) || qobject_cast<QAbstractItemView*>(widget) ||
                             qobject_cast<QAbstractSlider*>(widget) ||
                             qobject_cast<QAbstractSpinBox*>(widget) ||
                             qobject_cast<QPlainTextEdit*>(widget) || qobject_cast<QTextEdit*>(widget) ||
                             widget->inherits("QWebEngineView");
        if (!control || !widget->isVisibleTo(window) || widget->window() != window)
            continue;
        if (qobject_cast<QLineEdit*>(widget) && qobject_cast<QComboBox*>(widget->parentWidget()))
            continue; // the text field inside an editable combo box speaks through the box
        if (widget->parentWidget() && widget->parentWidget()->inherits("QAbstractSpinBox"))
            continue;
        QAccessibleInterface* face = QAccessible::queryAccessibleInterface(widget);
        const QString name = face ? face->text(QAccessible::Name) : QString();
        const QString id =
            widget->objectName().isEmpty() ? widget->metaObject()->className() : widget->objectName();
        if (name.trimmed().isEmpty()) {
            problems << id + ": no accessible name";
            continue;
        }
        if (auto* combo = qobject_cast<QComboBox*>(widget); combo && widget->accessibleName().isEmpty())
            problems << id + ": named by its value \"" + name + "\"";
        if (owners.contains(name))
            problems << id + " and " + owners[name] + ": both named \"" + name + "\"";
        owners[name] = id;
    }
    return problems;
}

} // namespace corvane::test
