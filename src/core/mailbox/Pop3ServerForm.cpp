/*
 * Converts between a stored POP3 mailbox and the text fields of the server settings dialog, checks
 * those fields, and writes the unsubscribe form back to the settings file. Pop3FormOf fills a form
 * from an account, CheckPop3Form returns the first field it refuses, and AccountOfForm turns an
 * accepted form back into an account. StoreUnsubscribeForm writes the file first and changes the
 * in-memory settings only after the save succeeded. PortValue is the one port parser, so the check
 * and the conversion always read the port text the same way.
 */
#include "mailbox/Pop3ServerForm.h"

#include "mailbox/MailboxSettings.h"
#include "settings/CIniFile.h"

#include <charconv>

namespace corvane::mailbox {

namespace {

constexpr int LowestPort = 1;
constexpr int HighestPort = 65535;
/// What the server settings form shows for a stored port out of range.
constexpr int DefaultPop3Port = 110;
constexpr std::string_view UnsubscribeSection = "UNSUBSCRIBE";

/// The integer the port field holds, blanks around it allowed; nothing when it holds none.
std::optional<long long> PortValue(const std::string& text) {
    // Only spaces and tabs count as blanks, so an empty or all-blank field gives nothing. For
    // example, " +25 " narrows to "+25", the plus is skipped below, and the value is 25.
    const size_t first = text.find_first_not_of(" \t");
    if (first == std::string::npos)
        return std::nullopt;
    const size_t last = text.find_last_not_of(" \t");
    const char* begin = text.data() + first;
    const char* end = text.data() + last + 1;
    // std::from_chars takes no leading '+', so it is stepped over here. A '-' is left for
    // from_chars, which gives a negative value that the range checks then refuse.
    if (*begin == '+')
        ++begin;
    long long value = 0;
    const auto [stop, error] = std::from_chars(begin, end, value);
    // Requiring stop == end refuses trailing text, so "25a" gives nothing. A number too large for
    // long long comes back as result_out_of_range and also gives nothing.
    if (error != std::errc() || stop != end)
        return std::nullopt;
    return value;
}

} // namespace

Pop3ServerForm Pop3FormOf(Pop3FormKind kind, const Pop3Account& account, const std::string& stopMail) {
    Pop3ServerForm form;
    form.server = account.server;
    form.user = account.user;
    form.password = account.password;
    int port = account.port;
    // A stored 70000 shows as "110" in the server settings form and as "0" in the unsubscribe
    // form. A stored 0 is within range here and shows as "0", which CheckPop3Form then refuses on
    // OK.
    if (port < 0 || port > HighestPort)
        port = kind == Pop3FormKind::ServerSettings ? DefaultPop3Port : 0;
    form.port = std::to_string(port);
    form.useSsl = account.implicitTls;
    form.allowUntrustedCert = account.allowUntrustedCert;
    if (kind == Pop3FormKind::Unsubscribe)
        form.stopMail = stopMail;
    return form;
}

std::optional<Pop3FormProblem> CheckPop3Form(Pop3FormKind kind, const Pop3ServerForm& form,
                                             bool connectionTest) {
    // The port comes first: a form with port "abc" and an empty server reports the port.
    const std::optional<long long> port = PortValue(form.port);
    if (!port)
        return Pop3FormProblem{Pop3FormField::Port, Pop3PortNotIntegerText};
    if (*port < LowestPort || *port > HighestPort)
        return Pop3FormProblem{Pop3FormField::Port, Pop3PortRangeText};
    // The entries refer to the form's own strings, and their order decides which empty field is
    // reported first.
    const struct {
        const std::string& value;
        Pop3FormField field;
    } required[] = {
        {form.server, Pop3FormField::Server},
        {form.user, Pop3FormField::User},
        {form.password, Pop3FormField::Password},
    };
    for (const auto& r : required)
        if (r.value.empty())
            return Pop3FormProblem{r.field, Pop3EmptyValueText};
    // A connection test needs only the login fields, so it skips the stop mail address.
    if (kind == Pop3FormKind::Unsubscribe && !connectionTest && form.stopMail.empty())
        return Pop3FormProblem{Pop3FormField::StopMail, Pop3EmptyValueText};
    return std::nullopt;
}

Pop3Account AccountOfForm(const Pop3ServerForm& form) {
    Pop3Account account;
    account.server = form.server;
    account.user = form.user;
    account.password = form.password;
    const std::optional<long long> port = PortValue(form.port);
    // Unreadable or out-of-range text becomes 0, so "70000" or "x" store port 0.
    account.port = port && *port >= 0 && *port <= HighestPort ? static_cast<int>(*port) : 0;
    account.implicitTls = form.useSsl;
    account.allowUntrustedCert = form.allowUntrustedCert;
    return account;
}

Pop3ServerForm UnsubscribeFormOf(const settings::Settings& s) {
    return Pop3FormOf(Pop3FormKind::Unsubscribe, UnsubscribeAccount(s), s.unsubscribeStopMail);
}

std::string StoreUnsubscribeForm(const Pop3ServerForm& form, settings::Settings& s,
                                 const std::filesystem::path& settingsFile) {
    const Pop3Account account = AccountOfForm(form);
    settings::CIniFile ini(settingsFile);
    ini.SetDiagnosticOutput(nullptr);
    (void)ini.Load();
    // The result of Load is not checked; only a read that stopped early blocks writing, and the
    // file is then not saved.
    if (ini.StoppedEarly())
        return "The settings file " + settingsFile.string() +
               " could not be read whole; it was left as it is.";
    // The && chain stops at the first value SetText or SetBool refuses. Values already set stay
    // only in the in-memory ini, because the early return comes before Save. The port comes from
    // the parsed account, and SSL is stored as 1 or 0.
    const bool stored = ini.SetInt(UnsubscribeSection, "Port", account.port) &&
                        ini.SetInt(UnsubscribeSection, "SSL", account.implicitTls ? 1 : 0) &&
                        ini.SetText(UnsubscribeSection, "Addr", form.server) &&
                        ini.SetText(UnsubscribeSection, "ID", form.user) &&
                        ini.SetText(UnsubscribeSection, "PW", form.password) &&
                        ini.SetText(UnsubscribeSection, "StopMail", form.stopMail) &&
                        ini.SetBool(UnsubscribeSection, "AllowUntrustedCert", form.allowUntrustedCert);
    if (!stored)
        return "A value holds a line break and cannot be stored in the settings file.";
    if (!ini.Save())
        return "The settings file " + settingsFile.string() +
               " could not be written: " + ini.LastError().message();
    // These fields change only after Save succeeded, so `s` and the file hold the same values.
    s.unsubscribePort = account.port;
    s.unsubscribeSsl = account.implicitTls ? 1 : 0;
    s.unsubscribeAddr = form.server;
    s.unsubscribeId = form.user;
    s.unsubscribePw = form.password;
    s.unsubscribeStopMail = form.stopMail;
    s.unsubscribeAllowUntrustedCert = form.allowUntrustedCert;
    return {};
}

} // namespace corvane::mailbox
