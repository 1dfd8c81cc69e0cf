/*
 * Tests LookupTable: Insert keeps every entry, sorted byte-wise by key, with equal keys in
 * insertion order. Find returns a pointer to a matching entry's text, or null when no key is
 * equal.
 */
#include "engine/LookupTable.h"

#include <gtest/gtest.h>

TEST(LookupTable, FindsExactKeysByteWiseAndCaseSensitive)
{
    LookupTable table;
    for (const char* key : {"10", "2", "1", "abc", "ABC", "1 "})
        table.Insert(key, XString("text ") + key);

    ASSERT_NE(table.Find("2"), nullptr);
    EXPECT_EQ(*table.Find("2"), "text 2");
    EXPECT_EQ(*table.Find("abc"), "text abc");
    EXPECT_EQ(*table.Find("ABC"), "text ABC");
    EXPECT_EQ(table.Find("Abc"), nullptr);
    EXPECT_EQ(table.Find("3"), nullptr);
    // The empty key was never inserted, so it is not found.
    EXPECT_EQ(table.Find(""), nullptr);

    // Byte-wise order: a prefix sorts before the longer key.
    std::vector<std::string> keys;
    for (const auto& e : table.Entries())
        keys.push_back(e.key.Std());
    EXPECT_EQ(keys, (std::vector<std::string>{"1", "1 ", "10", "2", "ABC", "abc"}));
}

TEST(LookupTable, DuplicateKeysStayAndEitherIsFound)
{
    LookupTable table;
    table.Insert("7", "first");
    table.Insert("5", "five");
    table.Insert("7", "second");
    EXPECT_EQ(table.Size(), 3u);
    ASSERT_NE(table.Find("7"), nullptr);
    EXPECT_TRUE(*table.Find("7") == "first" || *table.Find("7") == "second");
    // A new entry goes after the equal ones.
    EXPECT_EQ(table.Entries()[1].text, "first");
    EXPECT_EQ(table.Entries()[2].text, "second");
    table.Clear();
    EXPECT_EQ(table.Find("7"), nullptr);
}
