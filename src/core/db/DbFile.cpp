/*
 * Manages the recipient database's working copies: a user file is copied to a private, numbered
 * file in the state folder, checked by a separate checker program, then attached through the
 * session, and saving copies the working file back out. Most public steps take the session's
 * access lock, but prepareOpen takes it only for short moments, so the long copy and check can run
 * on another thread while the attached database stays usable. A working-file name is reserved with
 * an owner lock on the name; adoptWorkingFile moves that lock onto the file once it exists, and
 * removeWorkingFile drops it after deleting the file. Events hears of attaching, committing and
 * releasing, so state read from the main transaction is dropped before that transaction ends.
 */
#include "db/DbFile.h"

#include "app/AtomicFile.h"
#include "app/TextId.h"
#include "db/DbAccess.h"
#include "db/DbEngine.h"
#include "db/DbObserver.h"
#include "db/DbSchema.h"
#include "db/DbSession.h"
#include "db/WorkingCopies.h"
#include "db/fb/Database.h"
#include "db/fb/Statement.h"
#include "db/fb/Transaction.h"

#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <istream>
#include <ostream>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>
#include <utility>

namespace corvane::db {

namespace fs = std::filesystem;

namespace {

constexpr int DefaultStringSize = 100;
constexpr std::uint64_t MaxEmbeddedBytes = 0xFFFFFFFFu; ///< the block's length field has 32 bits

/// Copies `source` to `target`, readable by the owner only, in steps that report their progress and end
/// early when `control` is stopped.
void copyPrivately(const fs::path& source, const fs::path& target, const OpenControl& control = {}) {
    // Called right after a failing system call, so the error code is read from errno while it
    // still holds that call's cause.
    auto failed = [&](const char* what) {
        return fs::filesystem_error(what, source, target, std::error_code(errno, std::generic_category()));
    };
    const int in = ::open(source.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0)
        throw failed("cannot read the file");
    const int out = ::open(target.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (out < 0 || ::fchmod(out, 0600) != 0) { // an existing target keeps its mode otherwise
        // Made before the closes below, which could change errno.
        const auto error = failed("cannot write the copy");
        ::close(in);
        if (out >= 0)
            ::close(out);
        throw error;
    }
    struct stat info {};
    // A failed fstat gives size 0, and progress is then reported as -1 (unknown) instead of a
    // percentage.
    const off_t size = ::fstat(in, &info) == 0 ? info.st_size : 0;
    constexpr size_t Step = 8 * 1024 * 1024;
    off_t done = 0;
    bool rangeCopy = true; // copy_file_range until the file system refuses it, then read and write
    std::string buffer;
    const char* problem = nullptr;
    for (;;) {
        if (control.stopped())
            break;
        // Percent of the bytes copied so far; e.g. 24 MiB done of a 96 MiB file gives 25.
        control.report(OpenStage::Copying, size > 0 ? static_cast<int>(done * 100 / size) : -1);
        ssize_t n = -1;
        if (rangeCopy) {
            // With null offsets both descriptors' file positions advance, so each pass continues
            // where the last one ended, up to 8 MiB per pass.
            n = ::copy_file_range(in, nullptr, out, nullptr, Step, 0);
            // Only a refusal before the first byte switches to read and write; the same errno
            // later in the copy ends it as a failure.
            if (n < 0 && (errno == EXDEV || errno == ENOSYS || errno == EINVAL || errno == EOPNOTSUPP) &&
                done == 0) {
                rangeCopy = false;
                continue;
            }
        } else {
            buffer.resize(Step);
            n = ::read(in, buffer.data(), Step);
            // Repeats until the whole read chunk is written; an EINTR write gives -1, which adds 0
            // and retries the same range.
            for (ssize_t written = 0; n > 0 && written < n;) {
                const ssize_t w = ::write(out, buffer.data() + written, static_cast<size_t>(n - written));
                if (w < 0 && errno != EINTR) {
                    problem = "cannot write the copy";
                    break;
                }
                written += std::max<ssize_t>(w, 0);
            }
        }
        // An interrupted read or copy retries the same step.
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && !problem)
            problem = "cannot copy the file";
        // n == 0 is the end of the source, the normal way out of the loop.
        if (n <= 0 || problem)
            break;
        done += n;
    }
    // Taken before the closes, which may change errno; 0 when no step failed.
    const std::error_code error(problem ? errno : 0, std::generic_category());
    ::close(in);
    const bool closed = ::close(out) == 0;
    // A stop is reported before any other failure; the partly written target is left for the
    // caller to remove.
    if (control.stopped())
        throw DbError(DbErrorKind::Stopped, "Opening the database file was stopped");
    if (problem)
        throw fs::filesystem_error(problem, source, target, error);
    // An error from close can be the first report of a failed write, so it is treated as one.
    if (!closed)
        throw failed("cannot write the copy");
}

} // namespace

DbFile::DbFile(DbConfig config, DbSession& session, Events& events, DbObserver* observer)
    : m_config(std::move(config)), m_session(session), m_events(events), m_observer(observer) {
    // A FIREBIRD_LOCK already in the environment wins, and setenv with 0 would not replace one
    // anyway; errors in making the folder are ignored.
    if (!m_config.lockFolder.empty() && !std::getenv("FIREBIRD_LOCK")) {
        std::error_code ec;
        fs::create_directories(m_config.lockFolder, ec);
        // owner_all replaces the folder's permissions with read, write and search for the owner
        // only.
        fs::permissions(m_config.lockFolder, fs::perms::owner_all, ec);
        ::setenv("FIREBIRD_LOCK", m_config.lockFolder.c_str(), 0);
    }
}

// Until a file's length has been read, -1 stands for the default of 100.
int DbFile::stringSize() const {
    DbAccess lock = m_session.access();
    return m_stringSize < 0 ? DefaultStringSize : m_stringSize;
}

bool DbFile::create(const fs::path& path) {
    DbAccess lock = m_session.access();
    std::ofstream log;
    if (!m_config.dbLogFile.empty())
        log.open(m_config.dbLogFile, std::ios::out | std::ios::trunc);
    // A log that could not be opened is only reported; the writes below to the unopened stream
    // then write nothing.
    if (!log.is_open() && m_observer)
        m_observer->infoText("Failed to create db_log.txt file.");
    log << "[TDbData::DbCreate Method]\n - Path file: " + path.string() + "\n" << std::flush;
    if (fs::exists(path)) {
        log << " - Path file \"" + path.string() + "\" already exists. Asking for rewrite..." << std::flush;
        // Without an observer there is nobody to ask, so an existing file is never replaced.
        if (!m_observer || m_observer->ask(app::text::ReplaceExistingFile, true) != DbObserver::Answer::Yes) {
            log << "NO\n[RETURN_FALSE]\n" << std::flush;
            return false;
        }
        log << "YES\n" << std::flush;
        std::error_code ec;
        fs::remove(path, ec);
    }
    m_events.releasing();
    try {
        CreateSchemaFile(path, m_session.params(), m_config.strFieldSize, log, m_workingPath);
        // Only a path reserved through this object has an owner lock to move; for any other path
        // this does nothing.
        adoptWorkingFile(path);
    } catch (const DbError&) {
        if (m_observer)
            m_observer->info(app::text::DatabaseNotCreated);
        throw;
    }
    // A new database counts as unsaved, so closing asks whether to save it.
    m_session.setModified(true);
    return true;
}

bool DbFile::connect() {
    DbAccess lock = m_session.access();
    // The indexes the check rebuilt belong to the copy about to be attached, and to no later one.
    const std::vector<RebuiltIndex> rebuilt = std::exchange(m_rebuilt, {});
    // The rebuilt list was already taken above, so even a refused attach drops it.
    if (m_session.attached() || m_workingPath.empty() || !fs::exists(m_workingPath))
        return false;
    m_session.attach(m_workingPath);
    // A freshly attached copy matches the file it came from, so it starts unmodified.
    m_session.setModified(false);
    m_events.attached();
    // Needs the attachment just made; it reads the column length from the attached file.
    loadStringSize();
    if (!rebuilt.empty()) {
        // The working copy differs from the file now: closing asks to save, which writes the mended file.
        m_session.setModified(true);
        if (m_observer)
            m_observer->infoText(RebuiltIndexNotice(rebuilt));
    }
    return m_session.attached();
}

void DbFile::disconnect(bool deleteWorkingFile) noexcept {
    DbAccess lock = m_session.access();
    // Does nothing when nothing is attached, so it can be called freely before opening something
    // else.
    if (!m_session.attached())
        return;
    // Releasing comes before the detach, so the owner drops what it read while the transaction
    // still exists.
    m_events.releasing();
    m_session.detachQuietly();
    // With false, m_workingPath keeps naming the file so that connect can attach it again;
    // writeEmbedded depends on that.
    if (deleteWorkingFile && !m_workingPath.empty()) {
        removeWorkingFile(m_workingPath);
        m_workingPath.clear();
    }
}

void DbFile::adoptWorkingFile(const fs::path& path) {
    auto owned = m_ownerLocks.find(path);
    // Nothing to do for a path not reserved here or one whose file is already locked, so repeated
    // calls are harmless.
    if (owned == m_ownerLocks.end() || owned->second.file.held())
        return;
    owned->second.file = app::OwnerLock::acquireOn(path);
    // When the file cannot be locked, the name's lock stays held, so the name remains reserved.
    if (owned->second.file.held())
        owned->second.name.release(); // the name's lock file is no longer needed
}

void DbFile::removeWorkingFile(const fs::path& path) noexcept {
    std::error_code ec;
    // Errors are ignored so that this stays noexcept; a file that is already gone is no failure.
    fs::remove(path, ec);
    m_ownerLocks.erase(path); // the lock goes after the file, so nobody takes the name while it is there
}

fs::path DbFile::makeWorkingPath() {
    DbAccess lock = m_session.access();
    m_workingPath = reserveWorkingPath();
    return m_workingPath;
}

fs::path DbFile::reserveWorkingPath() {
    DbAccess lock = m_session.access();
    std::error_code ec;
    fs::create_directories(m_config.stateFolder, ec);
    // Tries the numbered names from 1 upward; e.g. with 1 and 2 existing and the lock of 3 held
    // elsewhere, 4 is returned.
    for (int n = 1;; ++n) {
        fs::path candidate = m_config.stateFolder / WorkingCopyName(n);
        if (fs::exists(candidate))
            continue;
        const fs::path lockPath = WorkingCopyLockPath(candidate);
        app::OwnerLock lock = app::OwnerLock::acquire(lockPath);
        if (!lock.held() && app::OwnerLock::isHeld(lockPath))
            continue; // another process (or another database of ours) is about to make this file
        // Checked again after locking, since the file may have appeared between the first check
        // and taking the lock.
        if (fs::exists(candidate))
            continue;
        // A lock that cannot be made (a read-only folder) does not stop the work; the file then has none.
        if (lock.held())
            m_ownerLocks[candidate].name = std::move(lock);
        return candidate;
    }
}

void DbFile::openCopy(const fs::path& source) {
    DbAccess lock = m_session.access();
    // Kept so that any failure below can put the working path back as it was.
    const fs::path previous = m_workingPath;
    fs::path target = makeWorkingPath();
    try {
        // Passes no OpenControl, so this copy reports no progress and cannot be stopped.
        copyPrivately(source, target);
        adoptWorkingFile(target);
    } catch (const fs::filesystem_error& e) {
        removeWorkingFile(target);
        m_workingPath = previous;
        throw DbError(DbErrorKind::File, "The database file cannot be copied", e.what());
    }
    // On refusal checkCopy removes the copy and restores previous itself.
    checkCopy(target, previous);
}

void DbFile::checkCopy(const fs::path& copy, const fs::path& previous) {
    try {
        // Runs the check without a stop flag and without selecting every record; the catch-all
        // makes any failure, DbError or not, leave no copy behind.
        m_rebuilt = CheckUserDatabaseFile(copy, m_config.check, m_config.password);
    } catch (...) {
        removeWorkingFile(copy);
        m_workingPath = previous;
        throw;
    }
}

void DbFile::commit(bool final) {
    DbAccess lock = m_session.access();
    // Committing is announced only while the session is ready; a final commit also announces
    // releasing, because the main transaction ends.
    if (m_session.ready())
        m_events.committing();
    if (final)
        m_events.releasing();
    m_session.commit(final);
    // Reached only when the commit did not raise, so a failed commit leaves the database marked
    // modified.
    m_session.setModified(false);
}

void DbFile::saveAs(const fs::path& target) {
    DbAccess lock = m_session.access();
    std::error_code ec;
    // Saving onto the working file itself only commits; equivalent needs both files to exist,
    // hence the exists test, and with ec it yields false on error.
    if (!m_workingPath.empty() && fs::exists(target) && fs::equivalent(target, m_workingPath, ec)) {
        commit(false);
        return;
    }
    // The final commit and the detach close the file, so the copy below reads a complete database.
    commit(true);
    if (m_session.attached()) {
        m_events.releasing();
        m_session.detach();
    }
    // The result holds the copy's error; a set value means the target was not written.
    const auto copied = app::copyFileAtomically(m_workingPath, target, 0600);
    // Re-attached before either failure is raised, so the working copy is open again even when
    // writing the target failed.
    const bool connected = connect();
    if (copied)
        throw DbError(DbErrorKind::File, "Cannot write " + target.string(), copied.message());
    if (!connected)
        throw DbError(DbErrorKind::NotOpen, "The working copy " + m_workingPath.string() + " is gone");
}

bool DbFile::querySave() {
    DbAccess lock = m_session.access();
    if (!m_session.modified())
        return true;
    // Without an observer the answer is No, and unsaved changes are rolled back.
    auto answer = m_observer ? m_observer->ask(app::text::SaveProjectChanges, true) : DbObserver::Answer::No;
    if (answer == DbObserver::Answer::Cancel)
        return false;
    if (answer == DbObserver::Answer::Yes) {
        commit(false);
        return true;
    }
    m_events.releasing();
    // Discards the changes while keeping the main transaction going, so the database stays usable.
    m_session.rollbackRetaining();
    return true;
}

void DbFile::loadStringSize() {
    DbAccess access = m_session.access();
    // Does nothing when no database is ready; the last length read stays in effect.
    if (!access.ready())
        return;
    DbWork work = access.beginWork(DbWork::Isolation::ReadCommitted);
    auto length = work.scalar("select RDB$CHARACTER_LENGTH from RDB$FIELDS \nwhere UPPER(RDB$FIELD_NAME) = "
                              "'STANDARTSTRING'");
    // No row leaves the size as it was; a stored 0 means the default of 100.
    if (length)
        m_stringSize = *length == 0 ? DefaultStringSize : static_cast<int>(*length);
    work.commit();
}

bool DbFile::mayOpen(const fs::path& path, bool projectOpen) {
    if (!fs::exists(path))
        return false;
    // Without an observer, a project's database is never replaced.
    return !projectOpen || (m_observer && m_observer->ask(app::text::ReplaceProjectDatabase, false) ==
                                              DbObserver::Answer::Yes);
}

bool DbFile::openFile(const fs::path& path, bool projectOpen) {
    DbAccess lock = m_session.access();
    if (!mayOpen(path, projectOpen))
        return false;
    // Here the whole preparation runs on the calling thread, inside this call's access to the
    // session.
    openPrepared(prepareOpen(path));
    return true;
}

PreparedFile DbFile::prepareOpen(const fs::path& path, const OpenControl& control) {
    // Copy, check and try the new file first: a file that is no database leaves the open one as it was.
    // The session's lock is taken only for the moments that touch this object, so the open database
    // stays usable meanwhile.
    PreparedFile prepared{path, reserveWorkingPath(), {}};
    auto discard = [&] { discardPrepared(prepared); };
    try {
        copyPrivately(path, prepared.copy, control);
        // The lock covers only the change to m_ownerLocks, not the copy above.
        DbAccess lock = m_session.access();
        adoptWorkingFile(prepared.copy);
    } catch (const DbError&) {
        discard();
        throw;
    } catch (const std::exception& e) {
        discard();
        throw DbError(DbErrorKind::NotADatabase, "The file cannot be opened as a recipient database",
                      e.what());
    }
    try {
        control.report(OpenStage::Checking, -1);
        prepared.rebuilt =
            CheckUserDatabaseFile(prepared.copy, m_config.check, m_config.password, control.stop, true);
        // Checked again here, because the checker may have ended before it saw the stop.
        if (control.stopped())
            throw DbError(DbErrorKind::Stopped, "Opening the database file was stopped");
        control.report(OpenStage::Selecting, -1);
        // Every record selected, in an attachment of its own: the open database is not involved. The
        // checker has normally done it already; then this only reads.
        detail::engineCall([&] {
            fb::Database db = fb::Database::attach(prepared.copy, m_session.params());
            fb::Transaction tx = fb::Transaction::start(db);
            // Sets Sending to 1 on every row of Mails that does not already have it, and commits
            // that in the copy.
            fb::Statement::executeImmediate(db, tx, "update Mails set  Sending = 1  where  (Sending <> 1) ");
            tx.commit();
            db.detach();
        });
    } catch (const DbError& e) {
        discard();
        // Engine and LockConflict failures mean the copy is unusable as a database and become
        // NotADatabase, keeping the engine's text and code; Stopped, File and other kinds pass as
        // they are.
        if (e.kind() != DbErrorKind::Engine && e.kind() != DbErrorKind::LockConflict)
            throw;
        throw DbError(DbErrorKind::NotADatabase, "The file cannot be opened as a recipient database",
                      e.engineText(), e.engineCode());
    } catch (...) {
        discard();
        throw;
    }
    return prepared;
}

void DbFile::openPrepared(const PreparedFile& file) {
    DbAccess lock = m_session.access();
    // The old working copy is detached and deleted before the new one is attached, so a failure
    // below cannot bring it back.
    disconnect(true);
    m_workingPath = file.copy;
    m_rebuilt = file.rebuilt;
    try {
        connect();
    } catch (...) {
        disconnect(true); // detaches and removes the new copy; no database is open then
        // disconnect removes nothing when connect failed before attaching, so the copy is removed
        // here as well.
        removeWorkingFile(file.copy);
        m_workingPath.clear();
        m_currentFile.clear();
        throw;
    }
    m_currentFile = file.source;
}

void DbFile::discardPrepared(const PreparedFile& file) noexcept {
    DbAccess lock = m_session.access();
    removeWorkingFile(file.copy);
}

bool DbFile::openDefault(const std::string& defaultDbPath) {
    DbAccess lock = m_session.access();
    disconnect(true);
    // The database opened or created below has no user file yet.
    m_currentFile.clear();
    if (!defaultDbPath.empty() && fs::exists(defaultDbPath)) {
        openFile(defaultDbPath, false);
        return true;
    }
    if (!defaultDbPath.empty() && m_observer)
        m_observer->info(app::text::DefaultDatabaseMissing);
    // The reserved path normally does not exist yet, so create asks nothing and builds a new
    // database there.
    if (create(makeWorkingPath()))
        connect();
    return false;
}

void DbFile::writeEmbedded(std::ostream& out) {
    DbAccess lock = m_session.access();
    // Commits and detaches while keeping the file, so the bytes read below hold every change.
    commit(false);
    disconnect(false);
    std::ifstream in(m_workingPath, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Reading to the end sets eof, which is expected; the stream must also have opened, and any
    // other error means the read failed.
    const bool read = in.is_open() && (in.good() || in.eof());
    const bool fits = bytes.size() <= MaxEmbeddedBytes;
    if (read && fits) {
        const auto length = static_cast<std::uint32_t>(bytes.size());
        // Little-endian length; e.g. 70000 bytes is 0x00011170 and is written as 70 11 01 00.
        const unsigned char le[4] = {
            static_cast<unsigned char>(length), static_cast<unsigned char>(length >> 8),
            static_cast<unsigned char>(length >> 16), static_cast<unsigned char>(length >> 24)};
        // The block is the 4-byte tag, the 4-byte length and then the file; readEmbedded reads it
        // back in the same order.
        out.write("DBYH", 4);
        out.write(reinterpret_cast<const char*>(le), 4);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }
    // Re-attached before any failure is raised, so the database is open again either way.
    connect();
    if (!read)
        throw DbError(DbErrorKind::File, "Cannot read the working database " + m_workingPath.string());
    if (!fits)
        throw DbError(DbErrorKind::File, "The database is too large to embed");
    if (!out.good())
        throw DbError(DbErrorKind::File, "The embedded database could not be written");
}

void DbFile::readEmbedded(std::istream& in, std::uint64_t streamSize) {
    DbAccess lock = m_session.access();
    auto noDatabase = [](const std::string& why) { return DbError(DbErrorKind::NotADatabase, why); };
    char tag[4];
    if (!in.read(tag, 4))
        throw noDatabase("The file ends before the embedded database");
    // The position just after the tag, from which the remaining bytes are counted.
    std::uint64_t position = static_cast<std::uint64_t>(in.tellg());
    std::uint64_t length;
    if (std::string_view(tag, 4) == "DBYH") {
        unsigned char le[4];
        if (!in.read(reinterpret_cast<char*>(le), 4))
            throw noDatabase("The file ends before the embedded database");
        // le[3] is widened before the 24-bit shift so its top bit cannot reach an int's sign; the
        // bytes 70 11 01 00 give 70000.
        length = le[0] | (le[1] << 8) | (le[2] << 16) | (static_cast<std::uint64_t>(le[3]) << 24);
        position += 4;
    } else if (std::string_view(tag, 4) == "DBYF") {
        // This tag carries no length: the block runs to the end of the stream, e.g. streamSize
        // 5000 at position 4 gives 4996.
        length = streamSize > position ? streamSize - position : 0;
    } else {
        throw noDatabase("No embedded database starts here");
    }
    // Refuses a stated length beyond the end of the stream; min keeps the subtraction from
    // wrapping when position is past streamSize.
    if (length > streamSize - std::min(position, streamSize))
        throw noDatabase("The embedded database is longer than the file");
    std::string bytes(length, '\0');
    if (!in.read(bytes.data(), static_cast<std::streamsize>(length)))
        throw noDatabase("The file ends inside the embedded database");
    // The whole block is read before the open database is closed, so a bad block leaves it
    // attached.
    disconnect(true);
    const fs::path previous = m_workingPath;
    fs::path target = makeWorkingPath();
    std::FILE* file = std::fopen(target.c_str(), "wbx"); // exclusive: never write into someone else's file
    bool ok = file && std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    // fclose runs whenever the file opened, even after a short write, and ok needs both the write
    // and the close to succeed.
    ok = file && std::fclose(file) == 0 && ok;
    if (!ok) {
        if (file)
            removeWorkingFile(target);
        else
            m_ownerLocks.erase(target); // the name belongs to a file that is not ours
        m_workingPath = previous;
        throw DbError(DbErrorKind::File, "Cannot write the working database " + target.string());
    }
    // The file exists now, so its owner lock moves from the name onto the file.
    adoptWorkingFile(target);
    // On refusal checkCopy removes the new file and restores previous.
    checkCopy(target, previous);
}

} // namespace corvane::db
