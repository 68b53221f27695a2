#pragma once
// Every message box of the window program goes through here, so that tests can answer a box before it
// is shown and see what it said.

#include <QMap>
#include <QMessageBox>
#include <QString>
#include <QStringList>

#include <functional>

class QWidget;

namespace corvane::ui {

/// Message boxes: questions, information and warnings, with texts from the string table or given.
class MessageBox {
public:
    /// Asks a question; returns the button the user chose. Escape and the close box give escapeAnswer().
    static QMessageBox::StandardButton ask(QWidget* parent, const QString& caption, const QString& text,
                                           QMessageBox::StandardButtons buttons = QMessageBox::Yes |
                                                                                  QMessageBox::No,
                                           QMessageBox::StandardButton defaultButton = QMessageBox::No,
                                           QMessageBox::Icon icon = QMessageBox::Question);
    /// The same with other texts on some of the buttons (e.g. "View Log" on QMessageBox::Open).
    static QMessageBox::StandardButton ask(QWidget* parent, const QString& caption, const QString& text,
                                           QMessageBox::StandardButtons buttons,
                                           QMessageBox::StandardButton defaultButton, QMessageBox::Icon icon,
                                           const QMap<QMessageBox::StandardButton, QString>& buttonTexts);
    /// Asks without waiting: the box is opened with open() and `answered` gets the button chosen (at once
    /// when a test answered the box beforehand). `labels` renames buttons ("View Log" on QMessageBox::Open).
    static void askLater(QWidget* parent, const QString& caption, const QString& text,
                         QMessageBox::StandardButtons buttons, QMessageBox::StandardButton defaultButton,
                         QMessageBox::Icon icon, std::function<void(QMessageBox::StandardButton)> answered,
                         const QMap<QMessageBox::StandardButton, QString>& labels = {});
    /// What Escape and the close box answer on a box with `buttons`: Cancel where the box has it, else No,
    /// else Close, else OK, else the default button.
    [[nodiscard]] static QMessageBox::StandardButton escapeAnswer(QMessageBox::StandardButtons buttons,
                                                                  QMessageBox::StandardButton defaultButton);
    /// Yes/No question with string-table texts, "No" as the default; true on "Yes".
    static bool askYesNo(QWidget* parent, int captionId, int textId);
    /// Information (beeps first).
    static void inform(QWidget* parent, const QString& caption, const QString& text);
    static void inform(QWidget* parent, int captionId, int textId);
    /// A warning.
    static void warn(QWidget* parent, const QString& caption, const QString& text);
    /// A command whose window is not built yet says so.
    static void notYetAvailable(QWidget* parent, const QString& command);

    // For tests.
    /// The next box is not shown and gives `answer` (queued: one answer per box, in order);
    /// QMessageBox::Escape stands for the user pressing Escape there.
    static void setNextAnswer(QMessageBox::StandardButton answer);
    /// Every box that would be answered without being shown (tests only): unanswered boxes then give
    /// their default button instead of waiting for a user.
    static void setAnswerAllWithDefault(bool on);
    /// True while setAnswerAllWithDefault is on (file choices nobody answered are then cancelled).
    [[nodiscard]] static bool answersAllWithDefault();
    /// The texts of the boxes asked or shown since the last call, oldest first; the list is emptied.
    [[nodiscard]] static QStringList takeShownTexts();
    /// The number of answers queued and not used yet.
    [[nodiscard]] static int pendingAnswers();
};

} // namespace corvane::ui
