#include "transmit/RunJournal.h"

#include "app/TextHelpers.h"
#include "transmit/RunJournalError.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace corvane::transmit {

namespace fs = std::filesystem;

namespace {

/// Times a lock is tried again when the journal was replaced while this process waited for it.
constexpr int kLockTries = 5;

/// The file as one path for every way of naming it (relative, through links).
fs::path fullPath(const fs::path& file) {
    std::error_code ec;
    fs::path full = fs::weakly_canonical(fs::absolute(file, ec), ec);
    return ec ? fs::absolute(file) : full;
}

std::string systemText(const std::string& what, const fs::path& path) {
    return what + " " + path.string() + ": " + std::strerror(errno);
}

} // namespace

std::string CurrentBootId() {
    std::ifstream in("/proc/sys/kernel/random/boot_id");
    std::string id;
    std::getline(in, id);
    return id;
}

fs::path RunJournal::pathFor(const fs::path& stateFolder, const fs::path& userFile) {
    char name[48];
    std::snprintf(name, sizeof name, "run-%016llx.journal",
                  static_cast<unsigned long long>(app::Fnv1a64(fullPath(userFile).string())));
    return stateFolder / name;
}

bool RunJournal::exists(const fs::path& stateFolder, const fs::path& userFile) {
    std::error_code ec;
    return fs::exists(pathFor(stateFolder, userFile), ec);
}

RunJournal::RunJournal(const fs::path& stateFolder, const fs::path& userFile)
    : m_path(pathFor(stateFolder, userFile)), m_userFile(fullPath(userFile)) {
    std::error_code ec;
    fs::create_directories(stateFolder, ec);
    for (int tries = kLockTries; tries > 0; --tries) {
        m_fd = ::open(m_path.c_str(), O_RDWR | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
        if (m_fd < 0)
            throw RunJournalError(RunJournalError::Kind::Io,
                                  systemText("Cannot open the run journal", m_path));
        if (::flock(m_fd, LOCK_EX | LOCK_NB) != 0) {
            const bool busy = errno == EWOULDBLOCK;
            const std::string text = systemText("Cannot lock the run journal", m_path);
            close();
            if (busy)
                throw RunJournalError(RunJournalError::Kind::Busy,
                                      "Another run is sending from " + m_userFile.string() + ".");
            throw RunJournalError(RunJournalError::Kind::Io, text);
        }
        // The holder before may have removed the file while this process opened it: lock the one in place.
        struct stat opened {};
        struct stat named {};
        if (::fstat(m_fd, &opened) == 0 && ::stat(m_path.c_str(), &named) == 0 &&
            opened.st_dev == named.st_dev && opened.st_ino == named.st_ino) {
            lockUserFile();
            return;
        }
        close();
    }
    throw RunJournalError(RunJournalError::Kind::Io,
                          "The run journal " + m_path.string() + " keeps changing.");
}

void RunJournal::lockUserFile() {
    // The journal's lock lives in this user's state folder; the file's own lock is the one every run on
    // this machine meets, whoever runs it and by whatever name it reaches the file (the kernel keys it by
    // device and inode). Read access is enough for flock.
    m_userFd = ::open(m_userFile.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (m_userFd < 0)
        return; // nothing there yet to guard (a file the run will create)
    struct stat held {};
    if (::fstat(m_userFd, &held) != 0 || !S_ISREG(held.st_mode)) {
        ::close(m_userFd);
        m_userFd = -1;
        return;
    }
    if (::flock(m_userFd, LOCK_EX | LOCK_NB) == 0)
        return;
    const bool busy = errno == EWOULDBLOCK;
    const std::string text = systemText("Cannot lock", m_userFile);
    close();
    if (busy)
        throw RunJournalError(RunJournalError::Kind::Busy,
                              "Another run is sending from " + m_userFile.string() + ".");
    throw RunJournalError(RunJournalError::Kind::Io, text);
}

RunJournal::~RunJournal() {
    struct stat held {};
    if (m_fd >= 0 && ::fstat(m_fd, &held) == 0 && held.st_size == 0)
        ::unlink(m_path.c_str());
    close();
}

void RunJournal::close() noexcept {
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
    if (m_userFd >= 0)
        ::close(m_userFd);
    m_userFd = -1;
}

RunJournalContents RunJournal::contents() const {
    std::string text;
    struct stat held {};
    if (m_fd < 0 || ::fstat(m_fd, &held) != 0)
        return {};
    char buffer[65536];
    // Up to the size it has now: a device in its place (a broken set-up) must not be read for ever.
    for (off_t at = 0; at < held.st_size;) {
        const ssize_t n = ::pread(m_fd, buffer, std::min<std::size_t>(sizeof buffer, held.st_size - at), at);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            throw RunJournalError(RunJournalError::Kind::Io,
                                  systemText("Cannot read the run journal", m_path));
        if (n == 0)
            break;
        text.append(buffer, static_cast<std::size_t>(n));
        at += n;
    }
    RunJournalContents contents = ParseRunJournal(text, CurrentBootId());
    if (contents.userFile.empty())
        contents.userFile = m_userFile;
    return contents;
}

void RunJournal::append(const std::string& line, bool flushToDisk) {
    if (m_fd < 0)
        throw RunJournalError(RunJournalError::Kind::Io,
                              "The run journal " + m_path.string() + " is closed.");
    // One write per line: with O_APPEND it lands whole or, when the process dies in it, cut short.
    for (std::size_t done = 0; done < line.size();) {
        const ssize_t n = ::write(m_fd, line.data() + done, line.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            throw RunJournalError(RunJournalError::Kind::Io,
                                  systemText("Cannot write the run journal", m_path));
        done += static_cast<std::size_t>(n);
    }
    if (flushToDisk && ::fdatasync(m_fd) != 0)
        throw RunJournalError(RunJournalError::Kind::Io,
                              systemText("Cannot flush the run journal to disk", m_path));
}

void RunJournal::beginRun(const fs::path& workingCopy, std::chrono::system_clock::time_point started) {
    JournalRun run;
    run.started = started;
    run.workingCopy = workingCopy;
    run.bootId = CurrentBootId();
    struct stat copy {};
    if (::stat(workingCopy.c_str(), &copy) == 0) {
        run.copyDevice = copy.st_dev;
        run.copyInode = copy.st_ino;
    }
    append(JournalRunLine(m_userFile, run), true);
    // The journal's name in its folder must survive a crash too.
    const int folder = ::open(m_path.parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder >= 0) {
        ::fsync(folder);
        ::close(folder);
    }
}

void RunJournal::intents(const std::vector<int>& recordIds) {
    std::string lines;
    for (int id : recordIds)
        lines += JournalIntentLine(id);
    append(lines, true);
}

void RunJournal::dot(int recordId) {
    append(JournalDotLine(recordId), false);
}

void RunJournal::result(int recordId, JournalOutcome outcome) {
    append(JournalOutcomeLine(recordId, outcome), false);
}

void RunJournal::flush() {
    append({}, true);
}

void RunJournal::remove() {
    if (m_fd >= 0 && ::unlink(m_path.c_str()) != 0 && errno != ENOENT)
        throw RunJournalError(RunJournalError::Kind::Io, systemText("Cannot remove the run journal", m_path));
    close();
}

} // namespace corvane::transmit
