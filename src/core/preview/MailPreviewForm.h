#pragma once
// The rules of the mail preview window: which records it steps through, what the counter and the two
// navigation buttons show, and the texts of one record exactly as the send builds them.

#include "compose/FolderIndex.h"
#include "merge/MailMerge.h"
#include "merge/MergeRecordSet.h"
#include "transmit/SendRequest.h"

#include <filesystem>
#include <memory>
#include <string>

namespace corvane::db {
class TDbData;
}

namespace corvane::preview {

/// The counter and the enabling of "Previous" and "Next" at record `index` (0-based) of `count`.
struct PreviewNavigation {
    std::string counter; ///< "(index + 1)/count"; "1/0" without records
    bool previousEnabled = false;
    bool nextEnabled = false;
    bool operator==(const PreviewNavigation&) const = default;
};
[[nodiscard]] PreviewNavigation NavigationAt(int index, int count);

/// What the window shows for the current record.
struct PreviewPage {
    std::string text;               ///< the header block when shown, then the plain body (lines end in CR LF)
    std::filesystem::path htmlPage; ///< the merged HTML page written for the record; empty: a blank page
};

/// The page the browser shows: "index.htm" in the folder of the mail's HTML files.
[[nodiscard]] std::filesystem::path PreviewPagePath(const std::filesystem::path& previewFolder);

/// One open preview. The records are those of the database's current view (read one at a time by
/// position, never all at once); "show selected records only" switches the view's display mode between
/// the selected records and all records, and the switch stays after the preview ends. The texts come from
/// the send's own request and merge (transmit/MessageInputs.h), so they are what the record is sent.
/// `data` must outlive the form. Database failures raise db::DbError.
class MailPreviewForm {
public:
    /// Refreshes the view of `data` and starts at its first record. `clock` gives the local time of the
    /// header block and of the date tag.
    MailPreviewForm(transmit::SendRequest request, db::TDbData& data,
                    merge::LocalTimeSource clock = merge::CurrentLocalTime);
    /// Deletes the page written for the browser.
    ~MailPreviewForm();
    MailPreviewForm(const MailPreviewForm&) = delete;
    MailPreviewForm& operator=(const MailPreviewForm&) = delete;

    [[nodiscard]] int index() const { return m_index; }
    /// The number of records of the view.
    [[nodiscard]] int count() const;
    [[nodiscard]] PreviewNavigation navigation() const { return NavigationAt(m_index, count()); }
    /// One record back; false (nothing changed) at the first.
    bool previous();
    /// One record on; false (nothing changed) at the last.
    bool next();

    /// True while the view shows the selected records only.
    [[nodiscard]] bool selectedOnly() const;
    /// Shows the selected records only, or all records, from the first one.
    void setSelectedOnly(bool on);

    [[nodiscard]] bool headerShown() const { return m_headerShown; }
    void setHeaderShown(bool on) { m_headerShown = on; }

    /// Merges the current record: the text of the Text page, and the HTML page written anew from the mail's
    /// "index.html" (deleted first; not written when the mail has no HTML body or that file is missing).
    [[nodiscard]] PreviewPage show();

private:
    /// The current record, alone, as the merge reads it; empty without records.
    void loadCurrentRecord();
    [[nodiscard]] std::filesystem::path writeHtmlPage();

    transmit::SendRequest m_request;
    db::TDbData& m_data;
    merge::LocalTimeSource m_clock;
    merge::MergeRecordSet m_record; ///< the current record only
    std::unique_ptr<merge::MailMerge> m_merge;
    compose::FolderIndex m_folders;
    int m_index = 0;
    bool m_headerShown = false;
};

} // namespace corvane::preview
