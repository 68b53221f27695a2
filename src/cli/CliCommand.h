#pragma once
// The base every corvane-cli command is built on: its usage text and messages, the parsing of its options
// with the common --help, and the rule for the exit code of a run whose results could not be written back.
// The commands that can be cancelled take the signals through CancelSignals.

#include "CancelSignals.h"
#include "CliContext.h"
#include "CliOptions.h"

#include <optional>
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

/// The exit code of a run whose changes were to be written back: its own code when they were, otherwise
/// 1 (some items failed), since the run did its work (mails went out, messages were acted on) and 2
/// ("nothing changed") would be wrong.
[[nodiscard]] constexpr int ExitCodeAfterSave(int runCode, bool saved) {
    return saved ? runCode : ExitSomeFailed;
}

} // namespace corvane::cli
