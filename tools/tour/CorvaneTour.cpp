// corvane-tour DIR: opens every window that exists with sample data in a temporary data folder and writes
// one PNG per window into DIR. Boxes are answered with their default button; nothing waits for a user.
#include "DatabaseFormsTour.h"
#include "HtmlEditTour.h"
#include "ImportPrintTour.h"
#include "PreferencesTour.h"
#include "TextToolsTour.h"
#include "app/Folders.h"
#include "common/LogObserverBridge.h"
#include "common/MessageBox.h"
#include "common/SendObserverBridge.h"
#include "common/d_SendProgressForm.h"
#include "common/d_log.h"
#include "db/TDbData.h"
#include "files/FileCommands.h"
#include "mail/ProjectFile.h"
#include "main/CCorvaneDlg.h"
#include "main/d_EditPassword.h"
#include "main/d_FieldShow.h"
#include "main/d_Password.h"
#include "main/d_StartForm.h"
#include "send/d_Settings.h"
#include "send/d_TimerOn.h"
#include "send/d_Transmission.h"
#include "servers/d_AdvSettings.h"
#include "servers/d_InitialSetup.h"
#include "servers/d_Pop3ServerSetting.h"
#include "servers/d_ServerSettings.h"
#include "settings/PasswordLock.h"
#include "settings/Settings.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <iostream>

namespace {

constexpr int kSettleMs = 400;        // lets a window lay out and paint before its picture is taken
constexpr int kModalWaitMs = 3000;    // how long a command may take to open its dialog
// This value is passed to the PasswordLock made further down, so building the lock stays fast.
constexpr int kTourIterations = 1000; // the tour's lock needs no strong hash

// The output folder is set in main before any picture is taken, and g_written counts the pictures
// saved; that count decides the exit status.
QDir g_output;
int g_written = 0;

// Events are processed repeatedly until `ms` milliseconds have passed, because a single
// processEvents call can return early. During that time layouts, paints and the polling timers of
// the shoot functions get to run.
void settle(int ms = kSettleMs) {
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < ms)
        QApplication::processEvents(QEventLoop::AllEvents, ms);
}

// The widget is rendered with grab() into NAME.png. A failed save is only reported, and the count
// does not change.
void save(QWidget* window, const QString& name) {
    const QString file = g_output.filePath(name + ".png");
    if (window->grab().save(file)) {
        ++g_written;
        std::cout << "wrote " << file.toStdString() << "\n";
    } else {
        std::cerr << "corvane-tour: could not write " << file.toStdString() << "\n";
    }
}

// Shows a modeless window, takes its picture and hides it again.
void shoot(QWidget* window, const QString& name) {
    // The window is hidden again after its picture, so every later window is shown without it.
    window->show();
    window->raise();
    settle();
    save(window, name);
    window->hide();
}

// Runs `open`, which opens a modal dialog, and takes the dialog's picture before cancelling it. A command
// whose dialog does not exist yet opens none: that is said and the tour goes on.
void shootModal(const QString& name, const std::function<void()>& open) {
    // The timer is started before `open` is called because `open` blocks inside the dialog's own
    // event loop. The poll fires inside that loop, takes the picture, and its reject ends the loop
    // so that `open` returns.
    QElapsedTimer waited;
    waited.start();
    bool taken = false;
    QTimer poll;
    poll.setInterval(50);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        // `taken` is set before settle because settle processes events, and that can run this same
        // timeout again. Without the guard, one dialog would be saved twice.
        if (dialog && !taken) {
            taken = true;
            settle();
            save(dialog, name);
            dialog->reject();
        }
        // The timer also stops once three seconds pass with no modal dialog, so a command that
        // shows nothing never leaves it polling.
        if (taken || waited.elapsed() > kModalWaitMs)
            poll.stop();
    });
    poll.start();
    open();
    poll.stop();
    if (!taken)
        std::cerr << "corvane-tour: " << name.toStdString() << " opened no window (not built yet)\n";
}

// The editor's print preview of the recipients: the editor opens, its Print takes every column, the
// preview's picture is taken, then the preview and the editor close.
void shootPrintPreview(QWidget& window) {
    // Each stage is one step: 0 waits for the editor, 1 for the print choice dialog, 2 for the
    // preview window, and 3 means the picture was taken.
    int stage = 0;
    QTimer poll;
    poll.setInterval(100);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* modal = QApplication::activeModalWidget();
        if (stage == 0 && modal && modal->objectName() == "d_EditDialog") {
            stage = 1;
            // Print is triggered later from the event loop, so this timeout returns before Print's
            // own dialog blocks. Giving `modal` as the context drops the call if the editor is
            // gone first.
            QTimer::singleShot(0, modal, [modal] { modal->findChild<QAction*>("actionPrint")->trigger(); });
        } else if (stage == 1 && modal && modal->objectName() == "d_DBPrintSelectForm") {
            stage = 2;
            qobject_cast<QDialog*>(modal)->accept();
        } else if (stage == 2) {
            // The preview is searched for among the top-level windows, not as the active modal
            // widget.
            for (QWidget* top : QApplication::topLevelWidgets())
                if (top->isVisible() && top->objectName() == "CPrintDBGridPVw") {
                    stage = 3;
                    settle(1500);
                    save(top, "CPrintDBGridPVw");
                    // The preview is closed first, and then the editor is rejected. That ends the
                    // modal run started by the trigger below, so shootPrintPreview can return.
                    top->close();
                    if (auto* editor = qobject_cast<QDialog*>(QApplication::activeModalWidget()))
                        editor->reject();
                    break;
                }
        }
    });
    poll.start();
    // The trigger blocks while the editor runs modal, and every stage happens inside it through
    // the poll.
    window.findChild<QAction*>("actionEditDatabase")->trigger();
    poll.stop();
    // The stage number in the message tells which step never came: 0 means the editor never
    // opened.
    if (stage != 3)
        std::cerr << "corvane-tour: the print preview did not open (stage " << stage << ")\n";
}

// The mail preview over the recipients of the editor's picture, with an HTML body: the Text page with its
// header block, then the HTML page of the second recipient.
void shootPreview(CCorvaneDlg& window, const std::filesystem::path& scratch) {
    // The folder's name matches htmlTemplate below, so the saved mail finds its HTML body beside
    // the project file.
    const std::filesystem::path html = scratch / "Spring Sale";
    std::filesystem::create_directories(html);
    std::ofstream(html / "index.html")
        << "<html><body style=\"font-family:sans-serif;background:#f4f7f2\">"
           "<h1 style=\"color:#2e7d32\">Spring is here, [[Name]]!</h1>"
           "<p>Our new seeds and plants have arrived in [[field3]].</p>"
           "<p style=\"background:#2e7d32;color:white;padding:8px;width:12em\">20% off this week</p>"
           "</body></html>";
    // The session's mail is copied and changed here, then saved as a project file. The window
    // reopens that file, so the preview sees it as loaded mail.
    corvane::mail::MailDocument mail = window.session().mail();
    mail.senderAddress = "anna@example.com";
    mail.senderName = "Anna Berg";
    mail.recipient = "[[Mail Address]]";
    mail.subject = "Spring is here, [[Name]]";
    mail.textBody =
        "Dear [[Name]],\r\n\r\nour new seeds have arrived in [[field3]].\r\n\r\nKind regards\r\nAnna";
    mail.htmlTemplate = "Spring Sale";
    const std::filesystem::path project = scratch / "spring.kly";
    // The run stops if either the save reports failure in `.ok` or the window cannot open the
    // saved file.
    if (!corvane::mail::SaveMailFile(project, mail, window.session().codePage(), html,
                                     window.session().database())
             .ok ||
        !window.openProjectFile(QString::fromStdString(project.string()))) {
        std::cerr << "corvane-tour: the preview's mail could not be made\n";
        return;
    }
    bool taken = false;
    QTimer poll;
    poll.setInterval(100);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (taken || !dialog || dialog->objectName() != "d_Preview")
            return;
        taken = true;
        // The header box is ticked before the first picture so that the Text page shows the header
        // block.
        dialog->findChild<QCheckBox*>("headerCheck")->setChecked(true);
        settle();
        save(dialog, "d_Preview");
        // Clicking Next moves from the first recipient to the second. Index 1 of the tabs is the
        // HTML page.
        dialog->findChild<QPushButton*>("nextButton")->click();
        dialog->findChild<QTabWidget*>("previewTabs")->setCurrentIndex(1);
        settle(1500);
        save(dialog, "d_Preview-html");
        dialog->reject();
    });
    poll.start();
    window.findChild<QAction*>("actionPreview")->trigger();
    poll.stop();
    if (!taken)
        std::cerr << "corvane-tour: the preview did not open\n";
}

// The field is looked up by object name, first as a one-line edit and then as a plain-text edit. A
// name that matches neither is reported, and the tour goes on.
void fill(QWidget* window, const char* name, const QString& text) {
    if (auto* line = window->findChild<QLineEdit*>(name))
        line->setText(text);
    else if (auto* plain = window->findChild<QPlainTextEdit*>(name))
        plain->setPlainText(text);
    else
        std::cerr << "corvane-tour: the main window has no field " << name << "\n";
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: corvane-tour OUTPUT-FOLDER\n";
        return 2;
    }
    // Every file of the tour goes into a temporary home; the user's own settings stay untouched.
    QTemporaryDir home;
    if (!home.isValid())
        return 1;
    // Each variable points to a subfolder named after itself, for example HOME becomes TEMP/HOME.
    // This is set before QApplication and resolveFolders, so both read these values.
    for (const char* variable : {"HOME", "XDG_CONFIG_HOME", "XDG_STATE_HOME", "TMPDIR"})
        ::setenv(variable, QDir(home.path()).filePath(variable).toLocal8Bit().constData(), 1);
    ::unsetenv("APPDATA");
    // The folders are created only after every variable is set, using the value just stored in the
    // environment.
    for (const char* variable : {"HOME", "XDG_CONFIG_HOME", "XDG_STATE_HOME", "TMPDIR"})
        QDir().mkpath(QString::fromLocal8Bit(std::getenv(variable)));

    QApplication app(argc, argv);
    g_output = QDir(QString::fromLocal8Bit(argv[1]));
    if (!g_output.mkpath("."))
        return 1;
    corvane::app::setFolders(
        corvane::app::resolveFolders(QCoreApplication::applicationFilePath().toStdString()));
    // Message boxes take their default answer instead of waiting for a click.
    corvane::ui::MessageBox::setAnswerAllWithDefault(true);
    const corvane::app::Folders& folders = corvane::app::folders();

    CCorvaneDlg window;
    // The window starts from a new mail, so the first picture shows empty fields.
    window.newMail();
    shoot(&window, "main-window");
    fill(&window, "senderAddressEdit", "info@example.co.jp");
    fill(&window, "senderNameEdit", "山田 花子");
    fill(&window, "recipientEdit", "[[メール]]");
    fill(&window, "subjectEdit", "[[氏名]] 様、春の新商品のご案内");
    fill(&window, "textBodyEdit",
         "[[氏名]] 様\n\nいつもご利用いただきありがとうございます。\n"
         "春の新商品をご案内いたします。\n\n山田 花子");
    // shoot hides the window after each picture, so it is shown again before the next fill and
    // picture.
    window.show();
    shoot(&window, "main-window-japanese");
    // the same in English, as the manual shows it
    fill(&window, "senderNameEdit", "Anna Berg");
    fill(&window, "senderAddressEdit", "anna@example.com");
    fill(&window, "recipientEdit", "[[Mail Address]]");
    fill(&window, "subjectEdit", "Your garden order, [[Name]]");
    fill(&window, "textBodyEdit",
         "Dear [[Name]],\n\nyour order for [[Product]] has been shipped today.\n\nKind regards\nAnna Berg");
    shoot(&window, "main-window-english");
    window.show();

    // The captions are also used later by the automatic-text and attachment dialogs.
    corvane::ui::d_FieldShow fields(&window);
    std::vector<std::string> captions;
    for (const char* caption : {"氏名", "メール", "会社", "部署", "電話"})
        captions.emplace_back(caption);
    constexpr int kDatabaseFields = 20;
    // The list is padded from five captions to twenty. At size 5 the next caption is "Field 6",
    // and the last is "Field 20".
    while (captions.size() < kDatabaseFields)
        captions.push_back("Field " + std::to_string(captions.size() + 1));
    // Four more captions follow the twenty database fields, making 24 in all.
    for (const char* caption : {"Date", "Text 1", "Text 2", "Text 3"})
        captions.emplace_back(caption);
    fields.setCaptions(captions);
    shoot(&fields, "d_FieldShow");

    // Sending and the servers. The settings here are the tour's own: nothing is written where it matters.
    corvane::settings::Settings serverSettings;
    serverSettings.smtpServer = "smtp.example.co.jp";
    serverSettings.from = "info@example.co.jp";
    corvane::mail::ProjectServerSettings project;
    const std::filesystem::path tourSettings = folders.temp / "tour-settings.ini";
    const std::filesystem::path tourLog = folders.temp / "tour-log.txt";
    {
        corvane::ui::d_ServerSettings servers(serverSettings, project, tourSettings, tourLog, &window);
        shoot(&servers, "d_ServerSettings");
        corvane::servers::AdvancedValues advanced;
        std::string user = "info", secret;
        corvane::ui::d_AdvSettings advancedDialog(advanced, user, secret, &window);
        shoot(&advancedDialog, "d_AdvSettings");
        corvane::ui::d_InitialSetup setup(serverSettings, tourSettings, tourLog, &window);
        shoot(&setup, "d_InitialSetup");
        corvane::mailbox::Pop3Account account;
        account.server = "pop.example.co.jp";
        account.user = "info";
        corvane::ui::d_Pop3ServerSetting pop(
            corvane::mailbox::Pop3FormKind::ServerSettings,
            corvane::mailbox::Pop3FormOf(corvane::mailbox::Pop3FormKind::ServerSettings, account), tourLog,
            {}, &window);
        shoot(&pop, "d_Pop3ServerSetting");
        corvane::ui::d_Transmission transmission(
            {"お得意様", "Press"}, &window, [](const corvane::transmit::TransmissionChoice& choice) {
                // The count shown is picked by the mode's integer value: mode 0 gives 1204 and
                // mode 4 gives 0.
                constexpr std::int64_t counts[] = {1204, 1187, 312, 86, 0};
                return std::optional<std::int64_t>(counts[static_cast<int>(choice.mode)]);
            });
        shoot(&transmission, "d_Transmission");
        corvane::ui::SendObserverBridge sendBridge(&window);
        corvane::ui::d_SendProgressForm progress(
            sendBridge, [] {}, &window);
        shoot(&progress, "d_SendProgressForm");
        corvane::ui::LogObserverBridge logBridge;
        corvane::ui::d_log log(serverSettings, logBridge, &window);
        shoot(&log, "d_log");
    }

    d_StartForm start(folders.settingsFile(), &window);
    shoot(&start, "d_StartForm");

    // The lock lives in the temporary folder, so the user's own password lock is never read or
    // changed.
    corvane::settings::PasswordLock lock(folders.temp / "tour-lock.conf", kTourIterations);
    d_Password password(lock, d_Password::Purpose::Startup);
    shoot(&password, "d_Password");
    d_Password current(lock, d_Password::Purpose::CurrentPassword);
    shoot(&current, "d_Password-current");
    d_EditPassword edit;
    shoot(&edit, "d_EditPassword");

    // The template folder is created before the two template dialogs list it.
    const std::filesystem::path templates = folders.data / "Template";
    std::filesystem::create_directories(templates);
    shootModal("SelTemp", [&] { (void)corvane::ui::ChooseTemplate(&window, templates); });
    shootModal("d_SSTemplate", [&] { (void)corvane::ui::AskTemplatePath(&window, templates); });
    // The automatic texts' dialog lists a field's values from a database that is not attached here.
    corvane::db::DbConfig dbConfig;
    dbConfig.stateFolder = folders.state;
    dbConfig.dbLogFile = folders.dbLogFile();
    dbConfig.lockFolder = folders.state / "firebird-lock";
    corvane::db::TDbData database(dbConfig);
    corvane::mail::AutomaticTexts texts = corvane::mail::NewAutomaticTexts();
    shootModal("d_AutomaticText",
               [&] { (void)corvane::ui::EditAutomaticText(&window, texts, 0, captions, database); });
    // This Settings object is a fresh one, separate from serverSettings above.
    corvane::settings::Settings settings;
    shootModal("d_AttachmentAllocation",
               [&] { (void)corvane::ui::EditAttachmentAllocation(&window, settings, captions); });
    corvane::mail::TimerSettings timer;
    shootModal("d_Settings", [&] { (void)corvane::ui::EditTimerSettings(&window, timer); });
    // The time is set only after the settings dialog's picture, so that dialog showed the
    // defaults. The countdown then counts toward 9:30.
    timer.hour = 9;
    timer.minute = 30;
    corvane::ui::d_TimerOn countdown(timer, corvane::transmit::SystemTimerClock(), &window);
    shoot(&countdown, "d_TimerOn"); // modeless here: its Cancel would ask a question

    // Each helper gets shootModal, so its dialogs are pictured and cancelled in the same way as
    // the ones above.
    corvane::tour::TourDatabaseForms(&window, folders.state / "editor-forms", shootModal);
    corvane::tour::TourImportAndPrintForms(&window, shootModal);
    corvane::tour::TourTextTools(&window, shootModal);
    corvane::tour::TourHtmlEditing(&window, folders, shootModal);
    corvane::tour::TourPreferences(&window, folders.settingsFile(), shootModal);
    // The database editor over a few Japanese recipients, one group and a failed send result.
    corvane::db::TDbData& recipients = window.session().database();
    const char* people[][3] = {
        {"taro@example.jp", "山田 太郎", "東京"},   {"hanako@example.jp", "佐藤 花子", "大阪"},
        {"ichiro@example.jp", "鈴木 一郎", "京都"}, {"yuki@example.jp", "高橋 ゆき", "東京"},
        {"ken@example.com", "Ken Smith", "London"}, {"marie@example.fr", "Marie Dupont", "Paris"},
    };
    for (const auto& person : people)
        recipients.InsertRecord(corvane::db::RecordFields{person[0], person[1], person[2]});
    recipients.AddGroup("東京のお客様");
    recipients.AddGroup("Newsletter");
    // Records 2 and 5 get send-result flags 1 and 2, so the editor's picture shows rows with
    // differing results.
    recipients.SetRecordFlag(2, corvane::db::TDbData::Flag::SendResult, 1);
    recipients.SetRecordFlag(5, corvane::db::TDbData::Flag::SendResult, 2);
    // The editor is pictured once here, and shootPrintPreview opens it again for the print path.
    shootModal("d_EditDialog", [&] { window.findChild<QAction*>("actionEditDatabase")->trigger(); });
    shootPrintPreview(window);
    shootPreview(window, folders.state / "preview-mail");

    std::cout << g_written << " pictures in " << g_output.absolutePath().toStdString() << "\n";
    // The run counts as failed only when no picture at all was written.
    return g_written > 0 ? 0 : 1;
}
