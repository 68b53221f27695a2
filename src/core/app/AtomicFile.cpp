/*
 * Whole-file writes go by way of a temporary sibling of the target. replaceWith creates that file
 * with mkstemp, sets its mode and lets a filler write into it. It then fsyncs and closes the file,
 * renames it over the target and fsyncs the folder so that the rename itself reaches the disk.
 * writeFileAtomically fills it from memory and copyFileAtomically streams it from an open source;
 * both write through writeAll. Every failure comes back as a generic-category error code built
 * from errno, and the temporary file is unlinked on any failure after it was created.
 */
#include "app/AtomicFile.h"

#include <cerrno>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace corvane::app {

namespace {

std::error_code lastError() {
    return {errno, std::generic_category()};
}

// Writes everything or reports the first failure (EINTR retried).
std::error_code writeAll(int fd, const char* data, size_t size) {
    // A write may take fewer bytes than asked, so the loop moves the pointer on by what was
    // written and tries again until nothing is left.
    while (size > 0) {
        ssize_t n = ::write(fd, data, size);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return lastError();
        }
        data += n;
        size -= static_cast<size_t>(n);
    }
    return {};
}

void syncFolder(const std::filesystem::path& folder) {
    // An empty parent path means the target lies in the current folder, so "." is synced. Failures
    // are ignored, because by now the new file is already in place under its name.
    int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

// Creates the temporary sibling of `target`, lets `fill` write into it, then renames it over the target.
template <typename Fill>
std::error_code replaceWith(const std::filesystem::path& target, unsigned mode, Fill fill) {
    // The temporary file lies in the target's own folder so that the rename stays within one file
    // system. mkstemp replaces the six X's with unique characters and creates the file
    // exclusively.
    std::string tmpl = target.string() + ".tmp-XXXXXX";
    int fd = ::mkstemp(tmpl.data());
    if (fd < 0)
        return lastError();
    std::error_code ec;
    // The mode is set with fchmod on the open descriptor, so the umask does not apply and the file
    // never holds data under looser bits than `mode`.
    if (::fchmod(fd, static_cast<mode_t>(mode)) != 0)
        ec = lastError();
    if (!ec)
        ec = fill(fd);
    if (!ec && ::fsync(fd) != 0)
        ec = lastError();
    // close is checked even after a successful fsync, but an earlier error is kept rather than
    // overwritten by a later one.
    if (::close(fd) != 0 && !ec)
        ec = lastError();
    // The rename comes only after the data is synced, so anyone who opens the target sees either
    // the whole old file or the whole new one.
    if (!ec && ::rename(tmpl.c_str(), target.c_str()) != 0)
        ec = lastError();
    if (ec) {
        ::unlink(tmpl.c_str());
        return ec;
    }
    syncFolder(target.parent_path());
    return {};
}

} // namespace

std::error_code writeFileAtomically(const std::filesystem::path& path, std::string_view data, unsigned mode) {
    return replaceWith(path, mode, [&](int fd) { return writeAll(fd, data.data(), data.size()); });
}

std::error_code copyFileAtomically(const std::filesystem::path& source, const std::filesystem::path& target,
                                   unsigned mode) {
    // The source is opened before anything else, so a missing source returns its error without
    // creating a temporary file.
    int in = ::open(source.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0)
        return lastError();
    std::error_code ec = replaceWith(target, mode, [&](int out) -> std::error_code {
        // A 64 KiB buffer on the stack; the loop ends when read returns 0 at the end of the
        // source.
        char buffer[1 << 16];
        for (;;) {
            ssize_t n = ::read(in, buffer, sizeof buffer);
            if (n < 0) {
                if (errno == EINTR)
                    continue;
                return lastError();
            }
            if (n == 0)
                return {};
            if (auto err = writeAll(out, buffer, static_cast<size_t>(n)))
                return err;
        }
    });
    ::close(in);
    return ec;
}

} // namespace corvane::app
