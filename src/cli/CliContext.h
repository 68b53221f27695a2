#pragma once
// What every corvane-cli command gets: the common options and the streams to write to.

#include <filesystem>
#include <iosfwd>
#include <string>
#include <vector>

namespace corvane::cli {

class CliSignals;

/// Exit codes of corvane-cli.
enum ExitCode : int {
    ExitDone = 0,
    ExitSomeFailed = 1,
    ExitUsage = 2,
    ExitNoConnection = 3,
    ExitCancelled = 4,
};

struct CliContext {
    std::filesystem::path dataDir; ///< data folder (settings file, logs); resolved before a command runs
    bool json = false;             ///< machine-readable output on standard output
    std::ostream& out;             ///< results
    std::ostream& err;             ///< messages and progress
    std::istream& in;              ///< secrets (set-password)
    CliSignals& signals;           ///< what SIGINT, SIGTERM and SIGHUP do (see CancelSignals)

    /// The settings file in the data folder.
    [[nodiscard]] std::filesystem::path settingsPath() const { return dataDir / "Corvane.ini"; }
};

/// One sub-command: `args` are the words after the command name, with the common options removed.
using CommandFn = int (*)(CliContext& ctx, const std::vector<std::string>& args);

int runDbCommand(CliContext& ctx, const std::vector<std::string>& args);
int runSettingsCommand(CliContext& ctx, const std::vector<std::string>& args);
int runImportCommand(CliContext& ctx, const std::vector<std::string>& args);
int runExportCommand(CliContext& ctx, const std::vector<std::string>& args);
int runDeleteByFileCommand(CliContext& ctx, const std::vector<std::string>& args);
/// `db dedupe` and `db check-addresses`: `sub` is the word after "db", `args` the words after it.
int runDbCleanCommand(CliContext& ctx, const std::string& sub, const std::vector<std::string>& args);
int runSmtpDetectCommand(CliContext& ctx, const std::vector<std::string>& args);
int runSmtpTestCommand(CliContext& ctx, const std::vector<std::string>& args);
int runSendCommand(CliContext& ctx, const std::vector<std::string>& args);
int runPreviewCommand(CliContext& ctx, const std::vector<std::string>& args);
int runProjectCommand(CliContext& ctx, const std::vector<std::string>& args);
int runCheckBouncesCommand(CliContext& ctx, const std::vector<std::string>& args);
int runCheckUnsubscribesCommand(CliContext& ctx, const std::vector<std::string>& args);

} // namespace corvane::cli
