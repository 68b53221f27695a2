// libFuzzer target: arbitrary bytes as a mail fetched from the mailbox, examined as the mailbox check
// does: as a returned mail (with no address known to the database, so the whole report is searched) and
// as an unsubscribe request, with a plain and a Japanese keyword. Base64 must give back what it encoded.

#include "app/Base64.h"
#include "mailbox/BounceDetector.h"
#include "mailbox/BouncePhrases.h"
#include "mailbox/EncodedWords.h"
#include "mailbox/MailMessage.h"
#include "mailbox/UnsubscribeDetector.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace corvane::mailbox;
    const std::string text(reinterpret_cast<const char*>(data), size);
    static const BounceDetector detector(DefaultBouncePhrases());

    const MailMessage header(text);
    const BounceFindings findings = detector.Examine(
        header, [&] { return text; }, [](const std::string&) { return false; });
    if (findings.knownAddress)
        __builtin_trap();

    for (const char* keyword : {"unsubscribe", "\xE9\x85\x8D\xE4\xBF\xA1\xE5\x81\x9C\xE6\xAD\xA2"})
        (void)HoldsUnsubscribeKeyword(header.RawHeader("Subject"), keyword);
    (void)AddressForm(header.Header("From"));
    (void)DecodeEncodedWords(header.Header("Subject"));

    using corvane::app::DecodeBase64;
    using corvane::app::EncodeBase64;
    if (DecodeBase64(EncodeBase64(text)) != text ||
        DecodeBase64(EncodeBase64(text, corvane::app::kMimeBase64LineLength)) != text)
        __builtin_trap();
    return 0;
}
