#pragma once
// The zip package of an .xlsx file: its parts and the relationships between them.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <pugixml.hpp>

struct zip;

namespace corvane::db {

/// The most bytes any part of a package may inflate to when it is streamed (a worksheet of a million
/// recipients takes a few hundred MiB); parts read whole have a lower bound.
constexpr std::uint64_t MaxStreamedPartBytes = std::uint64_t{1} << 30;

/// An open .xlsx (Open Packaging) file. Owns the zip handle. Part names are used without the leading
/// "/", and compared without regard to case as the packaging rules say. Throws ImportError when the file is
/// not a zip package, a part is damaged or a part is too large to read.
class XlsxPackage {
public:
    explicit XlsxPackage(const std::filesystem::path& file);
    ~XlsxPackage();
    XlsxPackage(const XlsxPackage&) = delete;
    XlsxPackage& operator=(const XlsxPackage&) = delete;

    /// The bytes of part `partName`; nullopt when the package has no such part.
    [[nodiscard]] std::optional<std::string> read(const std::string& partName) const;

    /// Hands the bytes of part `partName` to `sink` in pieces, without holding the whole part. False when
    /// the package has no such part. Throws ImportError, before the first piece when the package says so
    /// and otherwise as soon as it shows, when the part inflates to more than `limit` bytes.
    bool stream(const std::string& partName, const std::function<void(std::string_view)>& sink,
                std::uint64_t limit = MaxStreamedPartBytes) const;

    /// Parses part `partName` as XML into `doc`, keeping the text in `buffer` (the document points into
    /// it). False when the part is missing; throws ImportError when it is not well-formed.
    bool loadXml(const std::string& partName, std::string& buffer, pugi::xml_document& doc) const;

    /// One relationship of a part, with its target resolved to a part name.
    struct Relationship {
        std::string id;
        std::string type;
        std::string target;
    };
    /// The internal relationships of part `partName` ("" for the package itself).
    [[nodiscard]] std::vector<Relationship> relationships(const std::string& partName) const;

    /// The part a relationship target points to: relative to the folder of `sourcePart`, or from the
    /// package root when it starts with "/".
    [[nodiscard]] static std::string Resolve(const std::string& sourcePart, const std::string& target);

    /// True when the element's name without a namespace prefix is `localName`.
    [[nodiscard]] static bool Is(const pugi::xml_node& node, std::string_view localName);
    /// The first child element named `localName` (any prefix); empty when none.
    [[nodiscard]] static pugi::xml_node Child(const pugi::xml_node& node, std::string_view localName);
    /// The attribute named `localName` with any prefix (for "r:id" and the like).
    [[nodiscard]] static pugi::xml_attribute Attribute(const pugi::xml_node& node,
                                                       std::string_view localName);
    /// True when a relationship type names `kind` (its last path segment), in either namespace.
    [[nodiscard]] static bool TypeIs(const std::string& type, std::string_view kind);

private:
    zip* m_zip = nullptr;
    std::string m_file;
};

} // namespace corvane::db
