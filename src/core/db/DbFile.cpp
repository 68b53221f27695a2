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

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <istream>
#include <ostream>
#include <system_error>

namespace corvane::db {

namespace fs = std::filesystem;

namespace {

constexpr int DefaultStringSize = 100;
constexpr std::uint64_t MaxEmbeddedBytes = 0xFFFFFFFFu; ///< the block's length field has 32 bits

void copyPrivately(const fs::path& source, const fs::path& target) {
    fs::copy_file(source, target, fs::copy_options::overwrite_existing);
    fs::permissions(target, fs::perms::owner_read | fs::perms::owner_write);
}

} // namespace

DbFile::DbFile(DbConfig config, DbSession& session, Events& events, DbObserver* observer)
    : m_config(std::move(config)), m_session(session), m_events(events), m_observer(observer) {
    if (!m_config.lockFolder.empty() && !std::getenv("FIREBIRD_LOCK")) {
        std::error_code ec;
        fs::create_directories(m_config.lockFolder, ec);
        fs::permissions(m_config.lockFolder, fs::perms::owner_all, ec);
        ::setenv("FIREBIRD_LOCK", m_config.lockFolder.c_str(), 0);
    }
}

int DbFile::stringSize() const {
    DbAccess lock = m_session.access();
    return m_stringSize < 0 ? DefaultStringSize : m_stringSize;
}

bool DbFile::create(const fs::path& path) {
    DbAccess lock = m_session.access();
    std::ofstream log;
    if (!m_config.dbLogFile.empty())
        log.open(m_config.dbLogFile, std::ios::out | std::ios::trunc);
    if (!log.is_open() && m_observer)
        m_observer->infoText("Failed to create db_log.txt file.");
    log << "[TDbData::DbCreate Method]\n - Path file: " + path.string() + "\n" << std::flush;
    if (fs::exists(path)) {
        log << " - Path file \"" + path.string() + "\" already exists. Asking for rewrite..." << std::flush;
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
        adoptWorkingFile(path);
    } catch (const DbError&) {
        if (m_observer)
            m_observer->info(app::text::DatabaseNotCreated);
        throw;
    }
    m_session.setModified(true);
    return true;
}

bool DbFile::connect() {
    DbAccess lock = m_session.access();
    if (m_session.attached() || m_workingPath.empty() || !fs::exists(m_workingPath))
        return false;
    m_session.attach(m_workingPath);
    m_session.setModified(false);
    m_events.attached();
    loadStringSize();
    return m_session.attached();
}

void DbFile::disconnect(bool deleteWorkingFile) noexcept {
    DbAccess lock = m_session.access();
    if (!m_session.attached())
        return;
    m_events.releasing();
    m_session.detachQuietly();
    if (deleteWorkingFile && !m_workingPath.empty()) {
        removeWorkingFile(m_workingPath);
        m_workingPath.clear();
    }
}

void DbFile::adoptWorkingFile(const fs::path& path) {
    auto owned = m_ownerLocks.find(path);
    if (owned == m_ownerLocks.end() || owned->second.file.held())
        return;
    owned->second.file = app::OwnerLock::acquireOn(path);
    if (owned->second.file.held())
        owned->second.name.release(); // the name's lock file is no longer needed
}

void DbFile::removeWorkingFile(const fs::path& path) noexcept {
    std::error_code ec;
    fs::remove(path, ec);
    m_ownerLocks.erase(path); // the lock goes after the file, so nobody takes the name while it is there
}

fs::path DbFile::makeWorkingPath() {
    DbAccess lock = m_session.access();
    std::error_code ec;
    fs::create_directories(m_config.stateFolder, ec);
    for (int n = 1;; ++n) {
        fs::path candidate = m_config.stateFolder / WorkingCopyName(n);
        if (fs::exists(candidate))
            continue;
        const fs::path lockPath = WorkingCopyLockPath(candidate);
        app::OwnerLock lock = app::OwnerLock::acquire(lockPath);
        if (!lock.held() && app::OwnerLock::isHeld(lockPath))
            continue; // another process (or another database of ours) is about to make this file
        if (fs::exists(candidate))
            continue;
        // A lock that cannot be made (a read-only folder) does not stop the work; the file then has none.
        if (lock.held())
            m_ownerLocks[candidate].name = std::move(lock);
        m_workingPath = candidate;
        return candidate;
    }
}

void DbFile::openCopy(const fs::path& source) {
    DbAccess lock = m_session.access();
    const fs::path previous = m_workingPath;
    fs::path target = makeWorkingPath();
    try {
        copyPrivately(source, target);
        adoptWorkingFile(target);
    } catch (const fs::filesystem_error& e) {
        removeWorkingFile(target);
        m_workingPath = previous;
        throw DbError(DbErrorKind::File, "The database file cannot be copied", e.what());
    }
    checkCopy(target, previous);
}

void DbFile::checkCopy(const fs::path& copy, const fs::path& previous) {
    try {
        CheckUserDatabaseFile(copy, m_config.check, m_config.password);
    } catch (...) {
        removeWorkingFile(copy);
        m_workingPath = previous;
        throw;
    }
}

void DbFile::commit(bool final) {
    DbAccess lock = m_session.access();
    if (m_session.ready())
        m_events.committing();
    if (final)
        m_events.releasing();
    m_session.commit(final);
    m_session.setModified(false);
}

void DbFile::saveAs(const fs::path& target) {
    DbAccess lock = m_session.access();
    std::error_code ec;
    if (!m_workingPath.empty() && fs::exists(target) && fs::equivalent(target, m_workingPath, ec)) {
        commit(false);
        return;
    }
    commit(true);
    if (m_session.attached()) {
        m_events.releasing();
        m_session.detach();
    }
    const auto copied = app::copyFileAtomically(m_workingPath, target, 0600);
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
    auto answer = m_observer ? m_observer->ask(app::text::SaveProjectChanges, true) : DbObserver::Answer::No;
    if (answer == DbObserver::Answer::Cancel)
        return false;
    if (answer == DbObserver::Answer::Yes) {
        commit(false);
        return true;
    }
    m_events.releasing();
    m_session.rollbackRetaining();
    return true;
}

void DbFile::loadStringSize() {
    DbAccess access = m_session.access();
    if (!access.ready())
        return;
    DbWork work = access.beginWork(DbWork::Isolation::ReadCommitted);
    auto length = work.scalar("select RDB$CHARACTER_LENGTH from RDB$FIELDS \nwhere UPPER(RDB$FIELD_NAME) = "
                              "'STANDARTSTRING'");
    if (length)
        m_stringSize = *length == 0 ? DefaultStringSize : static_cast<int>(*length);
    work.commit();
}

bool DbFile::openFile(const fs::path& path, bool projectOpen) {
    DbAccess lock = m_session.access();
    if (!fs::exists(path))
        return false;
    if (projectOpen &&
        (!m_observer || m_observer->ask(app::text::ReplaceProjectDatabase, false) != DbObserver::Answer::Yes))
        return false;
    // Copy, check and try the new file first: a file that is no database leaves the open one as it was.
    const fs::path previous = m_workingPath;
    fs::path candidate;
    try {
        candidate = makeWorkingPath();
        copyPrivately(path, candidate);
        adoptWorkingFile(candidate);
    } catch (const std::exception& e) {
        if (!candidate.empty())
            removeWorkingFile(candidate);
        m_workingPath = previous;
        throw DbError(DbErrorKind::NotADatabase, "The file cannot be opened as a recipient database",
                      e.what());
    }
    checkCopy(candidate, previous);
    try {
        detail::engineCall([&] { fb::Database::attach(candidate, m_session.params()).detach(); });
    } catch (const DbError& e) {
        removeWorkingFile(candidate);
        m_workingPath = previous;
        throw DbError(DbErrorKind::NotADatabase, "The file cannot be opened as a recipient database",
                      e.engineText(), e.engineCode());
    }
    m_workingPath = previous;
    disconnect(true);
    m_workingPath = candidate;
    try {
        connect();
        DbAccess access = m_session.access();
        access.execute("update Mails set  Sending = 1  where  (Sending <> 1) ");
        access.markModified();
        commit(false);
    } catch (...) {
        disconnect(true); // detaches and removes the new copy; no database is open then
        removeWorkingFile(candidate);
        m_workingPath.clear();
        m_currentFile.clear();
        throw;
    }
    m_currentFile = path;
    return true;
}

bool DbFile::openDefault(const std::string& defaultDbPath) {
    DbAccess lock = m_session.access();
    disconnect(true);
    m_currentFile.clear();
    if (!defaultDbPath.empty() && fs::exists(defaultDbPath)) {
        openFile(defaultDbPath, false);
        return true;
    }
    if (!defaultDbPath.empty() && m_observer)
        m_observer->info(app::text::DefaultDatabaseMissing);
    if (create(makeWorkingPath()))
        connect();
    return false;
}

void DbFile::writeEmbedded(std::ostream& out) {
    DbAccess lock = m_session.access();
    commit(false);
    disconnect(false);
    std::ifstream in(m_workingPath, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const bool read = in.is_open() && (in.good() || in.eof());
    const bool fits = bytes.size() <= MaxEmbeddedBytes;
    if (read && fits) {
        const auto length = static_cast<std::uint32_t>(bytes.size());
        const unsigned char le[4] = {
            static_cast<unsigned char>(length), static_cast<unsigned char>(length >> 8),
            static_cast<unsigned char>(length >> 16), static_cast<unsigned char>(length >> 24)};
        out.write("DBYH", 4);
        out.write(reinterpret_cast<const char*>(le), 4);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }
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
    std::uint64_t position = static_cast<std::uint64_t>(in.tellg());
    std::uint64_t length;
    if (std::string_view(tag, 4) == "DBYH") {
        unsigned char le[4];
        if (!in.read(reinterpret_cast<char*>(le), 4))
            throw noDatabase("The file ends before the embedded database");
        length = le[0] | (le[1] << 8) | (le[2] << 16) | (static_cast<std::uint64_t>(le[3]) << 24);
        position += 4;
    } else if (std::string_view(tag, 4) == "DBYF") {
        length = streamSize > position ? streamSize - position : 0;
    } else {
        throw noDatabase("No embedded database starts here");
    }
    if (length > streamSize - std::min(position, streamSize))
        throw noDatabase("The embedded database is longer than the file");
    std::string bytes(length, '\0');
    if (!in.read(bytes.data(), static_cast<std::streamsize>(length)))
        throw noDatabase("The file ends inside the embedded database");
    disconnect(true);
    const fs::path previous = m_workingPath;
    fs::path target = makeWorkingPath();
    std::FILE* file = std::fopen(target.c_str(), "wbx"); // exclusive: never write into someone else's file
    bool ok = file && std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    ok = file && std::fclose(file) == 0 && ok;
    if (!ok) {
        if (file)
            removeWorkingFile(target);
        else
            m_ownerLocks.erase(target); // the name belongs to a file that is not ours
        m_workingPath = previous;
        throw DbError(DbErrorKind::File, "Cannot write the working database " + target.string());
    }
    adoptWorkingFile(target);
    checkCopy(target, previous);
}

} // namespace corvane::db
