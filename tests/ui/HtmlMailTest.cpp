// HTML mail as a user makes it from the main window: a shipped template chosen in the library, a picture
// replaced by a PNG fitted in Graphic Edit, a background set to a web address, a headline made bold and a
// link, the result in the HTML tab, saved in the project and sent (previewed through corvane-cli) with the
// new picture as an inline part. Every shipped template walked without changes gives its page back; the
// library window lists, chooses and deletes templates; "Rich Text" starts from the built-in template.
#include "WindowTestSupport.h"

#include "app/FolderHelpers.h"
#include "common/FileDialog.h"
#include "common/MessageBox.h"
#include "html/TemplateLibrary.h"
#include "html/d_FormEdit.h"
#include "html/d_HTMLTempSelect.h"
#include "main/CCorvaneDlg.h"
#include "main/MailPanel.h"

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTextEdit>
#include <QTreeWidget>
#include <QWebEnginePage>
#include <QWebEngineView>
#include <QtTest>

#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>

using corvane::test::Click;
using corvane::test::WhenShown;
using corvane::ui::FileDialog;
using corvane::ui::MessageBox;
namespace fs = std::filesystem;

namespace {

// One wait limit in milliseconds, shared by every wait on the web view, for reading a page and for
// the retried page check.
constexpr int PageLoadMs = 20000;

// Reads the whole file as raw bytes, so page text is compared byte for byte. A file that cannot be
// opened gives an empty string, and the comparison then fails instead of throwing.
std::string ReadAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Searches the whole tree for an exact label and returns the first match, or nullptr. Callers
// check for nullptr to prove that an entry is absent.
QTreeWidgetItem* FindItem(QTreeWidget* tree, const QString& label) {
    const QList<QTreeWidgetItem*> found = tree->findItems(label, Qt::MatchExactly | Qt::MatchRecursive);
    return found.isEmpty() ? nullptr : found.front();
}

/// Types `text`, which may hold characters no key of the test keyboard has (as an input method does).
void TypeText(QWidget* widget, const QString& text) {
    // Each character goes as a key event whose key is Key_unknown and whose text is the character
    // itself, so the widget inserts it from the event text alone.
    for (const QChar c : text)
        QTest::sendKeyEvent(QTest::Click, widget, Qt::Key_unknown, QString(c), Qt::NoModifier);
}

/// Clicks "Next>>" until the editor closes with "Done"; false when it did not within `limit` steps.
bool WalkToDone(QWidget* editor, int limit = 40) {
    auto* next = editor->findChild<QPushButton*>("nextButton");
    // The loop stops as soon as the editor hides. The limit ends a walk that never reaches "Done",
    // and the result is then false.
    for (int i = 0; i < limit && editor->isVisible(); ++i)
        next->click();
    return !editor->isVisible();
}

} // namespace

class HtmlMailTest : public QObject {
    Q_OBJECT
private:
    // One temporary home for the whole test case. initTestCase fills it, and every test reads the
    // project, database and picture from it.
    QTemporaryDir m_home;

    QString path(const QString& name) const { return m_home.filePath(name); }
    static QString pageText(QWebEngineView* view) {
        // The answer lives in a shared pointer because toPlainText answers later through a
        // callback. If the wait times out first, a late callback still writes into live memory and
        // not into a finished stack frame.
        auto answer = std::make_shared<std::optional<QString>>();
        view->page()->toPlainText([answer](const QString& text) { *answer = text.trimmed(); });
        (void)QTest::qWaitFor([&] { return answer->has_value(); }, PageLoadMs);
        return answer->value_or(QString());
    }
    /// Chooses `name` in the library window once it shows, with the keyboard's Enter.
    static void chooseInLibrary(const QString& name) {
        // The handler is registered before the library window opens, and it runs once that window
        // shows. Choosing the item must enable "Next" before Return accepts it.
        WhenShown("d_HTMLTempSelect", [name](QWidget* dialog) {
            auto* tree = dialog->findChild<QTreeWidget*>("templateTree");
            QTreeWidgetItem* item = FindItem(tree, name);
            QVERIFY2(item, qPrintable(name));
            tree->setCurrentItem(item);
            QVERIFY(dialog->findChild<QPushButton*>("nextButton")->isEnabled());
            QTest::keyClick(tree, Qt::Key_Return);
        });
    }

private slots:
    void initTestCase() {
        QVERIFY(m_home.isValid());
        // The application folders are pointed into the temporary home first, so the CLI runs and
        // every window below share them.
        corvane::test::UseFoldersIn(m_home);
        // Message boxes are answered with their default, so no test blocks on one unless it sets
        // an answer itself.
        MessageBox::setAnswerAllWithDefault(true);
        QVERIFY(!corvane::test::WriteFile(m_home, "people.csv", "Mail Address,Name\nann@example.com,Ann\n")
                     .isEmpty());
        QVERIFY(!corvane::test::WriteFile(m_home, "body.txt", "Dear [[Name]],\r\n").isEmpty());
        using corvane::test::RunCli;
        // The CLI builds the fixtures in order: the database, then the CSV imported with its
        // header row, then a project that uses both. The recipient [[Mail Address]] and the body's
        // [[Name]] refer to the CSV's columns.
        QVERIFY(RunCli({"db", "create", path("people.klb")}));
        QVERIFY(RunCli({"import", path("people.klb"), path("people.csv"), "--header"}));
        QVERIFY(RunCli({"project", "create", path("news.kly"), "--sender-address", "me@example.com",
                        "--sender-name", "Me", "--recipient", "[[Mail Address]]", "--subject", "News",
                        "--body-file", path("body.txt"), "--db", path("people.klb")}));
        // A 400x300 picture for a 536x220 frame: wider frame, taller picture, so Graphic Edit has
        // to fit it.
        QImage picture(400, 300, QImage::Format_RGB32);
        picture.fill(QColor(0, 90, 200));
        QVERIFY(picture.save(path("photo.png")));
    }

    void aTemplateIsEditedStepByStepSavedAndSent() {
        CCorvaneDlg window;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QVERIFY(window.openProjectFile(path("news.kly")));
        QVERIFY(!window.findChild<QAction*>("actionEditHtmlTemplate")->isEnabled());

        chooseInLibrary("Announcement");
        bool walked = false;
        // The editor is driven from inside this handler because it runs modally. The trigger call
        // below returns only after the editor has closed, and `walked` is checked then.
        WhenShown("d_FormEdit", [&](QWidget* editor) {
            QVERIFY(corvane::test::AccessibilityProblems(editor).isEmpty());
            auto* caption = editor->findChild<QLabel*>("caption");
            auto* text = editor->findChild<QTextEdit*>("richText");
            auto* next = editor->findChild<QPushButton*>("nextButton");
            QCOMPARE(caption->text(), QString("Colour of the page around the announcement"));
            // On the first step there is nowhere to go back to, and no picture to choose.
            QVERIFY(!editor->findChild<QPushButton*>("backButton")->isEnabled());
            QVERIFY(!editor->findChild<QPushButton*>("selectButton")->isEnabled());
            Click(editor, "nextButton");

            // the headline's background becomes a picture on the web
            QVERIFY(editor->findChild<QPushButton*>("urlButton")->isEnabled());
            // Registered before urlButton is clicked, so the address window is answered the moment
            // it opens.
            WhenShown("d_UrlSetting", [](QWidget* dialog) {
                auto* url = dialog->findChild<QLineEdit*>("url");
                QVERIFY(url->text().isEmpty()); // a file of the template is no web address to start from
                url->setText("https://example.com/paper.jpg");
                QTest::keyClick(url, Qt::Key_Return);
            });
            Click(editor, "urlButton");
            Click(editor, "nextButton");

            // the headline: bold and a link
            QCOMPARE(caption->text(), QString("Headline of the announcement"));
            QVERIFY(text->isEnabled());
            text->setFocus();
            // Ctrl+End followed by Shift+Home selects exactly the last line, so only that line
            // takes the style.
            QTest::keyClick(text, Qt::Key_End, Qt::ControlModifier); // the last line, not bold yet
            QTest::keyClick(text, Qt::Key_Home, Qt::ShiftModifier);
            WhenShown("d_TextStyle", [](QWidget* dialog) {
                Click(dialog, "bold");
                QTest::keyClicks(dialog->findChild<QLineEdit*>("link"), "https://example.com/news");
                Click(dialog, "okButton");
            });
            Click(editor, "styleButton");
            // Two steps on from the headline comes the picture step, whose caption is checked
            // next.
            Click(editor, "nextButton");
            Click(editor, "nextButton");

            // the picture: a PNG fitted into the template's frame
            QCOMPARE(caption->text(), QString("Picture of what is new (536 x 220 pixels)"));
            // Queued before selectButton, so the file dialog returns the PNG without being shown.
            FileDialog::setNextFileName(path("photo.png"));
            WhenShown("d_GraphicEdit", [](QWidget* dialog) {
                QCOMPARE(dialog->findChild<QLabel*>("frameText")->text(), QString("536x220"));
                Click(dialog, "magnifyButton");
                Click(dialog, "okButton");
            });
            Click(editor, "selectButton");
            QCOMPARE(next->text(), QString("&Next>>"));
            // Going back and then forward again must keep the fitted picture and not restore the
            // template's own.
            Click(editor, "backButton"); // back and forth keeps the new picture
            Click(editor, "nextButton");
            walked = WalkToDone(editor);
        });
        // Opens the library, then the editor. Both answer through the handlers queued above, and
        // the call returns once they have closed.
        window.findChild<QAction*>("actionSelectHtmlTemplate")->trigger();
        QVERIFY(walked);

        const auto& mail = window.session().mail();
        QCOMPARE(mail.htmlTemplate, std::string("Announcement"));
        const fs::path preview = corvane::app::MainPreviewFolder(window.session().folders());
        const std::string page = ReadAll(preview / "index.html");
        // The chosen web address is expected to appear in the page as a background attribute.
        QVERIFY(page.find("background=\"https://example.com/paper.jpg\"") != std::string::npos);
        // Only the selected last line gets the link and <b>. The <!string-end> marker that closes
        // the editable text stays just after the link.
        QVERIFY(
            page.find("<a href=\"https://example.com/news\"><font size=\"4\" color=\"#F3EAFB\"><b>Faster, "
                      "simpler and ready for you today.</b></font></a><!string-end>") != std::string::npos);
        QVERIFY(page.find("<b>ANNOUNCING") != std::string::npos); // the rest keeps its style
        // The fitted picture is named with 14 digits and .jpg and carries the frame's size,
        // 536x220. The captured name is used below to open the file and to look it up in the file
        // list.
        const QRegularExpression fitted("<img src=\"(\\d{14}\\.jpg)\" width=\"536\" height=\"220\"");
        const QRegularExpressionMatch match = fitted.match(QString::fromStdString(page));
        QVERIFY2(match.hasMatch(), page.c_str());
        const std::string picture = match.captured(1).toStdString();
        QCOMPARE(QImage(QString::fromStdString((preview / picture).string())).size(), QSize(536, 220));
        const auto has = [&mail](const std::string& name) {
            return std::find(mail.htmlFileList.begin(), mail.htmlFileList.end(), name) !=
                   mail.htmlFileList.end();
        };
        QVERIFY(has(picture) && has("index.html"));
        // The picture that was replaced must be gone from both the mail's file list and the
        // preview folder.
        QVERIFY(!has("feature.jpg") && !has("hero.jpg") && !fs::exists(preview / "feature.jpg"));
        QVERIFY(!fs::exists(preview / "Temp.html"));
        // Leftover working files are checked for: no Temp.html in the preview, and an empty wizard
        // preview folder.
        QVERIFY(corvane::app::ListFolderFiles(corvane::app::WizardPreviewFolder(window.session().folders()))
                    .empty());

        auto* panel = window.findChild<corvane::ui::MailPanel*>();
        // After the editor closes, the panel is expected to show its HTML tab. The page text is
        // read again and again until it arrives or PageLoadMs runs out.
        QCOMPARE(panel->tabs()->currentWidget(), static_cast<QWidget*>(panel->htmlView()));
        QTRY_VERIFY_WITH_TIMEOUT(pageText(panel->htmlView()).contains("Something new is here"), PageLoadMs);
        QVERIFY(window.findChild<QAction*>("actionEditHtmlTemplate")->isEnabled());
        QVERIFY(window.session().saveTo(path("news.kly").toStdString()));

        // reopened, the project holds the same page and files
        CCorvaneDlg again;
        // The second window shares the same folders, so `preview` still points at the folder the
        // reopened project writes.
        QVERIFY(again.openProjectFile(path("news.kly")));
        QCOMPARE(again.session().mail().htmlTemplate, std::string("Announcement"));
        // Reopening must give back the same page byte for byte, along with the fitted picture.
        QCOMPARE(ReadAll(preview / "index.html"), page);
        QVERIFY(fs::exists(preview / picture));

        // as sent: the new picture is an inline part that the page names by its Content-ID
        QByteArray sent;
        // Produces the message for record 1 and captures it in `sent`.
        QVERIFY(corvane::test::RunCli({"preview", path("news.kly"), "--record", "1"}, {}, &sent));
        const QString message = QString::fromUtf8(sent);
        QVERIFY2(message.contains("multipart/related"), qPrintable(message.left(2000)));
        QString flat = message; // the HTML part may be quoted-printable
        // Quoted-printable soft line breaks are removed and =3D becomes =, so that the
        // src="cid:..." attributes can be matched. The Content-ID headers are searched for in the
        // raw message.
        flat.remove("=\r\n").remove("=\n").replace("=3D", "=");
        const QRegularExpression cid("src=\"cid:([^\"]+)\"");
        QRegularExpressionMatchIterator ids = cid.globalMatch(flat);
        QVERIFY(ids.hasNext());
        bool named = false;
        while (ids.hasNext())
            named = named ||
                    message.contains("Content-ID: <" + ids.next().captured(1) + ">", Qt::CaseInsensitive);
        QVERIFY2(named, qPrintable(message.left(4000)));
        QVERIFY(message.contains("image/jpeg"));
    }

    // Each template is opened and walked to Done with no edits. Its page in the preview must then
    // equal the library's index.html byte for byte.
    void everyShippedTemplateWalkedUnchangedKeepsItsPage() {
        CCorvaneDlg window;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // Shipped templates are read from "HTML TEMPLATE" in the application folder, one subfolder
        // per template name.
        const fs::path library = window.session().folders().application / "HTML TEMPLATE";
        const fs::path preview = corvane::app::MainPreviewFolder(window.session().folders());
        for (const char* name : {"Announcement", "Invitation", "Newsletter", "Test"}) {
            chooseInLibrary(name);
            bool walked = false;
            WhenShown("d_FormEdit", [&walked](QWidget* editor) { walked = WalkToDone(editor); });
            window.findChild<QAction*>("actionSelectHtmlTemplate")->trigger();
            QVERIFY2(walked, name);
            QCOMPARE(ReadAll(preview / "index.html"), ReadAll(library / name / "index.html"));
            QCOMPARE(window.session().mail().htmlTemplate, std::string(name));
        }
    }

    void richTextStartsFromTheBuiltInTemplate() {
        CCorvaneDlg window;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        bool typed = false;
        // Rich Text opens the editor with a single step: the button reads "Done" and the text box
        // has focus.
        WhenShown("d_FormEdit", [&typed](QWidget* editor) {
            auto* text = editor->findChild<QTextEdit*>("richText");
            editor->activateWindow();
            QVERIFY(QTest::qWaitForWindowActive(editor));
            QCOMPARE(editor->focusWidget(), static_cast<QWidget*>(text));
            QCOMPARE(editor->findChild<QPushButton*>("nextButton")->text(), QString("&Done"));
            // Ctrl+A selects everything, so the typed text replaces the template's text.
            QTest::keyClick(text, Qt::Key_A, Qt::ControlModifier);
            QTest::keyClicks(text, "Hello & welcome");
            QTest::keyClick(text, Qt::Key_Return);
            QTest::keyClicks(text, "second line");
            QTest::keyClick(text, Qt::Key_N, Qt::AltModifier); // no button has Alt+N here: nothing typed
            QCOMPARE(text->toPlainText(), QString("Hello & welcome\nsecond line"));
            Click(editor, "nextButton"); // "Done"
            typed = !editor->isVisible();
        });
        window.findChild<corvane::ui::MailPanel*>()->richTextButton()->click();
        QVERIFY(typed);
        QCOMPARE(window.session().mail().htmlTemplate, std::string("HTML Text"));
        const std::string page =
            ReadAll(corvane::app::MainPreviewFolder(window.session().folders()) / "index.html");
        // In the page, "&" is expected as &amp; and the typed Return as <br>.
        QVERIFY2(page.find(">Hello &amp; welcome<br>second line<!string-end>") != std::string::npos,
                 page.c_str());

        // "Rich Text" again edits that mail; Cancel after a change asks first and keeps it on No
        WhenShown("d_FormEdit", [](QWidget* editor) {
            // The second opening starts from the text saved above, so it edits the same mail.
            auto* text = editor->findChild<QTextEdit*>("richText");
            QVERIFY(text->toPlainText().startsWith("Hello & welcome"));
            QTest::keyClicks(text, "x");
            // Escape after a change asks first. "No" keeps the editor open, and "Yes" then closes
            // it with nothing saved, so the page stays as it was.
            MessageBox::setNextAnswer(QMessageBox::No);
            QTest::keyClick(editor, Qt::Key_Escape);
            QVERIFY(editor->isVisible());
            MessageBox::setNextAnswer(QMessageBox::Yes);
            QTest::keyClick(editor, Qt::Key_Escape);
        });
        window.findChild<corvane::ui::MailPanel*>()->richTextButton()->click();
        QCOMPARE(ReadAll(corvane::app::MainPreviewFolder(window.session().folders()) / "index.html"), page);
    }

    void aTemplateInShiftJisIsEditedAndKeptAsUtf8() {
        CCorvaneDlg window;
        const corvane::app::Folders& folders = window.session().folders();
        QTemporaryDir library;
        QVERIFY(library.isValid());
        // "日本語" in Shift_JIS, with the caption "本文"
        const std::string page = "<html><head><meta http-equiv=\"Content-Type\" content=\"text/html; "
                                 "charset=Shift_JIS\"></head><body><!string=\"\x96\x7b\x95\xb6\">"
                                 "\x93\xfa\x96\x7b\x8c\xea<!string-end></body></html>";
        // Written in binary so the bytes reach the file unchanged.
        std::ofstream(fs::path(library.path().toStdString()) / "index.html", std::ios::binary) << page;
        // Copies the template folder into the working folder. `complete` must be true before the
        // editor is built from `fileList`.
        const corvane::html::WorkingCopy copy =
            corvane::html::PrepareWorkingFolder(folders, library.path().toStdString(), "");
        QVERIFY(copy.complete);
        // The editor is built directly, with no main window.
        corvane::ui::d_FormEdit editor(folders, "", copy.fileList, QFont("Courier", 12));
        editor.show();
        QVERIFY(QTest::qWaitForWindowExposed(&editor));
        // The caption is taken from the <!string="..."> attribute of the page, and the text from
        // between that marker and <!string-end>.
        QCOMPARE(editor.findChild<QLabel*>("caption")->text(), QString::fromUtf8("本文"));
        auto* text = editor.findChild<QTextEdit*>("richText");
        QCOMPARE(text->toPlainText(), QString::fromUtf8("日本語"));
        QTest::keyClick(text, Qt::Key_End, Qt::ControlModifier);
        // TypeText is used because these characters have no key on the test keyboard.
        TypeText(text, QString::fromUtf8("です €"));
        Click(&editor, "nextButton");
        QVERIFY(!editor.isVisible());
        // UTF-8 as the mail takes it, and saying so
        const std::string written = ReadAll(corvane::app::MainPreviewFolder(folders) / "index.html");
        // The saved page must declare UTF-8 and hold the caption and the extended text in UTF-8.
        QVERIFY(written.find("charset=UTF-8") != std::string::npos);
        QVERIFY(written.find("<!string=\"本文\">日本語です €<!string-end>") != std::string::npos);
    }

    void theLibraryListsChoosesAndDeletesTemplates() {
        QTemporaryDir library;
        QVERIFY(library.isValid());
        // Shop/Summer/preview is a folder inside a template, and Shop/Preview is a folder at the
        // group level. Empty has no page. Only Spring and Summer get an index.html.
        for (const char* folder :
             {"Shop/Spring", "Shop/Summer", "Shop/Summer/preview", "Shop/Preview", "Empty"})
            QVERIFY(QDir(library.path()).mkpath(folder));
        for (const char* page : {"Shop/Spring/index.html", "Shop/Summer/index.html"})
            QVERIFY(!corvane::test::WriteFile(library, page, "<html></html>").isEmpty());
        // "Summer" is the name of the mail's current template. The dialog is expected to select
        // that entry on opening.
        corvane::ui::d_HTMLTempSelect dialog(library.path().toStdString(), "Summer");
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        QVERIFY(corvane::test::AccessibilityProblems(&dialog).isEmpty());
        auto* tree = dialog.findChild<QTreeWidget*>("templateTree");
        auto* next = dialog.findChild<QPushButton*>("nextButton");
        auto* remove = dialog.findChild<QPushButton*>("deleteButton");
        QCOMPARE(tree->topLevelItem(0)->text(0), QString("HTML Template List"));
        QCOMPARE(tree->currentItem()->text(0), QString("Summer")); // the mail's template, found by name
        // The group-level "Preview" is expected in the list, but a template's own "preview" folder
        // is not.
        QVERIFY(FindItem(tree, "Preview") && !FindItem(tree, "preview"));
        QVERIFY(next->isEnabled() && remove->isEnabled());
        // A folder without index.html can be selected, but neither Next nor Delete is allowed on
        // it.
        tree->setCurrentItem(FindItem(tree, "Empty"));
        QVERIFY(!next->isEnabled() && !remove->isEnabled());
        tree->setCurrentItem(FindItem(tree, "Spring"));
        // Answering "No" must leave the folder on disk. Answering "Yes" removes both the folder
        // and its entry.
        MessageBox::setNextAnswer(QMessageBox::No);
        Click(&dialog, "deleteButton");
        QVERIFY(QDir(library.filePath("Shop/Spring")).exists());
        MessageBox::setNextAnswer(QMessageBox::Yes);
        Click(&dialog, "deleteButton");
        QVERIFY(!QDir(library.filePath("Shop/Spring")).exists());
        QVERIFY(!FindItem(tree, "Spring") && FindItem(tree, "Summer"));
        // After the deletion nothing is selected, so both buttons are disabled again.
        QVERIFY(!next->isEnabled() && !remove->isEnabled());
        tree->setCurrentItem(FindItem(tree, "Summer"));
        QTest::keyClick(tree, Qt::Key_Return);
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QCOMPARE(dialog.chosenName(), std::string("Summer"));
        // The chosen folder is compared with a trailing slash, so it must be given in that same
        // form.
        QCOMPARE(dialog.chosenFolder(), fs::path(library.filePath("Shop/Summer/").toStdString()));
    }
};

QTEST_MAIN(HtmlMailTest)
#include "HtmlMailTest.moc"
