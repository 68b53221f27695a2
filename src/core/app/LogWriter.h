#pragma once
// The transmission log: one time-stamped line per call, appended to a text file in the data folder and
// handed to whoever shows the log on screen. Sending, connection tests and mailbox checks all write to it,
// possibly from different threads at once; every line is written whole.

#include <ctime>
#include <filesystem>
#include <string>
#include <string_view>

namespace corvane::app {

/// Receives what the log writer does, for a log window or a terminal. Every call is made with the log's
/// lock held, so an observer must return promptly (forward to its own thread) and must not write to the
/// log itself or wait for a thread that might.
class LogObserver {
public:
    virtual ~LogObserver() = default;
    /// A new line "<time stamp> / <text>" (no line end), whether or not the log file is written.
    virtual void logLine(std::string_view line) { (void)line; }
    /// The log file could not be written (`reason`: the system's words, such as "No space left on
    /// device"); the log switch has just been turned off (shown as strings 411 "Log error" / 412 "Can't
    /// write to log file."). Reported once per switch-on.
    virtual void logError(const std::string& reason) { (void)reason; }
    /// The log file has been reset; a log window empties itself.
    virtual void logCleared() {}
};

/// Installs the process-wide observer (not owned; null for none). Once this returns, the previous observer
/// receives no further calls.
void SetLogObserver(LogObserver* observer);

/// The log switch allows writing to the log file. Off at program start; a transmission, connection test or
/// mailbox check turns it on before resetting the log; a write failure turns it off.
void SetLogSwitch(bool on);
[[nodiscard]] bool LogSwitch();

/// The line without its line end: `when` as local time "%d.%m.%Y %H:%M:%S", then " / " and `text`.
[[nodiscard]] std::string FormatLogLine(std::time_t when, std::string_view text);

/// Writes one line stamped with the current time (see the overload).
void AppendLogLine(const std::filesystem::path& logPath, std::string_view text);

/// Hands the line for `when` to the observer and, while the log switch is on, appends it with a line feed
/// to `logPath` (created with mode 0600 when missing; opened and closed for each line, so the file is
/// complete after every line). When the file cannot be opened or written, the observer's logError is
/// called and the switch turned off.
void AppendLogLine(const std::filesystem::path& logPath, std::string_view text, std::time_t when);

/// Deletes the log file when it exists and tells the observer. Returns false when a file is still there.
bool ResetLogFile(const std::filesystem::path& logPath);

/// Copies the log into `folder` (trailing separators ignored) as "YYYYMMDD-HHMM.txt" from `localTime`,
/// replacing a file of that name. Returns false, without any message, when the log or the folder is missing
/// or the copy fails.
bool CopySeparateLog(const std::filesystem::path& logPath, const std::filesystem::path& folder,
                     const std::tm& localTime);

/// The same with the current local time.
bool CopySeparateLog(const std::filesystem::path& logPath, const std::filesystem::path& folder);

/// The file name of a separate copy made at `localTime`: "%04d%02d%02d-%02d%02d.txt".
[[nodiscard]] std::string SeparateLogName(const std::tm& localTime);

} // namespace corvane::app
