#pragma once

#include "writer/SchoolConfigEntry.h"

#include <cstddef>
#include <string_view>
#include <vector>

// The entries of the school configuration state, kept sorted by element name in plain byte order
// (case-sensitive), with at most one entry per element name. The file is written in this order,
// so it does not depend on the order in which the caller adds the keys.
class SchoolConfigEntryList
{
public:
    using const_iterator = std::vector<SchoolConfigEntry>::const_iterator;

    // Puts the entry at its sorted place; an entry with the same element name is replaced.
    void Add(SchoolConfigEntry entry);
    // The entry of that element, or null.
    const SchoolConfigEntry* Find(std::string_view element) const;

    void Clear() noexcept { entries_.clear(); }
    std::size_t Count() const noexcept { return entries_.size(); }
    bool IsEmpty() const noexcept { return entries_.empty(); }
    const SchoolConfigEntry& At(std::size_t index) const { return entries_.at(index); }
    const_iterator begin() const noexcept { return entries_.begin(); }
    const_iterator end() const noexcept { return entries_.end(); }

private:
    std::vector<SchoolConfigEntry> entries_;
};
