/*
 * Carries one command's name, usage text and help text, and routes its output. Help goes to the
 * output stream, and every message goes to the error stream behind a name prefix. Each path ends
 * in an exit code.
 */
#include "CliCommand.h"

#include <ostream>

namespace corvane::cli {

CliCommand::CliCommand(CliContext& ctx, std::string name, std::string usage, std::string help)
    : m_ctx(ctx), m_name(std::move(name)), m_usage(std::move(usage)),
      m_help(help.empty() ? m_usage : std::move(help)) {}

CliCommand CliCommand::sub(const std::string& word) const {
    // The sub-command keeps the parent's usage and help texts; only the name used in the message
    // prefix grows.
    return CliCommand(m_ctx, m_name + " " + word, m_usage, m_help);
}

std::string CliCommand::prefix() const {
    return m_name.empty() ? "corvane-cli: " : "corvane-cli " + m_name + ": ";
}

std::optional<int> CliCommand::help(const std::vector<std::string>& args) const {
    for (const auto& a : args) {
        if (a == "--help" || a == "-h") {
            m_ctx.out << m_help;
            return ExitDone;
        }
    }
    return std::nullopt;
}

std::optional<int> CliCommand::parse(const std::vector<std::string>& args,
                                     const std::vector<std::string>& flags,
                                     const std::vector<std::string>& valued, ParsedOptions& options,
                                     const std::string& scope) const {
    // Help is checked before any parsing, so --help wins even when an unknown option stands beside
    // it.
    if (auto shown = help(args))
        return shown;
    if (std::string error; !ParseOptions(args, flags, valued, options, error, scope))
        return usageError(error);
    return std::nullopt;
}

int CliCommand::usageError(const std::string& message) const {
    // Nothing is added after the usage text, so that text must carry its own line end.
    m_ctx.err << prefix() << message << "\n" << m_usage;
    return ExitUsage;
}

int CliCommand::fail(const std::string& message, int code) const {
    warn(message);
    return code;
}

void CliCommand::warn(const std::string& message) const {
    m_ctx.err << prefix() << message << "\n";
}

} // namespace corvane::cli
