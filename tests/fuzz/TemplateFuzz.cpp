// libFuzzer target: arbitrary bytes read as a mail template. A template that reads is written again with
// its captions; those bytes must read, and writing what they give must give the same bytes again (text
// that the code page cannot hold may change once, on the first save, but never after).

#include "mail/TemplateFile.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace corvane::mail;
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    for (const int codePage : {1252, 932}) {
        const LoadedTemplate loaded = ParseTemplate(bytes, codePage);
        if (!loaded.ok || !loaded.captions)
            continue;
        std::string saved;
        std::string error;
        if (!EncodeTemplateFile(loaded.document, *loaded.captions, codePage, saved, error))
            continue;
        const LoadedTemplate reread = ParseTemplate(saved, codePage);
        std::string savedAgain;
        if (!reread.ok || !reread.captions ||
            !EncodeTemplateFile(reread.document, *reread.captions, codePage, savedAgain, error) ||
            savedAgain != saved)
            __builtin_trap();
    }
    return 0;
}
