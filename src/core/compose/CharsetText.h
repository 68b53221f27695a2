#pragma once
// Text on its way into a mail: converted from our UTF-8 to the bytes of the mail's character set, with
// the charset name that tells a reader how to decode those bytes.

#include "compose/TextPieceMemo.h"

#include <string>
#include <string_view>

namespace corvane::compose {

/// Bytes of one text in the mail's character set and the label that describes them.
struct CharsetText {
    std::string bytes;
    std::string charset;   ///< for the charset parameter and RFC 2047 encoded words
    bool stateful = false; ///< ISO-2022 or HZ: shift sequences, so encoded words use B encoding
};

/// Converts `utf8` to the character set of table row `charsetRow` (0..23; other values mean row 0).
/// Characters the set cannot hold become "?". The label is the row's MIME name, except where that name
/// would not tell a reader what the bytes are: a name that is not a valid MIME token ("gbk/gb2312" is
/// sent as "GBK", the set its bytes are in), "hz-gb2312", sent as its registered name "HZ-GB-2312", and a
/// name the converter does not know, whose text was converted with the row's Windows code page
/// ("windows-sami-2" is sent as "windows-1257"). Long texts reuse the pieces `pieces` converted before, when
/// given (a run's ComposeCache holds them).
[[nodiscard]] CharsetText EncodeMailText(std::string_view utf8, int charsetRow,
                                         TextPieceMemo* pieces = nullptr);

} // namespace corvane::compose
