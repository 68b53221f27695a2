#include "db/AddressLookup.h"

namespace corvane::db {

namespace {

/// The address as the engine compares it: without the blanks at its end.
std::string_view ComparedPart(std::string_view address) {
    const size_t end = address.find_last_not_of(' ');
    return end == std::string_view::npos ? std::string_view() : address.substr(0, end + 1);
}

} // namespace

void AddressLookup::add(std::string_view address, int id) {
    m_ids[std::string(ComparedPart(address))].push_back(id);
}

const std::vector<int>& AddressLookup::find(std::string_view address) const {
    static const std::vector<int> none;
    const auto it = m_ids.find(std::string(ComparedPart(address)));
    return it == m_ids.end() ? none : it->second;
}

} // namespace corvane::db
