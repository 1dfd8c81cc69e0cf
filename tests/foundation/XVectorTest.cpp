/*
 * Checks XVector, which holds pointers to elements it does not own. It is either unsorted, growing
 * by a step, or sorted by a three-way comparison function. The tests cover order, lookup by
 * identity against lookup by key, FindOrAdd, capacity growing and shrinking by whole steps, and
 * the errors for indices out of range.
 */
#include "foundation/XVector.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

struct Item {
    int key;
    int tag;
};

int ByKey(const Item* a, const Item* b)
{
    // Gives -1, 0 or 1 without subtraction, so keys far apart cannot overflow.
    return (a->key > b->key) - (a->key < b->key);
}

std::vector<int> Tags(const XVector<Item>& v)
{
    std::vector<int> tags;
    for (Item* item : v)
        tags.push_back(item->tag);
    return tags;
}

TEST(XVector, UnsortedKeepsInsertionOrder)
{
    Item a{3, 1}, b{1, 2}, c{2, 3};
    XVector<Item> v(2);
    v.Add(&a);
    v.Add(&b);
    v.Add(&c);
    EXPECT_EQ(Tags(v), (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(v.IndexOf(&c), 2);
    Item other{2, 9};
    EXPECT_EQ(v.IndexOf(&other), -1);
    // Find needs a comparison function, and an unsorted vector throws.
    EXPECT_THROW(v.Find(&a), XException);
}

TEST(XVector, SortedPlacesEqualElementsAfterPresentOnes)
{
    Item items[] = {{5, 1}, {1, 2}, {5, 3}, {3, 4}, {5, 5}, {0, 6}};
    XVector<Item> v(4, ByKey);
    for (Item& item : items)
        v.Add(&item);
    // The three elements with key 5 keep their insertion order (tags 1, 3, 5) behind the smaller
    // keys.
    EXPECT_EQ(Tags(v), (std::vector<int>{6, 2, 4, 1, 3, 5}));

    Item key{5, 0};
    EXPECT_EQ(v.Find(&key), &items[0]); // the first of the equal ones
    Item missing{4, 0};
    EXPECT_EQ(v.Find(&missing), nullptr);
    EXPECT_EQ(v.IndexOf(&items[2]), 4); // this very element among the equal ones
    // A key that is not itself in the vector gives the index of the first element equal to it.
    EXPECT_EQ(v.IndexOf(&key), 3);
    EXPECT_EQ(v.IndexOf(&missing), -1);
}

TEST(XVector, FindOrAddReturnsThePresentElement)
{
    Item a{1, 1}, b{1, 2}, c{2, 3};
    XVector<Item> v(4, ByKey);
    EXPECT_EQ(v.FindOrAdd(&a), &a);
    // b equals a by key, so a comes back and b is not added, leaving two elements.
    EXPECT_EQ(v.FindOrAdd(&b), &a);
    EXPECT_EQ(v.FindOrAdd(&c), &c);
    EXPECT_EQ(v.Count(), 2u);
}

TEST(XVector, GrowsAndShrinksByTheStep)
{
    std::vector<Item> items(10, Item{0, 0});
    XVector<Item> v(4);
    for (std::size_t i = 0; i < items.size(); ++i) {
        items[i].tag = int(i);
        v.Add(&items[i]);
    }
    // With step 4, capacity goes from 4 to 8 to 12 to hold 10 elements.
    EXPECT_EQ(v.Capacity(), 12u);
    v.RemoveAt(0);
    v.RemoveAt(0); // count 8: a whole step below 12
    EXPECT_EQ(v.Capacity(), 8u);
    EXPECT_EQ(v[0]->tag, 2);
    EXPECT_EQ(v.At(7)->tag, 9);
    v.RemoveAt(7);
    // Count 7 is only one below 8, not a whole step, so the capacity stays.
    EXPECT_EQ(v.Capacity(), 8u);
    EXPECT_THROW(v.At(7), XException);
    EXPECT_THROW(v.RemoveAt(7), XException);
}

} // namespace
