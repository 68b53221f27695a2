#include "db/AddressCheck.h"

#include "app/TextHelpers.h"
#include "db/fb/Statement.h"

#include <stdexcept>

namespace corvane::db {

namespace {

std::string fieldColumn(int field) {
    if (field < 1 || field > FieldCount)
        throw std::out_of_range("field " + std::to_string(field) + " does not exist");
    return ColumnName(field);
}

} // namespace

AddressProblem CheckAddress(std::string_view text) {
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
    std::lock_guard lock(data.mutex());
    fieldColumn(field);
    RecordView& view = data.View();
    for (int p = std::max(from, 0); p < view.count(); ++p) {
        const Record& record = view.row(p);
        AddressProblem problem = CheckAddress(record.fields[static_cast<size_t>(field - 1)]);
        if (problem != AddressProblem::None)
            return InvalidAddress{p, record.id, problem};
    }
    return std::nullopt;
}

std::int64_t DeleteInvalidAddresses(TDbData& data, int field) {
    std::lock_guard lock(data.mutex());
    const std::string column = fieldColumn(field);
    if (!data.Ready())
        return 0;
    const std::int64_t before = data.CountRecords();
    std::vector<int> invalid;
    RecordView& view = data.View();
    for (int p = 0; p < view.count(); ++p) {
        const Record& record = view.row(p);
        if (CheckAddress(record.fields[static_cast<size_t>(field - 1)]) != AddressProblem::None)
            invalid.push_back(record.id);
    }
    for (int id : invalid)
        data.RemoveFromGroupOrDelete(data.CurrentGroup(), id);
    // Empty values too: NOT IN keeps only rows whose value matches.
    fb::Statement st(data.database(), data.mainTransaction(),
                     "DELETE FROM MAILS WHERE ID NOT IN (SELECT ID FROM MAILS WHERE " + column +
                         " LIKE '%@%.%')");
    st.execute();
    data.SetModified();
    data.Refresh();
    return before - data.CountRecords();
}

} // namespace corvane::db
