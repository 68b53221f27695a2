/*
 * Applies the address rule to database cells. CheckAddress tests one text, and AddressProblemText
 * maps its verdict to a string number. CheckAddresses walks the view for the first failure.
 * DeleteInvalidAddresses removes failing records and then deletes more by a SQL pattern across the
 * whole table.
 */
#include "db/AddressCheck.h"

#include "app/TextHelpers.h"

#include <stdexcept>

namespace corvane::db {

AddressProblem CheckAddress(std::string_view text) {
    // The tests run in this order, so a text with a comma and no "@" reports NoAtMark.
    if (text.find('@') == std::string_view::npos)
        return AddressProblem::NoAtMark;
    if (text.find(',') != std::string_view::npos)
        return AddressProblem::Comma;
    if (!app::IsSingleByteText(text))
        return AddressProblem::DoubleByte;
    return AddressProblem::None;
}

int AddressProblemText(AddressProblem problem) {
    switch (problem) {
    case AddressProblem::NoAtMark:
        return 596;
    case AddressProblem::Comma:
        return 599;
    case AddressProblem::DoubleByte:
        return 597;
    case AddressProblem::None:
        break;
    }
    return 598;
}

std::optional<InvalidAddress> CheckAddresses(TDbData& data, int field, int from) {
    (void)FieldColumn(field); // refuses a field outside the table
    std::optional<InvalidAddress> found;
    data.View().forEach(from, [&](int position, const Record& record) {
        // Field n sits at index n - 1 of the record, e.g. field 1 at index 0.
        const AddressProblem problem = CheckAddress(record.fields[static_cast<size_t>(field - 1)]);
        if (problem != AddressProblem::None)
            found = InvalidAddress{position, record.id, problem};
        // Returning false ends the walk at the first failing record.
        return !found;
    });
    return found;
}

std::int64_t DeleteInvalidAddresses(TDbData& data, int field) {
    const std::string column = FieldColumn(field);
    DbAccess access = data.access();
    access.requireReady();
    const std::int64_t before = data.CountRecords();
    std::vector<int> invalid;
    data.View().forEach(0, [&](int, const Record& record) {
        if (CheckAddress(record.fields[static_cast<size_t>(field - 1)]) != AddressProblem::None)
            invalid.push_back(record.id);
        return true;
    });
    // The ids are gathered first, so the view is not changed while it is being walked.
    for (int id : invalid)
        data.RemoveFromGroupOrDelete(data.CurrentGroup(), id);
    // Empty values too: NOT IN keeps only rows whose value matches.
    access.execute("DELETE FROM MAILS WHERE ID NOT IN (SELECT ID FROM MAILS WHERE " + column +
                   " LIKE '%@%.%')");
    access.markModified();
    data.Refresh();
    // The count before minus the count after, so records only taken out of a group add nothing.
    return before - data.CountRecords();
}

} // namespace corvane::db
