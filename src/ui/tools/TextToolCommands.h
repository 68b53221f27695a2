#pragma once
// The Tools menu's text tools on the main window's text body: Auto Line, Auto Frame, Count Characters,
// Auto-Wrap and Check Katakana.

#include "tools/d_AutoLine.h"

#include <QObject>

#include <string>
#include <vector>

class QAction;
class QPlainTextEdit;

namespace corvane::session {
class MailSession;
}

namespace corvane::ui {

/// Opens the tools' dialogs and applies them to `body`. Auto-Wrap is kept by the session; the Auto Line
/// texts here, for the time the program runs; the frame text in the settings ("AutoBoxText").
class TextToolCommands : public QObject {
    Q_OBJECT
public:
    TextToolCommands(QWidget* window, session::MailSession& session, QPlainTextEdit* body,
                     QAction* autoWrapAction);

    void autoLine();
    void autoFrame();
    void countCharacters();
    void autoWrap();
    void checkKatakana();

    /// The body's lines as `body` displays them: a line broken by the editor's width is a line of its own.
    [[nodiscard]] static std::vector<std::string> DisplayedLines(const QPlainTextEdit* body);

private:
    QWidget* m_window;
    session::MailSession& m_session;
    QPlainTextEdit* m_body;
    QAction* m_autoWrapAction;
    AutoLineMemory m_autoLine;
};

} // namespace corvane::ui
