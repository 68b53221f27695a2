#pragma once
// The base every corvane-cli command is built on: its usage text and messages, the parsing of its options
// with the common --help, the one handling of Ctrl+C (SIGINT) and SIGTERM for the commands that can be
// cancelled, and the rule for the exit code of a run whose results could not be written back.

#include "CliContext.h"
#include "CliOptions.h"

#include <chrono>
#include <functional>
#include <optional>
#include <signal.h>
#include <string>
#include <vector>

namespace corvane::cli {

/// One command's usage text and messages. Messages go to the error stream as "corvane-cli NAME: message"
/// ("corvane-cli: message" when the name is empty). Holds a reference to `ctx`, which must outlive it.
class CliCommand {
public:
    /// `usage` follows a usage error; `help` (default: `usage`) is what --help prints.
    CliCommand(CliContext& ctx, std::string name, std::string usage, std::string help = {});

    [[nodiscard]] CliContext& ctx() const { return m_ctx; }
    /// The same command named "NAME word", for the messages of a sub-command ("db create").
    [[nodiscard]] CliCommand sub(const std::string& word) const;

    /// When a word of `args` is --help or -h: prints the help on the output stream and returns ExitDone;
    /// otherwise nothing.
    [[nodiscard]] std::optional<int> help(const std::vector<std::string>& args) const;
    /// help(), then ParseOptions with `flags`, `valued` and `scope`. Returns the exit code when the command
    /// ends here (help printed, or a usage error reported); nothing when `options` holds the parsed words.
    [[nodiscard]] std::optional<int> parse(const std::vector<std::string>& args,
                                           const std::vector<std::string>& flags,
                                           const std::vector<std::string>& valued, ParsedOptions& options,
                                           const std::string& scope = {}) const;

    /// The message, then the usage text, on the error stream; returns ExitUsage.
    int usageError(const std::string& message) const;
    /// The message on the error stream; returns `code`.
    int fail(const std::string& message, int code) const;
    /// The message on the error stream, for a problem after which the command goes on.
    void warn(const std::string& message) const;

private:
    [[nodiscard]] std::string prefix() const;

    CliContext& m_ctx;
    std::string m_name;
    std::string m_usage;
    std::string m_help;
};

/// While it lives, Ctrl+C (SIGINT) and SIGTERM only ask the command's run to stop, as the Cancel button of
/// a progress window does: the run ends in its own way and the command reports it (exit code 4). The
/// signals are blocked in the constructing thread and so in every thread started after it (the send run,
/// the database engine's threads), and taken here instead: no thread is broken off in the middle of a
/// call, and the database engine never sees them. Construct it on the main thread before the command
/// starts a thread or opens a database; one at a time. A signal the program was started to ignore stays
/// ignored.
class CancelSignals {
public:
    CancelSignals();
    /// Takes a signal that came too late for the run, then unblocks the signals as they were.
    ~CancelSignals();
    CancelSignals(const CancelSignals&) = delete;
    CancelSignals& operator=(const CancelSignals&) = delete;

    /// True once SIGINT or SIGTERM arrived.
    [[nodiscard]] bool requested() const { return take(std::chrono::milliseconds(0)); }
    /// Returns when `finished` says so, checking it every few milliseconds; calls `stop` once, as soon as a
    /// signal arrived.
    void waitFor(const std::function<bool()>& finished, const std::function<void()>& stop) const;

private:
    /// Takes a pending signal, waiting at most `wait` for one; true once one was taken.
    bool take(std::chrono::milliseconds wait) const;

    sigset_t m_signals{};
    sigset_t m_previousMask{};
    mutable bool m_requested = false;
};

/// The exit code of a run whose changes were to be written back: its own code when they were, otherwise
/// 1 (some items failed), since the run did its work (mails went out, messages were acted on) and 2
/// ("nothing changed") would be wrong.
[[nodiscard]] constexpr int ExitCodeAfterSave(int runCode, bool saved) {
    return saved ? runCode : ExitSomeFailed;
}

} // namespace corvane::cli
