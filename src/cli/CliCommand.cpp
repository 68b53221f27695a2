#include "CliCommand.h"

#include <ctime>
#include <ostream>
#include <pthread.h>

namespace corvane::cli {

CliCommand::CliCommand(CliContext& ctx, std::string name, std::string usage, std::string help)
    : m_ctx(ctx), m_name(std::move(name)), m_usage(std::move(usage)),
      m_help(help.empty() ? m_usage : std::move(help)) {}

CliCommand CliCommand::sub(const std::string& word) const {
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
    if (auto shown = help(args))
        return shown;
    if (std::string error; !ParseOptions(args, flags, valued, options, error, scope))
        return usageError(error);
    return std::nullopt;
}

int CliCommand::usageError(const std::string& message) const {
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

namespace {

constexpr auto WaitStep = std::chrono::milliseconds(50);
constexpr long NanosecondsPerSecond = 1'000'000'000;

} // namespace

CancelSignals::CancelSignals() {
    sigemptyset(&m_signals);
    sigaddset(&m_signals, SIGINT);
    sigaddset(&m_signals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &m_signals, &m_previousMask);
}

CancelSignals::~CancelSignals() {
    const timespec now{0, 0};
    while (sigtimedwait(&m_signals, nullptr, &now) > 0) {
    }
    pthread_sigmask(SIG_SETMASK, &m_previousMask, nullptr);
}

// sigtimedwait waits the whole time when no signal comes, even once one was taken before.
bool CancelSignals::take(std::chrono::milliseconds wait) const {
    const auto nanoseconds = std::chrono::duration_cast<std::chrono::nanoseconds>(wait).count();
    timespec timeout{static_cast<time_t>(nanoseconds / NanosecondsPerSecond),
                     static_cast<long>(nanoseconds % NanosecondsPerSecond)};
    const int taken = sigtimedwait(&m_signals, nullptr, &timeout);
    if (taken == SIGINT || taken == SIGTERM)
        m_requested = true;
    return m_requested;
}

void CancelSignals::waitFor(const std::function<bool()>& finished, const std::function<void()>& stop) const {
    bool stopped = false;
    while (!finished()) {
        if (take(WaitStep) && !stopped) {
            stopped = true;
            stop();
        }
    }
}

} // namespace corvane::cli
