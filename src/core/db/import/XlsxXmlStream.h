#pragma once
// The streaming XML reader under the readers of large .xlsx parts (worksheets, shared strings).

#include <string>
#include <string_view>

namespace corvane::db {

/// Reads the XML of a spreadsheet part fed in pieces and reports start tags, end tags and text as each
/// completes, so a large part never has to be held as a document. Only the constructs spreadsheet parts
/// use are understood: elements with attributes, text with the predefined and numeric entities, CDATA;
/// comments, processing instructions and a document type are skipped. Namespace prefixes are ignored.
/// feed() throws ImportError when text or a tag runs on for more than 16 MiB.
class XlsxXmlStream {
public:
    virtual ~XlsxXmlStream() = default;

    /// Takes the next piece of the XML text.
    void feed(std::string_view xml);

protected:
    XlsxXmlStream() = default;
    XlsxXmlStream(const XlsxXmlStream&) = default;
    XlsxXmlStream& operator=(const XlsxXmlStream&) = default;

    /// A start tag: the element's name without prefix and the rest of the tag (see Attribute).
    virtual void startElement(std::string_view name, std::string_view attributes, bool selfClosing) = 0;
    /// An end tag (not called for a self-closing element).
    virtual void endElement(std::string_view name) = 0;
    /// Character data as written; from a CDATA section when `cdata`. See AppendText.
    virtual void text(std::string_view raw, bool cdata) = 0;

    /// The value of attribute `name` (any prefix) in `attributes`, entities replaced; false when absent.
    [[nodiscard]] static bool Attribute(std::string_view attributes, std::string_view name,
                                        std::string& value);
    /// Appends character data as text: line ends normalised and entities replaced, an entity it does not
    /// know kept as written; a CDATA section as it stands.
    static void AppendText(std::string& out, std::string_view raw, bool cdata);

private:
    /// A whole tag's text between "<" and ">": an end tag, a start tag or a document type (skipped).
    void tag(std::string_view tag);

    std::string m_buffer;      ///< text fed but not yet consumed (an incomplete tag or text)
    std::size_t m_scanned = 0; ///< how much of the incomplete construct at the buffer's start was scanned
    char m_quote = 0;          ///< for an incomplete tag: the quote it is inside, or 0
    int m_brackets = 0;        ///< for an incomplete document type: its open brackets
};

} // namespace corvane::db
