#pragma once
// A transaction on one attachment. Rolls back in its destructor unless it was committed.

namespace Firebird {
class ITransaction;
}

namespace corvane::db::fb {

class Database;

/// How a transaction is started.
struct TransactionOptions {
    enum class Isolation { Concurrency, ReadCommitted };
    bool write = true;
    Isolation isolation = Isolation::Concurrency;
    bool wait = true;
    int lockTimeoutSeconds = 0; ///< with wait: 0 waits without limit
};

class Transaction {
public:
    Transaction() = default;
    ~Transaction();
    Transaction(Transaction&& other) noexcept;
    Transaction& operator=(Transaction&& other) noexcept;
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;

    /// Starts a transaction on `db`. Throws FbError.
    static Transaction start(Database& db, const TransactionOptions& options = {});

    void commit();            ///< ends the transaction
    void commitRetaining();   ///< makes the work durable and keeps the transaction open
    void rollback();          ///< ends the transaction, discarding its work
    void rollbackRetaining(); ///< discards the work and keeps the transaction open

    [[nodiscard]] bool started() const noexcept { return m_transaction != nullptr; }
    [[nodiscard]] Firebird::ITransaction* handle() const noexcept { return m_transaction; }

private:
    void release() noexcept;
    Firebird::ITransaction* m_transaction = nullptr;
};

} // namespace corvane::db::fb
