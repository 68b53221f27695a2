// A page's own charset declaration is made to name the charset its part is sent in; nothing else of the
// page changes.
#include "compose/MetaCharset.h"

#include <gtest/gtest.h>

#include <string>

using corvane::compose::RewriteMetaCharset;

// RewriteMetaCharset replaces only the charset value inside a meta tag, whether in the short form
// or in an http-equiv content. It works in any case and with double, single or no quotes, and it
// keeps the quotes and spacing around the value. DeclaredCharset returns the first value found, or
// "" when there is none. The word charset in text, in a tag whose name only starts with meta, or
// in a tag without a closing '>' is left alone.
TEST(MetaCharsetTest, EveryDeclarationNamesThePartsCharsetAndNothingElseChanges) {
    struct Row {
        const char* name;
        std::string page;
        std::string expected;
        // declared defaults to "" so rows without a declaration need not spell it out.
        std::string declared = "";
    };
    const Row rows[] = {
        {"short form", "<head><meta charset=\"utf-8\"></head>", "<head><meta charset=\"iso-8859-2\"></head>",
         "utf-8"},
        {"http-equiv in capitals",
         "<META HTTP-EQUIV=\"Content-Type\" CONTENT=\"text/html; CHARSET=Shift_JIS\">",
         "<META HTTP-EQUIV=\"Content-Type\" CONTENT=\"text/html; CHARSET=iso-8859-2\">", "Shift_JIS"},
        {"unquoted, blanks, single quotes", "<meta charset=utf-8><meta charset = 'windows-1252' />",
         "<meta charset=iso-8859-2><meta charset = 'iso-8859-2' />", "utf-8"},
        {"a longer name replaced by a shorter", "<meta charset=\"x-mac-roman-extended\">x",
         "<meta charset=\"iso-8859-2\">x", "x-mac-roman-extended"},
        {"a meta tag without a charset", "<meta name=\"keywords\" content=\"charset, encoding\">",
         "<meta name=\"keywords\" content=\"charset, encoding\">"},
        {"the word in the text and in another tag", "<p>charset=utf-8</p><metadata charset=x>",
         "<p>charset=utf-8</p><metadata charset=x>"},
        {"an unfinished tag", "<meta charset=\"utf-8\"", "<meta charset=\"utf-8\""},
        {"no meta at all", "<p>Grüße</p>", "<p>Grüße</p>"},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(RewriteMetaCharset(row.page, "iso-8859-2"), row.expected) << row.name;
        EXPECT_EQ(corvane::compose::DeclaredCharset(row.page), row.declared) << row.name;
    }
}
