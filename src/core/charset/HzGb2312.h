#pragma once
// The 7-bit HZ form of GB2312 (RFC 1843), which iconv does not offer: GB2312 characters travel with their
// high bits cleared between "~{" and "~}", a literal "~" is written "~~".

#include <string>
#include <string_view>

namespace corvane::charset {

/// EUC-CN (GB2312) bytes to HZ. ASCII bytes are kept, "~" doubled; a byte of 0x80 or more that does
/// not start a GB2312 pair becomes "?". Every GB2312 run is closed again, so a line feed is always in
/// ASCII mode.
[[nodiscard]] std::string EucCnToHz(std::string_view eucCn);

/// HZ bytes to EUC-CN. "~~" gives "~", "~" + line feed is a soft line break and vanishes; a line feed
/// inside a GB2312 run ends the run. Malformed input is passed on for the EUC-CN decoder to flag.
[[nodiscard]] std::string HzToEucCn(std::string_view hz);

} // namespace corvane::charset
