/*
 * Counts why a send selection came out empty and turns those counts into a message for the user.
 * CountEmptySelection takes the database's totals and works out how many records were skipped as
 * already sent, held back as uncertain, or sit in groups that never get mail. NothingToSendText
 * then adds one sentence for each nonzero count, with the way to send again worded for the window
 * or for the command line.
 */
#include "transmit/NothingToSend.h"

#include "app/StringTable.h"
#include "app/TextId.h"
#include "db/TDbData.h"
#include "transmit/TransmissionChoice.h"

namespace corvane::transmit {

namespace {

// Exactly one gives "1 record"; any other count is passed through GroupedNumber and gets the
// plural. The callers here pass only positive counts.
std::string Records(std::int64_t count) {
    return count == 1 ? std::string("1 record") : GroupedNumber(count) + " records";
}

std::string Have(std::int64_t count) {
    return count == 1 ? "has" : "have";
}

} // namespace

EmptySelection CountEmptySelection(db::TDbData& data, const db::SendSelection& selection) {
    using Mode = db::SendSelectionMode;
    EmptySelection why;
    why.records = data.CountRecords();
    if (why.records == 0)
        return why;
    // Mode All with no filters counts every record that may get mail, so the rest are the
    // never-mailed groups. For example, 100 records with 90 mailable gives 10.
    const std::int64_t mailable = data.CountSendRecords({Mode::All, {}, {}});
    why.neverMailed = why.records - mailable;
    // Nothing was loaded, so every record the selection takes was left out as uncertain.
    why.uncertain = data.CountSendRecords(selection);
    // In Unsent mode, a mailable record that the selection no longer takes and that is not
    // uncertain was skipped as sent. For example, 90 mailable and 4 uncertain gives 86.
    if (selection.mode == Mode::Unsent)
        why.sent = mailable - why.uncertain;
    return why;
}

std::string NothingToSendText(const EmptySelection& why, SendFrom from) {
    if (why.records == 0)
        return app::LoadResString(app::text::NoDataInDatabase);
    const bool window = from == SendFrom::Window;
    std::string text = "Nothing was sent: no record of this selection is left to send.";
    if (why.sent > 0)
        text += "\n" + Records(why.sent) + " " + Have(why.sent) + " already been sent. To send to " +
                (why.sent == 1 ? "it" : "them") + " again, choose " +
                (window ? "\"Send to all addresses in database\"" : "--mode all") + ".";
    if (why.uncertain > 0)
        text += "\n" + Records(why.uncertain) + " " + Have(why.uncertain) +
                " an uncertain result from a run that ended without its reply (the mail may have been "
                "delivered) and " +
                (why.uncertain == 1 ? "is" : "are") + " left out until you decide. " +
                (window ? "Send again and answer the question about them: Yes sends them again, No marks "
                          "them as sent."
                        : "--resend-uncertain sends them again.");
    // The general sentence appears only when neither reason above explains why the selection is
    // empty.
    if (why.sent == 0 && why.uncertain == 0)
        text += "\nNo record that may get the mail matches this selection.";
    if (why.neverMailed > 0)
        text += "\n" + Records(why.neverMailed) + " of the database " +
                (why.neverMailed == 1 ? "is" : "are") +
                " in the Unsubscribe or Bounced group, which never get the mail.";
    return text;
}

} // namespace corvane::transmit
