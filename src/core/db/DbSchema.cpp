/*
 * Builds the statements of a recipient database's schema and creates a new file by running them in
 * order. SchemaScripts returns the statements with the "%STR_SIZE%" token still in them.
 * CreateSchemaFile creates the file and starts one read-committed, no-wait transaction. It then
 * puts the text length in place of the token in each statement, executes it and commits retaining
 * before the next one. Every step is written to the log and flushed, so the log shows how far
 * creation got. On an engine failure the handles are dropped, the file is removed and a DbError of
 * kind Engine carries the engine's text and code.
 */
#include "db/DbSchema.h"

#include "db/DbEngine.h"
#include "db/Record.h"
#include "db/fb/Database.h"
#include "db/fb/Statement.h"
#include "db/fb/Transaction.h"

#include <system_error>

namespace corvane::db {

namespace fs = std::filesystem;

namespace {

constexpr int PageSize = 8192;
// The token is left in the statements by SchemaScripts and replaced per file by CreateSchemaFile,
// so one list serves every text length.
constexpr const char* StrSizeToken = "%STR_SIZE%";

} // namespace

// The order is needed: domains come before the tables that use them, tables before the keys that
// reference them, and generators before the triggers that call GEN_ID on them.
std::vector<std::string> SchemaScripts() {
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
    // One MAIL_FIELDS row per caption, ORDER_F from 1 to CaptionCount, with a null caption; for n
    // = 3 the line reads "VALUES (3, '" + ColumnName(3) + "', NULL);".
    for (int n = 1; n <= CaptionCount; ++n) {
        s.push_back("INSERT INTO MAIL_FIELDS (ORDER_F, FIELD, CAPTION) VALUES (" + std::to_string(n) + ", '" +
                    ColumnName(n) + "', NULL);");
    }
    return s;
}

void CreateSchemaFile(const fs::path& path, const fb::ConnectParams& params, int strFieldSize,
                      std::ostream& log, const fs::path& workingPath) {
    // Each piece is flushed at once, so the log holds the last step reached even when the next
    // engine call never returns.
    auto write = [&log](const std::string& text) { log << text << std::flush; };
    fb::Database db;
    fb::Transaction tx;
    try {
        write(" - IBPP::DatabaseFactory...\n   . Mirror File: " + workingPath.string() + "\n");
        write(" - IBPP::DatabaseFactory...DONE\n - Creating DB...");
        // The file is created with PageSize and UTF8 as its character set, so every text column
        // holds UTF-8.
        db = fb::Database::create(path, params, PageSize, "UTF8");
        write("DONE\n - Connecting...DONE\n - IBPP::TransactionFactory...");
        // No wait: a lock conflict fails at once with an error instead of blocking creation.
        fb::TransactionOptions options;
        options.isolation = fb::TransactionOptions::Isolation::ReadCommitted;
        options.wait = false;
        write("DONE\n - Starting Tr...");
        tx = fb::Transaction::start(db, options);
        write("DONE\n - IBPP::StatementFactory...DONE\n - Executing scripts...\n");
        const std::string size = std::to_string(strFieldSize);
        const std::vector<std::string> scripts = SchemaScripts();
        for (size_t i = 0; i < scripts.size(); ++i) {
            std::string sql = scripts[i];
            // The log shows each statement twice, as written and after the size is put in.
            write("   " + std::to_string(i) + ". " + sql + "\n     - After %STR_SIZE% replacement: ");
            // The loop replaces every occurrence of the token, searching from the start each time,
            // and it ends because the digits put in never contain the token; with strFieldSize
            // 255, "VARCHAR(%STR_SIZE%)" becomes "VARCHAR(255)".
            for (size_t at; (at = sql.find(StrSizeToken)) != std::string::npos;)
                sql.replace(at, std::char_traits<char>::length(StrSizeToken), size);
            write(sql + "\n     - ExecuteImmediate...");
            fb::Statement::executeImmediate(db, tx, sql);
            write("DONE\n      - CommitRetain...");
            // Commit retaining makes each statement's work durable and keeps the same transaction
            // for the next statement.
            tx.commitRetaining();
            write("DONE\n");
        }
        write("[RETURN_TRUE]\n");
        tx.commit();
        db.detach();
    } catch (const fb::FbError& e) {
        write("\n\nError details: " + std::string(e.what()) + "\n\nERROR\n[RETURN_FALSE]\n");
        // The transaction and attachment are replaced by empty handles before the file is removed,
        // so this process no longer has the file attached.
        tx = fb::Transaction();
        db = fb::Database();
        // The error_code overload keeps a failed removal from raising over the engine error that
        // is reported below.
        std::error_code ec;
        fs::remove(path, ec); // never leave a half-built database behind
        // The engine's own text and code are carried into the raised error beside a fixed message.
        const DbError engine = DbError::fromEngine(e);
        throw DbError(DbErrorKind::Engine, "The database could not be created", engine.engineText(),
                      engine.engineCode());
    }
}

} // namespace corvane::db
