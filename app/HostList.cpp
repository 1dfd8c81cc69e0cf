/*
 * Keeps host list items sorted by key so that insert and contains can share one binary search and
 * find duplicates quickly.
 */
#include "app/HostList.h"

#include <algorithm>

namespace {
// Comparing UTF-8 bytes puts "Z" before "a", and puts keys starting with a non-ASCII character
// after those starting with ASCII.
bool keyLess(const QString& a, const QString& b) { return a.toUtf8() < b.toUtf8(); }
}

bool HostList::insert(const QString& key, const QString& display)
{
    auto at = std::lower_bound(items_.begin(), items_.end(), key,
                               [](const HostListItem& item, const QString& k) { return keyLess(item.key, k); });
    if (at != items_.end() && at->key == key)
        return false;
    items_.insert(at, HostListItem{key, display});
    return true;
}

bool HostList::contains(const QString& key) const
{
    auto at = std::lower_bound(items_.begin(), items_.end(), key,
                               [](const HostListItem& item, const QString& k) { return keyLess(item.key, k); });
    return at != items_.end() && at->key == key;
}
