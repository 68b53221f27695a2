/*
 * Runs each file and folder choice, first taking a test's queued answer and otherwise showing Qt's
 * dialog. setNextFileName and setNextFileNames push one list per dialog onto a shared deque, and
 * every getter pops its front through TakeNextNames before anything is shown, so queued answers
 * are used in call order by whichever dialogs come next. Filters arrive in the string table's pipe
 * form and are rebuilt by qtFilter.
 */
#include "common/FileDialog.h"

#include "common/MessageBox.h"

#include <QFileDialog>
#include <QGridLayout>
#include <QImageReader>
#include <QLabel>
#include <deque>
#include <optional>

namespace corvane::ui {

namespace {

// Touched only on the UI thread.
std::deque<QStringList>& NextNames() {
    static std::deque<QStringList> names;
    return names;
}

// Gives an empty list (a cancel) when nothing is queued and MessageBox answers everything with
// defaults, nullopt when the real dialog must be shown, and otherwise the front queued list,
// removed so the next dialog gets the next entry; a queued list beats the default mode.
std::optional<QStringList> TakeNextNames() {
    // A test that answers every box with its default cancels a file choice nobody answered.
    if (NextNames().empty() && MessageBox::answersAllWithDefault())
        return QStringList();
    if (NextNames().empty())
        return std::nullopt;
    QStringList names = NextNames().front();
    NextNames().pop_front();
    return names;
}

// A single-file getter answered with a multi-name list takes its first name; an empty list gives
// an empty string, the cancel result.
QString First(const QStringList& names) {
    return names.isEmpty() ? QString() : names.front();
}

} // namespace

QString FileDialog::getOpenFileName(QWidget* parent, const QString& caption, const QString& filter,
                                    const QString& directory) {
    // Any queued answer, even an empty one, replaces the dialog; only nullopt shows it.
    if (auto names = TakeNextNames())
        return First(*names);
    return QFileDialog::getOpenFileName(parent, caption, directory, qtFilter(filter.toStdString()));
}

QStringList FileDialog::getOpenFileNames(QWidget* parent, const QString& caption, const QString& filter,
                                         const QString& directory) {
    if (auto names = TakeNextNames())
        return *names;
    return QFileDialog::getOpenFileNames(parent, caption, directory, qtFilter(filter.toStdString()));
}

QString FileDialog::getSaveFileName(QWidget* parent, const QString& caption, const QString& filter,
                                    const QString& defaultSuffix, const QString& directory) {
    if (auto names = TakeNextNames())
        return First(*names);
    // Built by hand rather than through the static helper so the dialog can carry an object name
    // and the default suffix.
    QFileDialog dialog(parent, caption, directory, qtFilter(filter.toStdString()));
    dialog.setObjectName("saveFileDialog");
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setDefaultSuffix(defaultSuffix);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    return dialog.selectedFiles().front();
}

QString FileDialog::getOpenPictureName(QWidget* parent, const QString& directory) {
    if (auto names = TakeNextNames())
        return First(*names);
    QFileDialog dialog(parent, QObject::tr("Open"), directory,
                       QObject::tr("Image Format (*.gif *.png *.jpg *.jpeg *.bmp)"));
    dialog.setObjectName("openPictureDialog");
    dialog.setFileMode(QFileDialog::ExistingFile);
    // The size pane needs the dialog's own layout, which only Qt's dialog offers.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    auto* size = new QLabel(QObject::tr("Picture:"), &dialog);
    size->setObjectName("pictureSize");
    // Qt's own dialog lays itself out in a grid; the label takes a new last row spanning every
    // column. With any other layout the label is not added to one.
    if (auto* grid = qobject_cast<QGridLayout*>(dialog.layout()))
        grid->addWidget(size, grid->rowCount(), 0, 1, grid->columnCount());
    QObject::connect(&dialog, &QFileDialog::currentChanged, size, [size](const QString& path) {
        // The reader reads the header only: browsing a folder of large pictures stays quick.
        const QSize picture = QImageReader(path).size();
        // An unreadable file or a non-picture gives an invalid size, and the label falls back to
        // the bare caption.
        size->setText(picture.isValid()
                          ? QObject::tr("Picture: %1X%2").arg(picture.width()).arg(picture.height())
                          : QObject::tr("Picture:"));
    });
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    return dialog.selectedFiles().front();
}

QString FileDialog::getExistingDirectory(QWidget* parent, const QString& caption, const QString& directory) {
    if (auto names = TakeNextNames())
        return First(*names);
    return QFileDialog::getExistingDirectory(parent, caption, directory);
}

// Parts are read in pairs, label then patterns; any parenthesised list in the label is cut off and
// rebuilt from the pattern part. Example: "Label(*.kly)|*.kly|All Files(*.*)|*.*||" splits into
// four parts and gives "Label (*.kly);;All Files (*)".
QString FileDialog::qtFilter(std::string_view tableFilter) {
    const QStringList parts =
        QString::fromUtf8(tableFilter.data(), static_cast<qsizetype>(tableFilter.size()))
            .split('|', Qt::SkipEmptyParts);
    QStringList filters;
    // The i + 1 bound drops a trailing label that has no pattern part.
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        QString label = parts[i];
        const qsizetype paren = label.indexOf('(');
        if (paren >= 0)
            label = label.left(paren);
        QStringList patterns;
        // Patterns separated by ';' are rejoined with spaces as Qt expects: "*.gif;*.png" becomes
        // "*.gif *.png".
        for (QString pattern : parts[i + 1].split(';', Qt::SkipEmptyParts)) {
            pattern = pattern.trimmed();
            patterns << (pattern == "*.*" ? QStringLiteral("*") : pattern);
        }
        filters << label.trimmed() + " (" + patterns.join(' ') + ")";
    }
    return filters.join(";;");
}

// Queued as a one-name list; an empty name reaches the caller unchanged through First and so reads
// as a cancel.
void FileDialog::setNextFileName(const QString& name) {
    NextNames().push_back(QStringList{name});
}

void FileDialog::setNextFileNames(const QStringList& names) {
    NextNames().push_back(names);
}

int FileDialog::pendingFileNames() {
    return static_cast<int>(NextNames().size());
}

} // namespace corvane::ui
