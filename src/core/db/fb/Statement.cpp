/*
 * Wraps one prepared Firebird statement. The constructor prepares the SQL and reads how many "?"
 * parameters it has, and buildOutput fixes a layout for the result columns. The set calls only
 * store values; packInput lays them into the input message just before execute or executeQuery.
 * Every fetched row lands in one output buffer, which the get calls decode by the column offsets
 * saved at preparation, so a value read is always that of the latest fetch. A cursor opened by
 * executeQuery stays open until fetch runs out, close is called, or the next execution closes it.
 */
#include "db/fb/Statement.h"

#include "db/fb/Database.h"
#include "db/fb/FbApi.h"
#include "db/fb/Transaction.h"

#include <algorithm>
#include <cstring>
#include <ibase.h>
#include <stdexcept>

namespace corvane::db::fb {

using detail::guarded;

namespace {

constexpr unsigned CharsetUtf8 = 4;
// The largest text room a parameter gets; a text longer than this makes packInput throw
// length_error.
constexpr unsigned MaxVarying = 32765;

// Compares byte by byte after std::tolower, so only letters that the current C locale folds match
// across case; strings of different length never match.
bool equalsNoCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

} // namespace

Statement::Statement(Database& db, Transaction& tx, std::string_view sql) : m_db(db), m_tx(tx) {
    // Dialect 3 is passed to prepare; if prepare throws, nothing is held yet and the constructor
    // simply fails.
    m_statement = guarded([&](auto* st) {
        return db.handle()->prepare(st, tx.handle(), static_cast<unsigned>(sql.size()), sql.data(), 3,
                                    Firebird::IStatement::PREPARE_PREFETCH_METADATA);
    });
    // From here on a throw would skip the destructor of a half-built object, so the catch releases
    // the prepared statement itself before rethrowing.
    try {
        unsigned inputs = guarded([&](auto* st) {
            auto* meta = m_statement->getInputMetadata(st);
            unsigned n = meta->getCount(st);
            meta->release();
            return n;
        });
        // Each parameter starts as std::monostate, that is null, until a set call replaces it.
        m_params.resize(inputs);
        buildOutput();
    } catch (...) {
        m_statement->release();
        throw;
    }
}

Statement::~Statement() {
    close();
    // The cursor is closed before the metadata and the statement it depends on are let go.
    if (m_inMeta)
        m_inMeta->release();
    if (m_outMeta)
        m_outMeta->release();
    if (m_statement) {
        // free drops the statement on the engine and its interface with it when it succeeds; only
        // when it fails is the interface merely released.
        if (!detail::quietly([&](auto* st) { m_statement->free(st); }))
            m_statement->release();
    }
}

void Statement::executeImmediate(Database& db, Transaction& tx, std::string_view sql) {
    guarded([&](auto* st) {
        db.handle()->execute(st, tx.handle(), static_cast<unsigned>(sql.size()), sql.data(), 3, nullptr,
                             nullptr, nullptr, nullptr);
    });
}

// Output columns are asked for in two forms only: integers as 64-bit numbers, everything else as text.
void Statement::buildOutput() {
    guarded([&](auto* st) {
        Firebird::IMessageMetadata* meta = m_statement->getOutputMetadata(st);
        unsigned count = meta->getCount(st);
        // A statement without result columns keeps m_outMeta null and m_outBuffer empty, and
        // execute then passes no output message.
        if (count == 0) {
            meta->release();
            return;
        }
        Firebird::IMetadataBuilder* builder = meta->getBuilder(st);
        m_columns.resize(count);
        for (unsigned i = 0; i < count; ++i) {
            // Clearing the low bit drops the nullable flag, so the type can be compared with the
            // SQL_ constants.
            unsigned type = meta->getType(st, i) & ~1u;
            m_columns[i].name = meta->getAlias(st, i);
            // Only unscaled integers become 64-bit numbers; a scaled one such as NUMERIC(10,2)
            // falls to the last branch and arrives as text.
            if ((type == SQL_SHORT || type == SQL_LONG || type == SQL_INT64) && meta->getScale(st, i) == 0) {
                builder->setType(st, i, SQL_INT64);
                builder->setLength(st, i, sizeof(std::int64_t));
                builder->setScale(st, i, 0);
                m_columns[i].type = SQL_INT64;
            } else if (type == SQL_TEXT || type == SQL_VARYING) {
                builder->setType(st, i, SQL_VARYING);
                m_columns[i].type = SQL_VARYING;
            } else {
                // Every other type, such as floating point, dates, times and scaled numbers, is
                // asked for as 64 bytes of text with character set 0, and the engine does the
                // conversion.
                builder->setType(st, i, SQL_VARYING);
                builder->setLength(st, i, 64);
                builder->setCharSet(st, i, 0);
                m_columns[i].type = SQL_VARYING;
            }
        }
        meta->release();
        // Offsets are read from the built metadata, not the original, because changing types and
        // lengths changes the message layout.
        m_outMeta = builder->getMetadata(st);
        builder->release();
        for (unsigned i = 0; i < count; ++i) {
            m_columns[i].offset = m_outMeta->getOffset(st, i);
            m_columns[i].nullOffset = m_outMeta->getNullOffset(st, i);
        }
        // The buffer starts zeroed, so before the first fetch every null flag reads 0: isNull
        // reports false and the getters see 0 or empty text.
        m_outBuffer.assign(m_outMeta->getMessageLength(st), 0);
    });
}

void Statement::setParam(int param, Param value) {
    // Parameters are 1-based: setInt(1, ...) writes m_params[0]. A 0, or a number past the
    // statement's "?" count, throws out_of_range.
    if (param < 1 || param > static_cast<int>(m_params.size()))
        throw std::out_of_range("SQL parameter " + std::to_string(param) + " does not exist");
    m_params[static_cast<size_t>(param - 1)] = std::move(value);
}

void Statement::setInt(int param, std::int64_t value) {
    setParam(param, value);
}
void Statement::setString(int param, std::string_view value) {
    setParam(param, std::string(value));
}
void Statement::setNull(int param) {
    setParam(param, std::monostate{});
}

// Lays the parameters out in a message of our own form: integers as 64-bit numbers, texts (and nulls) as
// UTF-8 VARYING. The form is rebuilt only when a parameter changes between number and text or a text
// outgrows its room; a null fits either form.
void Statement::packInput() {
    if (m_params.empty())
        return;
    // The first packing always builds a layout; afterwards a null never forces a rebuild, because
    // either form has a null flag.
    bool rebuild = m_inMeta == nullptr;
    for (size_t i = 0; i < m_params.size() && !rebuild; ++i) {
        // Example: a parameter last built with room 256 that now holds 300 bytes forces a rebuild.
        // So does a text where a number was, or the reverse.
        if (const auto* s = std::get_if<std::string>(&m_params[i]))
            rebuild = m_inNumbers[i] || m_inLengths[i] < s->size();
        else if (std::holds_alternative<std::int64_t>(m_params[i]))
            rebuild = !m_inNumbers[i];
    }
    guarded([&](auto* st) {
        if (rebuild) {
            Firebird::IMessageMetadata* meta = m_statement->getInputMetadata(st);
            Firebird::IMetadataBuilder* builder = meta->getBuilder(st);
            meta->release();
            m_inLengths.assign(m_params.size(), 0);
            m_inNumbers.assign(m_params.size(), false);
            for (unsigned i = 0; i < m_params.size(); ++i) {
                if (std::holds_alternative<std::int64_t>(m_params[i])) {
                    m_inNumbers[i] = true;
                    // OR-ing 1 marks the parameter nullable, which gives it the null flag written
                    // below.
                    builder->setType(st, i, SQL_INT64 | 1);
                    builder->setLength(st, i, sizeof(std::int64_t));
                    builder->setScale(st, i, 0);
                } else {
                    const auto* s = std::get_if<std::string>(&m_params[i]);
                    // Room is twice the text's length with 256 as the floor, so a text that grows
                    // a little later still fits. For example, 300 bytes get room 600, while a null
                    // or a 10-byte text gets 256.
                    unsigned room = std::max<unsigned>(s ? static_cast<unsigned>(s->size()) * 2 : 0, 256);
                    room = std::min(room, MaxVarying);
                    // After the cap to MaxVarying, only a text longer than the cap itself fails
                    // here.
                    if (s && s->size() > room)
                        throw std::length_error("a text parameter is longer than the engine allows");
                    builder->setType(st, i, SQL_VARYING | 1);
                    builder->setLength(st, i, room);
                    builder->setCharSet(st, i, CharsetUtf8);
                    m_inLengths[i] = room;
                }
            }
            if (m_inMeta)
                m_inMeta->release();
            m_inMeta = builder->getMetadata(st);
            builder->release();
            // The buffer is sized for the new layout; offsets are looked up from m_inMeta on every
            // packing, so they always match it.
            m_inBuffer.assign(m_inMeta->getMessageLength(st), 0);
        }
        for (unsigned i = 0; i < m_params.size(); ++i) {
            unsigned char* data = m_inBuffer.data() + m_inMeta->getOffset(st, i);
            // The null flag is a short: -1 marks null, 0 a value. A null leaves the data bytes as
            // they were.
            auto* nullFlag = reinterpret_cast<short*>(m_inBuffer.data() + m_inMeta->getNullOffset(st, i));
            const Param& p = m_params[i];
            *nullFlag = std::holds_alternative<std::monostate>(p) ? -1 : 0;
            if (const auto* n = std::get_if<std::int64_t>(&p)) {
                std::memcpy(data, n, sizeof *n);
            } else if (const auto* s = std::get_if<std::string>(&p)) {
                // A VARYING value is a 2-byte length followed by the bytes; the length fits
                // because room never exceeds MaxVarying.
                auto length = static_cast<unsigned short>(s->size());
                std::memcpy(data, &length, sizeof length);
                std::memcpy(data + sizeof length, s->data(), s->size());
            }
        }
    });
}

std::uint64_t Statement::execute() {
    return execute(m_tx);
}

std::uint64_t Statement::execute(Transaction& tx) {
    // Because the open cursor is closed first, running a statement while its query is open
    // discards the rest of that query.
    close();
    packInput();
    return guarded([&](auto* st) {
        // m_outBuffer receives the single row a RETURNING gives; without parameters or columns,
        // null pointers go in place of the messages.
        m_statement->execute(st, tx.handle(), m_inMeta, m_inMeta ? m_inBuffer.data() : nullptr, m_outMeta,
                             m_outMeta ? m_outBuffer.data() : nullptr);
        return m_statement->getAffectedRecords(st);
    });
}

void Statement::executeQuery() {
    close();
    packInput();
    m_cursor = guarded([&](auto* st) {
        // The cursor always opens in m_tx, the transaction given at preparation; unlike execute
        // there is no variant taking another one.
        return m_statement->openCursor(st, m_tx.handle(), m_inMeta, m_inMeta ? m_inBuffer.data() : nullptr,
                                       m_outMeta, 0);
    });
}

bool Statement::fetch() {
    if (!m_cursor)
        return false;
    // Each row is written over the previous one in m_outBuffer.
    int result = guarded([&](auto* st) { return m_cursor->fetchNext(st, m_outBuffer.data()); });
    if (result == Firebird::IStatus::RESULT_OK)
        return true;
    // Any result other than RESULT_OK ends the query here, so a later fetch returns false without
    // calling the engine.
    close();
    return false;
}

void Statement::close() noexcept {
    if (!m_cursor)
        return;
    // close ends the cursor and drops its interface when it succeeds; on failure the interface is
    // only released. No error leaves this noexcept method.
    if (!detail::quietly([&](auto* st) { m_cursor->close(st); }))
        m_cursor->release();
    m_cursor = nullptr;
}

int Statement::columnIndex(std::string_view name) const {
    // Linear search; with duplicate aliases the first match wins.
    for (size_t i = 0; i < m_columns.size(); ++i) {
        if (equalsNoCase(m_columns[i].name, name))
            return static_cast<int>(i) + 1;
    }
    return 0;
}

bool Statement::isNull(int column) const {
    if (column < 1 || column > columnCount())
        throw std::out_of_range("SQL column " + std::to_string(column) + " does not exist");
    const Column& c = m_columns[static_cast<size_t>(column - 1)];
    short flag;
    std::memcpy(&flag, m_outBuffer.data() + c.nullOffset, sizeof flag);
    // Any nonzero flag counts as null.
    return flag != 0;
}

std::int64_t Statement::getInt(int column) const {
    if (isNull(column))
        return 0;
    const Column& c = m_columns[static_cast<size_t>(column - 1)];
    if (c.type == SQL_INT64) {
        std::int64_t value;
        std::memcpy(&value, m_outBuffer.data() + c.offset, sizeof value);
        return value;
    }
    // Text columns are parsed with std::stoll: "12.5" gives 12, and text without a leading number
    // throws invalid_argument.
    return std::stoll(getString(column));
}

std::string Statement::getString(int column) const {
    if (isNull(column))
        return {};
    const Column& c = m_columns[static_cast<size_t>(column - 1)];
    const unsigned char* data = m_outBuffer.data() + c.offset;
    // An integer column read as text gives its decimal form, e.g. -7 as "-7".
    if (c.type == SQL_INT64) {
        std::int64_t value;
        std::memcpy(&value, data, sizeof value);
        return std::to_string(value);
    }
    // The text form is a 2-byte length, then that many bytes, with no terminator.
    unsigned short length;
    std::memcpy(&length, data, sizeof length);
    return std::string(reinterpret_cast<const char*>(data + sizeof length), length);
}

} // namespace corvane::db::fb
