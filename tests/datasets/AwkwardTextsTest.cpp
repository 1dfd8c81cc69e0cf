// Awkward bytes in source texts on their way into the contact, staff, doctor and conduct files.
#include "ExportRun.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>

namespace {

// Awkward bytes in texts that reach the contact, staff, doctor and conduct files: tabs, CR LF and LF
// line breaks, double quotes and non-ASCII letters, in written columns, in the hidden parts of the
// work phone and street line, and in a code table's text.
const std::vector<std::string> kAwkwardTexts = {
    // Written columns of contact 106 (student 27), doctor 2, incident 2 and teacher 4.
    "UPDATE Person SET FirstName = 'Tab' || char(9) || 'bed', MiddleName = 'Line' || char(10) || 'Break', "
    "LastName = '\"Quoted\" Name', Nickname = 'Zoë' || char(13) || char(10) || 'Ærø' WHERE ID = 106",
    "UPDATE Person_Relationships SET Note = 'Call' || char(9) || 'after 5' || char(13) || char(10) || 'pm' "
    "WHERE Person1_ID = 27 AND Person2_ID = 106",
    "UPDATE Med_Physician SET LastName = 'Grey' || char(9) || 'Ærøskøbing' WHERE ID = 2",
    "UPDATE Student_Discipline SET Description = 'Left' || char(9) || 'class' || char(13) || char(10) || "
    "'\"without\" permission – Zoë' WHERE ID = 2",
    "UPDATE Person SET Nickname = 'Tab' || char(9) || 'Line' || char(10) || 'End' WHERE ID = 204",
    // The hidden parts of the work phone and the street line, and a code table's text, of contacts of
    // student 28: 109 (extension, street name) and 110 (relationship Guardian).
    "UPDATE Person SET WorkPhoneNumber = '555-0109', WorkPhoneNumberExtension = '1' || char(13) || char(10) || '2' "
    "WHERE ID = 109",
    "UPDATE Address SET StreetName = 'Main' || char(10) || 'Street' "
    "WHERE ID = (SELECT Address_ID FROM Person_HomeInfo WHERE Person_ID = 109)",
    "UPDATE Relationship SET Text = 'Guard' || char(10) || 'ian' WHERE ID = 3",
    // Texts that the calendar and the section schedule write raw, as the database gives them: the
    // rotation day of an ordinary day and a section number.
    "UPDATE Sch_CalendarDay SET CycleDay = '1' || char(9) || 'A' || char(13) || char(10) || 'B' "
    "WHERE Building_SchoolLevel_ID = 12 AND CalendarDate = "
    "(SELECT CaseDate FROM SampleEdgeCase WHERE Name = 'calendar.school_day')",
    "UPDATE CourseSchedule SET SectionNumber = 'S' || char(9) || '1' || char(13) || char(10) || '2' WHERE ID = ("
    "SELECT MIN(CS.ID) FROM CourseSchedule CS, Sch_MasterSchedule MS WHERE CS.Sch_MasterSchedule_ID = MS.ID "
    "AND MS.Building_SchoolLevel_ID = 12 AND MS.SchoolYear_ID = 3)",
};

class AwkwardTexts : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        dir_ = new QTemporaryDir;
        run_ = ExportRun::Start({}, sample::AlteredCopy(dir_->path(), kAwkwardTexts)).release();
    }
    static void TearDownTestSuite()
    {
        delete run_;
        delete dir_;
    }
    static QTemporaryDir* dir_;
    static ExportRun* run_;
};

QTemporaryDir* AwkwardTexts::dir_ = nullptr;
ExportRun* AwkwardTexts::run_ = nullptr;

std::vector<Row> rowsWith(const TableFile& table, const Row& values)
{
    std::vector<Row> rows = table.Rows();
    std::erase_if(rows, [&](Row& row) {
        for (const auto& [column, value] : values)
            if (row[column] != value)
                return true;
        return false;
    });
    return rows;
}

} // namespace

// Tabs are deleted and line breaks become blanks; quotes pass unchanged and non-ASCII letters arrive as their
// Windows-1252 bytes.
TEST_F(AwkwardTexts, WrittenColumnsAreCleaned)
{
    ASSERT_EQ(run_->exitCode, 0) << run_->Tail();
    struct Case
    {
        const char* file;
        Row key;
        const char* column;
        const char* text;
    };
    const Case cases[] = {
        {"StudentCon.pef", {{"ConStdRef", "27"}, {"ConKey", "106"}}, "ConFirstName", "Tabbed"},
        {"StudentCon.pef", {{"ConStdRef", "27"}, {"ConKey", "106"}}, "ConMiddleName", "Line Break"},
        {"StudentCon.pef", {{"ConStdRef", "27"}, {"ConKey", "106"}}, "ConLastName", "\"Quoted\" Name"},
        {"StudentCon.pef", {{"ConStdRef", "27"}, {"ConKey", "106"}}, "ConNickname", "Zo\xEB  \xC6r\xF8"},
        {"StudentCon.pef", {{"ConStdRef", "27"}, {"ConKey", "106"}}, "ConNote", "Callafter 5  pm"},
        {"StudentDoctor.pef", {{"ConKey", "2"}}, "ConLastName", "Grey\xC6r\xF8sk\xF8" "bing"},
        {"StudentCndIncident.pef", {{"CndInKey", "3"}}, "CndInNote", "Leftclass  \"without\" permission \x96 Zo\xEB"},
        {"Staff.pef", {{"StaffKey", "4"}}, "StaffNickname", "TabLine End"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.file) + " " + c.column);
        const std::vector<Row> rows = rowsWith(run_->Table(c.file), c.key);
        ASSERT_EQ(rows.size(), 1u);
        EXPECT_EQ(rows[0].at(c.column), c.text);
    }
}

// The import format has no quoting: a line break that reached a file from a hidden field or a code
// table would split the record in two, so those parts are cleaned like written columns.
TEST_F(AwkwardTexts, EveryRecordStaysOnItsLine)
{
    ASSERT_EQ(run_->exitCode, 0) << run_->Tail();
    const Row joint{{"ConStdRef", "28"}, {"ConKey", "109"}};
    const std::vector<Row> contact = rowsWith(run_->Table("StudentCon.pef"), joint);
    ASSERT_EQ(contact.size(), 1u);
    EXPECT_EQ(contact[0].at("ConWorkPhone"), "555-0109 ext 1  2");
    const std::vector<Row> home = rowsWith(run_->Table("ConPhysAddr.pef"), joint);
    ASSERT_EQ(home.size(), 1u);
    EXPECT_TRUE(home[0].at("ConAddress1").ends_with(" Main Street")) << home[0].at("ConAddress1");
    const std::vector<Row> guardian = rowsWith(run_->Table("StudentCon.pef"), {{"ConStdRef", "28"}, {"ConKey", "110"}});
    ASSERT_EQ(guardian.size(), 1u);
    EXPECT_EQ(guardian[0].at("ConRelationship"), "Guard ian");

    for (const auto& [file, section] : run_->sections) {
        SCOPED_TRACE(file);
        const std::string bytes = run_->FileBytes(file);
        EXPECT_EQ(std::count(bytes.begin(), bytes.end(), '\n'), std::count(bytes.begin(), bytes.end(), '\r'));
        const TableFile table = run_->Table(file);
        for (std::size_t i = 0; i < table.lines.size(); ++i)
            ASSERT_EQ(table.lines[i].size(), section.header.size()) << "line " << i + 1;
    }
}

// The calendar and the section schedule write some texts raw, yet no TAB or line break of them reaches
// the file: the writer blanks them in every field, whichever routine wrote it.
TEST_F(AwkwardTexts, RawTextsStayInTheirField)
{
    ASSERT_EQ(run_->exitCode, 0) << run_->Tail();
    const TableFile calendar = run_->Table("Calendar.pef");
    const std::vector<Row> schoolDay =
        rowsWith(calendar, {{"CalDate", sample::ExportDate("calendar.school_day")}});
    ASSERT_EQ(schoolDay.size(), 1u);
    EXPECT_EQ(schoolDay[0].at("CalDateDayRef"), "1 A  B");
    EXPECT_EQ(schoolDay[0].at("CalDateTumRef"), "SD0");

    const std::string section = sample::Text(
        "SELECT MIN(CS.ID) FROM CourseSchedule CS, Sch_MasterSchedule MS WHERE CS.Sch_MasterSchedule_ID = MS.ID "
        "AND MS.Building_SchoolLevel_ID = 12 AND MS.SchoolYear_ID = 3");
    const std::vector<Row> meetings = rowsWith(run_->Table("SectionSchedule.pef"), {{"SecKey", section}});
    ASSERT_FALSE(meetings.empty());
    for (const Row& meeting : meetings)
        EXPECT_EQ(meeting.at("SecNum"), "S 1  2");
}
