/*
 * Shows message boxes, or answers them unseen when a test has queued answers or switched on
 * answer-all-with-default. Every ask, inform and warn goes through Show, and askLater does the
 * same work without blocking; both record the text first, then use the front queued answer, then
 * the default under answer-all mode, and only then build a real box. The queue is shared, so each
 * box that reaches the check while answers are queued takes one, in call order, whatever kind of
 * box it is.
 */
#include "common/MessageBox.h"

#include "app/TextId.h"
#include "common/UiText.h"

#include <QApplication>
#include <QPushButton>
#include <deque>

namespace corvane::ui {

namespace {

// Touched only on the UI thread.
std::deque<QMessageBox::StandardButton>& NextAnswers() {
    static std::deque<QMessageBox::StandardButton> answers;
    return answers;
}
QStringList& ShownTexts() {
    static QStringList texts;
    return texts;
}
bool& AnswerAllWithDefault() {
    static bool on = false;
    return on;
}

/// Applies the default button and the Escape rule to `box`.
void SetDefaultAndEscape(QMessageBox& box, QMessageBox::StandardButtons buttons,
                         QMessageBox::StandardButton defaultButton) {
    // The default is set only when it is one of the box's buttons; NoButton or an absent button
    // leaves Qt's own choice.
    if (defaultButton != QMessageBox::NoButton && buttons.testFlag(defaultButton))
        box.setDefaultButton(defaultButton);
    box.setEscapeButton(MessageBox::escapeAnswer(buttons, defaultButton));
}

QMessageBox::StandardButton Show(QWidget* parent, QMessageBox::Icon icon, const QString& caption,
                                 const QString& text, QMessageBox::StandardButtons buttons,
                                 QMessageBox::StandardButton defaultButton,
                                 const QMap<QMessageBox::StandardButton, QString>& buttonTexts = {}) {
    // Recorded before any answer, so takeShownTexts also lists boxes that were never displayed.
    ShownTexts() << text;
    if (!NextAnswers().empty()) {
        const QMessageBox::StandardButton answer = NextAnswers().front();
        NextAnswers().pop_front();
        // A queued Escape becomes escapeAnswer; any other queued button is returned as is, even
        // one the box does not offer.
        return answer == QMessageBox::Escape ? MessageBox::escapeAnswer(buttons, defaultButton) : answer;
    }
    // Reached only with the queue empty, so a queued answer wins over the default.
    if (AnswerAllWithDefault())
        return defaultButton;
    QMessageBox box(icon, caption, text, buttons, parent);
    box.setObjectName("messageBox");
    // Only buttons the box has are renamed; a text keyed to an absent button is ignored.
    for (auto label = buttonTexts.begin(); label != buttonTexts.end(); ++label)
        if (QAbstractButton* button = box.button(label.key()))
            button->setText(label.value());
    SetDefaultAndEscape(box, buttons, defaultButton);
    const int result = box.exec();
    // With standard buttons exec() returns the chosen button's value, so the cast gives it
    // directly.
    return static_cast<QMessageBox::StandardButton>(result);
}

} // namespace

QMessageBox::StandardButton MessageBox::ask(QWidget* parent, const QString& caption, const QString& text,
                                            QMessageBox::StandardButtons buttons,
                                            QMessageBox::StandardButton defaultButton,
                                            QMessageBox::Icon icon) {
    return Show(parent, icon, caption, text, buttons, defaultButton);
}

QMessageBox::StandardButton MessageBox::ask(QWidget* parent, const QString& caption, const QString& text,
                                            QMessageBox::StandardButtons buttons,
                                            QMessageBox::StandardButton defaultButton, QMessageBox::Icon icon,
                                            const QMap<QMessageBox::StandardButton, QString>& buttonTexts) {
    return Show(parent, icon, caption, text, buttons, defaultButton, buttonTexts);
}

void MessageBox::askLater(QWidget* parent, const QString& caption, const QString& text,
                          QMessageBox::StandardButtons buttons, QMessageBox::StandardButton defaultButton,
                          QMessageBox::Icon icon, std::function<void(QMessageBox::StandardButton)> answered,
                          const QMap<QMessageBox::StandardButton, QString>& labels) {
    ShownTexts() << text;
    // On the test paths `answered` runs before askLater returns, unlike the real path, so callers
    // must cope with the callback running inside this call.
    if (!NextAnswers().empty() || AnswerAllWithDefault()) {
        QMessageBox::StandardButton answer = defaultButton;
        if (!NextAnswers().empty()) {
            answer = NextAnswers().front();
            NextAnswers().pop_front();
            if (answer == QMessageBox::Escape)
                answer = escapeAnswer(buttons, defaultButton);
        }
        answered(answer);
        return;
    }
    // The box lives on the heap and deletes itself on close because this function returns before
    // it is answered.
    auto* box = new QMessageBox(icon, caption, text, buttons, parent);
    box->setObjectName("messageBox");
    box->setAttribute(Qt::WA_DeleteOnClose);
    for (auto label = labels.cbegin(); label != labels.cend(); ++label)
        if (QAbstractButton* shown = box->button(label.key()))
            shown->setText(label.value());
    SetDefaultAndEscape(*box, buttons, defaultButton);
    // When no button was clicked, the box was closed some other way and the answer is its escape
    // button's.
    QObject::connect(box, &QMessageBox::finished, box, [box, answered = std::move(answered)](int) {
        QAbstractButton* clicked = box->clickedButton();
        answered(clicked ? box->standardButton(clicked) : box->standardButton(box->escapeButton()));
    });
    // open() shows the box window-modal and returns at once.
    box->open();
}

// Example: Yes|No|Cancel gives Cancel; Ok|Open gives Ok; Yes|Open, holding none of the four, gives
// the default button.
QMessageBox::StandardButton MessageBox::escapeAnswer(QMessageBox::StandardButtons buttons,
                                                     QMessageBox::StandardButton defaultButton) {
    // Leaving a box never starts, sends or discards anything: it is Cancel where there is one, else No.
    // A box that only tells something closes with OK rather than with its other button ("View Log").
    for (const QMessageBox::StandardButton safe :
         {QMessageBox::Cancel, QMessageBox::No, QMessageBox::Close, QMessageBox::Ok})
        if (buttons.testFlag(safe))
            return safe;
    return defaultButton;
}

// Any answer but Yes, Escape's No included, gives false.
bool MessageBox::askYesNo(QWidget* parent, int captionId, int textId) {
    return ask(parent, UiText(captionId), UiText(textId), QMessageBox::Yes | QMessageBox::No, QMessageBox::No,
               QMessageBox::Information) == QMessageBox::Yes;
}

void MessageBox::inform(QWidget* parent, const QString& caption, const QString& text) {
    // The beep sounds even when a test answers the box unseen.
    QApplication::beep();
    Show(parent, QMessageBox::Information, caption, text, QMessageBox::Ok, QMessageBox::Ok);
}

void MessageBox::inform(QWidget* parent, int captionId, int textId) {
    inform(parent, UiText(captionId), UiText(textId));
}

void MessageBox::warn(QWidget* parent, const QString& caption, const QString& text) {
    Show(parent, QMessageBox::Warning, caption, text, QMessageBox::Ok, QMessageBox::Ok);
}

void MessageBox::notYetAvailable(QWidget* parent, const QString& command) {
    inform(parent, UiText(app::text::ProgramName),
           QStringLiteral("\"%1\" is not available yet in this version of Corvane.").arg(command));
}

void MessageBox::setNextAnswer(QMessageBox::StandardButton answer) {
    NextAnswers().push_back(answer);
}

void MessageBox::setAnswerAllWithDefault(bool on) {
    AnswerAllWithDefault() = on;
}

bool MessageBox::answersAllWithDefault() {
    return AnswerAllWithDefault();
}

// Swapping with an empty list hands back the record and clears it in one step.
QStringList MessageBox::takeShownTexts() {
    QStringList texts;
    texts.swap(ShownTexts());
    return texts;
}

int MessageBox::pendingAnswers() {
    return static_cast<int>(NextAnswers().size());
}

} // namespace corvane::ui
