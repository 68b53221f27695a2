// corvane: the window program.
#include "CCorvaneDlg.h"
#include "app/Folders.h"

#include <QApplication>
#include <QMessageBox>
#include <clocale>

int main(int argc, char** argv) {
    std::setlocale(LC_ALL, "");
    QApplication app(argc, argv);
    QApplication::setApplicationName("Corvane");
    try {
        corvane::app::setFolders(
            corvane::app::resolveFolders(QCoreApplication::applicationFilePath().toStdString()));
    } catch (const std::exception& e) {
        QMessageBox::critical(nullptr, "Corvane", QString::fromStdString(e.what()));
        return 1;
    }
    CCorvaneDlg window;
    window.show();
    return app.exec();
}
