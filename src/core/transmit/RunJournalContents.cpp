/*
 * Writes and reads back the lines of a run journal. Each line is a word followed by tab-separated
 * fields and a line end: run lines have seven fields and record lines two. The Journal*Line
 * functions build lines, escaping text fields so a tab or line end inside a path cannot split a
 * field or a line. ParseRunJournal splits each complete line, unescapes its text fields and keeps
 * the last word on each record id. Records left with only an intent are then settled against the
 * boot id of the run that wrote them. Writer and reader share kOutcomeWords, so both spell
 * outcomes the same way.
 */
#include "transmit/RunJournalContents.h"

#include <algorithm>
#include <charconv>
#include <optional>

namespace corvane::transmit {

namespace {

constexpr std::string_view kRunWord = "run";
constexpr std::string_view kIntentWord = "intent";
constexpr std::string_view kDotWord = "dot";
// The word "run" plus six values in this order: seconds, device, inode, boot id, user file,
// working copy.
constexpr std::size_t kRunFields = 7;
constexpr char kSeparator = '\t';

struct OutcomeWord {
    JournalOutcome outcome;
    std::string_view word;
};

// Searched by word when parsing and by outcome when writing; all four JournalOutcome values have
// an entry.
constexpr OutcomeWord kOutcomeWords[] = {
    {JournalOutcome::Sent, "sent"},
    {JournalOutcome::Failed, "failed"},
    {JournalOutcome::Deferred, "deferred"},
    {JournalOutcome::Uncertain, "uncertain"},
};

// Paths may hold any byte but NUL: tab, line ends and the backslash are written as escapes.
std::string escape(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        switch (c) {
        case '\\':
            out += "\\\\";
            break;
        case '\t':
            out += "\\t";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        default:
            out += c;
        }
    }
    return out;
}

// A backslash takes the next character: t, n and r give tab, line feed and carriage return, and
// any other character, the backslash included, stands for itself. So backslash-t between "a" and
// "b" gives "a", tab, "b". A backslash as the last character is kept as it is.
std::string unescape(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\\' || i + 1 == text.size()) {
            out += text[i];
            continue;
        }
        const char c = text[++i];
        out += c == 't' ? '\t' : c == 'n' ? '\n' : c == 'r' ? '\r' : c;
    }
    return out;
}

// Always returns at least one field, so fields[0] can be read without a check: an empty line gives
// one empty field, and "a\t\tb" gives "a", "" and "b".
std::vector<std::string_view> split(std::string_view line) {
    std::vector<std::string_view> fields;
    for (;;) {
        const std::size_t at = line.find(kSeparator);
        fields.push_back(line.substr(0, at));
        if (at == std::string_view::npos)
            return fields;
        line.remove_prefix(at + 1);
    }
}

// The whole text must be consumed: "12x", "" and out-of-range values all give nullopt, and
// from_chars also refuses a leading '+' or space.
template <typename Number> std::optional<Number> number(std::string_view text) {
    Number value{};
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

} // namespace

// NotSent becomes Deferred; Uncertain, and any value not listed, reaches the return after the
// switch.
JournalOutcome JournalOutcomeOf(MailResult result) {
    switch (result) {
    case MailResult::Sent:
        return JournalOutcome::Sent;
    case MailResult::Failed:
        return JournalOutcome::Failed;
    case MailResult::NotSent:
        return JournalOutcome::Deferred;
    case MailResult::Uncertain:
        break;
    }
    return JournalOutcome::Uncertain;
}

int RunJournalContents::count(JournalOutcome outcome) const {
    return static_cast<int>(
        std::ranges::count_if(outcomes, [outcome](const auto& entry) { return entry.second == outcome; }));
}

// Ids come out in ascending order because outcomes is a std::map.
std::vector<int> RunJournalContents::ids(JournalOutcome outcome) const {
    std::vector<int> out;
    for (const auto& [id, last] : outcomes)
        if (last == outcome)
            out.push_back(id);
    return out;
}

RunJournalContents ParseRunJournal(std::string_view text, std::string_view currentBootId) {
    RunJournalContents contents;
    std::map<int, std::string> intended; ///< records with only an intent: the boot it was written on
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        // Text after the last line end is dropped.
        if (end == std::string_view::npos)
            break; // cut short by a crash while it was written
        const std::vector<std::string_view> fields = split(text.substr(0, end));
        text.remove_prefix(end + 1);
        // A "run" line with the wrong field count falls through and is skipped by the two-field
        // check below.
        if (fields[0] == kRunWord && fields.size() == kRunFields) {
            const auto seconds = number<std::int64_t>(fields[1]);
            const auto device = number<std::uint64_t>(fields[2]);
            const auto inode = number<std::uint64_t>(fields[3]);
            if (!seconds || !device || !inode)
                continue;
            JournalRun run;
            run.started = std::chrono::system_clock::time_point(std::chrono::seconds(*seconds));
            run.copyDevice = *device;
            run.copyInode = *inode;
            run.bootId = unescape(fields[4]);
            run.workingCopy = unescape(fields[6]);
            // Only the first run line sets userFile; the user file field of later run lines is
            // read but not kept.
            if (contents.runs.empty())
                contents.userFile = unescape(fields[5]);
            contents.runs.push_back(std::move(run));
            continue;
        }
        if (fields.size() != 2)
            continue;
        const auto id = number<int>(fields[1]);
        if (!id)
            continue;
        if (fields[0] == kIntentWord) {
            // An intent restarts the record, dropping any earlier word on it: "sent 5" followed by
            // "intent 5" leaves 5 only in intended.
            contents.outcomes.erase(*id);
            // An intent written before any run line gets an empty boot id, which the final loop
            // always treats as Uncertain.
            intended[*id] = contents.runs.empty() ? std::string() : contents.runs.back().bootId;
            continue;
        }
        const auto* known = std::ranges::find(kOutcomeWords, fields[0], &OutcomeWord::word);
        if (fields[0] != kDotWord && known == std::end(kOutcomeWords))
            continue;
        // A later dot or outcome settles the intent.
        intended.erase(*id);
        contents.outcomes[*id] = fields[0] == kDotWord ? JournalOutcome::Uncertain : known->outcome;
    }
    // Example: an intent written during a run with boot id "A", read on boot "A", leaves the
    // record out of outcomes, so the mail never went. Read on boot "B", the record becomes
    // Uncertain.
    for (const auto& [id, boot] : intended)
        if (boot.empty() || boot != currentBootId)
            contents.outcomes[id] = JournalOutcome::Uncertain;
    return contents;
}

std::string JournalRunLine(const std::filesystem::path& userFile, const JournalRun& run) {
    // Whole seconds only, so any fraction of a second in started is lost when the line is read
    // back.
    const auto seconds =
        std::chrono::duration_cast<std::chrono::seconds>(run.started.time_since_epoch()).count();
    std::string line(kRunWord);
    // Fields are in the order ParseRunJournal reads them; the three text fields are escaped.
    for (const std::string& field :
         {std::to_string(seconds), std::to_string(run.copyDevice), std::to_string(run.copyInode),
          escape(run.bootId), escape(userFile.string()), escape(run.workingCopy.string())}) {
        line += kSeparator;
        line += field;
    }
    return line + "\n";
}

std::string JournalIntentLine(int recordId) {
    return std::string(kIntentWord) + kSeparator + std::to_string(recordId) + "\n";
}

std::string JournalDotLine(int recordId) {
    return std::string(kDotWord) + kSeparator + std::to_string(recordId) + "\n";
}

std::string JournalOutcomeLine(int recordId, JournalOutcome outcome) {
    const auto* known = std::ranges::find(kOutcomeWords, outcome, &OutcomeWord::outcome);
    // Every outcome has a word in kOutcomeWords, so the find always lands on an entry.
    return std::string(known->word) + kSeparator + std::to_string(recordId) + "\n";
}

} // namespace corvane::transmit
