#pragma once

#include <QString>
#include <vector>

// One entry of a list the host offers (schools, teachers): the key it stores and the text it shows.
struct HostListItem {
    QString key;
    QString display;
};

// Kept in ascending key order (byte-wise on the UTF-8 text), one item per key: the first item
// found for a key stays, later ones are dropped.
class HostList {
public:
    // Returns false when an item with this key is already present (the new one is dropped).
    bool insert(const QString& key, const QString& display);
    bool contains(const QString& key) const;
    void clear() { items_.clear(); }
    const std::vector<HostListItem>& items() const { return items_; }
    std::size_t size() const { return items_.size(); }

private:
    std::vector<HostListItem> items_;
};
