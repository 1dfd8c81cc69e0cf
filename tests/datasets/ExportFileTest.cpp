// What the main PDE file says about the contact, staff, health, conduct and grade datasets, and the
// shape of their table files.
#include "ExportRun.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

// Every table file of a full export in the order the datasets run.
const std::vector<std::string> kFullExportFiles = {
    "StudentCon1.pef",     "StudentCon2.pef",        "Students.pef",         "StudentPhysAddr.pef",
    "StudentMailAddr.pef", "StudentWorkAddr.pef",    "StudentLockers.pef",   "StudentLockers1.pef",
    "StudentCon.pef",      "ConPhysAddr.pef",        "ConMailAddr.pef",      "ConWorkAddr.pef",
    "StudentDoctor.pef",   "StudentSched.pef",       "StudentGrades.pef",    "GradeComments.pef",
    "StudentGrades2.pef",  "StuMedCond.pef",         "StudentMedImmun.pef",  "StuHlthOfficeVisit.pef",
    "StudentCndIncident.pef", "StudentCndOutcome.pef", "Calendar.pef",       "Terms.pef",
    "Bins.pef",            "Rooms.pef",              "Periods.pef",          "Tumbles2.pef",
    "Tumbles.pef",         "BellSchedule2.pef",      "BellSchedule.pef",     "Sections.pef",
    "SectionSchedule.pef", "SectionStaff.pef",       "Staff.pef",            "StaffDept.pef",
    "Staff2.pef",          "AttCodes.pef",           "ReasonCodes.pef",
};

// The person columns that the sibling and contact datasets share. Each of those headers is the
// dataset's own leading columns followed by these 22, in this order.
const std::vector<std::string> kContactPerson = {
    "ConFirstName",   "ConMiddleName",  "ConLastName",  "ConSex",        "ConBirthDate",   "ConEthnicity",
    "ConEmail",       "ConCellPhone",   "ConPager",     "ConEmployer",   "ConArrivedInUS", "ConBirthOrigin",
    "ConSalutation",  "ConNickname",    "ConLanguage",  "ConSecLanguage", "ConWorkPhone",  "ConFaxNumber",
    "ConHeight",      "ConWeight",      "ConHair",      "ConEyes",
};

// Takes the left list by value, appends the right one and returns the result. A header can then be
// written as its own columns + kContactPerson without changing either constant.
std::vector<std::string> operator+(std::vector<std::string> a, const std::vector<std::string>& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// One dataset as the main file should describe it: the table file name from its include line, the
// title line's text, and the header's column names in order.
struct Expected
{
    const char* file;
    const char* title;
    std::vector<std::string> header;
};

// Built once on the first call and returned by reference, so both tests that walk it share one
// list. Entries are found by file name, so their order here carries no meaning.
const std::vector<Expected>& expectedSections()
{
    // Worked size: StudentCon2.pef expects its 7 own columns plus the 22 shared ones, 29 in all.
    // StudentCon1.pef lists only its 5 columns.
    static const std::vector<Expected> sections = {
        {"StudentCon1.pef", "Student Sibling Contacts",
         {"ConStdRef", "ConKey", "ConSiblingRef", "ConSiblingInfo", "SiblingRef"}},
        {"StudentCon2.pef", "Student Siblings",
         std::vector<std::string>{"ConStdRef", "ConKey", "ConSiblingRef", "ConSiblingInfo", "xSiblingRef",
                                  "ConSibNote", "ConRelationship"} +
             kContactPerson},
        {"StudentCon.pef", "Student Contacts",
         std::vector<std::string>{"ConStdRef", "ConKey", "ConRelationship", "ConHasCustody", "ConCustody",
                                  "ConCanPickup", "ConNote"} +
             kContactPerson},
        {"ConPhysAddr.pef", "Student Contact Home Address",
         {"ConStdRef", "ConKey", "ConAddress1", "ConAddress2", "ConCity", "ConState", "ConHomePhone"}},
        {"ConMailAddr.pef", "Student Contact Mailing Address",
         {"ConStdRef", "ConKey", "ConMailAddress1", "ConMailAddress2", "ConMailCity", "ConMailState", "ConPhone3"}},
        {"ConWorkAddr.pef", "Student Contact Work Address",
         {"ConStdRef", "ConKey", "ConWorkAddress1", "ConWorkAddress2", "ConWorkCity", "ConWorkState",
          "ConWorkPhone"}},
        {"StudentDoctor.pef", "Student Doctor",
         {"ConStdRef", "ConKey", "ConRelationship", "ConFirstName", "ConMiddleName", "ConLastName", "ConAddress1",
          "ConAddress2", "ConCity", "ConState", "ConZip", "ConPhone"}},
        {"StudentGrades.pef", "Student Grades", {"GrdStdRef", "GrdSecRef", "GrdBinRef", "GrdScore", "GrdScale"}},
        {"GradeComments.pef", "Canned Comments", {"GrdScoreKey", "GrdScoreName"}},
        {"StudentGrades2.pef", "Student Grade Comments", {"GrdStdRef", "GrdSecRef", "GrdBinRef", "GrdComment"}},
        {"StuMedCond.pef", "Student Medical Conditions",
         {"MedConditStdRef", "MedConditTypeRef", "MedConditNote", "MedConditSeverity"}},
        {"StudentMedImmun.pef", "Student Immunization",
         {"MedHistKey", "MedHistStdRef", "MedHistTypeRef", "MedHistDate", "MedHistTypeCategory", "MedHistNote"}},
        {"StuHlthOfficeVisit.pef", "Student Medical Office Visits",
         {"MedHistKey", "MedHistStdRef", "MedHistTypeRef", "MedHistDateTime", "MedHistTypeCategory",
          "MedHistNote"}},
        {"StudentCndIncident.pef", "Student Conduct Incident",
         {"CndInKey", "CndInDate", "CndInTypeRef", "CndInNote", "CndInRoomRef", "CndInReferrerStaffRef",
          "CndInWeaponCode", "CndInContext", "CndInVictimStdRef", "CndInPerpStdRef", "CndInReferralDate",
          "CndInParentsNotified", "CndInCounselorContacted", "CndInParentsContacted", "CndInClassroomDetention",
          "CndInWarningGiven"}},
        {"StudentCndOutcome.pef", "Student Conduct Outcome",
         {"CndOutKey", "CndOutInRef", "CndOutTargetStdRef", "CndOutTypeRef", "CndOutDuration", "CndOutDemerits",
          "CndOutStartDate", "CndOutActualStartDate", "CndOutEndTime"}},
        {"Staff.pef", "Faculty",
         {"StaffKey", "StaffFirstName", "StaffMiddleName", "StaffLastName", "StaffSex", "StaffBirthDate",
          "StaffEthnicity", "StaffEmail", "StaffCellPhone", "StaffPager", "StaffEmployer", "StaffArrivedInUS",
          "StaffBirthOrigin", "StaffSalutation", "StaffNickname", "StaffLanguage", "StaffSecLanguage",
          "StaffWorkPhone", "StaffFaxNumber", "StaffHeight", "StaffWeight", "StaffHair", "StaffEyes"}},
        {"StaffDept.pef", "Faculty Department", {"StaffKey", "StaffDepartment"}},
        {"Staff2.pef", "Faculty Type", {"StaffKey", "StaffPosition"}},
    };
    return sections;
}

} // namespace

// Each dataset is looked up among the sections parsed from the main file's include lines. Its
// title and its full header must match exactly, in both names and order.
TEST(MainFile, ListsEachDatasetWithItsTitleAndHeader)
{
    const ExportRun& run = DefaultExport();
    // A failed export leaves nothing worth comparing, so the test stops here and prints the end of
    // the output.
    ASSERT_EQ(run.exitCode, 0) << run.Tail();
    for (const Expected& expected : expectedSections()) {
        SCOPED_TRACE(expected.file);
        const auto section = run.sections.find(expected.file);
        // This is an ASSERT because the next two lines dereference the iterator, which must not be
        // the end.
        ASSERT_NE(section, run.sections.end());
        EXPECT_EQ(section->second.title, expected.title);
        EXPECT_EQ(section->second.header, expected.header);
    }
}

// The siblings run before everything else; the rest take their places in the fixed order, which the
// main file repeats.
TEST(MainFile, DatasetsRunInTheFixedOrder)
{
    const ExportRun& run = DefaultExport();
    // Guards the two indexed reads below.
    ASSERT_GE(run.includeOrder.size(), 2u);
    EXPECT_EQ(run.includeOrder[0], "StudentCon1.pef");
    EXPECT_EQ(run.includeOrder[1], "StudentCon2.pef");
    // Each included file becomes its index in kFullExportFiles, and the run's order agrees with
    // the fixed one exactly when these indexes never decrease. Files left out of a run only leave
    // gaps: 0, 1, 2, 14 is still sorted. Equal neighbours also pass is_sorted, so a file included
    // twice in a row is not caught here.
    std::vector<std::size_t> positions;
    for (const std::string& file : run.includeOrder) {
        const auto at = std::find(kFullExportFiles.begin(), kFullExportFiles.end(), file);
        // A file the fixed list does not know fails at once with its name, before a position would
        // be computed from the end iterator.
        ASSERT_NE(at, kFullExportFiles.end()) << file;
        positions.push_back(std::size_t(at - kFullExportFiles.begin()));
    }
    EXPECT_TRUE(std::is_sorted(positions.begin(), positions.end()));
}

// The first registration of a name wins, so names shared by students, contacts and staff appear once,
// and the fields only these datasets bring are declared with their own labels.
TEST(MainFile, CustomFieldsAreDeclaredOnceEach)
{
    // The main file's lines that begin with "#custom", in file order.
    const std::vector<std::string>& fields = DefaultExport().customFields;
    // Each line is compared whole, so the label and the case of the format word must match as
    // written. The NOFORMAT lines and the noformat lines each expect their own spelling.
    for (const char* line :
         {"#customcomfield \"SiblingRef\" \"Student Link\" \"STUDENT\"",
          "#customcomfield \"SiblingInfo\" \"Sibling Info\" \"NOFORMAT\"",
          "#customcomfield \"SibNote\" \"Note\" \"NOFORMAT\"", "#customcomfield \"Custody\" \"Custody\" \"noformat\"",
          "#customcomfield \"Phone3\" \"Phone\" \"phone\"", "#customcomfield \"WorkPhone\" \"Work Phone\" \"phone\"",
          "#customcndinfield \"ParentsNotified\" \"Parents Notified\" \"noformat\"",
          "#customcndinfield \"WarningGiven\" \"Warning Given\" \"noformat\"",
          "#customgradefield \"Score\" \"%\" \"numeric\"", "#customgradefield \"Scale\" \"<->\" \"letter\"",
          "#customgradefield \"Comment\" \"Cmt\" \"noformat\""})
        EXPECT_EQ(std::count(fields.begin(), fields.end(), line), 1) << line;
    // Counts lines of any #custom kind whose text after the first space starts with the quoted
    // name and a space. For "Phone", the 8 characters compared on the Phone3 line are "Phone3"
    // with its quotes, which differ at the 7th character, so only a line declaring Phone itself
    // counts. On a line with no space, find gives npos, which plus one wraps to 0.
    const auto declaring = [&](const std::string& name) {
        return std::count_if(fields.begin(), fields.end(), [&](const std::string& line) {
            return line.compare(line.find(' ') + 1, name.size() + 3, "\"" + name + "\" ") == 0;
        });
    };
    // The count runs across all #custom kinds together, so one name declared for two kinds would
    // give 2.
    for (const char* name : {"Email", "Height", "Phone", "HomePhone", "SiblingRef", "SecLanguage"})
        EXPECT_EQ(declaring(name), 1) << name;
}

// No quoting exists in these files: a tab or line break inside a source text would shift columns or
// split a record, so every line must have exactly the header's fields.
TEST(TableFiles, EveryLineHasTheHeadersFields)
{
    const ExportRun& run = DefaultExport();
    for (const Expected& expected : expectedSections()) {
        SCOPED_TRACE(expected.file);
        const std::string bytes = run.FileBytes(expected.file);
        // Every line should end with CR LF, so each LF needs a CR. A bare LF or CR inside a text
        // makes the two counts differ. Equal counts do not check that each CR sits directly before
        // its LF.
        EXPECT_EQ(std::count(bytes.begin(), bytes.end(), '\n'), std::count(bytes.begin(), bytes.end(), '\r'));
        // The ASSERT in the loop ends the whole test at the first bad line, so the files after it
        // go unchecked. The reported line number counts from 1.
        const TableFile table = run.Table(expected.file);
        for (std::size_t i = 0; i < table.lines.size(); ++i)
            ASSERT_EQ(table.lines[i].size(), expected.header.size()) << "line " << i + 1;
    }
}
