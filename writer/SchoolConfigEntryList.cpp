/*
 * Add and Find both binary-search the sorted vector by element name with std::lower_bound; Add
 * then replaces an entry of the same name or inserts at that place, which keeps the list sorted
 * with no duplicates.
 */
#include "writer/SchoolConfigEntryList.h"

#include <algorithm>

namespace {

// std::string_view compares as unsigned bytes (char_traits<char>::lt), the order the file uses.
bool ElementBefore(const SchoolConfigEntry& entry, std::string_view element)
{
    return entry.Element().View() < element;
}

} // namespace

void SchoolConfigEntryList::Add(SchoolConfigEntry entry)
{
    auto place = std::lower_bound(entries_.begin(), entries_.end(), entry.Element().View(), ElementBefore);
    // lower_bound only finds the first name not below the key, so the names must still be compared
    // for equality.
    if (place != entries_.end() && place->Element().View() == entry.Element().View())
        *place = std::move(entry);
    else
        entries_.insert(place, std::move(entry));
}

const SchoolConfigEntry* SchoolConfigEntryList::Find(std::string_view element) const
{
    auto place = std::lower_bound(entries_.begin(), entries_.end(), element, ElementBefore);
    if (place != entries_.end() && place->Element().View() == element)
        return &*place;
    return nullptr;
}
