#pragma once
// Half-width katakana (U+FF61 to U+FF9F) in their full-width forms, for ISO-2022-JP, which has no
// half-width katakana and would otherwise lose them.

#include <string>
#include <string_view>

namespace corvane::charset {

/// `utf8` with each half-width katakana replaced by its compatibility form (NFKC): "ｶ" becomes "カ", a
/// voiced or semi-voiced mark after a kana that takes it combines with it ("ｶﾞ" becomes "ガ", "ﾊﾟ"
/// "パ"). A mark that combines with nothing becomes the spacing mark "゛" or "゜", which ISO-2022-JP
/// holds, rather than the combining mark NFKC gives. Everything else is kept as it is.
[[nodiscard]] std::string FullWidthKatakana(std::string_view utf8);

/// "Check Katakana": FullWidthKatakana, and every other full-width or half-width compatibility form in
/// its standard form (full-width Latin letters, digits and signs become ASCII, "￥" becomes "¥").
[[nodiscard]] std::string FoldCompatibilityZone(std::string_view utf8);

/// True when `utf8` holds a half-width katakana (a quick test before FullWidthKatakana).
[[nodiscard]] bool HasHalfWidthKatakana(std::string_view utf8);

} // namespace corvane::charset
