#pragma once
// The main window: for now the frame of the program with its title and an HTML view.

#include <QMainWindow>

class QWebEngineView;

class CCorvaneDlg : public QMainWindow {
    Q_OBJECT
public:
    explicit CCorvaneDlg(QWidget* parent = nullptr);

    /// The file name part of the title; "Untitled" for a new mail.
    void setDocumentName(const QString& name);

private:
    QWebEngineView* m_htmlView = nullptr;
};
