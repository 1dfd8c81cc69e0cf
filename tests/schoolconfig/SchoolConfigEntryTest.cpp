/*
 * These tests check SchoolConfigEntry and SchoolConfigEntryList on their own. The list keeps one
 * entry per element, ordered by the raw bytes of the element name, and a later Add for the same
 * element replaces the earlier value. Each named factory pairs an element with a fixed attribute
 * name, which AttributeOf also gives from the element name alone. The date factories format their
 * values in the patterns that SchoolConfig writes to a folder and parses back.
 */
#include "SchoolConfigTestSupport.h"

#include <vector>

namespace {

using Entry = SchoolConfigEntry;

// Collects the element names in the list's own iteration order, so the order itself can be
// compared.
std::vector<std::string> Elements(const SchoolConfigEntryList& list)
{
    std::vector<std::string> names;
    for (const auto& entry : list)
        names.push_back(entry.Element().Std());
    return names;
}

TEST(SchoolConfigEntryList, KeepsOneEntryPerElementSortedByBytes)
{
    SchoolConfigEntryList list;
    // The names mix upper case, an underscore, lower case and a byte with the high bit set. In
    // byte order, 'B' comes before '_', and '_' comes before lower case. The high byte sorts last,
    // so the comparison treats bytes as unsigned.
    for (const char* name : {"b", "a", "B", "_x", "ab", "\xe9t\xe9"})
        list.Add(Entry(name, std::string(name) + "Value", "first"));
    // Adding "a" again leaves six entries. The value "second" shows that the later Add wins.
    list.Add(Entry("a", "aValue", "second"));

    EXPECT_EQ(Elements(list), (std::vector<std::string>{"B", "_x", "a", "ab", "b", "\xe9t\xe9"}));
    ASSERT_NE(list.Find("a"), nullptr);
    EXPECT_EQ(list.Find("a")->Value().Std(), "second");
    // Find is case-sensitive: "A" is not found although "a" is.
    EXPECT_EQ(list.Find("A"), nullptr);
    EXPECT_EQ(list.Find("c"), nullptr);
}

TEST(SchoolConfigEntry, KeysUseTheirElementAndAttributeNames)
{
    struct Case
    {
        Entry entry;
        const char* element;
        const char* attribute;
    };
    // OverlapInDays is the one element whose attribute is not its name plus "Value". Its attribute
    // is "OverlapValue".
    const Case cases[] = {
        {Entry::SIS("v"), "SIS", "SISValue"},
        {Entry::LastBridgeVersion("v"), "LastBridgeVersion", "LastBridgeVersionValue"},
        {Entry::LastSchoolNumber("v"), "LastSchoolNumber", "LastSchoolNumberValue"},
        {Entry::LastDistrict("v"), "LastDistrict", "LastDistrictValue"},
        {Entry::LastSchoolYear("v"), "LastSchoolYear", "LastSchoolYearValue"},
        {Entry::LastDSN("v"), "LastDSN", "LastDSNValue"},
        {Entry::LastMasterFile("v"), "LastMasterFile", "LastMasterFileValue"},
        {Entry::LastMasterFolder("v"), "LastMasterFolder", "LastMasterFolderValue"},
        {Entry::LastSecurityFile("v"), "LastSecurityFile", "LastSecurityFileValue"},
        {Entry::GlobalFolder("v"), "GlobalFolder", "GlobalFolderValue"},
        {Entry::OverlapInDays("v"), "OverlapInDays", "OverlapValue"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.entry.Element().Std(), c.element);
        EXPECT_EQ(c.entry.Attribute().Std(), c.attribute);
        EXPECT_EQ(c.entry.Value().Std(), "v");
        // AttributeOf gives, for an element name alone, the same attribute that the matching
        // factory uses.
        EXPECT_EQ(Entry::AttributeOf(c.element), std::string_view(c.attribute));
    }
    // LastBridgeLogLevel takes no argument; its value is fixed at "7".
    EXPECT_EQ(Entry::LastBridgeLogLevel().Value().Std(), "7");
    // An element name that no factory uses gives nullopt.
    EXPECT_EQ(Entry::AttributeOf("Unknown"), std::nullopt);
}

class SchoolConfigDates : public SchoolConfigTest
{
};

TEST_F(SchoolConfigDates, UpdateMomentIsWrittenInTheStatesPatterns)
{
    // The saved moment is one day before the run's (the writer moves it back before saving).
    XDate saved = XDate::FromYMD(2009, 1, 15);
    // Moving back one day gives 14 January, which is the date the expected texts show.
    saved.AddDays(-1);
    EXPECT_EQ(Entry::UpdateDate(saved).Value().Std(), "14-Jan-2009");
    // A null date or date-time formats as an empty string, not as a placeholder date.
    EXPECT_EQ(Entry::UpdateDate(XDate()).Value().Std(), "");
    EXPECT_EQ(Entry::UpdateDateTime(XDateTime(saved, XTime::FromHMS(23, 59, 58))).Value().Std(),
              "14-Jan-2009 23:59:58");
    EXPECT_EQ(Entry::UpdateDateTime(XDateTime()).Value().Std(), "");

    SchoolConfigEntryList list;
    list.Add(Entry::UpdateDate(saved));
    list.Add(Entry::UpdateDateTime(XDateTime(saved, XTime::FromHMS(9, 5, 7))));
    SchoolConfig::WriteEntries(Folder(), list);
    // Reading the written file gives back the same date, and the same date-time including the
    // seconds. So the day-month-year pattern parses back exactly.
    EXPECT_EQ(SchoolConfig::ReadUpdateDate(Folder()), XDate::FromYMD(2009, 1, 14));
    EXPECT_EQ(SchoolConfig::ReadUpdateDateTime(Folder()), XDateTime(saved, XTime::FromHMS(9, 5, 7)));
}

} // namespace
