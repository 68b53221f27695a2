/*
 * A single worker thread, started by the constructor, runs the counts; request() numbers each ask
 * per key on the calling thread and puts the count in a key-ordered map, replacing any entry still
 * pending there. The thread takes the lowest key first, not the oldest ask. Each result goes back
 * as a queued call that emits counted() only when the key's number is unchanged.
 */
#include "send/RecordCountWorker.h"

#include <QMetaObject>

namespace corvane::ui {

RecordCountWorker::RecordCountWorker(QObject* parent) : QObject(parent) {
    m_thread = std::thread([this] { run(); });
}

RecordCountWorker::~RecordCountWorker() {
    {
        std::lock_guard lock(m_mutex);
        m_stop = true;
        m_pending.clear();
    }
    m_wake.notify_one();
    m_thread.join();
}

void RecordCountWorker::request(int key, Count count) {
    // m_asked has no lock: request() and the queued lambda must both run on this object's thread.
    const unsigned asked = ++m_asked[key];
    {
        std::lock_guard lock(m_mutex);
        m_pending[key] = {std::move(count), asked};
    }
    m_wake.notify_one();
}

void RecordCountWorker::run() {
    for (;;) {
        int key = 0;
        Pending next;
        {
            std::unique_lock lock(m_mutex);
            m_wake.wait(lock, [this] { return m_stop || !m_pending.empty(); });
            if (m_stop)
                return;
            key = m_pending.begin()->first;
            next = std::move(m_pending.begin()->second);
            m_pending.erase(m_pending.begin());
        }
        std::optional<std::int64_t> found;
        try {
            found = next.count();
        } catch (...) {
            found.reset(); // a count that fails is not told
        }
        // Delivered on the UI thread; dropped by Qt when this object is gone by then.
        QMetaObject::invokeMethod(
            this,
            [this, key, asked = next.asked, value = found.value_or(-1)] {
                // Example: asks 1 and 2 under key 5 both run; the first result carries asked 1
                // while m_asked[5] is 2, so it is dropped.
                if (m_asked[key] == asked)
                    emit counted(key, value);
            },
            Qt::QueuedConnection);
    }
}

} // namespace corvane::ui
