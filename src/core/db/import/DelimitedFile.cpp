// Reading of a delimited text file: the encoding from its byte-order mark or its content, then the
// cell rules of DelimitedParser, streamed in pieces.

#include "db/import/DelimitedParser.h"
#include "db/import/ImportTable.h"
#include "db/import/TextStreamDecoder.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

namespace corvane::db {

namespace {

constexpr std::size_t PieceSize = 1 << 20;

/// Owns an open file.
struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};
using FilePtr = std::unique_ptr<std::FILE, FileCloser>;

FilePtr OpenForReading(const std::filesystem::path& file) {
    FilePtr f(std::fopen(file.c_str(), "rb"));
    if (!f)
        throw ImportError("Couldn't open source file: " + file.string() + " (" + std::strerror(errno) + ")");
    return f;
}

/// Reads the next piece into `buffer`; false at the end of the file. Throws ImportError on a read error.
bool ReadPiece(std::FILE* f, const std::filesystem::path& file, std::string& buffer) {
    buffer.resize(PieceSize);
    const std::size_t got = std::fread(buffer.data(), 1, buffer.size(), f);
    buffer.resize(got);
    if (got == 0 && std::ferror(f))
        throw ImportError("Couldn't read source file: " + file.string() + " (" + std::strerror(errno) + ")");
    return got > 0;
}

/// True when the whole file is valid UTF-8.
bool IsUtf8File(const std::filesystem::path& file) {
    const FilePtr f = OpenForReading(file);
    TextStreamDecoder::Utf8Check check;
    std::string buffer;
    while (ReadPiece(f.get(), file, buffer)) {
        if (!check.feed(buffer, false))
            return false;
    }
    return check.feed({}, true);
}

} // namespace

bool ReadDelimitedFileInPieces(const std::filesystem::path& file, Delimiter delimiter, int fallbackCodePage,
                               const std::function<bool(ImportRows&)>& take) {
    const FilePtr f = OpenForReading(file);
    std::string buffer;
    if (!ReadPiece(f.get(), file, buffer))
        return true;

    TextStreamDecoder::Bom bom = TextStreamDecoder::DetectBom(buffer);
    if (!bom.found && IsUtf8File(file))
        bom.encoding = TextStreamDecoder::Encoding::Utf8;
    buffer.erase(0, bom.length);

    TextStreamDecoder decoder(bom.encoding, fallbackCodePage);
    DelimitedParser parser(delimiter);
    std::string text;
    bool more = true;
    while (more) {
        text.clear();
        decoder.decode(buffer, false, text);
        parser.feed(text);
        if (!take(parser.rows()))
            return false;
        more = ReadPiece(f.get(), file, buffer);
    }
    text.clear();
    decoder.decode({}, true, text);
    parser.feed(text);
    parser.finish();
    return take(parser.rows());
}

ImportRows ReadDelimitedFile(const std::filesystem::path& file, Delimiter delimiter, int fallbackCodePage) {
    ImportRows all;
    ReadDelimitedFileInPieces(file, delimiter, fallbackCodePage, [&all](ImportRows& rows) {
        if (all.empty())
            all = std::move(rows);
        else
            all.insert(all.end(), std::make_move_iterator(rows.begin()), std::make_move_iterator(rows.end()));
        rows.clear();
        return true;
    });
    return all;
}

} // namespace corvane::db
