// The main window as a user drives it: a whole mail from "New" to the saved project and back, with a real
// recipient database, real files and the field window's tags; the manual that Help opens; the toolbars'
// pictures and tooltips.
#include "WindowTestSupport.h"

#include "main/CCorvaneDlg.h"
#include "main/StartupSequence.h"
#include "main/d_FieldShow.h"
#include "send/d_Transmission.h"

#include "common/FileDialog.h"
#include "common/MessageBox.h"
#include "common/ToolBarButtons.h"

#include <QAction>
#include <QColor>
#include <QDesktopServices>
#include <QLineEdit>
#include <QListWidget>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QToolBar>
#include <QtTest>

#include <algorithm>

namespace test = corvane::test;
using corvane::ui::FileDialog;
using corvane::ui::MessageBox;

/// Takes the URLs the program asks the desktop to open, instead of starting a viewer.
class UrlCatcher : public QObject {
    Q_OBJECT
public:
    // Each URL the program hands to the desktop is appended in order, so the manual test can check
    // that exactly one was opened.
    QList<QUrl> opened;
public slots:
    // QDesktopServices calls this slot by its name "open" once the object is registered for a
    // scheme, so opening the manual reaches this list instead of starting a real PDF viewer.
    void open(const QUrl& url) { opened << url; }
};

namespace {

/// True when some pixel of `image` has a clear colour: a picture all in greys looks like a disabled one.
bool HasColour(const QImage& image) {
    // hsvSaturation runs from 0 to 255 and every grey has 0, so 90 asks for a clearly tinted
    // pixel: RGB(200,100,100) has 255*(200-100)/200 = 127 and counts, while RGB(130,120,120) has
    // about 19 and does not.
    constexpr int ClearSaturation = 90; // of 255
    // Scans row by row and stops at the first coloured pixel; fully transparent pixels are skipped
    // because their colour is never seen.
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor pixel = image.pixelColor(x, y);
            if (pixel.alpha() > 0 && pixel.hsvSaturation() >= ClearSaturation)
                return true;
        }
    // Reached for an all-grey picture, and also for an empty image, which has no pixels to test.
    return false;
}

/// Every visible button of `bar` has a picture of its own, in colour, at the toolbar's size, which is the
/// program's one toolbar size; a button with a shortcut names it in its tooltip.
void CheckToolBar(const QToolBar* bar) {
    // Every icon is checked against this one size, which must equal the program's shared toolbar
    // constant.
    const QSize size = bar->iconSize();
    QCOMPARE(size, QSize(corvane::ui::ToolBarIconSize, corvane::ui::ToolBarIconSize));
    // The picture and name lists grow together, so a duplicate's index in pictures also finds the
    // earlier action's name.
    QList<QImage> pictures;
    QStringList names;
    for (QAction* action : bar->actions()) {
        // Separators and hidden actions are neither checked nor counted towards FewestButtons.
        if (action->isSeparator() || !action->isVisible())
            continue;
        const QString name = action->objectName();
        QVERIFY2(!action->icon().isNull(), qPrintable(name));
        // actualSize never returns more than the size asked for, so equality means the icon fills
        // the toolbar size rather than being a smaller picture shown small.
        QCOMPARE(action->icon().actualSize(size), size);
        const QImage picture = action->icon().pixmap(size).toImage();
        QVERIFY2(HasColour(picture), qPrintable(name + " is all grey"));
        // QImage equality compares pixels, so two actions with the same picture fail here even if
        // their icons were built separately.
        const auto same = std::find(pictures.cbegin(), pictures.cend(), picture);
        QVERIFY2(same == pictures.cend(),
                 qPrintable(name + " shows the picture of " + names.value(int(same - pictures.cbegin()))));
        pictures << picture;
        names << name;
        QVERIFY2(!action->toolTip().isEmpty(), qPrintable(name));
        // With a shortcut the tooltip must end with it in the platform's own notation, e.g. "
        // (Ctrl+S)" for Save on most desktops.
        if (!action->shortcut().isEmpty())
            QVERIFY2(action->toolTip().endsWith(" (" + action->shortcut().toString(QKeySequence::NativeText) +
                                                ")"),
                     qPrintable(name + ": " + action->toolTip()));
    }
    constexpr int FewestButtons = 10;
    // pictures holds only the visible, checked buttons, so a toolbar that has lost most of its
    // actions fails here.
    QVERIFY(pictures.size() >= FewestButtons);
}

} // namespace

// QTest runs initTestCase and then every private slot as a test in the order declared; all of them
// share m_home, so files and settings one test leaves behind are still there for the next.
class MainWindowTest : public QObject {
    Q_OBJECT
private:
    // The temporary folder is removed when the test object is destroyed; initTestCase points the
    // program's folders into it.
    QTemporaryDir m_home;

    // The returned string is used below as the written file's path, both for the file dialogs and
    // for comparing the attachment list.
    QString writeFile(const QString& name, const QByteArray& bytes) {
        return corvane::test::WriteFile(m_home, name, bytes);
    }
    // qFatal ends the whole run instead of failing one test, because every caller would otherwise
    // use a null control on the next line.
    template <typename T> static T* child(QWidget& window, const char* name) {
        T* found = window.findChild<T*>(name);
        if (!found)
            qFatal("no control %s", name);
        return found;
    }
    // The attachment rows' texts in list order; the tests compare them with full paths, so the
    // list shows each file's path.
    static QStringList attachments(QWidget& window) {
        QStringList rows;
        auto* list = child<QListWidget>(window, "attachmentList");
        for (int row = 0; row < list->count(); ++row)
            rows << list->item(row)->text();
        return rows;
    }
    // Triggering the QAction runs the same handler as the menu or toolbar, whether or not the
    // action is visible.
    static void trigger(QWidget& window, const char* action) { child<QAction>(window, action)->trigger(); }
    /// Shows `window` active with a new mail.
    static void showNewMail(CCorvaneDlg& window) {
        window.show();
        window.activateWindow();
        // The window must be active for key clicks to reach the focused field; a failed QVERIFY
        // here returns only from this helper, so callers check currentTestFailed afterwards.
        QVERIFY(QTest::qWaitForWindowActive(&window));
        window.newMail();
    }

private slots:
    void initTestCase() {
        QVERIFY(m_home.isValid());
        test::UseFoldersIn(m_home);
        // With this set, message boxes are answered with their default answer instead of showing;
        // tests that need a real box switch it off and back on.
        MessageBox::setAnswerAllWithDefault(true);
    }

    void opensUntitledAndCloses() {
        CCorvaneDlg window;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // A window that has not been changed closes without a save question, so close() returns
        // true.
        QCOMPARE(window.windowTitle(), QString("Untitled - Corvane"));
        QVERIFY(window.findChild<QWidget*>("htmlView") != nullptr);
        QVERIFY(window.close());
        QVERIFY(!window.isVisible());
    }

    void wholeMailIsSavedAndComesBack() {
        const QString project = m_home.filePath("mail.kly");
        const QString a = writeFile("a.pdf", "%PDF"), b = writeFile("b.png", "png"),
                      c = writeFile("c.txt", "c");
        {
            CCorvaneDlg window;
            window.show();
            window.activateWindow();
            QVERIFY(QTest::qWaitForWindowActive(&window));
            window.newMail();
            QCOMPARE(window.windowTitle(), QString("Untitled - Corvane"));
            QVERIFY(!window.isWindowModified());
            QCOMPARE(child<QLineEdit>(window, "recipientEdit")->text(), QString("[[Mail Address]]"));

            QTest::keyClicks(child<QLineEdit>(window, "senderAddressEdit"), "info@example.com");
            // The first keystroke marks the mail; windowTitle() returns the raw title with the [*]
            // placeholder, which Qt shows as an asterisk only while modified.
            QVERIFY(window.isWindowModified());
            QCOMPARE(window.windowTitle(), QString("Untitled[*] - Corvane"));
            auto* subject = child<QLineEdit>(window, "subjectEdit");
            subject->setFocus();
            QTest::keyClicks(subject, "Offer");
            auto* body = child<QPlainTextEdit>(window, "textBodyEdit");
            body->setFocus();
            QTest::keyClicks(body, "Dear ");
            auto* fields = window.findChild<corvane::ui::d_FieldShow*>();
            QVERIFY(fields);
            // The tag goes into the field that has keyboard focus, at its cursor: the body holds
            // "Dear " and becomes "Dear [[Name]]", and the following comma gives "Dear [[Name]],".
            emit fields->tagChosen("[[Name]]");
            QTest::keyClicks(body, ",");
            QCOMPARE(body->toPlainText(), QString("Dear [[Name]],"));

            // Both names answer the Add Attachment dialog; the third file comes by drag and drop,
            // so the list reads a, b, c.
            FileDialog::setNextFileNames({a, b});
            trigger(window, "actionAddAttachment");
            QMimeData dropped;
            dropped.setUrls({QUrl::fromLocalFile(c)});
            QDragEnterEvent enter(QPoint(20, 20), Qt::CopyAction, &dropped, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(&window, &enter);
            // A drag-enter that is not accepted means a real drag would never deliver its drop, so
            // acceptance is checked before the drop is sent.
            QVERIFY(enter.isAccepted());
            QDropEvent drop(QPointF(20, 20), Qt::CopyAction, &dropped, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(&window, &drop);
            QCOMPARE(attachments(window), (QStringList{a, b, c}));
            QVERIFY(child<QPushButton>(window, "deleteAttachmentButton")->isEnabled());
            // The charset choice is checked again after reopening, which shows it is stored in the
            // project.
            trigger(window, "actionCharset3");

            (void)MessageBox::takeShownTexts(); // forget the boxes before this step
            // Without a test address the Test button only shows this message and sends nothing.
            QTest::mouseClick(child<QPushButton>(window, "testButton"), Qt::LeftButton);
            QCOMPARE(MessageBox::takeShownTexts(),
                     QStringList{"No test address has been specified. Select the Mail tab in the Options "
                                 "dialog to specify."});

            // The mail is still untitled, so Save asks for a file name; this answers that dialog,
            // and the title then becomes the file's name.
            FileDialog::setNextFileName(project);
            trigger(window, "actionSave");
            QCOMPARE(window.windowTitle(), QString("mail.kly - Corvane"));
            QVERIFY(!window.isWindowModified());

            // A tag from the field window changes the mail like typing does.
            emit fields->tagChosen("[[Date]]");
            QVERIFY(window.isWindowModified());
            MessageBox::setNextAnswer(QMessageBox::Yes); // save the change to the project on close
            QVERIFY(window.close());
            // No answer left over proves the save question was asked on close and took the queued
            // Yes.
            QCOMPARE(MessageBox::pendingAnswers(), 0);
        }

        // Started again with the project named on the command line.
        CCorvaneDlg window;
        window.show();
        // Starts as if the project path were the only command-line argument, with the settings
        // file this test's folders use.
        QVERIFY(StartupSequence::firstShow(window, {project},
                                           m_home.filePath("data/Corvane/Corvane.ini").toStdString()));
        QCOMPARE(window.windowTitle(), QString("mail.kly - Corvane"));
        QVERIFY(!window.isWindowModified());
        QCOMPARE(child<QLineEdit>(window, "senderAddressEdit")->text(), QString("info@example.com"));
        QCOMPARE(child<QLineEdit>(window, "subjectEdit")->text(), QString("Offer"));
        QCOMPARE(child<QLineEdit>(window, "recipientEdit")->text(), QString("[[Mail Address]]"));
        QCOMPARE(child<QPlainTextEdit>(window, "textBodyEdit")->toPlainText(),
                 QString("Dear [[Name]],[[Date]]"));
        QCOMPARE(attachments(window), (QStringList{a, b, c}));
        QVERIFY(child<QAction>(window, "actionCharset3")->isChecked());

        // A damaged project leaves the mail as it was.
        const QString damaged = writeFile("damaged.kly", QByteArray("mlDD") + QByteArray(40, '\xff'));
        (void)MessageBox::takeShownTexts(); // forget the boxes before this step
        QVERIFY(!window.openProjectFile(damaged));
        QCOMPARE(MessageBox::takeShownTexts(), QStringList{"This file cannot be opened."});
        // Title, fields and attachments still belong to mail.kly after the failed open.
        QCOMPARE(window.windowTitle(), QString("mail.kly - Corvane"));
        QCOMPARE(child<QLineEdit>(window, "subjectEdit")->text(), QString("Offer"));
        QCOMPARE(attachments(window), (QStringList{a, b, c}));
        QVERIFY(window.close());
    }

    void textFileInUtf16ReplacesTheBody() {
        const QString japanese = QString::fromUtf8("日本語のメール本文です。");
        // FF FE is the UTF-16 little-endian byte order mark; each character follows as low byte
        // then high byte, so U+65E5 is written E5 65.
        QByteArray bytes("\xff\xfe", 2);
        for (QChar ch : japanese) {
            bytes.append(static_cast<char>(ch.unicode() & 0xff));
            bytes.append(static_cast<char>(ch.unicode() >> 8));
        }
        CCorvaneDlg window;
        window.newMail();
        FileDialog::setNextFileName(writeFile("japanese.txt", bytes));
        trigger(window, "actionOpenTextFile");
        QCOMPARE(child<QPlainTextEdit>(window, "textBodyEdit")->toPlainText(), japanese);
        // Opening the text file replaced the body and marked the mail; No discards the change on
        // close.
        QVERIFY(window.isWindowModified()); // the body was replaced: closing must ask
        MessageBox::setNextAnswer(QMessageBox::No);
        QVERIFY(window.close());
    }

    void onlyAChangeOfTheTextMarksTheMail() {
        CCorvaneDlg window;
        showNewMail(window);
        // Stops here when showNewMail failed, because the helper's QVERIFY returned only from the
        // helper.
        if (QTest::currentTestFailed())
            return;
        auto* subject = child<QLineEdit>(window, "subjectEdit");
        auto* body = child<QPlainTextEdit>(window, "textBodyEdit");
        subject->setFocus();
        QTest::keyClicks(subject, "Offer");
        body->setFocus();
        QTest::keyClicks(body, "Dear all");
        FileDialog::setNextFileName(m_home.filePath("keys.kly"));
        trigger(window, "actionSave");
        // Saving clears the mark, so any change found below comes from the keys pressed next.
        QVERIFY(!window.isWindowModified());

        // Keys that move, select or copy change nothing.
        const std::pair<Qt::Key, Qt::KeyboardModifiers> keys[] = {
            {Qt::Key_Left, Qt::NoModifier},   {Qt::Key_Home, Qt::NoModifier},
            {Qt::Key_End, Qt::ShiftModifier}, {Qt::Key_Up, Qt::NoModifier},
            {Qt::Key_C, Qt::ControlModifier}, {Qt::Key_Shift, Qt::NoModifier},
        };
        // The same keys go to both the single-line subject and the multi-line body, since each
        // field tracks changes on its own.
        for (QWidget* field : {static_cast<QWidget*>(subject), static_cast<QWidget*>(body)}) {
            field->setFocus();
            for (const auto& [key, modifiers] : keys)
                QTest::keyClick(field, key, modifiers);
        }
        QVERIFY(!window.isWindowModified());
        QCOMPARE(window.windowTitle(), QString("keys.kly - Corvane"));
        QVERIFY(window.close()); // no save question

        // A typed character does mark it.
        CCorvaneDlg again;
        again.show();
        // Reopens the project this test saved, which starts unmarked, so one typed character is
        // the only change.
        QVERIFY(again.openProjectFile(m_home.filePath("keys.kly")));
        QVERIFY(!again.isWindowModified());
        QTest::keyClicks(child<QLineEdit>(again, "subjectEdit"), "!");
        QVERIFY(again.isWindowModified());
        MessageBox::setNextAnswer(QMessageBox::No);
        QVERIFY(again.close());
    }

    void aTagFromTheFieldWindowLeavesTheKeyboardWhereTheUserTypes() {
        CCorvaneDlg window;
        showNewMail(window);
        if (QTest::currentTestFailed())
            return;
        auto* fields = window.findChild<corvane::ui::d_FieldShow*>();
        // The field window is a tool window that shows without taking activation, so the main
        // window keeps the keyboard.
        QVERIFY(fields && fields->isVisible());
        QVERIFY(fields->windowFlags().testFlag(Qt::Tool));
        QVERIFY(fields->testAttribute(Qt::WA_ShowWithoutActivating));
        QVERIFY(!fields->accessibleName().isEmpty());
        auto* name = fields->findChild<QPushButton*>("field2");
        // A button narrower than its size hint would cut off its caption.
        QVERIFY(name->width() >= name->sizeHint().width()); // the whole caption shows
        QCOMPARE(name->focusPolicy(), Qt::TabFocus);        // a click does not take the keyboard

        auto* subject = child<QLineEdit>(window, "subjectEdit");
        subject->setFocus();
        QTest::keyClicks(subject, "Hello ");
        QTest::mouseClick(name, Qt::LeftButton);
        // QTRY_COMPARE retries while events are processed, since focus may come back to the
        // subject only after the click has been handled.
        QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(subject));
        // The cursor stands at the end of "Hello [[Name]]", so text typed next follows the tag.
        QCOMPARE(subject->cursorPosition(), subject->text().size());
        QTest::keyClicks(QApplication::focusWidget(), ", welcome");
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return); // inserts nothing
        QCOMPARE(subject->text(), QString("Hello [[Name]], welcome"));
        MessageBox::setNextAnswer(QMessageBox::No);
        QVERIFY(window.close());
    }

    void theSaveQuestionSavesOnEnterAndEscapeKeepsTheWindow() {
        const QString project = m_home.filePath("asked.kly");
        CCorvaneDlg window;
        showNewMail(window);
        if (QTest::currentTestFailed())
            return;
        FileDialog::setNextFileName(project);
        trigger(window, "actionSave");
        auto* subject = child<QLineEdit>(window, "subjectEdit");
        subject->setFocus();
        QTest::keyClicks(subject, "Kept");
        MessageBox::setAnswerAllWithDefault(false); // the real box, answered by keys
        // Escape first: the box is cancelled and close() returns false with the window still open;
        // then Return presses the default button, which saves, and close() returns true.
        for (const bool byEscape : {true, false}) {
            test::WhenBoxUp([byEscape](QMessageBox* box) {
                if (byEscape)
                    QTest::keyClick(box, Qt::Key_Escape);
                else
                    QTest::keyClick(box, Qt::Key_Return);
            });
            QCOMPARE(window.close(), !byEscape);
        }
        // Restored here because the setting outlasts this test and later tests rely on boxes
        // answering themselves.
        MessageBox::setAnswerAllWithDefault(true);
        CCorvaneDlg again;
        // Reopening the project shows that Return saved the typed "Kept".
        QVERIFY(again.openProjectFile(project));
        QCOMPARE(child<QLineEdit>(again, "subjectEdit")->text(), QString("Kept"));
        QVERIFY(again.close());
    }

    void theBodyTypesTabsAndIsLeftByKeyboard() {
        CCorvaneDlg window;
        showNewMail(window);
        if (QTest::currentTestFailed())
            return;
        auto* body = child<QPlainTextEdit>(window, "textBodyEdit");
        auto* tabs = child<QTabWidget>(window, "tabs");
        child<QLineEdit>(window, "subjectEdit")->setFocus();
        // Tab from the subject skips the controls between and lands in the body.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab); // from the title straight into the body
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(body));
        // Inside the body a plain Tab is typed as a tab character and focus stays.
        QTest::keyClick(body, Qt::Key_Tab);
        QCOMPARE(body->toPlainText(), QString("\t"));
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(body));
        // Ctrl+Tab switches the tab widget to page 1 and takes focus out of the body, so the
        // keyboard alone can leave it.
        QTest::keyClick(body, Qt::Key_Tab, Qt::ControlModifier);
        QCOMPARE(tabs->currentIndex(), 1);
        QVERIFY(QApplication::focusWidget() != body);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab,
                        Qt::ControlModifier | Qt::ShiftModifier);
        QCOMPARE(tabs->currentIndex(), 0);
        // Going back to page 0 returns focus to the body, possibly after further events, hence the
        // retry.
        QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(body));
        QTest::keyClick(body, Qt::Key_I, Qt::AltModifier); // the title's mnemonic
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(child<QLineEdit>(window, "subjectEdit")));
        QCOMPARE(body->toPlainText(), QString("\t"));
        MessageBox::setNextAnswer(QMessageBox::No);
        QVERIFY(window.close());
    }

    void everyControlHasANameOfItsOwn() {
        CCorvaneDlg window;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // An empty list means no problem was found; the problems are joined into the failure
        // message.
        const QStringList problems = test::AccessibilityProblems(&window);
        QVERIFY2(problems.isEmpty(), qPrintable(problems.join('\n')));
        auto* fields = window.findChild<corvane::ui::d_FieldShow*>();
        const QStringList fieldProblems = test::AccessibilityProblems(fields);
        QVERIFY2(fieldProblems.isEmpty(), qPrintable(fieldProblems.join('\n')));
        // While their sections are expanded, the toggle buttons are named after what a press does.
        QCOMPARE(child<QPushButton>(window, "headerToggleButton")->accessibleName(),
                 QString("Collapse header"));
        QCOMPARE(child<QPushButton>(window, "attachmentToggleButton")->accessibleName(),
                 QString("Collapse attachments"));
        QVERIFY(window.close());
    }

    void theMailsDialogsHaveNamesForScreenReaders() {
        CCorvaneDlg window;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        window.newMail();
        const std::pair<const char*, const char*> dialogs[] = {
            {"actionSetTimer", "d_Settings"},
            {"actionText1", "d_AutomaticText"},
            {"actionEditDatabase", "d_EditDialog"},
        };
        for (const auto& [action, dialog] : dialogs) {
            // Starts as a failure, so a dialog that never opens, and never runs the callback,
            // still fails the check.
            QStringList problems{"not opened"};
            // The callback is registered before the action fires, because the dialog is examined
            // and rejected while the trigger call is still running.
            test::WhenShown(dialog, [&problems](QWidget* shown) {
                problems = test::AccessibilityProblems(shown);
                qobject_cast<QDialog*>(shown)->reject();
            });
            trigger(window, action);
            QVERIFY2(problems.isEmpty(), qPrintable(QString(dialog) + ": " + problems.join('\n')));
        }
        // The callback stands in for the record count and answers 3, which the radio button's
        // accessible name must then report.
        corvane::ui::d_Transmission transmission({"Press"}, &window,
                                                 [](const auto&) { return std::optional<std::int64_t>(3); });
        transmission.show();
        const QStringList problems = test::AccessibilityProblems(&transmission);
        QVERIFY2(problems.isEmpty(), qPrintable(problems.join('\n')));
        // Retried, since the name may be set only after the count has been asked for.
        QTRY_COMPARE(transmission.findChild<QRadioButton*>("sendToAll")->accessibleName(),
                     QString("Send to all addresses in database, 3 records"));
        MessageBox::setNextAnswer(QMessageBox::No); // the editor's close counts as a change of the mail
        QVERIFY(window.close());
    }

    void manualIsBuiltAndOpensFromHelp() {
        // CORVANE_BIN_DIR comes from the build and names the folder the programs are built into.
        QFile pdf(QStringLiteral(CORVANE_BIN_DIR "/manual.pdf"));
        QVERIFY2(pdf.open(QIODevice::ReadOnly), "the build makes the manual beside the programs");
        const QByteArray bytes = pdf.readAll();
        QVERIFY(bytes.startsWith("%PDF-1."));
        QVERIFY(bytes.trimmed().endsWith("%%EOF"));
        // one page object per page ("/Type /Pages" is the page tree)
        const qsizetype pages = QString::fromLatin1(bytes).count(QRegularExpression("/Type\\s*/Page\\b"));
        constexpr int FewestPages = 8; // a chapter per task
        QVERIFY2(pages >= FewestPages, qPrintable(QString::number(pages)));
        QVERIFY(bytes.contains("/Subtype /Image")); // the windows' pictures came along

        UrlCatcher desktop;
        // From here until unsetUrlHandler, file URLs go to desktop.open instead of a viewer.
        QDesktopServices::setUrlHandler("file", &desktop, "open");
        CCorvaneDlg window;
        (void)MessageBox::takeShownTexts();
        trigger(window, "actionManual");
        // Unset at once, so that no later test's file URLs reach a catcher that is about to be
        // destroyed.
        QDesktopServices::unsetUrlHandler("file");
        // No message box means opening the manual reported no error.
        QCOMPARE(MessageBox::takeShownTexts(), QStringList());
        QCOMPARE(desktop.opened.size(), 1);
        // Canonical paths make equal files compare equal even when the two paths are spelled
        // differently.
        QCOMPARE(QFileInfo(desktop.opened.front().toLocalFile()).canonicalFilePath(),
                 QFileInfo(pdf).canonicalFilePath());
        QVERIFY(window.close());
    }

    void toolBarsShowOnePictureSetWithShortcutTips() {
        CCorvaneDlg window;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        CheckToolBar(child<QToolBar>(window, "toolBar"));
        // Save has a standard shortcut, so its tooltip ends with it in native notation.
        QCOMPARE(child<QAction>(window, "actionSave")->toolTip(),
                 "Save (" + QKeySequence(QKeySequence::Save).toString(QKeySequence::NativeText) + ")");
        // Send has no shortcut, so its tooltip has no parentheses.
        QCOMPARE(child<QAction>(window, "actionSend")->toolTip(), QString("Send"));

        // Stays false unless the editor dialog opened and the callback ran.
        bool driven = false;
        corvane::test::WhenShown("d_EditDialog", [&driven](QWidget* editor) {
            CheckToolBar(child<QToolBar>(*editor, "editorToolBar"));
            QCOMPARE(child<QAction>(*editor, "actionAddRecord")->toolTip(), QString("Add Record (Ctrl+Ins)"));
            driven = true;
            qobject_cast<QDialog*>(editor)->reject();
        });
        trigger(window, "actionEditDatabase");
        QVERIFY(driven);
        // Opening the database editor may mark the mail, and then close() would ask whether to
        // save.
        if (window.isWindowModified())
            MessageBox::setNextAnswer(QMessageBox::No); // nothing to save
        QVERIFY(window.close());
    }

    void collapseButtonsHideAndShowTheirControls() {
        CCorvaneDlg window;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        auto* allocation = child<QPushButton>(window, "allocationButton");
        auto* list = child<QListWidget>(window, "attachmentList");
        auto* toggle = child<QPushButton>(window, "attachmentToggleButton");
        // The allocation button starts hidden and shows only after the attachment section has been
        // collapsed and expanded again.
        QVERIFY(!allocation->isVisible());
        QTest::mouseClick(toggle, Qt::LeftButton);
        // "+" marks a collapsed section and "-" an expanded one.
        QCOMPARE(toggle->text(), QString("+"));
        QVERIFY(!list->isVisible());
        QTest::mouseClick(toggle, Qt::LeftButton);
        QCOMPARE(toggle->text(), QString("-"));
        QVERIFY(list->isVisible() && allocation->isVisible());
        auto* header = child<QPushButton>(window, "headerToggleButton");
        QTest::mouseClick(header, Qt::LeftButton);
        // Collapsing the header hides the sender field but keeps the subject visible.
        QVERIFY(!child<QLineEdit>(window, "senderAddressEdit")->isVisible());
        QVERIFY(child<QLineEdit>(window, "subjectEdit")->isVisible());
        QVERIFY(window.close());
    }
};

// QTEST_MAIN builds the application and runs every test slot; the moc include is needed because
// both Q_OBJECT classes are declared in this file.
QTEST_MAIN(MainWindowTest)
#include "MainWindowTest.moc"
