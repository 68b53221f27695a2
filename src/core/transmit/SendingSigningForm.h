#pragma once
// The preferences' own page "Sending and signing": the settings this program added beyond the pages General,
// Text and Mail (List-Unsubscribe, DKIM, the send confirmation, the waits for deferred mails), so
// that none of them needs the command line.

#include "settings/Settings.h"

#include <filesystem>
#include <optional>
#include <string>

namespace corvane::transmit {

/// What the page's controls hold. Numbers stay text until "OK" reads them.
struct SendingSigningForm {
    bool listUnsubscribe = true;        ///< "Offer an unsubscribe link to receivers (List-Unsubscribe)"
    std::string listUnsubscribeUrl;     ///< "One-click unsubscribe address (https)"; empty: none
    std::string dkimDomain;             ///< "Signing domain"
    std::string dkimSelector;           ///< "Selector"
    std::string dkimKeyFile;            ///< "Private key file"
    bool confirmSend = true;            ///< "Ask before sending, naming the number of mails and the server"
    std::string deferRetryWait = "300"; ///< seconds before a deferred mail is first tried again
    std::string deferRetryCount = "2";  ///< how often a deferred mail is tried again; 0: deferral off

    bool operator==(const SendingSigningForm&) const = default;
};

/// The page's fields that "OK" can refuse, so that the dialog can move the focus there.
enum class SendingSigningField {
    ListUnsubscribeUrl,
    DkimDomain,
    DkimSelector,
    DkimKeyFile,
    DeferRetryWait,
    DeferRetryCount
};

/// Why "OK" refuses the page: the field and a sentence for the user.
struct SendingSigningProblem {
    SendingSigningField field;
    std::string message;
};

/// The page as the dialog opens with `settings`.
[[nodiscard]] SendingSigningForm SendingSigningFormFromSettings(const settings::Settings& settings);

/// The check of "OK": a one-click address that is not "https://" with a host; DKIM with some but not all
/// of domain, selector and key file; a wait or a count that is not a number of 0 or more. Nothing when the
/// page can be taken over.
[[nodiscard]] std::optional<SendingSigningProblem> CheckSendingSigningForm(const SendingSigningForm& form);

/// "OK" after the check: writes the keys that SaveSettings never writes (UNSUBSCRIBE "ListUnsubscribe",
/// "ListUnsubscribeUrl", DKIM "Domain", "Selector", "PrivateKeyFile") to `settingsFile` at once, then
/// takes every value into `settings` (the send confirmation and the waits reach the file when the main
/// window closes). Returns why the file could not be written (then `settings` is unchanged), or an empty
/// text.
[[nodiscard]] std::string StoreSendingSigningForm(const SendingSigningForm& form,
                                                  settings::Settings& settings,
                                                  const std::filesystem::path& settingsFile);

} // namespace corvane::transmit
