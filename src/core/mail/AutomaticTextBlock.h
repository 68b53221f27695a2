#pragma once
// The block of project and template files that holds the three automatic texts: a 32-bit little-endian
// count, then per entry the marker 1, condition, index, text, conditional flag, field name and comparison
// text, the texts as length-prefixed UTF-16 little-endian strings.

#include "mail/AutomaticText.h"
#include "mail/ByteCursor.h"
#include "mail/ByteWriter.h"

#include <string>
#include <string_view>

namespace corvane::mail {

/// Appends the block with all three entries.
void WriteAutomaticTextBlock(ByteWriter& out, const AutomaticTexts& texts);

/// Reads the block at the cursor. Entries beyond the third are read and dropped; missing ones are new
/// empty entries. Throws MailFileFormatError for a block that does not fit the file or is malformed.
[[nodiscard]] AutomaticTexts ReadAutomaticTextBlock(ByteCursor& in);

/// Appends one string: FF, the UTF-16 mark FFFE, the length in UTF-16 units (1, 3 or 7 bytes) and the
/// units, little-endian. Bytes of `utf8` that are no UTF-8 become U+FFFD.
void WriteUtf16String(ByteWriter& out, std::string_view utf8);

/// Reads one such string as UTF-8 (unpaired surrogates become U+FFFD). Throws MailFileFormatError.
[[nodiscard]] std::string ReadUtf16String(ByteCursor& in);

} // namespace corvane::mail
