#pragma once
// The window "Select HTML Template": the template library as a tree, the chosen template's page beside it,
// and Next, Delete and Cancel.

#include "html/TemplateLibrary.h"

#include <QDialog>

#include <filesystem>
#include <string>

class QPushButton;
class QSplitter;
class QTreeWidget;
class QTreeWidgetItem;
class QWebEngineView;

namespace corvane::ui {

/// The library at `library`; the template named `currentTemplate` (the mail's, may be empty) is selected
/// at opening. "Next" accepts with chosenFolder() and chosenName().
class d_HTMLTempSelect : public QDialog {
    Q_OBJECT
public:
    d_HTMLTempSelect(std::filesystem::path library, const std::string& currentTemplate,
                     QWidget* parent = nullptr);

    /// The chosen template's folder; empty when none was chosen.
    [[nodiscard]] const std::filesystem::path& chosenFolder() const { return m_chosenFolder; }
    /// The chosen template's name: its folder name.
    [[nodiscard]] const std::string& chosenName() const { return m_chosenName; }

public slots:
    void accept() override;

private:
    void rebuildTree(const std::filesystem::path& select);
    void addChildren(QTreeWidgetItem* parent, const html::TemplateNode& node,
                     const std::filesystem::path& select);
    void showSelected();
    void deleteSelected();
    [[nodiscard]] std::filesystem::path selectedTemplate() const;

    std::filesystem::path m_library;
    QTreeWidget* m_tree;
    QWebEngineView* m_view;
    QPushButton* m_next;
    QPushButton* m_delete;
    QSplitter* m_splitter;
    std::filesystem::path m_chosenFolder;
    std::string m_chosenName;
};

} // namespace corvane::ui
