#pragma once
// Counting records away from the window: a count over a large list takes seconds, the dialog must not wait.

#include <QObject>

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <thread>

namespace corvane::ui {

/// Runs counts one after the other on a thread of its own and reports each on the UI thread. A newer
/// request under the same key replaces one not started yet, and the result of a count whose key was asked
/// again meanwhile is dropped, so what is shown is always the answer to the last question. The destructor
/// waits for the count running (at most one); counts not started are dropped.
class RecordCountWorker : public QObject {
    Q_OBJECT
public:
    /// A count; nothing when it cannot be told. Runs on the worker thread.
    using Count = std::function<std::optional<std::int64_t>()>;

    explicit RecordCountWorker(QObject* parent = nullptr);
    ~RecordCountWorker() override;

    /// Asks for `count` under `key`.
    void request(int key, Count count);

signals:
    /// The answer to the last request under `key`; `found` is -1 when the count could not be told.
    void counted(int key, qint64 found);

private:
    struct Pending {
        Count count;
        unsigned asked = 0;
    };
    void run();

    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::map<int, Pending> m_pending; ///< guarded by m_mutex
    bool m_stop = false;              ///< guarded by m_mutex
    std::map<int, unsigned> m_asked;  ///< UI thread only: the number of the last request per key
    std::thread m_thread;
};

} // namespace corvane::ui
