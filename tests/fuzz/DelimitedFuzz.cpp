// Fuzz target for the delimited-text reader: arbitrary bytes through the cell rules and the decoders.
// Checks that feeding the text in two pieces gives the rows of feeding it whole, and that every decoder
// gives valid UTF-8 whatever the bytes.

#include "db/import/DelimitedParser.h"
#include "db/import/ImportTable.h"
#include "db/import/TextStreamDecoder.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

using namespace corvane::db;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0)
        return 0;
    const Delimiter delimiter = (data[0] & 1) != 0 ? Delimiter::Tab : Delimiter::Comma;
    const std::string_view text(reinterpret_cast<const char*>(data) + 1, size - 1);

    const ImportRows whole = ParseDelimitedText(text, delimiter);
    DelimitedParser pieces(delimiter);
    const std::size_t cut = text.empty() ? 0 : data[0] % text.size();
    pieces.feed(text.substr(0, cut));
    pieces.feed(text.substr(cut));
    pieces.finish();
    if (pieces.rows() != whole)
        __builtin_trap();

    using Encoding = TextStreamDecoder::Encoding;
    for (const Encoding encoding :
         {Encoding::Utf8, Encoding::Utf16Le, Encoding::Utf16Be, Encoding::Utf7, Encoding::CodePage}) {
        TextStreamDecoder decoder(encoding, (data[0] & 2) != 0 ? 932 : 1252);
        std::string out;
        decoder.decode(text.substr(0, cut), false, out);
        decoder.decode(text.substr(cut), true, out);
        TextStreamDecoder::Utf8Check check;
        if (!check.feed(out, true))
            __builtin_trap();
    }
    return 0;
}
