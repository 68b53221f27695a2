// The preview and "Export Mail..." from the main window, as a user does them, on a project made with
// corvane-cli (ten recipients, a text body and an HTML body with merge tags): the preview steps through the
// recipients with both pages merged, narrows to the selected ones and leaves no page behind; the export
// writes the text body or the HTML body's folder with the tags still in them.
#include "WindowTestSupport.h"

#include "app/FolderHelpers.h"
#include "common/FileDialog.h"
#include "common/LocalContentInterceptor.h"
#include "common/MessageBox.h"
#include "db/TDbData.h"
#include "main/CCorvaneDlg.h"

#include <QAction>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QWebEnginePage>
#include <QWebEngineView>
#include <QtTest>

#include <filesystem>
#include <memory>
#include <optional>

using corvane::test::Click;
using corvane::test::WhenShown;
using corvane::ui::FileDialog;
using corvane::ui::MessageBox;

namespace {

// Limit for each wait on a web page. QTRY_COMPARE_WITH_TIMEOUT calls pageText again on each retry,
// and each call may itself wait up to this long.
constexpr int PageLoadMs = 20000;

} // namespace

// initTestCase builds the inputs and the project once in m_home. Each test slot then makes its own
// window, opens the same project and sets the selection again, so no slot depends on another's
// state.
class PreviewExportTest : public QObject {
    Q_OBJECT
private:
    // Holds the CSV, the HTML folder, the database, the project and the export targets. It is also
    // passed to UseFoldersIn, so the application's folders live here too.
    QTemporaryDir m_home;

    QString path(const QString& name) const { return m_home.filePath(name); }
    // qFatal ends the whole run instead of failing one check, naming the control that could not be
    // found, such as a renamed object name.
    template <typename T> static T* child(QWidget* window, const char* name) {
        T* found = window->findChild<T*>(name);
        if (!found)
            qFatal("no control %s", name);
        return found;
    }
    /// The text a web view's page shows now, without blanks at its ends ("" when it does not answer).
    static QString pageText(QWebEngineView* view) {
        // Shared ownership keeps the result slot alive if the callback arrives after the wait has
        // given up and this function has returned.
        auto answer = std::make_shared<std::optional<QString>>();
        // toPlainText answers asynchronously; its callback only runs while qWaitFor below spins
        // the event loop.
        view->page()->toPlainText([answer](const QString& text) { *answer = text.trimmed(); });
        (void)QTest::qWaitFor([&] { return answer->has_value(); }, PageLoadMs);
        // On timeout this yields an empty string, so the caller's QTRY comparison fails and tries
        // again.
        return answer->value_or(QString());
    }
    /// Opens the project in `window`; ten recipients user<n>@example.com / Name <n>, three selected.
    void openProject(CCorvaneDlg& window) {
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QVERIFY(window.openProjectFile(path("welcome.kly")));
        auto& data = window.session().database();
        // Assumes the imported records have ids 1 to 10 in CSV order. Only ids 2, 5 and 9 get the
        // flag, which is why the selected-only preview counts 1/3.
        for (int id = 1; id <= 10; ++id)
            data.SetRecordFlag(id, corvane::db::RecordFlag::Selected, id == 2 || id == 5 || id == 9 ? 1 : 0);
    }
    // Recomputed from the session's folders each time, so it can still be called after the preview
    // dialog has closed.
    std::filesystem::path previewFolder(CCorvaneDlg& window) {
        return corvane::app::MainPreviewFolder(window.session().folders());
    }

private slots:
    void initTestCase() {
        QVERIFY(m_home.isValid());
        corvane::test::UseFoldersIn(m_home);
        // Message boxes are answered with their default button, so no modal box waits for a user.
        MessageBox::setAnswerAllWithDefault(true);
        // The header row names the merge tags [[Mail Address]], [[Name]] and [[field3]]. Row i
        // gives "Name i" and "City i", e.g. row 9 gives "Name 9" and "City 9".
        QByteArray csv = "Mail Address,Name,field3\n";
        for (int i = 1; i <= 10; ++i)
            csv += QString("user%1@example.com,Name %1,City %1\n").arg(i).toUtf8();
        QVERIFY(!corvane::test::WriteFile(m_home, "people.csv", csv).isEmpty());
        QVERIFY(QDir(m_home.path()).mkpath("Welcome"));
        QVERIFY(!corvane::test::WriteFile(m_home, "Welcome/index.html",
                                          "<html><body><p>Hello [[Name]] from [[field3]]</p>"
                                          "<img src=\"logo.png\"></body></html>")
                     .isEmpty());
        // The bytes are not an image; the tests only check that the file is copied with the HTML
        // folder.
        QVERIFY(!corvane::test::WriteFile(m_home, "Welcome/logo.png", "not really a picture").isEmpty());
        // The body uses CRLF endings. The text export must keep these exact bytes, while the
        // preview is compared with "\n" endings.
        QVERIFY(!corvane::test::WriteFile(m_home, "body.txt", "Dear [[Name]],\r\nsee you in [[field3]].\r\n")
                     .isEmpty());
        // The order matters: the database must exist before the import fills it, and the project
        // refers to the filled database.
        QVERIFY(corvane::test::RunCli({"db", "create", path("people.klb")}));
        QVERIFY(corvane::test::RunCli({"import", path("people.klb"), path("people.csv"), "--header"}));
        QVERIFY(corvane::test::RunCli(
            {"project", "create", path("welcome.kly"), "--sender-address", "me@example.com", "--sender-name",
             "Sender", "--recipient", "[[Mail Address]]", "--subject", "Hello [[Name]]", "--body-file",
             path("body.txt"), "--html-dir", path("Welcome"), "--db", path("people.klb")}));
    }

    void previewStepsThroughTheRecordsAndLeavesNoPage() {
        CCorvaneDlg window;
        openProject(window);
        // While the preview is open, the merged page is written here. After it closes, this file
        // must be gone and index.html must remain.
        const std::filesystem::path page = previewFolder(window) / "index.htm";
        bool driven = false;
        // The handler is registered before the trigger because the preview is modal and trigger()
        // returns only after Escape closes it. A failing check inside returns from the lambda
        // early and leaves driven false.
        WhenShown("d_Preview", [&](QWidget* dialog) {
            auto* counter = child<QLabel>(dialog, "counterLabel");
            auto* text = child<QPlainTextEdit>(dialog, "previewText");
            auto* html = child<QWebEngineView>(dialog, "previewHtml");
            auto* next = child<QPushButton>(dialog, "nextButton");
            auto* previous = child<QPushButton>(dialog, "previousButton");
            QVERIFY(corvane::test::AccessibilityProblems(dialog).isEmpty());
            // All ten records are counted because the selected-only box is not yet ticked.
            QCOMPARE(counter->text(), QString("1/10"));
            QVERIFY(!previous->isEnabled());
            QVERIFY(text->isReadOnly());
            QCOMPARE(text->toPlainText(), QString("Dear Name 1,\nsee you in City 1.\n"));
            QTRY_COMPARE_WITH_TIMEOUT(pageText(html), QString("Hello Name 1 from City 1"), PageLoadMs);

            Click(dialog, "nextButton");
            QCOMPARE(counter->text(), QString("2/10"));
            QCOMPARE(text->toPlainText(), QString("Dear Name 2,\nsee you in City 2.\n"));
            child<QTabWidget>(dialog, "previewTabs")->setCurrentIndex(1);
            QTRY_COMPARE_WITH_TIMEOUT(pageText(html), QString("Hello Name 2 from City 2"), PageLoadMs);
            QVERIFY(std::filesystem::exists(page));
            // The width and height fields are read after the HTML tab is current and must equal
            // the web view's size.
            QCOMPARE(child<QLineEdit>(dialog, "widthValue")->text().toInt(), html->width());
            QCOMPARE(child<QLineEdit>(dialog, "heightValue")->text().toInt(), html->height());
            dialog->resize(dialog->width() + 50, dialog->height() + 30);
            // Retried because the fields follow the resize only after the layout has updated.
            QTRY_COMPARE(child<QLineEdit>(dialog, "widthValue")->text().toInt(), html->width());
            QVERIFY(html->width() >= 320);

            // Only the selected recipients: 2, 5 and 9.
            Click(dialog, "selectedOnlyCheck");
            // Selected-only starts at record 2. Two Next clicks reach record 9, the last one, so
            // Next is disabled and Previous enabled.
            QCOMPARE(counter->text(), QString("1/3"));
            Click(dialog, "nextButton");
            Click(dialog, "nextButton");
            QCOMPARE(counter->text(), QString("3/3"));
            QVERIFY(!next->isEnabled());
            QVERIFY(previous->isEnabled());
            QTRY_COMPARE_WITH_TIMEOUT(pageText(html), QString("Hello Name 9 from City 9"), PageLoadMs);

            Click(dialog, "headerCheck");
            // With headers shown, From, Subject and To are the first three lines. The merged body
            // follows after a blank line.
            const QStringList lines = text->toPlainText().split('\n');
            QCOMPARE(lines.value(0), QString("From: Sender<me@example.com>"));
            QCOMPARE(lines.value(1), QString("Subject: Hello Name 9"));
            QCOMPARE(lines.value(2), QString("To: user9@example.com"));
            QVERIFY(lines.contains("Content-Transfer-Encoding: 7bit"));
            QVERIFY(text->toPlainText().endsWith("\n\nDear Name 9,\nsee you in City 9.\n"));
            driven = true;
            QTest::keyClick(dialog, Qt::Key_Escape);
        });
        child<QAction>(&window, "actionPreview")->trigger();
        QVERIFY(driven);
        QVERIFY(!std::filesystem::exists(page));
        QVERIFY(std::filesystem::exists(previewFolder(window) / "index.html"));
        // The selected-only choice stays as the database's display mode after the dialog closes.
        QCOMPARE(window.session().database().CurrentDisplayMode(), corvane::db::DisplayMode::Selected);
    }

    void exportHtmlCopiesTheBodyFolderWithItsTags() {
        CCorvaneDlg window;
        openProject(window);
        const QString out = path("html-out");
        // notes.txt is put in the target folder beforehand; it must still be there after the
        // export writes Welcome into it.
        QVERIFY(QDir().mkpath(out + "/Welcome"));
        QVERIFY(!corvane::test::WriteFile(m_home, "html-out/Welcome/notes.txt", "mine").isEmpty());
        // With the HTML tab in front, the export writes the HTML body's folder.
        child<QTabWidget>(&window, "tabs")->setCurrentIndex(1);
        (void)MessageBox::takeShownTexts();
        FileDialog::setNextFileName(out);
        child<QAction>(&window, "actionExportMail")->trigger();
        QCOMPARE(MessageBox::takeShownTexts(), QStringList{"Export completed."});
        QVERIFY(QFile::exists(out + "/Welcome/logo.png"));
        QVERIFY(QFile::exists(out + "/Welcome/notes.txt"));

        QWebEngineView view;
        // The view is the interceptor's parent.
        view.page()->setUrlRequestInterceptor(new corvane::ui::LocalContentInterceptor(&view));
        view.setUrl(QUrl::fromLocalFile(out + "/Welcome/index.html"));
        view.show();
        // The tags come out unmerged: the export copies the body as it is.
        QTRY_COMPARE_WITH_TIMEOUT(pageText(&view), QString("Hello [[Name]] from [[field3]]"), PageLoadMs);
    }

    void exportTextWritesTheBodyAsATxtFile() {
        CCorvaneDlg window;
        openProject(window);
        // The chosen name "mail.doc" is written as mail.txt, and "plain" becomes plain.txt, so the
        // text export always ends in .txt.
        FileDialog::setNextFileName(path("mail.doc"));
        child<QAction>(&window, "actionExportMail")->trigger();
        QVERIFY(!QFile::exists(path("mail.doc")));
        QFile written(path("mail.txt"));
        QVERIFY(written.open(QIODevice::ReadOnly));
        QCOMPARE(written.readAll(), QByteArray("Dear [[Name]],\r\nsee you in [[field3]].\r\n"));

        // The HTML page in front, but a mail without an HTML body: the text goes out.
        window.newMail();
        child<QPlainTextEdit>(&window, "textBodyEdit")->setPlainText("Only [[Mail Address]]");
        child<QTabWidget>(&window, "tabs")->setCurrentIndex(1);
        FileDialog::setNextFileName(path("plain"));
        child<QAction>(&window, "actionExportMail")->trigger();
        QFile plain(path("plain.txt"));
        QVERIFY(plain.open(QIODevice::ReadOnly));
        // No line ending is added after the body's text.
        QCOMPARE(plain.readAll(), QByteArray("Only [[Mail Address]]"));
    }
};

// The moc output is included below because the Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(PreviewExportTest)
#include "PreviewExportTest.moc"
