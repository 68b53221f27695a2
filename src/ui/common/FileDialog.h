#pragma once
// Every file and folder choice of the window program goes through here, so that tests can choose before
// the dialog would be shown.

#include <QString>
#include <QStringList>

#include <string_view>

class QWidget;

namespace corvane::ui {

/// File dialogs. Filters are given in the string table's form ("Label(*.kly)|*.kly|All Files(*.*)|*.*||").
/// An empty result means the user cancelled.
class FileDialog {
public:
    /// One existing file to open.
    [[nodiscard]] static QString getOpenFileName(QWidget* parent, const QString& caption,
                                                 const QString& filter, const QString& directory = {});
    /// Several existing files to open, in the order chosen.
    [[nodiscard]] static QStringList getOpenFileNames(QWidget* parent, const QString& caption,
                                                      const QString& filter, const QString& directory = {});
    /// A file to save to; `defaultSuffix` (without the dot) is added to a name typed without one. The
    /// dialog asks before an existing file is replaced.
    [[nodiscard]] static QString getSaveFileName(QWidget* parent, const QString& caption,
                                                 const QString& filter, const QString& defaultSuffix,
                                                 const QString& directory = {});
    /// A picture to open ("Open"), GIF, PNG, JPEG or BMP; while browsing, the highlighted picture's size is
    /// shown as "Picture: <width>X<height>".
    [[nodiscard]] static QString getOpenPictureName(QWidget* parent, const QString& directory = {});
    /// An existing folder.
    [[nodiscard]] static QString getExistingDirectory(QWidget* parent, const QString& caption,
                                                      const QString& directory = {});

    /// The string table's filter form as Qt's ("Label (*.a *.b);;..."); "*.*" becomes "*", which is what
    /// "All Files" means on this platform.
    [[nodiscard]] static QString qtFilter(std::string_view tableFilter);

    // For tests: the next dialog is not shown and gives these names (one entry per dialog, in order; an
    // empty list or name is a cancelled dialog).
    static void setNextFileName(const QString& name);
    static void setNextFileNames(const QStringList& names);
    [[nodiscard]] static int pendingFileNames();
};

} // namespace corvane::ui
