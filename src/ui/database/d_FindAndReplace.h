#pragma once
// The dialog "Find and Replace" of the database editor: find a text in the displayed records, replace it
// in the cell found or everywhere.

#include "db/SearchReplace.h"

#include <QDialog>

#include <functional>
#include <optional>

class QLineEdit;
class QPushButton;

namespace corvane::ui {

/// What the editor does when a cell becomes current: make it current and scroll it into view.
using ShowCell = std::function<void(const db::CellPosition& cell)>;

/// "Find" and "Replace with" with "Find Next", "Replace" (enabled once a cell was found), "Find and
/// Replace All" and "Done". The texts are kept in the settings of the search; replacements are written in
/// the main transaction and into the view. The search, `current` and `showCell` are the caller's.
class d_FindAndReplace : public QDialog {
    Q_OBJECT
public:
    d_FindAndReplace(db::CSearchReplace& search, std::optional<db::CellPosition>& current, ShowCell showCell,
                     QWidget* parent = nullptr);

    /// Some cell was rewritten.
    [[nodiscard]] bool replaced() const { return m_replaced; }

private:
    void takeTexts();
    void findNext();
    void replace();
    void replaceAll();
    void makeCurrent(const db::CellPosition& cell);

    db::CSearchReplace& m_search;
    std::optional<db::CellPosition>& m_current;
    ShowCell m_showCell;
    QLineEdit* m_find;
    QLineEdit* m_replacement;
    QPushButton* m_replaceButton;
    bool m_replaced = false;
};

/// "Search and Replace" on the editor's view, starting after `current` (the editor's current cell, kept up
/// to date). True when some cell was rewritten.
bool FindAndReplace(QWidget* parent, db::TDbData& data, settings::Settings& settings,
                    std::optional<db::CellPosition>& current, ShowCell showCell = {});

} // namespace corvane::ui
