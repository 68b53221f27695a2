// The same send of personalised mails to Postfix's smtp-sink on 127.0.0.1 started twice: from the main
// window (offscreen: the Send button, the Transmission dialog's OK, the progress window and the summary
// box) and through corvane-cli send, in the same run on the same project. Each side counts from opening
// the project to the end of the run, so both include reading the project and its records.
//
//   window_send_bench [mails]      (default 20000)
//
// Goal: the window's rate at least 90% of corvane-cli's (progress updates must not slow sending). Each
// side runs twice, alternating; the fastest run of each side counts. Needs /usr/sbin/smtp-sink (package
// postfix). Every file of the run lives in a temporary folder removed at the end.

#include "BenchSupport.h"
#include "SmtpSink.h"

#include "common/MessageBox.h"
#include "main/CCorvaneDlg.h"
#include "send/SendCommands.h"
#include "send/d_Transmission.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QEventLoop>
#include <QProcess>
#include <QPushButton>
#include <QTimer>

#include <cstdio>
#include <fstream>
#include <optional>

namespace fs = std::filesystem;
using namespace corvane::bench;

namespace {

constexpr double GoalShare = 0.90;
constexpr int CliTimeoutMs = 30 * 60 * 1000;

bool Cli(const QStringList& args, const QByteArray& input = {}) {
    QProcess program;
    program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    program.setStandardOutputFile(QProcess::nullDevice());
    program.start(CORVANE_CLI_PROGRAM, args);
    program.write(input);
    program.closeWriteChannel();
    return program.waitForFinished(CliTimeoutMs) && program.exitStatus() == QProcess::NormalExit &&
           program.exitCode() == 0;
}

/// Seconds of `corvane-cli send` on the project, or nothing when it failed.
std::optional<double> CliRun(const fs::path& project) {
    QProcess program;
    program.setStandardOutputFile(QProcess::nullDevice());
    program.setStandardErrorFile(QProcess::nullDevice());
    const Clock::time_point start = Clock::now();
    program.start(CORVANE_CLI_PROGRAM, {"send", QString::fromStdString(project.string())});
    if (!program.waitForFinished(CliTimeoutMs) || program.exitCode() != 0)
        return std::nullopt;
    return Seconds(start);
}

/// Presses OK in the Transmission dialog as soon as it is open.
void AcceptTransmissionDialog() {
    QTimer::singleShot(0, [] {
        auto* dialog = qobject_cast<corvane::ui::d_Transmission*>(QApplication::activeModalWidget());
        if (!dialog)
            return AcceptTransmissionDialog();
        dialog->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
    });
}

/// Seconds from opening the project in the main window to the summary box, or nothing when it failed.
std::optional<double> WindowRun(const fs::path& project) {
    const Clock::time_point start = Clock::now();
    CCorvaneDlg window;
    window.show();
    if (!window.openProjectFile(QString::fromStdString(project.string())))
        return std::nullopt;
    QEventLoop loop;
    QObject::connect(&window.sendCommands(), &corvane::ui::SendCommands::runEnded, &loop, &QEventLoop::quit);
    corvane::ui::MessageBox::setNextAnswer(QMessageBox::Yes); // "Send 20,000 mails to ...?"
    corvane::ui::MessageBox::setNextAnswer(QMessageBox::Ok);  // the summary box
    AcceptTransmissionDialog();
    window.findChild<QPushButton*>("sendButton")->click();
    if (!window.sendCommands().running())
        return std::nullopt;
    loop.exec();
    const double seconds = Seconds(start);
    const bool complete = corvane::ui::MessageBox::takeShownTexts().join("").contains("complete");
    window.close();
    return complete ? std::optional<double>(seconds) : std::nullopt;
}

} // namespace

int main(int argc, char** argv) {
    const long count = argc > 1 ? std::atol(argv[1]) : 20000;
    if (count <= 0) {
        std::fprintf(stderr, "usage: window_send_bench [mails]\n");
        return 2;
    }
    if (::access(SmtpSink, X_OK) != 0) {
        std::fprintf(stderr, "%s is missing (package postfix)\n", SmtpSink);
        return 1;
    }
    char folder[] = "/tmp/corvane-window-send-bench-XXXXXX";
    if (::mkdtemp(folder) == nullptr)
        return 1;
    const fs::path root = folder;
    // Nothing of the run may reach the user's own folders; corvane-cli inherits the same.
    ::setenv("APPDATA", (root / "data").c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", (root / "config").c_str(), 1);
    ::setenv("XDG_STATE_HOME", (root / "state").c_str(), 1);
    ::setenv("TMPDIR", root.c_str(), 1);
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    corvane::ui::MessageBox::setAnswerAllWithDefault(true);

    int status = 1;
    {
        Sink sink(root / "smtp-sink.txt");
        std::ofstream csv(root / "recipients.csv");
        csv << "Mail Address,Name\n";
        for (long i = 1; i <= count; ++i)
            csv << "user" << i << "@example.com,Name " << i << "\n";
        csv.close();
        std::ofstream(root / "body.txt") << "Dear [[Name]],\nour new products are online.\nBest regards\n";
        const QString db = QString::fromStdString((root / "r.klb").string());
        const fs::path project = root / "p.kly";
        const bool prepared =
            sink.port() > 0 && Cli({"db", "create", db}) &&
            Cli({"import", db, QString::fromStdString((root / "recipients.csv").string()), "--header"}) &&
            Cli({"project", "create", QString::fromStdString(project.string()), "--sender-address",
                 "sales@example.com", "--sender-name", "Sales", "--recipient", "[[Mail Address]]",
                 "--subject", "New season offers for [[Name]]", "--body-file",
                 QString::fromStdString((root / "body.txt").string()), "--db", db}) &&
            Cli({"settings", "set", "SETUP", "SMTPServer", "127.0.0.1"}) &&
            Cli({"settings", "set", "SETUP", "SMTPPort", QString::number(sink.port())});
        if (!prepared) {
            std::fprintf(stderr, "window_send_bench: the sink, project or settings could not be made\n");
        } else {
            std::printf("window_send_bench: %ld mails to smtp-sink on 127.0.0.1:%d, files in %s\n", count,
                        sink.port(), root.c_str());
            std::optional<double> bestCli, bestWindow;
            bool failed = false;
            for (const bool window : {false, true, true, false}) {
                const std::optional<double> seconds = window ? WindowRun(project) : CliRun(project);
                if (!seconds) {
                    std::fprintf(stderr, "window_send_bench: the %s run failed\n", window ? "window" : "cli");
                    failed = true;
                    break;
                }
                std::printf("  %-12s %8.2f s  %8.0f mails/s\n", window ? "window" : "corvane-cli", *seconds,
                            static_cast<double>(count) / *seconds);
                std::optional<double>& best = window ? bestWindow : bestCli;
                if (!best || *seconds < *best)
                    best = seconds;
            }
            if (!failed) {
                const double share = *bestCli / *bestWindow;
                std::printf("goal: the window's rate at least %.0f%% of corvane-cli's -> %.1f%% "
                            "(window %.0f mails/s, corvane-cli %.0f mails/s), %s\n",
                            100.0 * GoalShare, 100.0 * share, static_cast<double>(count) / *bestWindow,
                            static_cast<double>(count) / *bestCli, share >= GoalShare ? "met" : "missed");
                status = 0;
            }
        }
    }
    fs::remove_all(root);
    return status;
}
