/*
 * Writes the whole MAILS table to a text file through AtomicWriter. ExportDatabase picks the path
 * and delimiter with ExportTargetFor, quotes each value with ExportQuote and buffers the lines in
 * the writer. Only at the end is the temporary file synced and renamed over the target; any
 * earlier failure drops the writer, which unlinks its temporary file.
 */
#include "db/Export.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

namespace corvane::db {

namespace fs = std::filesystem;

namespace {

// The process's file-creation mask, read without changing it (umask() would, for every thread).
mode_t currentUmask() {
    std::FILE* status = std::fopen("/proc/self/status", "r");
    // 022 remains when the file cannot be opened or has no Umask line; %o reads the value as
    // octal.
    unsigned mask = 022;
    if (status) {
        char line[128];
        while (std::fgets(line, sizeof line, status)) {
            if (std::sscanf(line, "Umask: %o", &mask) == 1)
                break;
        }
        std::fclose(status);
    }
    return static_cast<mode_t>(mask);
}

// A file written through a temporary sibling that replaces the target only when everything was written
// and flushed to disk. The temporary file is removed when the writer is dropped unfinished.
class AtomicWriter {
public:
    explicit AtomicWriter(const fs::path& target)
        : m_target(target), m_temp(target.string() + ".tmp-XXXXXX") {
        m_fd = ::mkstemp(m_temp.data());
        if (m_fd < 0) {
            fail();
            return;
        }
        // This is set only after mkstemp succeeds, so the destructor never unlinks a name it did
        // not create.
        m_created = true;
        struct stat existing {};
        // A replaced file keeps its permissions; a new one gets those of any newly created file.
        mode_t mode =
            ::stat(target.c_str(), &existing) == 0 ? existing.st_mode & 07777 : 0666 & ~currentUmask();
        // mkstemp creates the file for its owner only; with umask 022 a new export gets 0644
        // instead.
        if (::fchmod(m_fd, mode) != 0)
            fail();
    }
    ~AtomicWriter() {
        if (m_fd >= 0)
            ::close(m_fd);
        if (m_created && !m_done)
            ::unlink(m_temp.c_str());
    }
    AtomicWriter(const AtomicWriter&) = delete;
    AtomicWriter& operator=(const AtomicWriter&) = delete;

    void append(std::string_view text) {
        m_buffer.append(text);
        // Large exports reach the disk in steps of 1 MiB; a single char waits for the next string
        // or for finish.
        if (m_buffer.size() >= (1u << 20))
            flush();
    }
    void append(char c) { m_buffer += c; }

    /// Flushes, syncs and renames over the target; false with error() set on failure.
    bool finish() {
        flush();
        // fsync before rename puts the data on disk before the name points at it; fail keeps only
        // the first error's text.
        if (m_error.empty() && ::fsync(m_fd) != 0)
            fail();
        if (::close(m_fd) != 0 && m_error.empty())
            fail();
        m_fd = -1;
        if (m_error.empty() && ::rename(m_temp.c_str(), m_target.c_str()) != 0)
            fail();
        // Without m_done the destructor unlinks the temporary file and the target stays untouched.
        m_done = m_error.empty();
        return m_done;
    }
    [[nodiscard]] const std::string& error() const { return m_error; }

private:
    void fail() {
        if (m_error.empty())
            m_error = std::strerror(errno);
    }
    void flush() {
        const char* data = m_buffer.data();
        size_t size = m_buffer.size();
        while (size > 0 && m_error.empty()) {
            ssize_t n = ::write(m_fd, data, size);
            if (n < 0) {
                // write may take only part of the buffer; the loop goes on from where it stopped
                // and retries after an interruption by a signal.
                if (errno != EINTR)
                    fail();
                continue;
            }
            data += n;
            size -= static_cast<size_t>(n);
        }
        m_buffer.clear();
    }

    fs::path m_target;
    std::string m_temp;
    int m_fd = -1;
    bool m_created = false;
    bool m_done = false;
    std::string m_buffer;
    std::string m_error;
};

} // namespace

ExportTarget ExportTargetFor(const fs::path& chosen) {
    ExportTarget target{chosen, ','};
    // "list.TXT" keeps its name and gets the tab; "list.dat" becomes "list.csv", and "list" gets
    // ".csv" added.
    if (strcasecmp(chosen.extension().c_str(), ".txt") == 0)
        target.delimiter = '\t';
    else
        target.path.replace_extension(".csv");
    return target;
}

std::string ExportQuote(std::string_view value) {
    std::string out;
    out.reserve(value.size() + 2);
    out += '"';
    for (char c : value) {
        out += c;
        if (c == '"')
            out += '"';
    }
    out += '"';
    return out;
}

ExportResult ExportDatabase(TDbData& data, const fs::path& chosen, bool withHeader) {
    DbAccess access = data.access();
    const ExportTarget target = ExportTargetFor(chosen);
    ExportResult result;
    result.path = target.path;
    // This is tested before the writer exists, so a closed database creates no temporary file.
    if (!access.ready()) {
        result.error = "The database is not open.";
        return result;
    }
    AtomicWriter out(target.path);
    if (!out.error().empty()) {
        result.error = "Cannot write " + target.path.string() + ": " + out.error();
        return result;
    }
    // valueOf maps each field 1 to 20 to its text; delimiters go only between values, so a line
    // holds 20 values and 19 delimiters.
    auto writeLine = [&](auto valueOf) {
        for (int f = 1; f <= FieldCount; ++f) {
            if (f > 1)
                out.append(target.delimiter);
            out.append(ExportQuote(valueOf(f)));
        }
        out.append('\n');
    };
    if (withHeader)
        writeLine([&](int f) { return std::string_view(data.Captions()[static_cast<size_t>(f - 1)]); });
    try {
        std::string columns;
        for (int f = 1; f <= FieldCount; ++f)
            columns += (f > 1 ? ", " : "") + ColumnName(f);
        std::string value;
        access.forEachRow("select " + columns + " from MAILS", {}, [&](const DbRow& row) {
            writeLine([&](int f) {
                // value keeps the string alive while the returned view is quoted and copied into
                // the buffer, before the next field overwrites it.
                value = row.getString(f);
                return std::string_view(value);
            });
            ++result.records;
        });
    } catch (const DbError& e) {
        result.error = e.what();
        return result; // the writer removes its temporary file; the old export stays
    }
    if (!out.finish())
        result.error = "Cannot write " + target.path.string() + ": " + out.error();
    return result;
}

} // namespace corvane::db
