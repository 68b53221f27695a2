#include "preview/MailPreviewForm.h"

#include "db/TDbData.h"
#include "preview/PreviewHeader.h"
#include "transmit/MessageInputs.h"

#include <fstream>
#include <iterator>
#include <system_error>

namespace corvane::preview {

namespace fs = std::filesystem;

namespace {

/// The HTML body's page in the folder of its files.
constexpr const char* HtmlDocument = "index.html";
/// The merged copy the browser shows.
constexpr const char* PageName = "index.htm";

} // namespace

PreviewNavigation NavigationAt(int index, int count) {
    return {std::to_string(index + 1) + "/" + std::to_string(count), index + 1 > 1, index + 1 < count};
}

fs::path PreviewPagePath(const fs::path& previewFolder) {
    return previewFolder / PageName;
}

MailPreviewForm::MailPreviewForm(transmit::SendRequest request, db::TDbData& data,
                                 merge::LocalTimeSource clock)
    : m_request(std::move(request)), m_data(data), m_clock(std::move(clock)) {
    // As the send does before its first mail: sender name and subject in the mail's code page.
    transmit::NarrowHeaderTexts(m_request);
    m_merge = transmit::MakeMerge(m_request, m_record, m_clock);
    // The view may not have been read since records were imported or the database was opened.
    m_data.Refresh();
}

MailPreviewForm::~MailPreviewForm() {
    std::error_code ignored;
    fs::remove(PreviewPagePath(m_request.previewFolder), ignored);
}

int MailPreviewForm::count() const {
    return m_data.View().count();
}

bool MailPreviewForm::previous() {
    if (m_index <= 0)
        return false;
    --m_index;
    return true;
}

bool MailPreviewForm::next() {
    if (m_index + 1 >= count())
        return false;
    ++m_index;
    return true;
}

bool MailPreviewForm::selectedOnly() const {
    return m_data.CurrentDisplayMode() == db::DisplayMode::Selected;
}

void MailPreviewForm::setSelectedOnly(bool on) {
    m_data.SetDisplayMode(on ? db::DisplayMode::Selected : db::DisplayMode::All);
    m_index = 0;
}

void MailPreviewForm::loadCurrentRecord() {
    m_record.Clear();
    if (m_index < 0 || m_index >= count())
        return;
    const db::Record record = m_data.View().row(m_index);
    m_record.Add(record.id, record.sent, record.fields);
}

PreviewPage MailPreviewForm::show() {
    loadCurrentRecord();
    // A recipient line without a merge tag sends one mail with the texts as typed: so does the preview.
    const compose::MessageInput input =
        m_request.databaseMode ? transmit::RecordMessageInput(m_request, *m_merge, m_record, 0, m_folders)
                               : transmit::SingleMessageInput(m_request);
    PreviewPage page;
    if (m_headerShown)
        page.text = PreviewHeaderBlock({input.senderName, input.senderAddress, input.subject,
                                        input.recipientLine, input.replyTo, m_request.addrSetType,
                                        m_request.charsetRow, m_request.server.smtpServer, m_clock()});
    page.text += input.plainBody;

    const fs::path target = PreviewPagePath(m_request.previewFolder);
    std::error_code ignored;
    fs::remove(target, ignored);
    if (m_request.htmlTemplateName.empty())
        return page;
    std::ifstream in(m_request.previewFolder / HtmlDocument, std::ios::binary);
    if (!in)
        return page;
    std::string html{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    if (input.mergeHtml)
        html = input.mergeHtml(html);
    // A scratch copy for the browser, written anew at each step: no flush to disk.
    std::ofstream out(target, std::ios::binary | std::ios::trunc);
    out << html;
    out.close();
    if (out)
        page.htmlPage = target;
    else
        fs::remove(target, ignored);
    return page;
}

} // namespace corvane::preview
