/*
 * Shoots the import, compare and printing dialogs over sample data built here, with no database
 * behind them. One header and three rows feed the column choice and the import preview, and a
 * generic caption array named field1 onward stands in for the database's captions. The compare
 * window is d_DatabaseImport opened in Compare mode over the same header. A single QPrinter is
 * declared here and given to the printer setup dialog.
 */
#include "ImportPrintTour.h"

#include "db/GridPrintSettings.h"
#include "db/ImportMapping.h"
#include "import/d_DataBaseImportContents.h"
#include "import/d_DatabaseImport.h"
#include "import/d_SelectDelimitForm.h"
#include "import/d_SelectField.h"
#include "import/d_SelectWorksheet.h"
#include "print/d_DBPrintSelectForm.h"
#include "print/d_PrinterSetup.h"

#include <QPrinter>

#include <array>
#include <string>
#include <vector>

namespace corvane::tour {

void TourImportAndPrintForms(QWidget* parent, const ShootModal& shoot) {
    const std::vector<std::string> header{"Mail Address", "氏名", "住所", "Note"};
    // The first entry is the header; the rest are data rows, one with a note holding a line break
    // and one with an empty note, so the preview shows both.
    db::ImportRows rows{header,
                        {"taro@example.jp", "山田 太郎", "東京都港区", "first line\nsecond line"},
                        {"ken@example.com", "Ken Smith", "London", ""},
                        {"marie@example.fr", "Marie Dupont", "Paris", "VIP"}};
    std::array<std::string, db::CaptionCount> captions;
    // Field i becomes "field" followed by i + 1, so index 0 reads field1.
    for (int i = 0; i < db::CaptionCount; ++i)
        captions[static_cast<size_t>(i)] = "field" + std::to_string(i + 1);
    shoot("d_SelectDelimitForm", [&] {
        ui::d_SelectDelimitForm dialog(parent);
        dialog.exec();
    });
    shoot("d_SelectWorksheet", [&] {
        // Three worksheet names with the first one preselected by index 0.
        ui::d_SelectWorksheet dialog(db::Workbook{{"Customers", "2026", "Old list"}, 0}, parent);
        dialog.exec();
    });
    shoot("d_DatabaseImport", [&] {
        ui::d_DatabaseImport dialog(ui::d_DatabaseImport::Mode::Import, header, parent);
        dialog.exec();
    });
    shoot("d_DataBaseImportContents", [&] {
        ui::d_DataBaseImportContents dialog(
            db::PrepareImport(rows, db::LayoutFromTicks({true, true, true, true}), true, captions, 100, 0),
            true, parent);
        dialog.exec();
    });
    shoot("d_SelectField", [&] {
        // The iterator pair copies the fixed array into the list the dialog takes.
        ui::d_SelectField dialog({captions.begin(), captions.end()}, parent);
        dialog.exec();
    });
    shoot("d_DatabaseCompare", [&] {
        ui::d_DatabaseImport dialog(ui::d_DatabaseImport::Mode::Compare, header, parent);
        dialog.exec();
    });
    // The printer is declared outside the lambda because the dialog only refers to it.
    QPrinter printer;
    shoot("d_PrinterSetup", [&] {
        ui::d_PrinterSetup dialog(db::GridPrintSettings{}, printer, parent);
        dialog.exec();
    });
    shoot("d_DBPrintSelectForm", [&] {
        ui::d_DBPrintSelectForm dialog({"Sent", "Select", "Mail Address", "氏名", "住所"}, parent);
        dialog.exec();
    });
}

} // namespace corvane::tour
