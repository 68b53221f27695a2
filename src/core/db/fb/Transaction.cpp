/*
 * Owns one Firebird transaction interface. start encodes the options as a parameter block and asks
 * the attachment for a transaction. commit and rollback end it and clear the pointer, while the
 * retaining variants keep it. The type is move-only, and a transaction still open when the object
 * is destroyed or overwritten by a move is rolled back.
 */
#include "db/fb/Transaction.h"

#include "db/fb/Database.h"
#include "db/fb/FbApi.h"

#include <ibase.h>
#include <utility>
#include <vector>

namespace corvane::db::fb {

using detail::guarded;
using detail::master;

Transaction::~Transaction() {
    release();
}

// The moved-from object is left empty, so its destructor does nothing.
Transaction::Transaction(Transaction&& other) noexcept
    : m_transaction(std::exchange(other.m_transaction, nullptr)) {}

Transaction& Transaction::operator=(Transaction&& other) noexcept {
    if (this != &other) {
        release();
        m_transaction = std::exchange(other.m_transaction, nullptr);
    }
    return *this;
}

void Transaction::release() noexcept {
    if (!m_transaction)
        return;
    // rollback drops the interface when it succeeds; when it fails the interface is only released,
    // and no error leaves the destructor.
    if (!detail::quietly([&](auto* st) { m_transaction->rollback(st); }))
        m_transaction->release();
    m_transaction = nullptr;
}

Transaction Transaction::start(Database& db, const TransactionOptions& options) {
    std::vector<unsigned char> tpb{isc_tpb_version3};
    tpb.push_back(options.write ? isc_tpb_write : isc_tpb_read);
    if (options.isolation == TransactionOptions::Isolation::ReadCommitted) {
        tpb.push_back(isc_tpb_read_committed);
        tpb.push_back(isc_tpb_rec_version);
    } else {
        tpb.push_back(isc_tpb_concurrency);
    }
    tpb.push_back(options.wait ? isc_tpb_wait : isc_tpb_nowait);
    // Example: with wait and lockTimeoutSeconds 10, this appends isc_tpb_lock_timeout, a length of
    // 4, then the value least significant byte first: 10, 0, 0, 0. A timeout of 0 or less adds
    // nothing.
    if (options.wait && options.lockTimeoutSeconds > 0) {
        tpb.push_back(isc_tpb_lock_timeout);
        tpb.push_back(4);
        for (int shift = 0; shift < 32; shift += 8)
            tpb.push_back(static_cast<unsigned char>((options.lockTimeoutSeconds >> shift) & 0xFF));
    }
    Transaction t;
    t.m_transaction = guarded([&](auto* st) {
        return db.handle()->startTransaction(st, static_cast<unsigned>(tpb.size()), tpb.data());
    });
    return t;
}

void Transaction::commit() {
    if (!m_transaction)
        return;
    // If commit throws, the pointer is kept, so the destructor still rolls the transaction back.
    guarded([&](auto* st) { m_transaction->commit(st); });
    m_transaction = nullptr;
}

void Transaction::commitRetaining() {
    if (m_transaction)
        guarded([&](auto* st) { m_transaction->commitRetaining(st); });
}

void Transaction::rollback() {
    if (!m_transaction)
        return;
    guarded([&](auto* st) { m_transaction->rollback(st); });
    m_transaction = nullptr;
}

void Transaction::rollbackRetaining() {
    if (m_transaction)
        guarded([&](auto* st) { m_transaction->rollbackRetaining(st); });
}

} // namespace corvane::db::fb
