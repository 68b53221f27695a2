#include "CCorvaneDlg.h"

#include "common/MessageBox.h"

#include <QAction>
#include <QKeySequence>
#include <QMenuBar>
#include <QWebEngineView>

CCorvaneDlg::CCorvaneDlg(QWidget* parent) : QMainWindow(parent) {
    setObjectName("MainForm");
    m_htmlView = new QWebEngineView(this);
    m_htmlView->setObjectName("htmlView");
    m_htmlView->setUrl(QUrl("about:blank"));
    setCentralWidget(m_htmlView);

    QMenu* file = menuBar()->addMenu(tr("&File"));
    QAction* exit = file->addAction(tr("E&xit"));
    exit->setObjectName("actionExit");
    exit->setShortcut(QKeySequence::Quit);
    connect(exit, &QAction::triggered, this, &QWidget::close);

    resize(800, 600);
    setDocumentName(tr("Untitled"));
}

void CCorvaneDlg::setDocumentName(const QString& name) {
    setWindowTitle(name + " - Corvane");
}

bool CCorvaneDlg::openProjectFile(const QString& path) {
    corvane::ui::MessageBox::notYetAvailable(this, tr("Open...") + " " + path);
    return false;
}

void CCorvaneDlg::newMail() {
    setDocumentName(tr("Untitled"));
}
