// Every definition of the full export names only tables it has: a column or condition whose alias
// matches no table would be dropped as a missing optional field, or fail only on a live database.
#include "engine/ExpEngine.h"
#include "engine/ExportOrder.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace {

// Returns the text before the first dot of a reference, so "stu.ID" gives "stu". A reference
// without a dot gives an empty alias, which passes only if some table of the dataset has an empty
// alias.
std::string aliasOf(const char* reference)
{
    const std::string text(reference);
    const auto dot = text.find('.');
    return dot == std::string::npos ? std::string() : text.substr(0, dot);
}

void expectKnownAlias(const std::set<std::string>& aliases, const char* reference, const char* title)
{
    // An ASSERT in a void helper returns only from this helper, so the caller's loops go on and
    // report the remaining definitions after a null reference.
    ASSERT_NE(reference, nullptr) << title;
    EXPECT_TRUE(aliases.count(aliasOf(reference))) << title << ": " << reference;
}

void checkConditions(const std::set<std::string>& aliases, const std::vector<dataset::Condition>& conditions,
                     const char* title)
{
    using Kind = dataset::Condition::Kind;
    for (const dataset::Condition& c : conditions) {
        // An active-today condition holds a bare table alias in field rather than a dotted column,
        // so field is looked up whole and the other checks are skipped.
        if (c.kind == Kind::ActiveToday) {
            EXPECT_TRUE(aliases.count(c.field)) << title << ": active-today on " << c.field;
            continue;
        }
        expectKnownAlias(aliases, c.field, title);
        // A Fields condition compares two columns, so the alias of the second side must also
        // belong to this dataset.
        if (c.kind == Kind::Fields)
            expectKnownAlias(aliases, c.other, title);
    }
}

} // namespace

TEST(Definitions, FullExportNamesOnlyItsOwnTables)
{
    std::set<std::string> titles;
    for (const ExportStep& step : FullExportOrder()) {
        // Every step needs a dataset, a routine, or both; steps with only a routine have no
        // definition to check.
        ASSERT_TRUE(step.dataset || step.routine);
        if (!step.dataset)
            continue;
        const dataset::Dataset& d = *step.dataset;
        // insert(...).second is false when the title is already in the set, so a dataset listed
        // twice fails here.
        EXPECT_TRUE(titles.insert(d.title).second) << "twice in the order: " << d.title;
        std::set<std::string> aliases;
        for (const dataset::Table& t : d.tables)
            EXPECT_TRUE(aliases.insert(t.alias).second) << d.title << ": alias " << t.alias << " twice";
        int rowKeys = 0;
        for (const dataset::Column& c : d.columns) {
            rowKeys += c.rowKey ? 1 : 0;
            if (!c.literal)
                expectKnownAlias(aliases, c.source, d.title);
            // A routine with a loop of its own writes the lines itself.
            if (c.header && !c.literal && !step.routine)
                EXPECT_NE(c.value, nullptr) << d.title << ": " << c.header << " has no value function";
        }
        // A dataset may mark at most one column as its row key.
        EXPECT_LE(rowKeys, 1) << d.title;
        checkConditions(aliases, d.conditions, d.title);
    }
}

TEST(Definitions, LookupTablesLoadInTheirOrderFromTheirOwnTable)
{
    int expected = 0;
    for (const dataset::Lookup& l : ExpEngine::LookupDefinitions()) {
        // Ids must run 0, 1, 2 … in list order, so each lookup's position in the list equals its
        // id.
        EXPECT_EQ(int(l.id), expected++) << l.title;
        // A lookup reads a single table, so its conditions may name only that table's alias.
        checkConditions({l.table.alias}, l.conditions, l.title);
    }
    // Together with the loop this proves one entry for every Lut value below Count, with none
    // missing or extra.
    EXPECT_EQ(expected, int(Lut::Count));
}
