/*
 * Runs the body editor's text tools: inserting a remembered line, framing the selected lines,
 * counting characters, the auto-wrap setting and folding half-width katakana. Every edit goes
 * through a QTextCursor on the editor's document, so Undo can take it back. The constructor hands
 * the session a callback that returns the body as it is wrapped on screen.
 */
#include "tools/TextToolCommands.h"

#include "app/TextId.h"
#include "charset/HalfWidthKatakana.h"
#include "common/MessageBox.h"
#include "common/UiText.h"
#include "session/MailSession.h"
#include "settings/HistorySetting.h"
#include "tools/d_AutoFrame.h"
#include "tools/d_AutoWrap.h"
#include "tools/d_countChar.h"

#include <QAction>
#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextDocumentFragment>
#include <QTextLayout>

namespace corvane::ui {

TextToolCommands::TextToolCommands(QWidget* window, session::MailSession& session, QPlainTextEdit* body,
                                   QAction* autoWrapAction)
    : QObject(window), m_window(window), m_session(session), m_body(body), m_autoWrapAction(autoWrapAction) {
    // The menu item mirrors the session's auto-wrap state from the start, and autoWrap() keeps the
    // two in step.
    m_autoWrapAction->setCheckable(true);
    m_autoWrapAction->setChecked(m_session.autoWrap().on);
    // The lambda holds the editor pointer, and the session calls it whenever it needs the
    // displayed lines.
    m_session.setDisplayedLines([body] { return DisplayedLines(body); });
}

void TextToolCommands::autoLine() {
    d_AutoLine dialog(m_autoLine, m_window);
    // An empty line is handled like Cancel; on OK, m_autoLine keeps the dialog's memory for next
    // time.
    if (dialog.exec() == QDialog::Accepted && !dialog.line().isEmpty()) {
        m_autoLine = dialog.memory();
        QTextCursor cursor = m_body->textCursor();
        // A separate cursor inserts at the selection start, so the editor's selection is not
        // replaced.
        QTextCursor at(m_body->document());
        at.setPosition(cursor.selectionStart());
        at.insertText(dialog.line()); // the selection stays; it moves on with the text behind it
    }
    m_body->setFocus();
}

void TextToolCommands::autoFrame() {
    d_AutoFrame dialog(ToQ(m_session.settings().autoBoxText), m_window);
    const bool accepted = dialog.exec() == QDialog::Accepted;
    // The frame text is stored on OK and on Cancel alike. A failure to store is reported, but
    // framing still goes ahead after OK.
    if (const std::string problem = settings::StoreAutoBoxText(FromQ(dialog.frame()), m_session.settings(),
                                                               m_session.folders().settingsFile());
        !problem.empty())
        MessageBox::warn(m_window, dialog.windowTitle(), ToQ(problem));
    m_body->setFocus();
    if (!accepted || dialog.frame().isEmpty())
        return;
    QTextDocument* document = m_body->document();
    const QTextCursor selection = m_body->textCursor();
    // Maps both selection ends to block numbers; the lambda keeps FramedLines free of Qt.
    const mail::LineRange lines =
        mail::FramedLines(selection.selectionStart(), selection.selectionEnd(),
                          [document](int position) { return document->findBlock(position).blockNumber(); });
    const QTextBlock first = document->findBlockByNumber(lines.first);
    const QTextBlock last = document->findBlockByNumber(lines.last);
    QTextCursor replace(document);
    replace.setPosition(first.position());
    // The end is one position before the end of the last block, because a block's length includes
    // its separator; that line break stays in place.
    replace.setPosition(last.position() + last.length() - 1, QTextCursor::KeepAnchor);
    // Lines are numbered relative to the extract, so blocks 4 to 6 give {0, 2}.
    const std::string framed = mail::AutoFrame(FromQ(replace.selection().toPlainText()),
                                               {0, lines.last - lines.first}, FromQ(dialog.frame()));
    replace.insertText(ToQ(framed)); // one step for Undo
}

void TextToolCommands::countCharacters() {
    // The body as the mail keeps it: each line break counts as the CR LF that goes out.
    QString text = m_body->toPlainText();
    // For "ab\ncd" the count is taken over six characters, not five.
    text.replace('\n', QStringLiteral("\r\n"));
    d_countChar dialog(mail::CountCharacters(FromQ(text), m_session.codePage()), m_window);
    dialog.exec();
    m_body->setFocus();
}

void TextToolCommands::autoWrap() {
    d_AutoWrap dialog(m_session.autoWrap(), m_window);
    dialog.exec();
    // The session takes dialog.wrap() however the dialog was closed, and the menu check follows
    // its on flag.
    m_session.setAutoWrap(dialog.wrap());
    m_autoWrapAction->setChecked(dialog.wrap().on);
}

void TextToolCommands::checkKatakana() {
    const std::string body = FromQ(m_body->toPlainText());
    if (!charset::HasHalfWidthKatakana(body)) {
        MessageBox::inform(m_window, app::text::KatakanaCheckCaption, app::text::NoKatakanaFound);
        return;
    }
    if (!MessageBox::askYesNo(m_window, app::text::KatakanaCheckCaption, app::text::KatakanaFoundQuestion))
        return;
    // Replacing through a cursor, rather than with setPlainText, keeps the change on the undo
    // stack.
    QTextCursor all(m_body->document());
    all.select(QTextCursor::Document);
    all.insertText(ToQ(charset::FoldCompatibilityZone(body)));
}

std::vector<std::string> TextToolCommands::DisplayedLines(const QPlainTextEdit* body) {
    // Laid out afresh as the editor lays it out: its own layout holds only the blocks it has shown.
    const QTextDocument* document = body->document();
    // The usable width is the viewport minus the document margin on both sides.
    const qreal width = body->viewport()->width() - 2 * document->documentMargin();
    QTextOption option = document->defaultTextOption();
    option.setWrapMode(body->lineWrapMode() == QPlainTextEdit::NoWrap ? QTextOption::NoWrap
                                                                      : body->wordWrapMode());
    std::vector<std::string> lines;
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
        const QString text = block.text();
        // Before the editor has a width, and for an empty block, the block gives one line as it
        // is.
        if (width <= 0 || text.isEmpty()) {
            lines.push_back(FromQ(text));
            continue;
        }
        QTextLayout layout(text, body->font());
        layout.setTextOption(option);
        layout.beginLayout();
        // Each laid-out line gives one entry, so a block wrapped into three screen lines adds
        // three strings.
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            line.setLineWidth(width);
            lines.push_back(FromQ(text.mid(line.textStart(), line.textLength())));
        }
        layout.endLayout();
    }
    return lines;
}

} // namespace corvane::ui
