#include "app/LogWriter.h"

#include "app/AtomicFile.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <mutex>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace corvane::app {

namespace fs = std::filesystem;

namespace {

// One lock around each whole line (file and observer), the reset and the separate copy.
std::mutex& logMutex() {
    static std::mutex mutex;
    return mutex;
}

LogObserver* g_observer = nullptr; // guarded by logMutex()
std::atomic<bool> g_logSwitch{false};

bool writeAll(int fd, const char* data, size_t size) {
    while (size > 0) {
        ssize_t n = ::write(fd, data, size);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        data += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

// The log file last written, kept open: a transmission writes several lines per mail. Guarded by
// logMutex().
struct OpenLog {
    fs::path path;
    int fd = -1;

    void close() {
        if (fd >= 0)
            ::close(fd);
        fd = -1;
        path.clear();
    }
    ~OpenLog() { close(); }
};

OpenLog& openLog() {
    static OpenLog log;
    return log;
}

// Appends `line` in one write, so lines of other processes appending to the same file never interleave.
// A file that was removed since it was opened (its last name gone) is created anew. Returns 0, or the
// error number of the failure.
int appendToFile(const fs::path& logPath, const std::string& line) {
    OpenLog& log = openLog();
    if (log.fd >= 0) {
        struct stat info {};
        if (log.path != logPath || ::fstat(log.fd, &info) != 0 || info.st_nlink == 0)
            log.close();
    }
    if (log.fd < 0) {
        log.fd = ::open(logPath.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
        if (log.fd < 0)
            return errno;
        log.path = logPath;
    }
    if (writeAll(log.fd, line.data(), line.size()))
        return 0;
    const int error = errno;
    log.close();
    return error;
}

} // namespace

void SetLogObserver(LogObserver* observer) {
    std::lock_guard lock(logMutex());
    g_observer = observer;
}

void SetLogSwitch(bool on) {
    g_logSwitch.store(on);
}

bool LogSwitch() {
    return g_logSwitch.load();
}

std::string FormatLogLine(std::time_t when, std::string_view text) {
    std::tm local{};
    ::localtime_r(&when, &local);
    char stamp[64];
    if (std::strftime(stamp, sizeof stamp, "%d.%m.%Y %H:%M:%S", &local) == 0)
        stamp[0] = '\0';
    std::string line = stamp;
    line += " / ";
    line += text;
    return line;
}

void AppendLogLine(const fs::path& logPath, std::string_view text) {
    AppendLogLine(logPath, text, std::time(nullptr));
}

void AppendLogLine(const fs::path& logPath, std::string_view text, std::time_t when) {
    std::string line = FormatLogLine(when, text);
    std::lock_guard lock(logMutex());
    if (g_observer)
        g_observer->logLine(line);
    if (!g_logSwitch.load())
        return;
    line += '\n';
    const int error = logPath.empty() ? ENOENT : appendToFile(logPath, line);
    if (error == 0)
        return;
    g_logSwitch.store(false);
    if (g_observer)
        g_observer->logError(std::system_category().message(error));
}

bool ResetLogFile(const fs::path& logPath) {
    std::lock_guard lock(logMutex());
    openLog().close();
    bool removed = ::unlink(logPath.c_str()) == 0 || errno == ENOENT;
    if (g_observer)
        g_observer->logCleared();
    return removed;
}

std::string SeparateLogName(const std::tm& localTime) {
    char name[64];
    std::snprintf(name, sizeof name, "%04d%02d%02d-%02d%02d.txt", localTime.tm_year + 1900,
                  localTime.tm_mon + 1, localTime.tm_mday, localTime.tm_hour, localTime.tm_min);
    return name;
}

bool CopySeparateLog(const fs::path& logPath, const fs::path& folder, const std::tm& localTime) {
    std::string folderText = folder.string();
    while (folderText.size() > 1 && folderText.back() == '/')
        folderText.pop_back();
    // An empty location would put the copy into whatever the current folder happens to be.
    if (folderText.empty())
        return false;
    std::error_code ec;
    if (!fs::is_directory(folderText, ec))
        return false;
    std::lock_guard lock(logMutex());
    return !copyFileAtomically(logPath, fs::path(folderText) / SeparateLogName(localTime), 0600);
}

bool CopySeparateLog(const fs::path& logPath, const fs::path& folder) {
    std::time_t now = std::time(nullptr);
    std::tm local{};
    ::localtime_r(&now, &local);
    return CopySeparateLog(logPath, folder, local);
}

} // namespace corvane::app
