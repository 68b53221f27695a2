/*
 * Moves the "Sending and signing" page between settings::Settings and the text the page's controls
 * hold. The form is filled from the settings, checked field by field, then stored; the check stops
 * at the first problem, in the order URL, DKIM, wait, count. Storing writes the unsubscribe and
 * DKIM keys to the settings file at once, and only when one of them differs from the settings; the
 * confirmation and the two numbers go into the settings only. Store reads the number texts as they
 * stand, so it expects Check to have accepted the form first.
 */
#include "transmit/SendingSigningForm.h"

#include "app/TextHelpers.h"
#include "compose/ListUnsubscribe.h"
#include "settings/CIniFile.h"
#include "settings/PreferencesForm.h"

namespace corvane::transmit {

namespace {

// The settings file sections that Store writes the unsubscribe and DKIM keys into.
constexpr std::string_view UnsubscribeSection = "UNSUBSCRIBE";
constexpr std::string_view DkimSection = "DKIM";

/// True when `text` is a whole number of 0 or more (blanks around it allowed).
bool IsCount(std::string_view text) {
    // The nine-digit limit keeps every accepted value below one billion, which fits a 32-bit int.
    // " 007 " passes; "-1", "1.5", "" and "1234567890" fail.
    const std::string_view number = app::Trim(text);
    return !number.empty() && number.find_first_not_of("0123456789") == std::string_view::npos &&
           number.size() <= 9;
}

} // namespace

SendingSigningForm SendingSigningFormFromSettings(const settings::Settings& s) {
    SendingSigningForm form;
    form.listUnsubscribe = s.listUnsubscribe;
    form.listUnsubscribeUrl = s.listUnsubscribeUrl;
    form.dkimDomain = s.dkimDomain;
    form.dkimSelector = s.dkimSelector;
    form.dkimKeyFile = s.dkimPrivateKeyFile;
    form.confirmSend = s.confirmSend;
    // The numbers become text because the page edits them as text; Check tests that text before
    // Store reads it back.
    form.deferRetryWait = std::to_string(s.deferRetryWait);
    form.deferRetryCount = std::to_string(s.deferRetryCount);
    return form;
}

std::optional<SendingSigningProblem> CheckSendingSigningForm(const SendingSigningForm& form) {
    using enum SendingSigningField;
    // Trimmed first, so an address of blanks counts as empty and passes both URL checks.
    const std::string_view url = app::Trim(form.listUnsubscribeUrl);
    if (!url.empty() && !compose::IsOneClickUrl(url))
        return SendingSigningProblem{ListUnsubscribeUrl,
                                     "The one-click unsubscribe address must be an https address, such as "
                                     "https://example.com/unsubscribe; receivers accept no other. Leave it "
                                     "empty to offer only the unsubscribe mail."};
    // Reached only for a non-empty address that already passed the https test.
    if (!url.empty() && !compose::NamesRecipientInPath(url))
        return SendingSigningProblem{
            ListUnsubscribeUrl, "The one-click unsubscribe address must name the recipient: put a merge tag "
                                "into its path or query, such as "
                                "https://example.com/unsubscribe?address=[[Mail Address]]. One address for "
                                "all would unsubscribe nobody, or everybody; a tag in the host would let the "
                                "list's data choose where the link leads."};
    // Domain and selector count as given only when they are not blank after trimming; the key file
    // path is tested untrimmed.
    const bool domain = !app::Trim(form.dkimDomain).empty();
    const bool selector = !app::Trim(form.dkimSelector).empty();
    const bool key = !form.dkimKeyFile.empty();
    // All three or none. For example, a domain and a key file with a blank selector name
    // DkimSelector, the first missing field in the order domain, selector, key file.
    if ((domain || selector || key) && !(domain && selector && key)) {
        const SendingSigningField missing = !domain ? DkimDomain : !selector ? DkimSelector : DkimKeyFile;
        return SendingSigningProblem{missing,
                                     "DKIM signing needs a signing domain, a selector and a private key "
                                     "file. Leave all three empty to send mails unsigned."};
    }
    // Tested only after the URL and DKIM, so one call reports a single problem.
    if (!IsCount(form.deferRetryWait))
        return SendingSigningProblem{DeferRetryWait,
                                     "The wait before a deferred mail is tried again is a number of seconds "
                                     "(0 or more)."};
    if (!IsCount(form.deferRetryCount))
        return SendingSigningProblem{DeferRetryCount,
                                     "The number of tries of a deferred mail is a whole number (0 or more; "
                                     "0 turns deferral off)."};
    return std::nullopt;
}

std::string StoreSendingSigningForm(const SendingSigningForm& form, settings::Settings& s,
                                    const std::filesystem::path& settingsFile) {
    // Trimmed the same way as in Check, so the text that is compared and stored is the text that
    // was checked.
    const std::string url(app::Trim(form.listUnsubscribeUrl));
    const std::string domain(app::Trim(form.dkimDomain));
    const std::string selector(app::Trim(form.dkimSelector));
    // Compares with the current settings so that the file is not touched when only the
    // confirmation or the numbers changed.
    const bool fileKeysChanged = form.listUnsubscribe != s.listUnsubscribe || url != s.listUnsubscribeUrl ||
                                 domain != s.dkimDomain || selector != s.dkimSelector ||
                                 form.dkimKeyFile != s.dkimPrivateKeyFile;
    if (fileKeysChanged) {
        settings::CIniFile ini(settingsFile);
        ini.SetDiagnosticOutput(nullptr);
        (void)ini.Load();
        // The load's own result is ignored and StoppedEarly decides instead: a file that was read
        // only partway is never written back.
        if (ini.StoppedEarly())
            return "The settings file " + settingsFile.string() +
                   " could not be read whole; it was left as it is.";
        // && stops at the first Set that returns false; the message below treats false as a value
        // holding a line break.
        const bool stored = ini.SetBool(UnsubscribeSection, "ListUnsubscribe", form.listUnsubscribe) &&
                            ini.SetText(UnsubscribeSection, "ListUnsubscribeUrl", url) &&
                            ini.SetText(DkimSection, "Domain", domain) &&
                            ini.SetText(DkimSection, "Selector", selector) &&
                            ini.SetText(DkimSection, "PrivateKeyFile", form.dkimKeyFile);
        if (!stored)
            return "A value holds a line break and cannot be stored in the settings file.";
        // Every failure returns before the assignments below, so a failed write leaves the
        // settings with their old values.
        if (!ini.Save())
            return "The settings file " + settingsFile.string() +
                   " could not be written: " + ini.LastError().message();
    }
    // Reached when no file key changed or all were written; the trimmed texts are the ones kept.
    s.listUnsubscribe = form.listUnsubscribe;
    s.listUnsubscribeUrl = url;
    s.dkimDomain = domain;
    s.dkimSelector = selector;
    s.dkimPrivateKeyFile = form.dkimKeyFile;
    s.confirmSend = form.confirmSend;
    // The texts were already accepted by IsCount in Check.
    s.deferRetryWait = settings::DecimalOfText(form.deferRetryWait);
    s.deferRetryCount = settings::DecimalOfText(form.deferRetryCount);
    // An empty text tells the caller that storing succeeded.
    return {};
}

} // namespace corvane::transmit
