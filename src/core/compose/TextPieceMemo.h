#pragma once
// The converted pieces of the texts of a run, so that the template around the merged values is
// converted once rather than for every mail.

#include "charset/CharsetTable.h"

#include <cstddef>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>

namespace corvane::compose {

/// Pieces of a run's recent texts with their converted bytes. A bulk run converts the same template
/// around different merged values over and over: most pieces repeat from mail to mail, and a lookup costs
/// far less than a call of the converter. Conversion of a stateless set depends on the piece alone, so a
/// remembered result is the same bytes. Owned by the run's ComposeCache; one text at a time holds it.
class TextPieceMemo {
public:
    /// Holds the memo for the pieces of one text; other threads wait until it is dropped.
    [[nodiscard]] std::unique_lock<std::mutex> hold() { return std::unique_lock(m_mutex); }

    /// The bytes of `piece` in `row`'s set, valid until the next call. `held` must be this memo's hold().
    [[nodiscard]] const std::string& convert(const std::unique_lock<std::mutex>& held, std::string_view piece,
                                             const charset::CharsetRow& row);

private:
    static constexpr std::size_t MaxPiece = 4096;
    static constexpr std::size_t MaxKeptBytes = std::size_t{4} << 20;

    struct Hash {
        using is_transparent = void;
        std::size_t operator()(std::string_view text) const { return std::hash<std::string_view>{}(text); }
    };

    std::mutex m_mutex;
    const charset::CharsetRow* m_row = nullptr;
    std::unordered_map<std::string, std::string, Hash, std::equal_to<>> m_pieces;
    std::size_t m_keptBytes = 0;
    std::string m_uncached;
};

} // namespace corvane::compose
