/*
 * Runs the commands that import a file into the session's database, export the database to a file,
 * and choose values for deleting records by a file. ReadChosenFile does the reading for import and
 * delete: it asks for the file, then for a worksheet or a delimiter, and reads the file under a
 * progress window into an ImportSource. The import reads a text file only up to PreviewRows + 1
 * rows, enough for the column and contents dialogs, and then imports again from disk with the
 * chosen layout. A worksheet is read whole once, and those same rows are imported.
 */
#include "import/ImportCommands.h"

#include "app/StringTable.h"
#include "app/TextId.h"
#include "charset/CharsetTable.h"
#include "common/FileDialog.h"
#include "common/MessageBox.h"
#include "common/UiText.h"
#include "db/Cleansing.h"
#include "db/Export.h"
#include "db/ImportMapping.h"
#include "db/ImportStream.h"
#include "db/ImportWriter.h"
#include "db/TDbData.h"
#include "import/d_DataBaseImportContents.h"
#include "import/d_DatabaseImport.h"
#include "import/d_ImportProgress.h"
#include "import/d_SelectDelimitForm.h"
#include "import/d_SelectField.h"
#include "import/d_SelectWorksheet.h"
#include "session/MailSession.h"

#include <QObject>

namespace corvane::ui {

namespace fs = std::filesystem;

namespace {

/// The rows the import's preview shows: the first ones of the file, never the whole file.
constexpr std::size_t PreviewRows = 500;

/// A file chosen for reading, with how it is read.
struct ImportSource {
    fs::path path;
    bool spreadsheet = false;
    db::Delimiter delimiter = db::Delimiter::Comma;
    int codePage = 1252; ///< for text without byte-order mark that is not UTF-8
    db::ImportRows rows; ///< the whole worksheet, or the first rows of a text file (all with no limit)
};

// The caption of the messages and progress windows of the import.
QString ImportCaption() {
    return UiText(app::text::ImportDataFileCaption);
}

/// The open dialog and the reading of the chosen file: a worksheet whole, a text file up to `textRows`
/// rows (0: all). Nothing when cancelled or unreadable (said).
std::optional<ImportSource> ReadChosenFile(QWidget* parent, session::MailSession& session,
                                           std::size_t textRows) {
    const QString chosen =
        FileDialog::getOpenFileName(parent, QObject::tr("Open"), UiText(app::text::ImportFileFilter));
    if (chosen.isEmpty())
        return std::nullopt;
    ImportSource source;
    source.path = PathFromQ(chosen);
    source.spreadsheet = db::IsSpreadsheetFile(source.path);
    // The setting is an index into CharsetTable; a value out of range leaves codePage at its
    // default.
    const int encode = session.settings().encode;
    if (encode >= 0 && encode < charset::CharsetCount)
        source.codePage = charset::CharsetTable()[static_cast<size_t>(encode)].windowsCodePage;
    std::string sheet;
    if (source.spreadsheet) {
        db::Workbook book;
        try {
            // An unreadable workbook throws; its message is shown and nothing is returned.
            book = db::ListWorksheets(source.path);
        } catch (const std::exception& e) {
            MessageBox::warn(parent, ImportCaption(), ToQ(e.what()));
            return std::nullopt;
        }
        std::optional<std::string> chosenSheet = ChooseWorksheet(parent, book);
        if (!chosenSheet)
            return std::nullopt;
        sheet = std::move(*chosenSheet);
    } else {
        const std::optional<db::Delimiter> delimiter = ChooseDelimiter(parent, chosen);
        if (!delimiter)
            return std::nullopt;
        source.delimiter = *delimiter;
    }
    // The lambda gives no outcome when stopped and an empty string otherwise; a false result here
    // is treated as nothing read.
    const bool read = RunWithProgress(parent, ImportCaption(), [&](const std::atomic<bool>& stop) {
        using Outcome = std::optional<std::string>;
        if (source.spreadsheet) {
            // The worksheet is read in one call, so Cancel is only seen after the whole sheet has
            // been read.
            source.rows = db::ReadWorksheet(source.path, sheet);
            return stop ? Outcome() : Outcome(std::string());
        }
        db::ReadDelimitedFileInPieces(source.path, source.delimiter, source.codePage,
                                      [&](db::ImportRows& rows) {
                                          for (auto& row : rows) {
                                              if (textRows != 0 && source.rows.size() >= textRows)
                                                  break;
                                              source.rows.push_back(std::move(row));
                                          }
                                          rows.clear();
                                          // Returning false ends the reading. With textRows 0,
                                          // reading ends only on Cancel or at the end of the file.
                                          return !stop && (textRows == 0 || source.rows.size() < textRows);
                                      });
        return stop ? Outcome() : Outcome(std::string());
    });
    if (!read)
        return std::nullopt;
    // The callers use rows.front(), so a file with no rows is refused here.
    if (source.rows.empty()) {
        MessageBox::warn(parent, ImportCaption(), QObject::tr("%1 holds no rows.").arg(chosen));
        return std::nullopt;
    }
    return source;
}

/// The first `count` rows of `rows`, copied.
db::ImportRows FirstRows(const db::ImportRows& rows, std::size_t count) {
    // std::min keeps the end within the rows, e.g. count 501 over 3 rows copies all 3.
    return db::ImportRows(rows.begin(),
                          rows.begin() + static_cast<std::ptrdiff_t>(std::min(count, rows.size())));
}

} // namespace

ImportOutcome ImportDatabaseFromFile(QWidget* parent, session::MailSession& session) {
    ImportOutcome outcome;
    // One row more than the preview, so that with a header row PrepareImport still gets 500 data
    // rows.
    std::optional<ImportSource> source = ReadChosenFile(parent, session, PreviewRows + 1);
    if (!source)
        return outcome;
    // front() is present because ReadChosenFile returns no empty source.
    d_DatabaseImport columns(d_DatabaseImport::Mode::Import, source->rows.front(), parent);
    if (columns.exec() != QDialog::Accepted)
        return outcome;
    const bool header = columns.firstRowIsHeader();
    db::TDbData& data = session.database();
    db::PreparedImport preview;
    try {
        // With a header, 501 rows go in: the header and 500 data rows.
        preview = db::PrepareImport(FirstRows(source->rows, PreviewRows + (header ? 1 : 0)),
                                    db::LayoutFromTicks(columns.ticked()), header, data.Captions(),
                                    data.StringSize(), data.CountRecords());
    } catch (const std::exception& e) {
        MessageBox::warn(parent, ImportCaption(), ToQ(e.what()));
        return outcome;
    }
    // The "open after import" box starts from the choice saved at the last import.
    d_DataBaseImportContents contents(std::move(preview), session.settings().openDatabaseAfterImport != 0,
                                      parent);
    if (contents.exec() != QDialog::Accepted)
        return outcome;
    // The preview was only for choosing; this layout drives the full import below.
    const db::ImportLayout layout = contents.arranged().layout;
    const int autoGroupField = db::AutoGroupFieldOf(session.settings());

    db::StreamImportResult out;
    const bool done = RunWithProgress(parent, ImportCaption(), [&](const std::atomic<bool>& stop) {
        using Outcome = std::optional<std::string>;
        if (source->spreadsheet) {
            // source->rows holds the whole worksheet, so it is moved in here rather than read
            // again.
            db::PreparedImport prepared =
                db::PrepareImport(std::move(source->rows), layout, header, data.Captions(), data.StringSize(),
                                  data.CountRecords());
            // Row by row, so that Cancel takes effect: the writer rolls back what it has not finished.
            db::ImportWriter writer(data);
            writer.Begin(autoGroupField);
            for (const auto& row : prepared.rows) {
                if (stop)
                    return Outcome();
                writer.Add(row, prepared.layout);
            }
            out.result = writer.Finish();
            out.header = prepared.header;
            out.trimmedFields = prepared.trimmedFields;
            out.limitReached = prepared.limitReached;
        } else {
            db::StreamImportOptions options;
            options.delimiter = source->delimiter;
            options.fallbackCodePage = source->codePage;
            options.firstRowIsHeader = header;
            options.autoGroupField = autoGroupField;
            // The file's own header and the string argument are ignored; the layout chosen in the
            // dialog is always used.
            options.chooseLayout = [&](const std::vector<std::string>&, std::string&) {
                return std::optional<db::ImportLayout>(layout);
            };
            options.stopRequested = [&] { return stop.load(); };
            out = db::ImportDelimitedFile(data, source->path, options);
            if (out.stopped)
                return Outcome();
            // A file that could not be read ends the progress with its error.
            if (out.readFailed)
                return Outcome(out.result.error);
        }
        // Rows that went in are reported even when Cancel came after them.
        return Outcome(out.result.inserted == 0 && !out.result.ok() ? out.result.error : std::string());
    });
    if (!done)
        return outcome;
    // The database is only marked modified when at least one row was inserted.
    outcome.imported = out.result.inserted > 0;
    if (outcome.imported)
        data.SetModified();
    if (!out.result.ok())
        MessageBox::warn(parent, ImportCaption(),
                         QObject::tr("The automatic grouping failed: %1").arg(ToQ(out.result.error)));
    // An empty message means no field was trimmed, so nothing is shown.
    if (const std::string trimmed = db::TrimmedFieldsMessage(out.header, out.trimmedFields); !trimmed.empty())
        MessageBox::inform(parent, ImportCaption(), ToQ(trimmed));
    if (out.limitReached)
        MessageBox::inform(parent, app::text::ImportDataFileCaption, app::text::ImportCancelledFull);
    outcome.openEditor = contents.openAfterImport();
    // Saved so that the next import's contents dialog starts with this choice.
    session.settings().openDatabaseAfterImport = outcome.openEditor ? 1 : 0;
    if (outcome.openEditor) {
        try {
            // Captions are only applied when the editor is opened; a failure here is warned about
            // and keeps the imported rows.
            db::ImportWriter(data).ApplyHeaderCaptions(out.header);
        } catch (const std::exception& e) {
            MessageBox::warn(parent, ImportCaption(), ToQ(e.what()));
        }
    }
    return outcome;
}

void ExportDatabaseToFile(QWidget* parent, session::MailSession& session) {
    const QString chosen = FileDialog::getSaveFileName(parent, UiText(app::text::ExportDatabaseTitle),
                                                       UiText(app::text::ExportDatabaseFilter), "csv");
    if (chosen.isEmpty())
        return;
    db::TDbData& data = session.database();
    // The setting decides whether the export writes a header row.
    const bool header = session.settings().dbExportItem;
    // A file that cannot be written is said: nothing was exported then.
    // The export is not stopped half way: its file is replaced whole or not at all.
    RunWithProgress(parent, UiText(app::text::ExportDatabaseTitle), [&](const std::atomic<bool>&) {
        // Stop is ignored; the export's error text is the outcome.
        return std::optional<std::string>(db::ExportDatabase(data, PathFromQ(chosen), header).error);
    });
}

std::optional<DeleteByFileChoice> ChooseDeleteByFile(QWidget* parent, session::MailSession& session) {
    // The field is chosen first, so a cancel here reads no file.
    std::optional<std::string> caption = ChooseCompareField(parent, session.fieldCaptions());
    if (!caption)
        return std::nullopt;
    // A limit of 0 reads the whole file, since every row is compared.
    std::optional<ImportSource> source = ReadChosenFile(parent, session, 0);
    if (!source)
        return std::nullopt;
    d_DatabaseImport compare(d_DatabaseImport::Mode::Compare, source->rows.front(), parent);
    // A negative column means none was chosen, and is treated like Cancel.
    if (compare.exec() != QDialog::Accepted || compare.chosenColumn() < 0)
        return std::nullopt;
    return DeleteByFileChoice{*caption, db::ColumnValues(source->rows, compare.chosenColumn())};
}

} // namespace corvane::ui
