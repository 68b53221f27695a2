#pragma once
// The pages of rows a record view holds: a fixed number, the least recently used one dropped first.

#include "db/Record.h"

#include <cstddef>
#include <list>
#include <unordered_map>
#include <utility>
#include <vector>

namespace corvane::db {

/// At most `capacity` pages of rows, each under its page number. Not thread-safe: the view that owns it
/// guards it.
class RowPageCache {
public:
    explicit RowPageCache(std::size_t capacity) : m_capacity(capacity == 0 ? 1 : capacity) {}

    /// The rows of `page`, nullptr when it is not held; a page found counts as used now.
    [[nodiscard]] std::vector<Record>* find(int page);
    /// Holds `rows` as `page` (replacing a held one), dropping the least recently used page when full.
    std::vector<Record>& put(int page, std::vector<Record> rows);
    void clear();

    [[nodiscard]] std::size_t pages() const { return m_pages.size(); }
    [[nodiscard]] std::size_t capacity() const { return m_capacity; }
    /// Rows held in all pages.
    [[nodiscard]] std::size_t rows() const;
    /// Bytes held by the rows, texts included (an estimate for measurements).
    [[nodiscard]] std::size_t memoryBytes() const;

private:
    using Page = std::pair<int, std::vector<Record>>;
    std::size_t m_capacity;
    std::list<Page> m_pages; ///< most recently used first
    std::unordered_map<int, std::list<Page>::iterator> m_index;
};

} // namespace corvane::db
