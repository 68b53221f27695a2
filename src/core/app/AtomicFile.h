#pragma once
// Whole-file writes that never leave a half-written file behind: the data goes to a temporary file in
// the target's folder, is flushed to disk and then renamed over the target.

#include <filesystem>
#include <string_view>
#include <system_error>

namespace corvane::app {

/// Replaces `path` with `data`. The new file gets permission bits `mode` (0600 for files holding
/// secrets). Returns an empty error code on success; on failure the old file is untouched.
[[nodiscard]] std::error_code writeFileAtomically(const std::filesystem::path& path, std::string_view data,
                                                  unsigned mode = 0644);

/// Copies `source` over `target` the same way (temporary file, fsync, rename). Keeps `mode` bits.
[[nodiscard]] std::error_code copyFileAtomically(const std::filesystem::path& source,
                                                 const std::filesystem::path& target, unsigned mode = 0644);

} // namespace corvane::app
