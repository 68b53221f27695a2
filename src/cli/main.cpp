// corvane-cli: the program's jobs without a window.
#include "CliContext.h"
#include "CliDatabase.h"
#include "CliSignals.h"
#include "app/Folders.h"

#include <cstring>
#include <iostream>
#include <map>
#include <unistd.h>

namespace {

constexpr const char* Usage = R"(usage: corvane-cli [--data-dir DIR] [--json] COMMAND [ARGS...]

Commands:
  db create DB.klb [--string-size N]        a new empty recipient database
  db show DB.klb [--group NAME] [--display all|selected|sent|unsent|errors]
                                            captions, groups and the records of a view
  db dedupe DB.klb --field CAPTION          deletes records whose value in that field repeats
  db check-addresses DB.klb --field CAPTION [--delete]
                                            lists (or deletes) records with an invalid address
  import DB.klb FILE [--comma|--tab] [--header] [--columns 1,3,4] [--encoding NAME] [--sheet NAME]
                                            adds the rows of a .csv/.txt/.dat/.xls/.xlsx file
  export DB.klb FILE [--no-header]          writes every record to a .csv (or tab-separated .txt) file
  delete-by-file DB.klb FILE --field CAPTION --column N
                                            deletes records whose field equals a value of the file
  project create OUT.kly --sender-address A --sender-name N --recipient R --subject S [...]
                                            a mail project file as the desktop program saves it
  project show P.kly [--charset NAME]       header, body, attachments, HTML files, server, timer,
                                            automatic texts and number of records of a project
  send P.kly [--mode M] [--test A] [--policy ignore|stop] [--charset NAME] [--save]
                                            sends the mail (one per record when the recipient line
                                            holds a merge tag); Ctrl+C cancels
  preview P.kly [--record N | --all --out DIR] [--charset NAME]
                                            the message(s) exactly as send would transmit them
  smtp-detect HOST --user U [--password-env VAR]
                                            finds a working SMTP port and security mode
  smtp-test                                 the connection test on the standard settings
  settings get SECTION KEY                  a value of the settings file (or its default)
  settings set SECTION KEY VALUE            changes a value of the settings file
  settings set-password SECTION KEY         stores a secret read from standard input
  check-bounces DB.klb [--save]             returned mails: failed recipients to the Bounced group
  check-unsubscribes DB.klb [--save]        unsubscribe requests: senders to the Unsubscribe group

Common options:
  --data-dir DIR   the data folder (settings file, logs); default as the program uses
  --json           machine-readable output on standard output
  --help           this text; COMMAND --help tells more about a command

Ctrl+C, SIGTERM and SIGHUP stop send, check-bounces, check-unsubscribes and import as the Cancel button
does (COMMAND --help tells what is kept) and end any other command at once; a second signal ends the
program at once without saving.

Exit status: 0 done, 1 some items failed, 2 bad usage or unreadable input, 3 no connection,
4 cancelled.
)";

// /proc/self/exe gives the real path of the executable even when it was started through PATH or by
// a relative name. If readlink fails, argv[0] is used instead. readlink adds no terminating NUL,
// so the string is built from the returned length.
std::filesystem::path executablePath(const char* argv0) {
    char buffer[4096];
    ssize_t n = ::readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    if (n > 0)
        return std::string(buffer, static_cast<size_t>(n));
    return argv0;
}

} // namespace

int main(int argc, char** argv) {
    using namespace corvane::cli;
    // First of all, before any library starts a thread: every thread inherits the blocked signals, so the
    // database engine's own handlers never run. Never destroyed: it keeps watching while the libraries
    // tear down at exit, so a signal still ends a process whose teardown does not.
    static CliSignals* const signals = []() -> CliSignals* {
        // If the signal watcher cannot be set up, the message is written and the program ends with
        // the usage status before any command runs.
        try {
            return new CliSignals;
        } catch (const std::exception& e) {
            std::cerr << "corvane-cli: cannot watch for signals: " << e.what() << "\n";
            return nullptr;
        }
    }();
    if (!signals)
        return ExitUsage;
    std::vector<std::string> words;
    std::filesystem::path dataDir;
    bool json = false;
    // The global options are recognised anywhere on the line, also after the command name, and are
    // taken out of the words passed on. For example, "smtp-test --json" gives the words
    // {"smtp-test"} with json set.
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (a == "--data-dir") {
            if (i + 1 >= argc) {
                std::cerr << "corvane-cli: --data-dir needs a folder\n";
                return ExitUsage;
            }
            dataDir = argv[++i];
        } else if (a.rfind("--data-dir=", 0) == 0) {
            // substr(11) skips the eleven characters of "--data-dir=", so "--data-dir=/tmp/x"
            // gives "/tmp/x".
            dataDir = a.substr(11);
        } else if (a == "--json") {
            json = true;
        } else {
            words.push_back(std::move(a));
        }
    }
    // With no command, the usage goes to standard error with the usage status; when help is asked
    // for, it goes to standard output with the done status.
    if (words.empty() || words[0] == "--help" || words[0] == "-h" || words[0] == "help") {
        (words.empty() ? std::cerr : std::cout) << Usage;
        return words.empty() ? ExitUsage : ExitDone;
    }
    // Command names must match exactly; only the first word selects the command, and the rest is
    // left to it.
    static const std::map<std::string, CommandFn> commands = {
        {"db", &runDbCommand},
        {"delete-by-file", &runDeleteByFileCommand},
        {"export", &runExportCommand},
        {"import", &runImportCommand},
        {"settings", &runSettingsCommand},
        {"project", &runProjectCommand},
        {"send", &runSendCommand},
        {"smtp-detect", &runSmtpDetectCommand},
        {"smtp-test", &runSmtpTestCommand},
        {"preview", &runPreviewCommand},
        {"check-bounces", &runCheckBouncesCommand},
        {"check-unsubscribes", &runCheckUnsubscribesCommand},
    };
    auto command = commands.find(words[0]);
    if (command == commands.end()) {
        std::cerr << "corvane-cli: unknown command \"" << words[0] << "\" (see corvane-cli --help)\n";
        return ExitUsage;
    }
    // An exception from resolving folders, from ReportLeftovers or from the command itself ends
    // the program with its message and the usage status.
    try {
        corvane::app::Folders folders = corvane::app::resolveFolders(executablePath(argv[0]), dataDir);
        // The folders are stored globally before the context is built, so library code that runs
        // during the command sees the same data folder.
        corvane::app::setFolders(folders);
        // The context holds references to the standard streams and to the signal watcher, which is
        // never destroyed.
        CliContext ctx{folders.data, json, std::cout, std::cerr, std::cin, *signals};
        // ReportLeftovers runs before every command, ahead of the command's own argument checks.
        ReportLeftovers(ctx);
        // The command name is dropped, so each command sees only its own arguments.
        std::vector<std::string> args(words.begin() + 1, words.end());
        return command->second(ctx, args);
    } catch (const std::exception& e) {
        std::cerr << "corvane-cli: " << e.what() << "\n";
        return ExitUsage;
    }
}
