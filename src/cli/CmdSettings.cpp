// corvane-cli settings: read and write single keys of the settings file.

#include "CliCommand.h"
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

// Printed for bad usage; runSettingsCommand appends kHelp to it for help.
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

// Why `section`/`key` cannot be stored in the file, or nothing when they can.
std::optional<std::string> badName(std::string_view section, std::string_view key) {
    // Section names may hold any character but a line break; key names are refused the characters
    // listed in the next check, which could not be stored as a key name in the file.
    if (section.find_first_of("\r\n") != std::string_view::npos)
        return "a section name cannot hold a line break";
    if (key.empty())
        return "the key name is empty";
    if (key.find_first_of(";#[=\r\n") != std::string_view::npos)
        return "a key name cannot hold \";\", \"#\", \"[\", \"=\" or a line break";
    // key.front() is reached only after the empty test above.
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
        // from_chars must consume the whole text: "5x", " 5" and "+5" are refused, and a number
        // beyond int gives result_out_of_range.
        auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), number);
        if (value.empty() || ec != std::errc() || end != value.data() + value.size())
            return "this key takes a whole number";
    }
    // Only "0" and "1" pass; "yes" or "true" are refused.
    if (kind == ValueKind::Boolean && value != "0" && value != "1")
        return "this key takes 0 or 1";
    return std::nullopt;
}

// Loads the settings file; a read that stopped early is reported on the error stream (never on the output
// stream, which may carry JSON).
void loadFile(const CliCommand& command, CIniFile& ini) {
    // Diagnostics of the load go to stderr, never to the output stream.
    ini.SetDiagnosticOutput(stderr);
    (void)ini.Load();
    if (ini.StoppedEarly())
        command.warn(ini.Path().string() +
                     " could not be read past a line starting with a control character");
}

int saveFile(const CliCommand& command, CIniFile& ini) {
    // Captured before Save, and the .bak notice is printed only for a file whose load stopped
    // early.
    bool backup = ini.StoppedEarly();
    if (!ini.Save())
        return command.fail("cannot write " + ini.Path().string() + ": " + ini.LastError().message(),
                            ExitSomeFailed);
    if (backup)
        command.warn("the file as it was is kept as " + ini.Path().string() + ".bak");
    return ExitDone;
}

int runGet(const CliCommand& command, const std::string& section, const std::string& key) {
    CliContext& ctx = command.ctx();
    CIniFile ini(ctx.settingsPath());
    loadFile(command, ini);
    std::string value;
    // A stored value wins even when it is empty; otherwise the known default, or an empty line for
    // an unknown key.
    if (int k = ini.FindKey(ini.FindSection(section), key); k >= 0)
        value = ini.KeyValue(ini.FindSection(section), k);
    else
        value = settings::DefaultValue(section, key).value_or("");
    // JsonString is applied to all three fields, including values that hold quotes.
    if (ctx.json)
        ctx.out << "{\"section\":" << JsonString(section) << ",\"key\":" << JsonString(key)
                << ",\"value\":" << JsonString(value) << "}\n";
    else
        ctx.out << value << "\n";
    return ExitDone;
}

int runSet(const CliCommand& command, const std::string& section, const std::string& key,
           const std::string& value) {
    CliContext& ctx = command.ctx();
    if (auto problem = badName(section, key))
        return command.usageError(*problem);
    const KeyInfo* info = settings::FindKeyInfo(section, key);
    // A key the table does not know is treated as text; password kinds are refused, so a password
    // never appears among the arguments.
    ValueKind kind = info ? info->kind : ValueKind::Text;
    if (kind == ValueKind::EncodedPassword || kind == ValueKind::PlainPassword)
        return command.usageError(section + "/" + key +
                                  " holds a password; use \"settings set-password\" (passwords are never "
                                  "taken as command-line arguments)");
    if (auto problem = badValue(kind, value))
        return command.usageError(*problem);
    CIniFile ini(ctx.settingsPath());
    loadFile(command, ini);
    // A refused store is a usage error, and the file is not saved.
    if (!ini.SetText(section, key, value))
        return command.usageError("this value cannot be stored");
    return saveFile(command, ini);
}

// Turns terminal echo off while it lives, when standard input is a terminal.
class EchoOff {
public:
    explicit EchoOff(bool active) {
        // Echo is changed only when asked and the terminal state could be read; m_active is set
        // only when the change took, so the destructor restores only what it changed.
        if (active && ::tcgetattr(STDIN_FILENO, &m_saved) == 0) {
            termios quiet = m_saved;
            quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
            // TCSAFLUSH also discards input typed before the change.
            m_active = ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &quiet) == 0;
        }
    }
    ~EchoOff() {
        if (m_active)
            ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &m_saved);
    }
    // Not copyable, so the saved terminal state is restored exactly once.
    EchoOff(const EchoOff&) = delete;
    EchoOff& operator=(const EchoOff&) = delete;

private:
    termios m_saved{};
    bool m_active = false;
};

int runSetPassword(const CliCommand& command, const std::string& section, const std::string& key) {
    CliContext& ctx = command.ctx();
    if (auto problem = badName(section, key))
        return command.usageError(*problem);
    const KeyInfo* info = settings::FindKeyInfo(section, key);
    // Keys of the table keep their own form: the server passwords are encoded, the unsubscribe mailbox
    // and database passwords are read back as typed. Any other key gets the encoded form.
    ValueKind kind = info ? info->kind : ValueKind::EncodedPassword;
    if (kind != ValueKind::EncodedPassword && kind != ValueKind::PlainPassword)
        return command.usageError(section + "/" + key + " is not a password; use \"settings set\"");

    // Prompt and echo change happen only for the real standard input on a terminal; piped input is
    // read silently.
    bool terminal = &ctx.in == &std::cin && ::isatty(STDIN_FILENO);
    std::string secret;
    {
        // The scope ends before any later output, so echo is back on by then, and the early return
        // inside also restores it through the destructor.
        EchoOff echoOff(terminal);
        if (terminal)
            ctx.err << "Password: " << std::flush;
        bool got = static_cast<bool>(std::getline(ctx.in, secret));
        if (terminal)
            ctx.err << "\n";
        if (!got)
            return command.usageError("no password on standard input");
    }
    // Drops the "\r" that input with CRLF line ends leaves at the end.
    if (!secret.empty() && secret.back() == '\r')
        secret.pop_back();
    // getline stops at "\n", so only a "\r" inside the line can be caught here, as in "ab\rcd".
    if (secret.find_first_of("\r\n") != std::string::npos)
        return command.usageError("a password cannot hold a line break");

    CIniFile ini(ctx.settingsPath());
    loadFile(command, ini);
    std::string stored = kind == ValueKind::EncodedPassword ? app::EncodePassword(secret) : secret;
    if (!ini.SetText(section, key, stored))
        return command.usageError("this password cannot be stored");
    return saveFile(command, ini);
}

} // namespace

int runSettingsCommand(CliContext& ctx, const std::vector<std::string>& args) {
    const CliCommand command(ctx, "settings", kUsage, std::string(kUsage) + "\n" + kHelp);
    if (args.empty())
        return command.usageError("missing sub-command");
    // "help" as the first argument is treated like --help.
    if (args[0] == "help")
        return *command.help({"--help"});
    if (auto shown = command.help(args))
        return *shown;
    const std::string& sub = args[0];
    if (sub == "get") {
        if (args.size() != 3)
            return command.usageError("get takes SECTION and KEY");
        return runGet(command, args[1], args[2]);
    }
    if (sub == "set") {
        if (args.size() != 4)
            return command.usageError("set takes SECTION, KEY and VALUE");
        return runSet(command, args[1], args[2], args[3]);
    }
    if (sub == "set-password") {
        if (args.size() != 3)
            return command.usageError(
                "set-password takes SECTION and KEY; the password comes from standard input");
        return runSetPassword(command, args[1], args[2]);
    }
    return command.usageError("unknown sub-command \"" + sub + "\"");
}

} // namespace corvane::cli
