/*
 * Finds, before anything is sent, the characters that the run's charset cannot hold.
 * RepresentabilityCheck passes the mail's five texts to a LossCollector that wraps
 * CharsetCoverage; in database mode it first notes which merge positions those texts use and
 * strips the tags from them. It then checks the date once and each record's used values. The
 * collector adds the lost characters to the report and keeps only the first maxExamples excerpts.
 * LossReportLines turns the report into a summary line, which notes any ASCII look-alike the
 * charset writes instead of "?", followed by one line per example.
 */
#include "transmit/RepresentabilityCheck.h"

#include "app/StringTable.h"
#include "app/TextHelpers.h"
#include "app/TextId.h"
#include "charset/CharsetCoverage.h"
#include "charset/CharsetTable.h"
#include "charset/Conversion.h"
#include "compose/BuildMessage.h"
#include "transmit/MessageInputs.h"

#include <array>
#include <fstream>
#include <sstream>

namespace corvane::transmit {

namespace {

using charset::TextPath;

/// Bytes shown on either side of the first lost character of an example.
constexpr std::size_t ExcerptBytes = 30;

// A UTF-8 continuation byte has the form 10xxxxxx, so testing the top two bits finds a byte that
// does not start a character.
bool IsContinuationByte(char c) {
    return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

/// The text around byte `at`, on one line, with "..." where it was cut.
std::string Excerpt(std::string_view text, std::size_t at) {
    // The window takes up to 30 bytes on each side and is widened outward so that no multi-byte
    // character is split. For example, at=10 gives begin 0 and no leading "...".
    std::size_t begin = at > ExcerptBytes ? at - ExcerptBytes : 0;
    while (begin > 0 && IsContinuationByte(text[begin]))
        --begin;
    std::size_t end = std::min(text.size(), at + ExcerptBytes);
    while (end < text.size() && IsContinuationByte(text[end]))
        ++end;
    std::string out = begin > 0 ? "..." : "";
    for (const char c : text.substr(begin, end - begin))
        out += c == '\r' || c == '\n' || c == '\t' ? ' ' : c;
    if (end < text.size())
        out += "...";
    return out;
}

/// The HTML document of the mail as it is stored (empty when the mail has none or it cannot be read).
std::string ReadDocument(const SendRequest& request) {
    // The path comes from the single-address input, so the stored template is read without
    // merging. The caller strips its tags when needed.
    const std::optional<std::string> path = compose::HtmlDocumentPath(SingleMessageInput(request));
    if (!path)
        return {};
    std::ifstream in(*path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

/// `text` without the merge tags of any position: what is left of the template around the values.
std::string WithoutTags(std::string text, const merge::MergeFieldTable& fields) {
    // The search resumes at the same index because erase shifts the rest of the text left. The
    // empty-tag test stops an endless loop, since find("") matches at every index.
    for (int position = 1; position <= merge::PositionCount; ++position) {
        const std::string& tag = fields.Tag(position);
        for (std::size_t at = text.find(tag); !tag.empty() && at != std::string::npos;
             at = text.find(tag, at))
            text.erase(at, tag.size());
    }
    return text;
}

/// Collects what the check finds.
class LossCollector {
public:
    // m_report is a reference, so the report must outlive the collector. In RepresentabilityCheck
    // the report is declared before it.
    LossCollector(int charsetRow, std::size_t maxExamples, LossReport& report)
        : m_coverage(charsetRow), m_maxExamples(maxExamples), m_report(report) {}

    /// Checks one text; true when it loses a character.
    bool check(std::string_view text, TextPath path, std::optional<std::size_t> record, LossPlace place,
               int position = 0) {
        // holds() answers for the whole text at once. Only a failing text is scanned by
        // collectLost, which adds the lost characters to the report and returns the byte offset of
        // the first one, where the excerpt is centred.
        if (m_coverage.holds(text, path))
            return false;
        const std::size_t at = m_coverage.collectLost(text, path, m_report.lostCharacters);
        // Examples come in the order of the checks: the mail's own texts, then the date, then the
        // records by index.
        if (m_report.examples.size() < m_maxExamples)
            m_report.examples.push_back({record, place, position, Excerpt(text, at)});
        return true;
    }

private:
    charset::CharsetCoverage m_coverage;
    std::size_t m_maxExamples;
    LossReport& m_report;
};

} // namespace

LossReport RepresentabilityCheck(const SendRequest& request, const merge::MailMerge& merge,
                                 const merge::MergeRecordSet& records, std::size_t maxExamples) {
    LossReport report;
    LossCollector collector(request.charsetRow, maxExamples, report);
    const merge::MergeFieldTable& fields = merge.Fields();
    // Database mode decides both whether tags are stripped and whether the records' values are
    // checked.
    const bool merged = request.databaseMode;
    // The texts of the mail itself, without the tags that the records' values replace.
    struct MailText {
        LossPlace place;
        std::string text;
        TextPath path;
    };
    const std::array<MailText, 5> texts{{
        {LossPlace::SenderName, request.senderName, TextPath::CodePageThenCharset},
        {LossPlace::Subject, request.subject, TextPath::CodePageThenCharset},
        {LossPlace::ReplyTo, request.replyTo, TextPath::MailCharset},
        {LossPlace::TextBody, request.plainBody, TextPath::MailCharset},
        {LossPlace::HtmlBody, ReadDocument(request), TextPath::MailCharset},
    }};
    // A loss in the mail's own text reaches every mail of the run.
    bool everyMail = false;
    // This array is indexed by merge position, and index 0 stays unused. A position counts as used
    // when its tag appears in any of the five texts; this is tested before the tags are stripped.
    std::array<bool, merge::PositionCount + 1> used{};
    for (const MailText& t : texts) {
        if (merged) {
            for (int position = 1; position <= merge::PositionCount; ++position)
                used[static_cast<std::size_t>(position)] |=
                    t.text.find(fields.Tag(position)) != std::string::npos;
        }
        everyMail |=
            collector.check(merged ? WithoutTags(t.text, fields) : t.text, t.path, std::nullopt, t.place);
    }
    report.mails = merged ? records.Count() : 1;
    if (merged) {
        // The date is the same in every mail; its format passes through the code page first.
        if (used[merge::DatePosition])
            everyMail |=
                collector.check(merge.FieldValue(merge::DatePosition, 0), TextPath::CodePageThenCharset,
                                std::nullopt, LossPlace::MergedValue, merge::DatePosition);
        // For example, with 3 records where only record 1 loses a value, affected is 1 of 3 mails.
        std::size_t affected = 0;
        for (std::size_t record = 0; record < records.Count(); ++record) {
            bool lost = false;
            for (int position = 1; position <= merge::PositionCount; ++position) {
                // The date was checked once above, because its value is the same in every mail.
                if (!used[static_cast<std::size_t>(position)] || position == merge::DatePosition)
                    continue;
                // Positions above RecordFieldCount are automatic values that the merge computes
                // per record; the lower positions are read from the record set. The local
                // `automatic` keeps a computed value alive while `value` views it.
                const std::string automatic =
                    position > merge::RecordFieldCount ? merge.FieldValue(position, record) : std::string();
                const std::string_view value = position > merge::RecordFieldCount
                                                   ? std::string_view(automatic)
                                                   : records.Field(record, position);
                lost |=
                    collector.check(value, TextPath::MailCharset, record, LossPlace::MergedValue, position);
            }
            affected += lost ? 1 : 0;
        }
        report.mailsAffected = affected;
    }
    // A loss in a shared text overrides the count per record.
    if (everyMail)
        report.mailsAffected = report.mails;
    return report;
}

namespace {

/// What a reader shows for `character`, which the charset of `row` cannot hold: "?" mostly, but some
/// charsets write a look-alike in ASCII (Shift_JIS and EUC-JP write "¥" as the byte of "\"), which mail
/// programs show as that ASCII character.
std::string ArrivesAs(std::string_view character, int row) {
    // The row is used as an index without a bounds check; LossReportLines falls back to row 0
    // before it calls this.
    const charset::CharsetRow& charsetRow = charset::CharsetTable()[static_cast<std::size_t>(row)];
    const std::string bytes =
        charset::EncodeText(character, charsetRow.mimeName, charsetRow.windowsCodePage).bytes;
    // Only a single printable ASCII byte (0x20 to 0x7E) counts as a look-alike; anything else is
    // reported as "?".
    if (bytes.size() == 1 && static_cast<unsigned char>(bytes[0]) >= 0x20 &&
        static_cast<unsigned char>(bytes[0]) < 0x7F)
        return bytes;
    return "?";
}

} // namespace

std::vector<std::string> LossReportLines(const LossReport& report, const SendRequest& request) {
    std::string characters;
    // A row outside the table falls back to row 0 for the look-alikes only, while the summary
    // still names request.charsetRow.
    const int row =
        request.charsetRow >= 0 && request.charsetRow < charset::CharsetCount ? request.charsetRow : 0;
    // Steps through one UTF-8 character at a time: a lead byte plus the continuation bytes after
    // it, so "é" is taken as two bytes. The characters are joined by spaces.
    for (std::size_t pos = 0; pos < report.lostCharacters.size();) {
        std::size_t next = pos + 1;
        while (next < report.lostCharacters.size() && IsContinuationByte(report.lostCharacters[next]))
            ++next;
        const std::string_view character = std::string_view(report.lostCharacters).substr(pos, next - pos);
        characters += (pos == 0 ? "" : " ") + std::string(character);
        if (const std::string shown = ArrivesAs(character, row); shown != "?")
            characters += " (arrives as " + shown + ")";
        pos = next;
    }
    // The order of the fill-ins is: mails affected, mails, charset name, characters.
    std::vector<std::string> lines{
        app::FillIn(app::LoadResString(app::text::CharactersLost),
                    {std::to_string(report.mailsAffected), std::to_string(report.mails),
                     charset::CharsetDisplayText(request.charsetRow), characters})};
    for (const LossExample& example : report.examples) {
        std::string place;
        switch (example.place) {
        case LossPlace::SenderName:
            place = app::LoadResString(app::text::SenderNameLabel);
            break;
        case LossPlace::Subject:
            place = app::LoadResString(app::text::SubjectLabel);
            break;
        case LossPlace::ReplyTo:
            place = app::LoadResString(app::text::ReplyToLabel);
            break;
        case LossPlace::TextBody:
            place = app::LoadResString(app::text::TextBodyLabel);
            break;
        case LossPlace::HtmlBody:
            place = app::LoadResString(app::text::HtmlBodyLabel);
            break;
        case LossPlace::MergedValue:
            // A merged value is named by the caption of its position, taken from the run's
            // captions.
            place = merge::MergeFieldTable(request.captions).Caption(example.position);
            break;
        }
        // The record index is shown counting from 1, so record 0 is printed as "1".
        lines.push_back(
            example.record
                ? app::FillIn(app::LoadResString(app::text::LossInRecord),
                              {std::to_string(*example.record + 1), place, example.text})
                : app::FillIn(app::LoadResString(app::text::LossInMailText), {place, example.text}));
    }
    return lines;
}

} // namespace corvane::transmit
