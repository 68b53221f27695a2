#pragma once
// "Select columns ...": which columns of the records list the grid printout shows.

#include <QDialog>

#include <vector>

class QListWidget;

namespace corvane::ui {

/// A checkable list of `headers`, all ticked when it opens; OK is possible while at least one is ticked.
class d_DBPrintSelectForm : public QDialog {
    Q_OBJECT
public:
    explicit d_DBPrintSelectForm(const QStringList& headers, QWidget* parent = nullptr);

    /// The positions in `headers` of the ticked entries, in order.
    [[nodiscard]] std::vector<int> ticked() const;

private:
    QListWidget* m_list;
};

} // namespace corvane::ui
