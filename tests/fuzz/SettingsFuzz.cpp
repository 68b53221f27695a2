// libFuzzer target: arbitrary bytes as the settings file, read as the program reads it (the settings and
// the server list). What one read gives, written out and read again, must give the same text: a settings
// file that changes each time it is saved loses settings.

#include "FuzzFile.h"
#include "servers/ServerList.h"
#include "settings/CIniFile.h"
#include "settings/Settings.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using corvane::settings::CIniFile;
    static corvane::fuzz::FuzzFile file(".ini");
    const auto& path = file.write(std::string_view(reinterpret_cast<const char*>(data), size));

    CIniFile first(path);
    first.SetDiagnosticOutput(nullptr);
    (void)first.Load();
    for (int s = 0; s < first.SectionCount(); ++s) {
        for (int k = 0; k < first.KeyCount(s); ++k)
            (void)first.GetInt(first.SectionName(s), first.KeyName(s, k));
    }
    const std::string text = first.ToText();
    corvane::servers::ServerList servers;
    servers.Load(first);
    for (int i = 0; i < servers.Count(); ++i)
        (void)corvane::servers::ServerList::FormatLine(servers.At(i));
    (void)corvane::settings::LoadSettings(path);

    file.write(text);
    CIniFile second(path);
    second.SetDiagnosticOutput(nullptr);
    (void)second.Load();
    if (second.ToText() != text)
        __builtin_trap();
    return 0;
}
