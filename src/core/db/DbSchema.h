#pragma once
// The schema of a recipient database and the creation of a new file with it.

#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

namespace corvane::db {

namespace fb {
struct ConnectParams;
}

/// The statements that build the schema; "%STR_SIZE%" stands for the text column length.
[[nodiscard]] std::vector<std::string> SchemaScripts();

/// Creates `path` with the full schema (texts of `strFieldSize` characters) and leaves it closed. Every
/// step is written to `log` (the creation log; `workingPath` is named in it). Raises DbError when the
/// engine fails; no half-built file is left behind then.
void CreateSchemaFile(const std::filesystem::path& path, const fb::ConnectParams& params, int strFieldSize,
                      std::ostream& log, const std::filesystem::path& workingPath);

} // namespace corvane::db
