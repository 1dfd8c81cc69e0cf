#include "engine/LookupTable.h"

#include <algorithm>

void LookupTable::Insert(XString key, XString text)
{
    sorted_ = sorted_ && (entries_.empty() || entries_.back().key.Compare(key) <= 0);
    entries_.push_back(Entry{std::move(key), std::move(text)});
}

void LookupTable::SortOnce() const noexcept
{
    if (sorted_)
        return;
    // Stable, so that entries with equal keys keep the order they were inserted in.
    std::stable_sort(entries_.begin(), entries_.end(),
                     [](const Entry& a, const Entry& b) { return a.key.Compare(b.key) < 0; });
    sorted_ = true;
}

const XString* LookupTable::Find(std::string_view key) const noexcept
{
    SortOnce();
    // string_view compares bytes as XString::Compare does (as unsigned characters).
    auto at = std::lower_bound(entries_.begin(), entries_.end(), key,
                               [](const Entry& e, std::string_view k) { return e.key.View() < k; });
    if (at == entries_.end() || at->key.View() != key)
        return nullptr;
    return &at->text;
}
