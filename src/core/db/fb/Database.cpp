/*
 * Opens or creates one database file through the engine's dispatcher and owns the resulting
 * attachment. Dpb turns ConnectParams into a parameter block, and Provider holds the dispatcher
 * reference; their destructors release both however the call ends. A Database can only be moved.
 * Its destructor and move assignment drop the attachment quietly, while detach reports failure.
 */
#include "db/fb/Database.h"

#include "db/fb/FbApi.h"

#include <ibase.h>
#include <utility>

namespace corvane::db::fb {

using detail::guarded;
using detail::master;

namespace {

// Builds a database parameter block; the builder is released when the block has been used.
struct Dpb {
    Firebird::IXpbBuilder* builder;
    explicit Dpb(const ConnectParams& params) {
        builder = guarded([](auto* st) {
            return master()->getUtilInterface()->getXpbBuilder(st, Firebird::IXpbBuilder::DPB, nullptr, 0);
        });
        guarded([&](auto* st) {
            builder->insertString(st, isc_dpb_user_name, params.user.c_str());
            builder->insertString(st, isc_dpb_password, params.password.c_str());
            builder->insertString(st, isc_dpb_lc_ctype, params.charset.c_str());
            // A parameter is inserted only for false. With true nothing is added and the engine's
            // own setting applies.
            if (!params.forcedWrites)
                builder->insertInt(st, isc_dpb_force_write, 0);
        });
    }
    ~Dpb() { builder->dispose(); }
    Dpb(const Dpb&) = delete;
    Dpb& operator=(const Dpb&) = delete;
};

// The dispatcher reference, released however the call ends.
struct Provider {
    Firebird::IProvider* p = master()->getDispatcher();
    ~Provider() { p->release(); }
};

} // namespace

Database::~Database() {
    release();
}

// The source is left null, so its destructor finds nothing to detach.
Database::Database(Database&& other) noexcept : m_attachment(std::exchange(other.m_attachment, nullptr)) {}

Database& Database::operator=(Database&& other) noexcept {
    // Without this guard, a self-move would release the attachment and then keep the dead pointer.
    if (this != &other) {
        release();
        m_attachment = std::exchange(other.m_attachment, nullptr);
    }
    return *this;
}

void Database::release() noexcept {
    if (!m_attachment)
        return;
    // quietly never throws, which this noexcept path needs. Only when detach reports an error is
    // the reference released by hand.
    if (!detail::quietly([&](auto* st) {
            m_attachment->detach(st);
        })) // the engine refused to detach: drop our reference anyway
        m_attachment->release();
    m_attachment = nullptr;
}

Database Database::create(const std::filesystem::path& path, const ConnectParams& params, int pageSize,
                          const std::string& defaultCharset) {
    // Creation starts from the same block as attach and adds page size, database charset and
    // dialect 3 before calling createDatabase.
    Dpb dpb(params);
    guarded([&](auto* st) {
        dpb.builder->insertInt(st, isc_dpb_page_size, pageSize);
        dpb.builder->insertString(st, isc_dpb_set_db_charset, defaultCharset.c_str());
        dpb.builder->insertInt(st, isc_dpb_sql_dialect, 3);
    });
    Provider provider;
    return Database(guarded([&](auto* st) {
        return provider.p->createDatabase(st, path.c_str(), dpb.builder->getBufferLength(st),
                                          dpb.builder->getBuffer(st));
    }));
}

Database Database::attach(const std::filesystem::path& path, const ConnectParams& params) {
    Dpb dpb(params);
    Provider provider;
    return Database(guarded([&](auto* st) {
        return provider.p->attachDatabase(st, path.c_str(), dpb.builder->getBufferLength(st),
                                          dpb.builder->getBuffer(st));
    }));
}

void Database::detach() {
    if (!m_attachment)
        return;
    // The pointer is cleared only after a successful detach. A throw leaves it attached, so the
    // destructor tries again quietly.
    guarded([&](auto* st) { m_attachment->detach(st); });
    m_attachment = nullptr;
}

} // namespace corvane::db::fb
