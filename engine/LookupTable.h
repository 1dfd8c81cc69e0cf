#pragma once

#include "foundation/XString.h"

#include <string>
#include <string_view>
#include <vector>

// One code table of the source system held in memory for the export run: entries kept sorted by
// key (byte-wise, case-sensitive), so each exported code costs one binary search instead of a join.
class LookupTable
{
public:
    struct Entry
    {
        XString key;
        XString text;
    };

    // Inserted after any entries with an equal key: duplicates stay, a lookup finds one of them.
    void Insert(XString key, XString text);
    void Clear() noexcept
    {
        entries_.clear();
        sorted_ = true;
        lastFound_ = false;
    }

    // The entry's text, or nullptr when no entry has exactly this key. The rows of a dataset come
    // ordered, so the same key is often looked up many times in a row: the last answer is kept.
    const XString* Find(std::string_view key) const noexcept;
    bool Contains(std::string_view key) const noexcept { return Find(key) != nullptr; }

    std::size_t Size() const noexcept { return entries_.size(); }
    const std::vector<Entry>& Entries() const noexcept
    {
        SortOnce();
        return entries_;
    }

private:
    void SortOnce() const noexcept;

    // Appended as they come and sorted at the first read: a table filled in another order (numeric
    // ids against byte-wise keys) would otherwise move half its entries on every insert.
    mutable std::vector<Entry> entries_;
    mutable bool sorted_ = true;
    mutable bool lastFound_ = false; // lastKey_ and lastText_ hold the last lookup
    mutable std::string lastKey_;
    mutable const XString* lastText_ = nullptr;
};
