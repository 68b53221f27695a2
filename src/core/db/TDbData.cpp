// Database file lifecycle: creation with the schema, attach and detach, working copies, commit, save,
// the embedded block of project files.
#include "db/TDbData.h"

#include "app/AtomicFile.h"
#include "app/StringTable.h"
#include "db/fb/FbError.h"
#include "db/fb/Statement.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <istream>
#include <ostream>
#include <strings.h>
#include <system_error>

namespace corvane::db {

namespace fs = std::filesystem;

namespace {

constexpr int PageSize = 8192;
constexpr const char* StrSizeToken = "%STR_SIZE%";

std::vector<std::string> buildCreateScripts() {
    std::vector<std::string> s = {
        // BOOLEAN is a reserved word since Firebird 3: the domain keeps its name as a quoted identifier.
        "CREATE DOMAIN \"BOOLEAN\" AS SMALLINT DEFAULT 1 NOT NULL CHECK (VALUE IN (0, 1, 2));",
        "CREATE DOMAIN STANDARTID AS INTEGER DEFAULT -1 NOT NULL;",
        "CREATE DOMAIN STANDARTSTRING AS VARCHAR(%STR_SIZE%);",
        "CREATE GENERATOR GEN_GROUPS_ID;",
        "SET GENERATOR GEN_GROUPS_ID TO 0;",
        "CREATE GENERATOR GEN_MAILS_ID;",
        "SET GENERATOR GEN_MAILS_ID TO 0;",
        "CREATE TABLE GROUP_MAIL ( IDGROUP  STANDARTID, IDMAIL   STANDARTID );",
        "CREATE TABLE GROUPS ( ID STANDARTID NOT NULL, NAME   STANDARTSTRING, NOTES  STANDARTSTRING );",
        "CREATE TABLE MAIL_FIELDS ( ORDER_F STANDARTID, FIELD STANDARTSTRING, CAPTION STANDARTSTRING );",
        "CREATE TABLE MAILS ( ID STANDARTID NOT NULL, SENDED \"BOOLEAN\" DEFAULT 1, SENDING \"BOOLEAN\", "
        "ADDRESS  "
        "STANDARTSTRING, NAME STANDARTSTRING, FIELD3 STANDARTSTRING, FIELD4 STANDARTSTRING, FIELD5 "
        "STANDARTSTRING, FIELD6 STANDARTSTRING, FIELD7 STANDARTSTRING, FIELD8 STANDARTSTRING, FIELD9 "
        "STANDARTSTRING, FIELD10 STANDARTSTRING, FIELD11 STANDARTSTRING, FIELD12 STANDARTSTRING, FIELD13 "
        "STANDARTSTRING, FIELD14 STANDARTSTRING, FIELD15 STANDARTSTRING, FIELD16 STANDARTSTRING, FIELD17 "
        "STANDARTSTRING, FIELD18 STANDARTSTRING, FIELD19 STANDARTSTRING, FIELD20 STANDARTSTRING);",
        "CREATE TABLE TEMP_DUBLIC_VALUES ( DUBLIC_VALUE  STANDARTSTRING );",
        "CREATE INDEX IDX_DUBLIC_KEYS ON TEMP_DUBLIC_VALUES (DUBLIC_VALUE);",
        "ALTER TABLE GROUPS ADD CONSTRAINT PK_GROUPS PRIMARY KEY (ID);",
        "ALTER TABLE GROUP_MAIL ADD CONSTRAINT PK_GROUP_MAIL PRIMARY KEY (IDGROUP, IDMAIL);",
        "ALTER TABLE MAILS ADD CONSTRAINT PK_MAILS PRIMARY KEY (ID);",
        "ALTER TABLE GROUP_MAIL ADD CONSTRAINT FK_GROUP_GM FOREIGN KEY (IDGROUP) REFERENCES GROUPS (ID) ON "
        "DELETE CASCADE;",
        "ALTER TABLE GROUP_MAIL ADD CONSTRAINT FK_MAIL_GM FOREIGN KEY (IDMAIL) REFERENCES MAILS (ID) ON "
        "DELETE "
        "CASCADE;",
        "CREATE PROCEDURE AUTODELDUBLIC AS begin /* Procedure Text */ suspend; end",
        "CREATE TRIGGER GROUPS_BI FOR GROUPS ACTIVE BEFORE INSERT POSITION 0 AS BEGIN IF (NEW.ID IS NULL) "
        "THEN "
        "NEW.ID = GEN_ID(GEN_GROUPS_ID,1); END",
        "CREATE TRIGGER MAILS_BI FOR MAILS ACTIVE BEFORE INSERT POSITION 0 AS BEGIN IF (NEW.ID IS NULL) THEN "
        "NEW.ID = GEN_ID(GEN_MAILS_ID,1); END",
    };
    for (int n = 1; n <= CaptionCount; ++n) {
        s.push_back("INSERT INTO MAIL_FIELDS (ORDER_F, FIELD, CAPTION) VALUES (" + std::to_string(n) + ", '" +
                    ColumnName(n) + "', NULL);");
    }
    return s;
}

// The creation log: written only when it could be opened.
class DbLog {
public:
    explicit DbLog(const fs::path& path) {
        if (!path.empty())
            m_out.open(path, std::ios::out | std::ios::trunc);
    }
    bool isOpen() const { return m_out.is_open(); }
    DbLog& operator<<(const std::string& text) {
        if (m_out.is_open())
            m_out << text << std::flush;
        return *this;
    }
    void close() { m_out.close(); }

private:
    std::ofstream m_out;
};

} // namespace

TDbData::TDbData(DbConfig config, DbObserver* observer)
    : m_config(std::move(config)), m_observer(observer), m_createScripts(buildCreateScripts()),
      m_view(std::make_unique<RecordView>()) {
    if (!m_config.lockFolder.empty() && !std::getenv("FIREBIRD_LOCK")) {
        std::error_code ec;
        fs::create_directories(m_config.lockFolder, ec);
        fs::permissions(m_config.lockFolder, fs::perms::owner_all, ec);
        ::setenv("FIREBIRD_LOCK", m_config.lockFolder.c_str(), 0);
    }
    for (int p = 1; p <= CaptionCount; ++p)
        m_captions[static_cast<size_t>(p - 1)] = app::LoadResString(2000 + p);
}

TDbData::~TDbData() {
    DbDisconnect(false);
}

fb::ConnectParams TDbData::connectParams() const {
    fb::ConnectParams p;
    p.password = m_config.password;
    p.forcedWrites = false; // working copies are private scratch files; saving copies and flushes
    return p;
}

bool TDbData::IsConnected() const {
    std::lock_guard lock(m_mutex);
    return m_db.attached();
}

bool TDbData::Ready() const {
    std::lock_guard lock(m_mutex);
    return m_db.attached() && m_tx.started();
}

bool TDbData::DbCreate(const fs::path& path) {
    std::lock_guard lock(m_mutex);
    DbLog log(m_config.dbLogFile);
    if (!log.isOpen() && m_observer)
        m_observer->infoText("Failed to create db_log.txt file.");
    log << "[TDbData::DbCreate Method]\n"
        << " - Path file: " + path.string() + "\n";
    if (fs::exists(path)) {
        log << " - Path file \"" + path.string() + "\" already exists. Asking for rewrite...";
        if (!m_observer || m_observer->ask(129, true) != DbObserver::Answer::Yes) {
            log << "NO\n"
                << "[RETURN_FALSE]\n";
            m_lastError = "The file already exists.";
            return false;
        }
        log << "YES\n";
        std::error_code ec;
        fs::remove(path, ec);
    }
    closeView();
    fb::Database db;
    fb::Transaction tx;
    try {
        log << " - IBPP::DatabaseFactory...\n"
            << "   . Mirror File: " + m_workingPath.string() + "\n";
        log << " - IBPP::DatabaseFactory...DONE\n";
        log << " - Creating DB...";
        db = fb::Database::create(path, connectParams(), PageSize, "UTF8");
        log << "DONE\n"
            << " - Connecting..."
            << "DONE\n";
        log << " - IBPP::TransactionFactory...";
        fb::TransactionOptions options;
        options.isolation = fb::TransactionOptions::Isolation::ReadCommitted;
        options.wait = false;
        log << "DONE\n"
            << " - Starting Tr...";
        tx = fb::Transaction::start(db, options);
        log << "DONE\n"
            << " - IBPP::StatementFactory..."
            << "DONE\n"
            << " - Executing scripts...\n";
        const std::string size = std::to_string(m_config.strFieldSize);
        for (size_t i = 0; i < m_createScripts.size(); ++i) {
            std::string sql = m_createScripts[i];
            log << "   " + std::to_string(i) + ". " + sql + "\n"
                << "     - After %STR_SIZE% replacement: ";
            for (size_t at; (at = sql.find(StrSizeToken)) != std::string::npos;)
                sql.replace(at, std::char_traits<char>::length(StrSizeToken), size);
            log << sql + "\n"
                << "     - ExecuteImmediate...";
            fb::Statement::executeImmediate(db, tx, sql);
            log << "DONE\n"
                << "      - CommitRetain...";
            tx.commitRetaining();
            log << "DONE\n";
        }
        log << "[RETURN_TRUE]\n";
        tx.commit();
        db.detach();
    } catch (const std::exception& e) {
        m_lastError = e.what();
        log << "\n\nError details: " + m_lastError + "\n\n"
            << "ERROR\n[RETURN_FALSE]\n";
        tx = fb::Transaction();
        db = fb::Database();
        std::error_code ec;
        fs::remove(path, ec); // never leave a half-built database behind
        if (m_observer)
            m_observer->info(647);
        return false;
    }
    m_modified = true;
    return true;
}

bool TDbData::DbConnect() {
    std::lock_guard lock(m_mutex);
    if (m_db.attached() || m_workingPath.empty() || !fs::exists(m_workingPath))
        return false;
    m_db = fb::Database::attach(m_workingPath, connectParams());
    m_modified = false;
    m_currentGroup = -1;
    m_filterCondition.clear();
    m_orderClause = " ID asc ";
    fb::TransactionOptions options;
    options.isolation = fb::TransactionOptions::Isolation::ReadCommitted;
    options.wait = false;
    m_tx = fb::Transaction::start(m_db, options);
    LoadFieldCaptions();
    DbLoadStringSize();
    EnsureUnsubscribeGroup();
    EnsureBouncedGroup();
    return m_db.attached();
}

void TDbData::closeView() {
    m_view->clear();
}

void TDbData::freeStatements() noexcept {
    m_sendStatusStatement.reset();
}

void TDbData::DbDisconnect(bool deleteWorkingFile) {
    std::lock_guard lock(m_mutex);
    if (!m_db.attached())
        return;
    closeView();
    freeStatements();
    try {
        m_tx.rollback();
    } catch (const fb::FbError&) {
        m_tx = fb::Transaction();
    }
    try {
        m_db.detach();
    } catch (const fb::FbError&) {
        m_db = fb::Database();
    }
    if (deleteWorkingFile && !m_workingPath.empty()) {
        std::error_code ec;
        fs::remove(m_workingPath, ec);
        m_workingPath.clear();
    }
}

fs::path TDbData::DbMakeWorkingPath() {
    std::lock_guard lock(m_mutex);
    std::error_code ec;
    fs::create_directories(m_config.stateFolder, ec);
    for (int n = 1;; ++n) {
        fs::path candidate = m_config.stateFolder / ("KLV_data_" + std::to_string(n) + ".klb");
        if (!fs::exists(candidate)) {
            m_workingPath = candidate;
            return candidate;
        }
    }
}

void TDbData::DbOpenCopy(const fs::path& source) {
    fs::path target = DbMakeWorkingPath();
    fs::copy_file(source, target, fs::copy_options::overwrite_existing);
    fs::permissions(target, fs::perms::owner_read | fs::perms::owner_write);
}

bool TDbData::DbCommit(bool final) {
    std::lock_guard lock(m_mutex);
    try {
        if (Ready())
            SaveFieldCaptions();
        if (m_tx.started()) {
            if (final) {
                closeView();
                m_tx.commit();
            } else {
                m_tx.commitRetaining();
            }
        }
    } catch (const fb::FbError& e) {
        m_lastError = e.what();
        return false;
    }
    m_modified = false;
    return true;
}

bool TDbData::DbSaveAs(const fs::path& target) {
    std::lock_guard lock(m_mutex);
    std::error_code ec;
    if (!m_workingPath.empty() && fs::exists(target) && fs::equivalent(target, m_workingPath, ec))
        return DbCommit(false);
    if (!DbCommit(true))
        return false;
    try {
        if (m_db.attached()) {
            freeStatements();
            m_tx.rollback();
            m_db.detach();
        }
    } catch (const fb::FbError& e) {
        m_lastError = e.what();
        return false;
    }
    bool copied = true;
    if (auto err = app::copyFileAtomically(m_workingPath, target, 0600)) {
        m_lastError = "Cannot write " + target.string() + ": " + err.message();
        copied = false;
    }
    try {
        bool connected = DbConnect();
        return copied && connected;
    } catch (const fb::FbError& e) {
        m_lastError = e.what();
        return false;
    }
}

bool TDbData::DbQuerySave() {
    std::lock_guard lock(m_mutex);
    if (!m_modified)
        return true;
    auto answer = m_observer ? m_observer->ask(156, true) : DbObserver::Answer::No;
    if (answer == DbObserver::Answer::Cancel)
        return false;
    if (answer == DbObserver::Answer::Yes)
        return DbCommit(false);
    if (m_tx.started()) {
        try {
            closeView();
            m_tx.rollbackRetaining();
        } catch (const fb::FbError& e) {
            m_lastError = e.what();
        }
    }
    return true;
}

void TDbData::DbLoadStringSize() {
    std::lock_guard lock(m_mutex);
    if (!m_db.attached())
        return;
    fb::TransactionOptions options;
    options.isolation = fb::TransactionOptions::Isolation::ReadCommitted;
    options.wait = false;
    fb::Transaction tx = fb::Transaction::start(m_db, options);
    fb::Statement st(
        m_db, tx,
        "select RDB$CHARACTER_LENGTH from RDB$FIELDS \nwhere UPPER(RDB$FIELD_NAME) = 'STANDARTSTRING'");
    st.executeQuery();
    if (st.fetch()) {
        auto length = st.getInt(1);
        m_stringSize = length == 0 ? 100 : static_cast<int>(length);
    }
    st.close();
    tx.commit();
}

bool TDbData::OpenDatabaseFile(const fs::path& path, bool projectOpen) {
    std::lock_guard lock(m_mutex);
    if (!fs::exists(path))
        return false;
    if (projectOpen && (!m_observer || m_observer->ask(132, false) != DbObserver::Answer::Yes))
        return false;
    // Copy and try the new file first: a file that is no database leaves the open one as it was.
    const fs::path previous = m_workingPath;
    fs::path candidate;
    try {
        candidate = DbMakeWorkingPath();
        fs::copy_file(path, candidate, fs::copy_options::overwrite_existing);
        fs::permissions(candidate, fs::perms::owner_read | fs::perms::owner_write);
        fb::Database probe = fb::Database::attach(candidate, connectParams());
        probe.detach();
    } catch (const std::exception& e) {
        m_lastError = std::string("The file cannot be opened as a recipient database: ") + e.what();
        std::error_code ec;
        if (!candidate.empty())
            fs::remove(candidate, ec);
        m_workingPath = previous;
        return false;
    }
    m_workingPath = previous;
    DbDisconnect(true);
    m_workingPath = candidate;
    m_currentFile = path;
    try {
        DbConnect();
        BulkUpdate(false, " Sending = 1 ", " (Sending <> 1) ");
        DbCommit(false);
    } catch (const fb::FbError& e) {
        m_lastError = e.what();
        return false;
    }
    return true;
}

bool TDbData::OpenDefaultDatabase(const std::string& defaultDbPath) {
    std::lock_guard lock(m_mutex);
    DbDisconnect(true);
    m_currentFile.clear();
    if (!defaultDbPath.empty() && fs::exists(defaultDbPath)) {
        OpenDatabaseFile(defaultDbPath);
        return true;
    }
    if (!defaultDbPath.empty() && m_observer)
        m_observer->info(130);
    if (DbCreate(DbMakeWorkingPath()))
        DbConnect();
    return false;
}

bool TDbData::DbWriteEmbedded(std::ostream& out) {
    std::lock_guard lock(m_mutex);
    if (!DbCommit(false))
        return false;
    DbDisconnect(false);
    std::ifstream in(m_workingPath, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    bool ok = in.good() || in.eof();
    if (ok && bytes.size() <= 0xFFFFFFFFu) {
        auto length = static_cast<std::uint32_t>(bytes.size());
        unsigned char le[4] = {static_cast<unsigned char>(length), static_cast<unsigned char>(length >> 8),
                               static_cast<unsigned char>(length >> 16),
                               static_cast<unsigned char>(length >> 24)};
        out.write("DBYH", 4);
        out.write(reinterpret_cast<const char*>(le), 4);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    } else {
        m_lastError = "The database is too large to embed.";
        ok = false;
    }
    DbConnect();
    return ok && out.good();
}

bool TDbData::DbReadEmbedded(std::istream& in, std::uint64_t streamSize) {
    std::lock_guard lock(m_mutex);
    char tag[4];
    if (!in.read(tag, 4))
        return false;
    std::uint64_t position = static_cast<std::uint64_t>(in.tellg());
    std::uint64_t length;
    if (std::string_view(tag, 4) == "DBYH") {
        unsigned char le[4];
        if (!in.read(reinterpret_cast<char*>(le), 4))
            return false;
        length = le[0] | (le[1] << 8) | (le[2] << 16) | (static_cast<std::uint64_t>(le[3]) << 24);
        position += 4;
    } else if (std::string_view(tag, 4) == "DBYF") {
        length = streamSize > position ? streamSize - position : 0;
    } else {
        return false;
    }
    if (length > streamSize - std::min(position, streamSize)) {
        m_lastError = "The embedded database is longer than the file.";
        return false;
    }
    std::string bytes(length, '\0');
    if (!in.read(bytes.data(), static_cast<std::streamsize>(length)))
        return false;
    DbDisconnect(true);
    fs::path target = DbMakeWorkingPath();
    std::FILE* out = std::fopen(target.c_str(), "wbx"); // exclusive: never write into someone else's file
    if (!out)
        return false;
    bool ok = std::fwrite(bytes.data(), 1, bytes.size(), out) == bytes.size();
    ok = std::fclose(out) == 0 && ok;
    if (!ok) {
        std::error_code ec;
        fs::remove(target, ec);
        m_lastError = "Cannot write the working database " + target.string() + ".";
    }
    return ok;
}

} // namespace corvane::db
