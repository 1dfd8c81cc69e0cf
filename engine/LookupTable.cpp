#include "engine/LookupTable.h"

#include <algorithm>

void LookupTable::Insert(XString key, XString text)
{
    auto at = std::upper_bound(entries_.begin(), entries_.end(), key,
                               [](const XString& k, const Entry& e) { return k.Compare(e.key) < 0; });
    entries_.insert(at, Entry{std::move(key), std::move(text)});
}

const XString* LookupTable::Find(const XString& key) const noexcept
{
    auto at = std::lower_bound(entries_.begin(), entries_.end(), key,
                               [](const Entry& e, const XString& k) { return e.key.Compare(k) < 0; });
    if (at == entries_.end() || at->key.Compare(key) != 0)
        return nullptr;
    return &at->text;
}
