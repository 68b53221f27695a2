/*
 * Keeps the pages in a list with the most recently used first, and m_index maps each page number
 * to its list node. find() moves a hit to the front with splice, which leaves every iterator in
 * m_index valid, and put() evicts the back node when the list is full.
 */
#include "db/RowPageCache.h"

namespace corvane::db {

std::vector<Record>* RowPageCache::find(int page) {
    auto found = m_index.find(page);
    if (found == m_index.end())
        return nullptr;
    m_pages.splice(m_pages.begin(), m_pages, found->second);
    return &found->second->second;
}

std::vector<Record>& RowPageCache::put(int page, std::vector<Record> rows) {
    if (auto* held = find(page)) {
        *held = std::move(rows);
        return *held;
    }
    if (m_pages.size() >= m_capacity) {
        m_index.erase(m_pages.back().first);
        m_pages.pop_back();
    }
    m_pages.emplace_front(page, std::move(rows));
    m_index[page] = m_pages.begin();
    return m_pages.front().second;
}

void RowPageCache::clear() {
    m_pages.clear();
    m_index.clear();
}

std::size_t RowPageCache::rows() const {
    std::size_t n = 0;
    for (const auto& page : m_pages)
        n += page.second.size();
    return n;
}

std::size_t RowPageCache::memoryBytes() const {
    std::size_t bytes = 0;
    for (const auto& page : m_pages) {
        bytes += page.second.capacity() * sizeof(Record);
        for (const Record& record : page.second) {
            for (const std::string& field : record.fields) {
                // A capacity no larger than an empty string's is taken as held inside the string,
                // already counted in sizeof(Record); a larger one adds its buffer plus the
                // terminator.
                if (field.capacity() > std::string().capacity()) // beyond the text kept inside the string
                    bytes += field.capacity() + 1;
            }
        }
    }
    return bytes;
}

} // namespace corvane::db
