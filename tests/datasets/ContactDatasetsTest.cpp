// Sibling links, contacts, contact addresses and doctors of a full export of the sample school.
#include "ExportRun.h"

#include "SampleIds.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace ids = sampledb::ids;

namespace {

// Keys in the export rows are decimal text, so ids are compared as strings.
std::string id(int value)
{
    return std::to_string(value);
}

// Rows of one file for one student and contact: filtered first on ConStdRef, then by dropping rows
// whose ConKey differs. The size of the result tells whether, and how often, the pair was written.
std::vector<Row> rowsOf(const std::string& file, const std::string& student, const std::string& contact)
{
    std::vector<Row> rows = DefaultExport().Table(file).RowsWhere("ConStdRef", student);
    std::erase_if(rows, [&](Row& row) { return row["ConKey"] != contact; });
    return rows;
}

} // namespace

// The link to a sibling is given only when the destination also receives that sibling.
TEST(SiblingContacts, LinkOnlySiblingsOfThisSchool)
{
    struct Case
    {
        int sibling;
        const char* link;
        const char* info;
    };
    // Both cases keep the sibling's id in SiblingRef. Only the sibling in this school gets a link;
    // the other gets an explanatory note instead.
    for (const Case& c : {Case{ids::siblingInThisSchool, "21", ""},
                          Case{ids::siblingInOtherSchool, "", "Student not in this School"}}) {
        SCOPED_TRACE(c.sibling);
        const std::vector<Row> rows = rowsOf("StudentCon1.pef", id(ids::studentWithSiblings), id(c.sibling));
        ASSERT_EQ(rows.size(), 1u);
        EXPECT_EQ(rows[0].at("ConSiblingRef"), c.link);
        EXPECT_EQ(rows[0].at("ConSiblingInfo"), c.info);
        EXPECT_EQ(rows[0].at("SiblingRef"), id(c.sibling));
    }
    // The sibling in the other school is no student of this export, so nothing is written for it.
    EXPECT_TRUE(DefaultExport().Table("StudentCon1.pef").RowsWhere("ConStdRef", id(ids::siblingInOtherSchool)).empty());
    // The link holds in the reverse direction too: the sibling in this school lists the student
    // once.
    EXPECT_EQ(rowsOf("StudentCon1.pef", id(ids::siblingInThisSchool), id(ids::studentWithSiblings)).size(), 1u);
}

TEST(Siblings, SharedParentMakesSiblingsOnlyThroughStepSiblingRelationships)
{
    const TableFile table = DefaultExport().Table("StudentCon2.pef");
    // Both orders of the pair are checked, so the relationship must come out symmetric.
    for (auto [student, sibling] : {std::pair{ids::stepSiblingTrueA, ids::stepSiblingTrueB},
                                    std::pair{ids::stepSiblingTrueB, ids::stepSiblingTrueA}}) {
        SCOPED_TRACE(student);
        const std::vector<Row> rows = table.RowsWhere("ConStdRef", id(student));
        ASSERT_EQ(rows.size(), 1u) << "one line per sibling, however many ways the pair is reached";
        // Edge-case students have Person.ID == Student.ID: ConKey is the person, the links the student.
        EXPECT_EQ(rows[0].at("ConKey"), id(sibling));
        EXPECT_EQ(rows[0].at("ConSiblingRef"), id(sibling));
        EXPECT_EQ(rows[0].at("ConSiblingInfo"), "");
        EXPECT_EQ(rows[0].at("xSiblingRef"), id(sibling));
        EXPECT_EQ(rows[0].at("ConSibNote"),
                  "Please click on Sibling Link to view full contact information for this Student.");
        EXPECT_EQ(rows[0].at("ConRelationship"), "Sibling");
        EXPECT_FALSE(rows[0].at("ConFirstName").empty());
    }
    // These pairs must get no line in StudentCon2.pef at all.
    for (int student : {ids::stepSiblingFalseA, ids::stepSiblingFalseB})
        EXPECT_TRUE(table.RowsWhere("ConStdRef", id(student)).empty()) << student;
}

// Generated families share mother and father. Such a pair meets through each parent, yet each of the
// two is written once as the other's sibling, not once per parent.
TEST(Siblings, PairsSharingBothParentsAreWrittenOnce)
{
    // Shared FROM and WHERE part: pairs of students enrolled today in school level 12 who reach a
    // common person through open relationships whose type assumes step siblings. It is grouped per
    // pair and kept only when more than one distinct common person links them. Different SELECT
    // lists are put in front of it below.
    const std::string pairsSharingBoth =
        "FROM Student s1, Student s2, Person_Relationships r1, Person_Relationships r2, Relationship t1, "
        "Relationship t2, StudentEnrollment e WHERE s1.Person_ID <> s2.Person_ID AND r1.Person1_ID = s1.Person_ID "
        "AND r2.Person1_ID = s2.Person_ID AND r1.Person2_ID = r2.Person2_ID AND r1.Relationship_ID = t1.ID "
        "AND r2.Relationship_ID = t2.ID AND t1.AssumeStepSiblings = 'true' AND t2.AssumeStepSiblings = 'true' "
        "AND r1.EndDate IS NULL AND r2.EndDate IS NULL AND e.Student_ID = s1.ID AND e.Building_SchoolLevel_ID = 12 "
        "AND e.StartDate <= date('now', 'localtime') AND (e.EndDate IS NULL OR e.EndDate >= date('now', 'localtime')) "
        "GROUP BY s1.ID, s2.ID HAVING COUNT(DISTINCT r1.Person2_ID) > 1";
    // Makes sure the sample data holds such a pair, so the check that follows cannot pass on no
    // data.
    ASSERT_NE(sample::Text("SELECT COUNT(*) FROM (SELECT s1.ID " + pairsSharingBoth + ")"), "0");
    // Student and sibling are taken with the same ordering and limit, so they name the first pair.
    const std::string student = sample::Text("SELECT s1.ID " + pairsSharingBoth + " ORDER BY s1.ID LIMIT 1");
    const std::string sibling = sample::Text("SELECT s2.Person_ID " + pairsSharingBoth + " ORDER BY s1.ID LIMIT 1");
    EXPECT_EQ(rowsOf("StudentCon2.pef", student, sibling).size(), 1u) << student << " and " << sibling;

    const TableFile table = DefaultExport().Table("StudentCon2.pef");
    // A sorted copy puts identical lines next to each other for adjacent_find. The file's own
    // order is still checked afterwards.
    std::vector<std::vector<std::string>> lines = table.lines;
    std::sort(lines.begin(), lines.end());
    EXPECT_EQ(std::adjacent_find(lines.begin(), lines.end()), lines.end()) << "a line written twice";
    // Still in the order of the student key.
    EXPECT_TRUE(std::is_sorted(table.lines.begin(), table.lines.end(), [](const auto& a, const auto& b) {
        // The first column is parsed as a number, so "10" sorts after "9"; stoll throws if the
        // column is not numeric.
        return std::stoll(a.at(0)) < std::stoll(b.at(0));
    }));
}

TEST(Contacts, ActiveFlagRelationshipEndAndCustody)
{
    struct Case
    {
        int student;
        int contact;
        bool written;
        const char* hasCustody;
        const char* custody;
    };
    // Inactive contacts and relationships that ended before today are not written, while a null
    // active flag still counts as active. A null custody gives "No" in both columns.
    const Case cases[] = {
        {ids::studentContactEdgeCases, ids::contactInactive, false, "", ""},
        {ids::studentContactEdgeCases, ids::contactActiveNull, true, "Yes", "Joint"},
        {ids::studentContactEdgeCases, ids::contactEndedYesterday, false, "", ""},
        {ids::studentCustodyCases, ids::contactCustodyNull, true, "No", "No"},
        {ids::studentCustodyCases, ids::contactCustodyJoint, true, "Yes", "Joint"},
        {ids::studentCustodyCases, ids::contactCustodyVisitation, true, "No", "Visitation"},
        {ids::studentCustodyCases, ids::contactCustodyNoRights, true, "No", "No Rights"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.contact);
        const std::vector<Row> rows = rowsOf("StudentCon.pef", id(c.student), id(c.contact));
        // Unwritten cases must give no row; written ones go on to the custody checks.
        ASSERT_EQ(rows.size(), c.written ? 1u : 0u);
        if (!c.written)
            continue;
        EXPECT_EQ(rows[0].at("ConHasCustody"), c.hasCustody);
        EXPECT_EQ(rows[0].at("ConCustody"), c.custody);
    }
    // at(0) throws if the joint-custody contact was not written.
    const Row joint = rowsOf("StudentCon.pef", id(ids::studentCustodyCases), id(ids::contactCustodyJoint)).at(0);
    EXPECT_EQ(joint.at("ConRelationship"), "Father");
    EXPECT_EQ(joint.at("ConNote"), "Call the cell phone first");
}

TEST(ContactAddresses, OnlyActiveContactsWithCurrentRelationships)
{
    // The same three contacts are checked in each address file, so every address file follows the
    // filtering of the contact file.
    for (const char* file : {"ConPhysAddr.pef", "ConMailAddr.pef", "ConWorkAddr.pef"}) {
        SCOPED_TRACE(file);
        const std::string student = id(ids::studentContactEdgeCases);
        EXPECT_EQ(rowsOf(file, student, id(ids::contactInactive)).size(), 0u);
        EXPECT_EQ(rowsOf(file, student, id(ids::contactActiveNull)).size(), 1u);
        EXPECT_EQ(rowsOf(file, student, id(ids::contactEndedYesterday)).size(), 0u);
    }
}

TEST(Doctor, OneLinePerDoctorWithTheStoredState)
{
    const std::vector<Row> rows = DefaultExport().Table("StudentDoctor.pef").RowsWhere("ConStdRef", id(ids::studentTwoDoctors));
    ASSERT_EQ(rows.size(), 2u);
    std::vector<Row> sorted = rows;
    // Sorted by ConKey as text, so the doctor keyed "1" comes first.
    std::sort(sorted.begin(), sorted.end(), [](const Row& a, const Row& b) { return a.at("ConKey") < b.at("ConKey"); });
    // The whole row is compared, so a wrong value or an unexpected column in doctor 1's line
    // fails.
    const Row expectedA{{"ConStdRef", "29"},         {"ConKey", "1"},        {"ConRelationship", "Doctor"},
                        {"ConFirstName", "Gregory"}, {"ConMiddleName", "H"}, {"ConLastName", "House"},
                        {"ConAddress1", "221 Baker Street"}, {"ConAddress2", "Suite 1"},
                        {"ConCity", "Springfield"},  {"ConState", "NY"},     {"ConZip", "12345"},
                        {"ConPhone", "(555) 010-9001"}};
    EXPECT_EQ(sorted[0], expectedA);
    EXPECT_EQ(sorted[1].at("ConKey"), "2");
    EXPECT_EQ(sorted[1].at("ConRelationship"), "Doctor");
    EXPECT_EQ(sorted[1].at("ConMiddleName"), "");
    EXPECT_EQ(sorted[1].at("ConState"), "NJ");
}

// Only contacts of students enrolled in the school today reach the contact files.
TEST(ContactFiles, EveryLineBelongsToAnIncludedStudent)
{
    // Keys of every student written to Students.pef; each contact line's student must be among
    // them.
    const TableFile students = DefaultExport().Table("Students.pef");
    std::vector<std::string> included;
    for (const Row& row : students.Rows())
        included.push_back(row.at("StdKey"));
    ASSERT_FALSE(included.empty());
    for (const char* file : {"StudentCon1.pef", "StudentCon2.pef", "StudentCon.pef", "ConPhysAddr.pef",
                             "ConMailAddr.pef", "ConWorkAddr.pef", "StudentDoctor.pef"}) {
        SCOPED_TRACE(file);
        const std::vector<Row> rows = DefaultExport().Table(file).Rows();
        // Each file must have lines, so the membership check is not passed by an empty file.
        EXPECT_FALSE(rows.empty());
        for (const Row& row : rows)
            EXPECT_NE(std::find(included.begin(), included.end(), row.at("ConStdRef")), included.end())
                << row.at("ConStdRef");
    }
}
