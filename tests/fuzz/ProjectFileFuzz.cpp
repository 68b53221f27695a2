// libFuzzer target: arbitrary bytes read as a mail file (project, template or older mail file). Whatever
// parses is written again, so the writer meets every value the reader can produce.
#include "mail/ProjectFile.h"

#include <cstddef>
#include <cstdint>
#include <ostream>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace corvane::mail;
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    for (int codePage : {1252, 932}) {
        auto parsed = ParseMailFile(bytes, codePage);
        if (!parsed)
            continue;
        std::string again;
        std::string error;
        auto noDatabase = [](std::ostream& out) {
            out << "DBYH" << std::string(4, '\0');
            return true;
        };
        if (EncodeMailFile(parsed->document, codePage, {}, noDatabase, again, error))
            (void)ParseMailFile(again, codePage);
    }
    return 0;
}
