/*
 * Edits the find and replacement texts of a CSearchReplace and drives its search from the caller's
 * current cell, which it updates in place and reports through the showCell callback. Each command
 * first copies both boxes into the search with takeTexts, and any close does the same again, so
 * the search holds the last texts when the dialog ends. Replace is enabled only after a find
 * succeeds and works on that cell. When a search runs off the end, the user may restart it from
 * the beginning. FindAndReplace builds the search from data and settings, runs the dialog modally
 * and returns whether anything was replaced.
 */
#include "database/d_FindAndReplace.h"

#include "app/TextId.h"
#include "common/MessageBox.h"
#include "common/UiText.h"
#include "database/DatabaseMessages.h"
#include "db/DbError.h"

#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace corvane::ui {

namespace {

// With auto-default off, Find Next, which is set as the default, stays the button that answers
// Enter.
QPushButton* Button(const QString& text, const char* name, QWidget* parent) {
    auto* button = new QPushButton(text, parent);
    button->setObjectName(name);
    button->setAutoDefault(false);
    return button;
}

/// Text 610: true when the user wants to search again from the beginning.
bool AskSearchAgain(QWidget* parent) {
    // No is the default answer, so Enter declines to restart.
    return MessageBox::ask(parent, UiText(app::text::EditorCaption), UiText(app::text::SearchAgainFromStart),
                           QMessageBox::Yes | QMessageBox::No, QMessageBox::No,
                           QMessageBox::Information) == QMessageBox::Yes;
}

} // namespace

d_FindAndReplace::d_FindAndReplace(db::CSearchReplace& search, std::optional<db::CellPosition>& current,
                                   ShowCell showCell, QWidget* parent)
    : QDialog(parent), m_search(search), m_current(current), m_showCell(std::move(showCell)) {
    setObjectName("d_FindAndReplace");
    setWindowTitle(tr("Find and Replace"));
    m_find = new QLineEdit(ToQ(search.FindText()), this);
    m_find->setObjectName("findText");
    m_replacement = new QLineEdit(ToQ(search.ReplaceText()), this);
    m_replacement->setObjectName("replaceText");
    auto* findLabel = new QLabel(tr("F&ind"), this);
    findLabel->setBuddy(m_find);
    auto* replaceLabel = new QLabel(tr("Re&place with"), this);
    replaceLabel->setBuddy(m_replacement);
    m_find->setAccessibleName(tr("Find"));
    m_replacement->setAccessibleName(tr("Replace with"));
    auto* form = new QFormLayout;
    form->addRow(findLabel, m_find);
    form->addRow(replaceLabel, m_replacement);

    auto* findNext = Button(tr("&Find Next"), "findNextButton", this);
    findNext->setDefault(true);
    m_replaceButton = Button(tr("&Replace"), "replaceButton", this);
    // Stays off until a find has found a cell to replace in.
    m_replaceButton->setEnabled(false);
    auto* replaceAll = Button(tr("Find and Replace &All"), "replaceAllButton", this);
    auto* doneButton = Button(tr("Done"), "doneButton", this);
    auto* buttons = new QVBoxLayout;
    for (QPushButton* button : {findNext, m_replaceButton, replaceAll, doneButton})
        buttons->addWidget(button);
    buttons->addStretch();
    auto* layout = new QHBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(buttons);

    connect(findNext, &QPushButton::clicked, this, &d_FindAndReplace::findNext);
    connect(m_replaceButton, &QPushButton::clicked, this, &d_FindAndReplace::replace);
    connect(replaceAll, &QPushButton::clicked, this, &d_FindAndReplace::replaceAll);
    connect(doneButton, &QPushButton::clicked, this, &QDialog::accept);
    // finished is emitted however the dialog closes (Done, Escape or the close box), so the texts
    // are always taken.
    connect(this, &QDialog::finished, this, &d_FindAndReplace::takeTexts);
}

void d_FindAndReplace::takeTexts() {
    m_search.SetTexts(FromQ(m_find->text()), FromQ(m_replacement->text()));
}

void d_FindAndReplace::makeCurrent(const db::CellPosition& cell) {
    m_current = cell;
    // The callback may be empty; the current cell is updated either way.
    if (m_showCell)
        m_showCell(cell);
}

void d_FindAndReplace::findNext() {
    takeTexts();
    try {
        std::optional<db::CellPosition> found = m_search.FindNext(m_current);
        // If the search fails from the current cell, it restarts from the beginning (nullopt)
        // after each Yes, and asks again as long as nothing is found.
        while (!found) {
            if (!AskSearchAgain(this)) {
                // Nothing was found, so there is no cell to replace in.
                m_replaceButton->setEnabled(false);
                return;
            }
            found = m_search.FindNext(std::nullopt);
        }
        makeCurrent(*found);
        m_replaceButton->setEnabled(true);
    } catch (const db::DbError& error) {
        ShowDatabaseError(this, error);
    }
}

void d_FindAndReplace::replace() {
    // Without a current cell, Replace does nothing.
    if (!m_current)
        return;
    takeTexts();
    try {
        switch (m_search.Replace(*m_current)) {
        case db::ReplaceOutcome::Replaced:
            m_replaced = true;
            // The same cell is made current again, so showCell redraws it with the replaced text.
            makeCurrent(*m_current); // the editor draws the new text
            break;
        case db::ReplaceOutcome::TooLong:
            ShowEditorInfo(this, app::text::FieldTextTooLong);
            break;
        case db::ReplaceOutcome::NotFound:
            break;
        }
    } catch (const db::DbError& error) {
        ShowDatabaseError(this, error);
    }
}

void d_FindAndReplace::replaceAll() {
    takeTexts();
    try {
        // Each pass runs ReplaceAll once. The loop ends after a pass that changed something, after
        // a No, or on a DbError; a Yes repeats the pass.
        for (;;) {
            const db::ReplaceAllResult result = m_search.ReplaceAll();
            if (result.tooLong > 0)
                ShowEditorInfo(this, app::text::FieldTextTooLong);
            if (result.changed > 0) {
                m_replaced = true;
                ShowEditorInfo(this, app::text::AllReplaced);
                return;
            }
            if (!AskSearchAgain(this))
                return;
        }
    } catch (const db::DbError& error) {
        ShowDatabaseError(this, error);
    }
}

bool FindAndReplace(QWidget* parent, db::TDbData& data, settings::Settings& settings,
                    std::optional<db::CellPosition>& current, ShowCell showCell) {
    // The search exists only for this one run of the dialog.
    db::CSearchReplace search(data, settings);
    d_FindAndReplace dialog(search, current, std::move(showCell), parent);
    dialog.exec();
    // The result depends on whether a replacement was made, not on how the dialog was closed.
    return dialog.replaced();
}

} // namespace corvane::ui
