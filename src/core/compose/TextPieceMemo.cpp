#include "compose/TextPieceMemo.h"

#include "charset/Conversion.h"

#include <cassert>

namespace corvane::compose {

const std::string& TextPieceMemo::convert([[maybe_unused]] const std::unique_lock<std::mutex>& held,
                                          std::string_view piece, const charset::CharsetRow& row) {
    assert(held.mutex() == &m_mutex && held.owns_lock());
    if (m_row != &row) {
        m_pieces.clear();
        m_keptBytes = 0;
        m_row = &row;
    }
    if (auto it = m_pieces.find(piece); it != m_pieces.end())
        return it->second;
    std::string converted = charset::EncodeText(piece, row.mimeName, row.windowsCodePage).bytes;
    if (piece.size() > MaxPiece) { // not kept: hand out a copy that lives until the next call
        m_uncached = std::move(converted);
        return m_uncached;
    }
    if (m_keptBytes + piece.size() > MaxKeptBytes) { // start again rather than grow without end
        m_pieces.clear();
        m_keptBytes = 0;
    }
    m_keptBytes += piece.size() + converted.size();
    return m_pieces.emplace(std::string(piece), std::move(converted)).first->second;
}

} // namespace corvane::compose
