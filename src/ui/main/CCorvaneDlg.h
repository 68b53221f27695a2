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

    /// Opens the mail project `path` as "Open..." does; false when it could not be opened.
    bool openProjectFile(const QString& path);
    /// Starts a new mail as "New" does.
    void newMail();

private:
    QWebEngineView* m_htmlView = nullptr;
};
