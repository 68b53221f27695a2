#pragma once
// The start screen: a picture with the three usual first steps (choose an HTML template, import a
// database, open a project), "Display Next Time" and "Exit".

#include <QDialog>
#include <QString>

#include <filesystem>

class QCheckBox;
class QLabel;
class QPushButton;

/// Shown after the first show of the main window while "StartShortcut" is on. A click on one of the three
/// areas (or its button from the keyboard) chooses that command and closes the screen as accepted; a click
/// elsewhere on the picture, the close area, Escape or the close box close it as accepted without a
/// command. Every close except "Exit" stores "Display Next Time" as "StartShortcut" in the settings file;
/// "Exit" closes it as rejected and the program ends without its close-time saving.
class d_StartForm : public QDialog {
    Q_OBJECT
public:
    /// `settingsFile` receives "StartShortcut" when the screen closes other than by "Exit".
    explicit d_StartForm(std::filesystem::path settingsFile, QWidget* parent = nullptr);

    /// The objectName of the main window's action chosen ("actionSelectHtmlTemplate",
    /// "actionImportDatabase", "actionOpen"), empty when none was.
    [[nodiscard]] QString chosenAction() const { return m_chosenAction; }
    /// The state of "Display Next Time".
    [[nodiscard]] bool displayNextTime() const;
    /// "Exit" was chosen: the program ends.
    [[nodiscard]] bool exitChosen() const { return m_exitChosen; }

    /// Escape and the close box close the screen like the close area.
    void reject() override;
    /// Stores "StartShortcut" unless "Exit" was chosen.
    void done(int result) override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QPushButton* addArea(const QRect& area, const QString& label, const char* objectName,
                         const QString& action);

    std::filesystem::path m_settingsFile;
    QLabel* m_picture = nullptr;
    QCheckBox* m_displayNextTime = nullptr;
    QString m_chosenAction;
    bool m_exitChosen = false;
};
