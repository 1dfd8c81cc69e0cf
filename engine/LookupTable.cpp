#include "engine/LookupTable.h"

#include <algorithm>

void LookupTable::Insert(XString key, XString text)
{
    lastFound_ = false;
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
    if (lastFound_ && key == lastKey_)
        return lastText_;
    SortOnce();
    // string_view compares bytes as XString::Compare does (as unsigned characters).
    auto at = std::lower_bound(entries_.begin(), entries_.end(), key,
                               [](const Entry& e, std::string_view k) { return e.key.View() < k; });
    const XString* text = at == entries_.end() || at->key.View() != key ? nullptr : &at->text;
    try {
        lastKey_.assign(key);
        lastText_ = text;
        lastFound_ = true;
    } catch (...) {
        lastFound_ = false; // no memory to keep the key: the next lookup searches
    }
    return text;
}
