// corvane-cli settings: read and write single keys of the settings file.

#include "CliContext.h"
#include "Json.h"

#include "app/PasswordEncoding.h"
#include "settings/CIniFile.h"
#include "settings/Settings.h"

#include <charconv>
#include <iostream>
#include <optional>
#include <termios.h>
#include <unistd.h>

namespace corvane::cli {

namespace {

using settings::CIniFile;
using settings::KeyInfo;
using settings::ValueKind;

constexpr const char* kUsage =
    "Usage:\n"
    "  corvane-cli settings get SECTION KEY\n"
    "  corvane-cli settings set SECTION KEY VALUE\n"
    "  corvane-cli settings set-password SECTION KEY   (password on standard input)\n";

constexpr const char* kHelp =
    "Reads or writes one key of the settings file.\n"
    "\n"
    "  get SECTION KEY           prints the stored value, or the default of a known key, or an empty line\n"
    "  set SECTION KEY VALUE     stores VALUE (integer keys take a decimal number, yes/no keys 0 or 1)\n"
    "  set-password SECTION KEY  reads one line from standard input and stores it as the program stores\n"
    "                            that password; it is never shown\n"
    "\n"
    "Section and key names are matched without regard to letter case. With --json, get prints\n"
    "{\"section\":...,\"key\":...,\"value\":...}.\n";

int usageError(CliContext& ctx, const std::string& message) {
    ctx.err << "corvane-cli settings: " << message << "\n" << kUsage;
    return ExitUsage;
}

// Why `section`/`key` cannot be stored in the file, or nothing when they can.
std::optional<std::string> badName(std::string_view section, std::string_view key) {
    if (section.find_first_of("\r\n") != std::string_view::npos)
        return "a section name cannot hold a line break";
    if (key.empty())
        return "the key name is empty";
    if (key.find_first_of(";#[=\r\n") != std::string_view::npos)
        return "a key name cannot hold \";\", \"#\", \"[\", \"=\" or a line break";
    if (static_cast<unsigned char>(key.front()) < 0x20 || key.front() == 0x7F)
        return "a key name cannot start with a control character";
    return std::nullopt;
}

// Why `value` does not fit a key of kind `kind`, or nothing when it does.
std::optional<std::string> badValue(ValueKind kind, std::string_view value) {
    if (value.find_first_of("\r\n") != std::string_view::npos)
        return "a value cannot hold a line break";
    if (kind == ValueKind::Integer) {
        int number = 0;
        auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), number);
        if (value.empty() || ec != std::errc() || end != value.data() + value.size())
            return "this key takes a whole number";
    }
    if (kind == ValueKind::Boolean && value != "0" && value != "1")
        return "this key takes 0 or 1";
    return std::nullopt;
}

// Loads the settings file; a read that stopped early is reported on the error stream (never on the output
// stream, which may carry JSON).
void loadFile(CliContext& ctx, CIniFile& ini) {
    ini.SetDiagnosticOutput(stderr);
    (void)ini.Load();
    if (ini.StoppedEarly())
        ctx.err << "corvane-cli settings: " << ini.Path().string()
                << " could not be read past a line starting with a control character\n";
}

int saveFile(CliContext& ctx, CIniFile& ini) {
    bool backup = ini.StoppedEarly();
    if (!ini.Save()) {
        ctx.err << "corvane-cli settings: cannot write " << ini.Path().string() << ": "
                << ini.LastError().message() << "\n";
        return ExitSomeFailed;
    }
    if (backup)
        ctx.err << "corvane-cli settings: the file as it was is kept as " << ini.Path().string() << ".bak\n";
    return ExitDone;
}

int runGet(CliContext& ctx, const std::string& section, const std::string& key) {
    CIniFile ini(ctx.settingsPath());
    loadFile(ctx, ini);
    std::string value;
    if (int k = ini.FindKey(ini.FindSection(section), key); k >= 0)
        value = ini.KeyValue(ini.FindSection(section), k);
    else
        value = settings::DefaultValue(section, key).value_or("");
    if (ctx.json)
        ctx.out << "{\"section\":" << JsonString(section) << ",\"key\":" << JsonString(key)
                << ",\"value\":" << JsonString(value) << "}\n";
    else
        ctx.out << value << "\n";
    return ExitDone;
}

int runSet(CliContext& ctx, const std::string& section, const std::string& key, const std::string& value) {
    if (auto problem = badName(section, key))
        return usageError(ctx, *problem);
    const KeyInfo* info = settings::FindKeyInfo(section, key);
    ValueKind kind = info ? info->kind : ValueKind::Text;
    if (kind == ValueKind::EncodedPassword || kind == ValueKind::PlainPassword)
        return usageError(ctx, section + "/" + key +
                                   " holds a password; use \"settings set-password\" (passwords are never "
                                   "taken as command-line arguments)");
    if (auto problem = badValue(kind, value))
        return usageError(ctx, *problem);
    CIniFile ini(ctx.settingsPath());
    loadFile(ctx, ini);
    if (!ini.SetText(section, key, value))
        return usageError(ctx, "this value cannot be stored");
    return saveFile(ctx, ini);
}

// Turns terminal echo off while it lives, when standard input is a terminal.
class EchoOff {
public:
    explicit EchoOff(bool active) {
        if (active && ::tcgetattr(STDIN_FILENO, &m_saved) == 0) {
            termios quiet = m_saved;
            quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
            m_active = ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &quiet) == 0;
        }
    }
    ~EchoOff() {
        if (m_active)
            ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &m_saved);
    }
    EchoOff(const EchoOff&) = delete;
    EchoOff& operator=(const EchoOff&) = delete;

private:
    termios m_saved{};
    bool m_active = false;
};

int runSetPassword(CliContext& ctx, const std::string& section, const std::string& key) {
    if (auto problem = badName(section, key))
        return usageError(ctx, *problem);
    const KeyInfo* info = settings::FindKeyInfo(section, key);
    // Keys of the table keep their own form: the server passwords are encoded, the unsubscribe mailbox
    // and database passwords are read back as typed. Any other key gets the encoded form.
    ValueKind kind = info ? info->kind : ValueKind::EncodedPassword;
    if (kind != ValueKind::EncodedPassword && kind != ValueKind::PlainPassword)
        return usageError(ctx, section + "/" + key + " is not a password; use \"settings set\"");

    bool terminal = &ctx.in == &std::cin && ::isatty(STDIN_FILENO);
    std::string secret;
    {
        EchoOff echoOff(terminal);
        if (terminal)
            ctx.err << "Password: " << std::flush;
        bool got = static_cast<bool>(std::getline(ctx.in, secret));
        if (terminal)
            ctx.err << "\n";
        if (!got)
            return usageError(ctx, "no password on standard input");
    }
    if (!secret.empty() && secret.back() == '\r')
        secret.pop_back();
    if (secret.find_first_of("\r\n") != std::string::npos)
        return usageError(ctx, "a password cannot hold a line break");

    CIniFile ini(ctx.settingsPath());
    loadFile(ctx, ini);
    std::string stored = kind == ValueKind::EncodedPassword ? app::EncodePassword(secret) : secret;
    if (!ini.SetText(section, key, stored))
        return usageError(ctx, "this password cannot be stored");
    return saveFile(ctx, ini);
}

bool isHelp(const std::string& word) {
    return word == "--help" || word == "-h" || word == "help";
}

} // namespace

int runSettingsCommand(CliContext& ctx, const std::vector<std::string>& args) {
    if (args.empty())
        return usageError(ctx, "missing sub-command");
    if (isHelp(args[0]) || (args.size() > 1 && (args[1] == "--help" || args[1] == "-h"))) {
        ctx.out << kUsage << "\n" << kHelp;
        return ExitDone;
    }
    const std::string& command = args[0];
    if (command == "get") {
        if (args.size() != 3)
            return usageError(ctx, "get takes SECTION and KEY");
        return runGet(ctx, args[1], args[2]);
    }
    if (command == "set") {
        if (args.size() != 4)
            return usageError(ctx, "set takes SECTION, KEY and VALUE");
        return runSet(ctx, args[1], args[2], args[3]);
    }
    if (command == "set-password") {
        if (args.size() != 3)
            return usageError(ctx,
                              "set-password takes SECTION and KEY; the password comes from standard input");
        return runSetPassword(ctx, args[1], args[2]);
    }
    return usageError(ctx, "unknown sub-command \"" + command + "\"");
}

} // namespace corvane::cli
