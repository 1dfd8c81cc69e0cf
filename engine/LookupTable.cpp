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

const XString* LookupTable::Find(const XString& key) const noexcept
{
    SortOnce();
    auto at = std::lower_bound(entries_.begin(), entries_.end(), key,
                               [](const Entry& e, const XString& k) { return e.key.Compare(k) < 0; });
    if (at == entries_.end() || at->key.Compare(key) != 0)
        return nullptr;
    return &at->text;
}
