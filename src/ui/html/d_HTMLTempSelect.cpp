/*
 * Lets the user pick one template folder from a library tree, preview its index.html, delete it,
 * or accept it with Next. The constructor builds a splitter with the tree on the left and the
 * preview with its buttons on the right, wires the signals, then calls rebuildTree with the folder
 * found for the mail's template. Each template item stores its folder path under kPathRole, and
 * selectedTemplate reads it back. An empty path (the root, or a folder of templates) disables Next
 * and Delete. showSelected runs after every rebuild and on every change of current item, so the
 * buttons and the preview follow the selection.
 */
#include "html/d_HTMLTempSelect.h"

#include "app/FolderHelpers.h"
#include "common/LocalContentInterceptor.h"
#include "common/MessageBox.h"
#include "common/UiText.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QSplitter>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <QWebEnginePage>
#include <QWebEngineView>

namespace corvane::ui {

namespace fs = std::filesystem;

namespace {

// Data role holding a template item's folder path; folder items never set it, so they read back as
// no template.
constexpr int kPathRole = Qt::UserRole;

} // namespace

d_HTMLTempSelect::d_HTMLTempSelect(fs::path library, const std::string& currentTemplate, QWidget* parent)
    : QDialog(parent), m_library(std::move(library)) {
    setObjectName("d_HTMLTempSelect");
    setWindowTitle(tr("Select HTML Template"));
    setSizeGripEnabled(true);
    resize(900, 560);

    m_splitter = new QSplitter(Qt::Horizontal, this);
    m_splitter->setObjectName("splitter");
    m_splitter->setChildrenCollapsible(false);
    m_tree = new QTreeWidget(m_splitter);
    m_tree->setObjectName("templateTree");
    m_tree->setAccessibleName(tr("HTML templates"));
    m_tree->setHeaderHidden(true);

    auto* pane = new QWidget(m_splitter);
    m_view = new QWebEngineView(pane);
    m_view->setObjectName("templateView");
    m_view->setAccessibleName(tr("Template page"));
    // The interceptor is parented to the view, so it is destroyed with the view whose page uses
    // it.
    m_view->page()->setUrlRequestInterceptor(new LocalContentInterceptor(m_view));
    // With no focus on the preview, keyboard focus stays on the tree or the buttons, where Enter
    // reaches the default button.
    m_view->setFocusPolicy(Qt::NoFocus);
    m_next = new QPushButton(tr("&Next >>"), pane);
    m_next->setObjectName("nextButton");
    m_next->setDefault(true);
    m_delete = new QPushButton(tr("&Delete"), pane);
    m_delete->setObjectName("deleteButton");
    // With auto-default off, a focused Delete or Cancel does not become the default button, so
    // Enter still means Next.
    m_delete->setAutoDefault(false);
    auto* cancel = new QPushButton(tr("Cancel"), pane);
    cancel->setObjectName("cancelButton");
    cancel->setAutoDefault(false);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_next);
    buttons->addWidget(m_delete);
    buttons->addWidget(cancel);
    auto* paneLayout = new QVBoxLayout(pane);
    paneLayout->setContentsMargins(0, 0, 0, 0);
    paneLayout->addWidget(m_view, 1);
    paneLayout->addLayout(buttons);
    m_splitter->addWidget(m_tree);
    m_splitter->addWidget(pane);
    m_splitter->setStretchFactor(0, 1);
    m_splitter->setStretchFactor(1, 2);
    // Starting widths of 300 and 600 match the 1:2 stretch factors.
    m_splitter->setSizes({300, 600});

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_splitter);

    connect(m_tree, &QTreeWidget::currentItemChanged, this, &d_HTMLTempSelect::showSelected);
    // A double click chooses; Enter reaches the default button "Next >>" (a single-click activation
    // desktop setting must not choose on the first click).
    connect(m_tree, &QTreeWidget::itemDoubleClicked, this, [this] {
        // Next is disabled unless a template is selected, so double-clicking the root or a folder
        // does not close the dialog.
        if (m_next->isEnabled())
            accept();
    });
    connect(m_next, &QPushButton::clicked, this, &d_HTMLTempSelect::accept);
    connect(m_delete, &QPushButton::clicked, this, &d_HTMLTempSelect::deleteSelected);
    connect(cancel, &QPushButton::clicked, this, &d_HTMLTempSelect::reject);

    // addChildren compares this path with each template's path; when nothing matches, rebuildTree
    // falls back to the root.
    rebuildTree(html::FindTemplateFolder(m_library, currentTemplate));
    m_tree->setFocus();
}

void d_HTMLTempSelect::rebuildTree(const fs::path& select) {
    // Blocking the tree's signals stops clear() and setCurrentItem() from calling showSelected for
    // each intermediate item; showSelected is called once at the end instead.
    const QSignalBlocker blocker(m_tree);
    m_tree->clear();
    const html::TemplateNode root = html::ScanTemplateLibrary(m_library);
    auto* rootItem = new QTreeWidgetItem(m_tree, {ToQ(root.label)});
    addChildren(rootItem, root, select);
    rootItem->setExpanded(true);
    // When no template matched, the root becomes current; it has no path, so Next and Delete start
    // disabled.
    if (!m_tree->currentItem())
        m_tree->setCurrentItem(rootItem);
    showSelected();
}

void d_HTMLTempSelect::addChildren(QTreeWidgetItem* parent, const html::TemplateNode& node,
                                   const fs::path& select) {
    for (const html::TemplateNode& child : node.children) {
        auto* item = new QTreeWidgetItem(parent, {ToQ(child.label)});
        if (child.isTemplate()) {
            item->setData(0, kPathRole, PathToQ(child.templatePath));
            item->setIcon(0, style()->standardIcon(QStyle::SP_FileIcon));
        } else {
            item->setIcon(0, style()->standardIcon(QStyle::SP_DirIcon));
        }
        // Every node is recursed into, whether or not it is a template, so templates nested at any
        // depth appear.
        addChildren(item, child, select);
        // The empty check keeps an empty selection from matching anything.
        if (child.isTemplate() && !select.empty() && child.templatePath == select) {
            m_tree->setCurrentItem(item);
            // Starts at the parent, so every ancestor up to the root is expanded and the selected
            // item is visible.
            for (QTreeWidgetItem* up = parent; up; up = up->parent())
                up->setExpanded(true);
        }
    }
}

fs::path d_HTMLTempSelect::selectedTemplate() const {
    const QTreeWidgetItem* item = m_tree->currentItem();
    // A missing item, or an item with no stored path, gives an empty path, which every caller
    // treats as no template chosen.
    return item ? PathFromQ(item->data(0, kPathRole).toString()) : fs::path();
}

void d_HTMLTempSelect::showSelected() {
    const fs::path folder = selectedTemplate();
    const bool chosen = !folder.empty();
    m_next->setEnabled(chosen);
    m_delete->setEnabled(chosen);
    // A template shows its folder's index.html; anything else clears the preview.
    m_view->setUrl(chosen ? QUrl::fromLocalFile(PathToQ(folder / "index.html")) : QUrl("about:blank"));
}

void d_HTMLTempSelect::deleteSelected() {
    const fs::path folder = selectedTemplate();
    if (folder.empty())
        return;
    // currentItem() is non-null here because selectedTemplate returned a path.
    const QString name = m_tree->currentItem()->text(0);
    // No is the default button, so Enter alone does not delete anything.
    const auto answer = MessageBox::ask(
        this, tr("Delete HTML Template"),
        tr("Delete the template \"%1\" with every file in its folder?\n%2\n\nThe files are deleted "
           "permanently.")
            .arg(name, PathToQ(folder)),
        QMessageBox::Yes | QMessageBox::No, QMessageBox::No, QMessageBox::Question);
    if (answer != QMessageBox::Yes)
        return;
    const bool deleted = app::DeleteFolderTree(folder);
    m_view->setUrl(QUrl("about:blank"));
    // The tree is rescanned whether or not the deletion succeeded, so whatever remains of the
    // folder still shows; the selection goes back to the root.
    rebuildTree({});
    if (!deleted)
        MessageBox::warn(this, tr("Delete HTML Template"),
                         tr("The template \"%1\" could not be deleted completely.").arg(name));
}

// Next, double click and Enter all pass through here; with no template selected the dialog stays
// open.
void d_HTMLTempSelect::accept() {
    const fs::path folder = selectedTemplate();
    if (folder.empty())
        return;
    m_chosenFolder = folder;
    // The name recorded is the tree item's label.
    m_chosenName = FromQ(m_tree->currentItem()->text(0));
    QDialog::accept();
}

} // namespace corvane::ui
