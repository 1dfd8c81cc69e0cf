// The staff files of a full export: links, departments and positions active today.
#include "ExportRun.h"

#include "SampleIds.h"

#include <gtest/gtest.h>

namespace ids = sampledb::ids;

namespace {

std::size_t linesOf(const char* file, int faculty)
{
    return DefaultExport().Table(file).RowsWhere("StaffKey", std::to_string(faculty)).size();
}

} // namespace

TEST(Staff, LinesFollowTheActiveLinksAndAssignments)
{
    struct Case
    {
        int faculty;
        std::size_t staff, departments, positions;
    };
    const Case cases[] = {
        {ids::facultyLinkEndedYesterday, 0, 0, 0},
        {ids::facultyWithoutDepartment, 1, 0, 1},
        {ids::facultyDepartmentEndedYesterday, 1, 1, 1},
        {ids::facultyEmptyMiddleName, 1, 1, 1},
        // One line per combination of joined rows: two links to the school double every file.
        {ids::facultyTwoLinks, 2, 2, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.faculty);
        EXPECT_EQ(linesOf("Staff.pef", c.faculty), c.staff);
        EXPECT_EQ(linesOf("StaffDept.pef", c.faculty), c.departments);
        EXPECT_EQ(linesOf("Staff2.pef", c.faculty), c.positions);
    }
}

// Of its two department assignments, the one that ended yesterday (department 1) is left out and the
// active one (department 3) is written with its text.
TEST(Staff, DepartmentThatEndedYesterdayIsNotWritten)
{
    const std::vector<Row> rows = DefaultExport().Table("StaffDept.pef").RowsWhere(
        "StaffKey", std::to_string(ids::facultyDepartmentEndedYesterday));
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].at("StaffDepartment"), sample::Text("SELECT Text FROM Department WHERE ID = 3"));
}

TEST(Staff, EmptyMiddleNameIsAnEmptyField)
{
    const std::vector<Row> rows =
        DefaultExport().Table("Staff.pef").RowsWhere("StaffKey", std::to_string(ids::facultyEmptyMiddleName));
    ASSERT_EQ(rows.size(), 1u);
    ASSERT_EQ(rows[0].count("StaffMiddleName"), 1u) << "the line lost a field";
    EXPECT_EQ(rows[0].at("StaffMiddleName"), "");
    EXPECT_FALSE(rows[0].at("StaffFirstName").empty());
    EXPECT_FALSE(rows[0].at("StaffLastName").empty());
}
