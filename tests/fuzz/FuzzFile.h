#pragma once
// A file that holds the current fuzz input, for the readers that take a path (FreeXL, libzip, the
// settings file) rather than bytes.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <unistd.h>

namespace corvane::fuzz {

/// One file per process in the temporary folder, rewritten for every input and removed at exit.
class FuzzFile {
public:
    /// `suffix` is the file's ending (".xlsx"), for readers that look at it.
    explicit FuzzFile(std::string_view suffix)
        : m_path(std::filesystem::temp_directory_path() /
                 ("corvane-fuzz-" + std::to_string(::getpid()) + std::string(suffix))) {}
    ~FuzzFile() {
        std::error_code ignored;
        std::filesystem::remove(m_path, ignored);
    }
    FuzzFile(const FuzzFile&) = delete;
    FuzzFile& operator=(const FuzzFile&) = delete;

    /// Replaces the file's content with `bytes`; aborts when it cannot be written, since every later run
    /// would test a stale file.
    const std::filesystem::path& write(std::string_view bytes) {
        std::FILE* f = std::fopen(m_path.c_str(), "wb");
        if (!f || std::fwrite(bytes.data(), 1, bytes.size(), f) != bytes.size() || std::fclose(f) != 0)
            std::abort();
        return m_path;
    }

private:
    std::filesystem::path m_path;
};

} // namespace corvane::fuzz
