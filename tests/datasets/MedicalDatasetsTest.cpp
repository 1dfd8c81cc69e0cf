// Health, conduct and grade files of a full export, and the three filter options that act on them.
#include "ExportRun.h"

#include "SampleIds.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

namespace ids = sampledb::ids;

namespace {

// Sample ids are integers, while table fields are text.
std::string id(int value)
{
    return std::to_string(value);
}

// The files each health filter option is expected to drop.
const std::vector<std::string> kHealthConditionFiles = {"StuMedCond.pef"};
const std::vector<std::string> kHealthHistoryFiles = {"StudentMedImmun.pef", "StuHlthOfficeVisit.pef"};

// The distinct values of one column. row.at throws std::out_of_range if a row lacks the name, for
// example a row with numbered fields.
std::set<std::string> column(const std::vector<Row>& rows, const std::string& name)
{
    std::set<std::string> values;
    for (const Row& row : rows)
        values.insert(row.at(name));
    return values;
}

} // namespace

TEST(Health, ConstantCategoriesOnEveryLine)
{
    struct Case
    {
        const char* file;
        const char* column;
        const char* text;
    };
    for (const Case& c : {Case{"StuMedCond.pef", "MedConditSeverity", "ALERT"},
                          Case{"StudentMedImmun.pef", "MedHistTypeCategory", "IMMUN"},
                          Case{"StuHlthOfficeVisit.pef", "MedHistTypeCategory", "TREAT"}}) {
        SCOPED_TRACE(c.file);
        const std::vector<Row> rows = DefaultExport().Table(c.file).Rows();
        ASSERT_FALSE(rows.empty());
        // Equality with a one-element set requires every line to carry exactly that text.
        EXPECT_EQ(column(rows, c.column), std::set<std::string>{c.text});
    }
}

TEST(Health, OfficeVisitWithATimeOfDayExportsTheDateOnly)
{
    const std::vector<Row> rows =
        DefaultExport().Table("StuHlthOfficeVisit.pef").RowsWhere("MedHistKey", id(ids::officeVisitWithTime));
    ASSERT_EQ(rows.size(), 1u);
    // The expected value is the edge case's date alone, in export form, so any time part in the
    // field fails the comparison.
    EXPECT_EQ(rows[0].at("MedHistDateTime"), sample::ExportDate("health.office_visit_with_time"));
    EXPECT_EQ(rows[0].at("MedHistStdRef"), id(ids::studentOffender));
    EXPECT_EQ(rows[0].at("MedHistNote"), "Headache after lunch");
}

// The student of a detail is the perpetrator when the detail marks it the offender, otherwise the
// victim; an incident with two offenses gives a line per offense under the same key.
TEST(Conduct, IncidentLinesPerDetailAndOffense)
{
    // Per incident detail: the number of lines expected under its key, the victim and perpetrator
    // texts ("" where that side is empty), the context, and the edge case whose date the lines
    // carry.
    struct Case
    {
        int detail;
        std::size_t lines;
        const char* victim;
        const char* perpetrator;
        const char* context;
        const char* dateCase;
    };
    // The two details dated the day before the school start each give two lines, one per offense.
    // The one on the start day gives one line.
    const Case cases[] = {
        {ids::detailOffender, 2, "", "30", "During School Hrs", "conduct.incident_day_before_start"},
        {ids::detailVictim, 2, "31", "", "During School Hrs", "conduct.incident_day_before_start"},
        {ids::detailOffenderOnStart, 1, "", "30", "Not During School Hrs", "conduct.incident_on_start"},
    };
    const TableFile incidents = DefaultExport().Table("StudentCndIncident.pef");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.detail);
        const std::vector<Row> rows = incidents.RowsWhere("CndInKey", id(c.detail));
        // The ASSERT keeps a wrong line count from also producing a failure for every field.
        ASSERT_EQ(rows.size(), c.lines);
        for (const Row& row : rows) {
            EXPECT_EQ(row.at("CndInVictimStdRef"), c.victim);
            EXPECT_EQ(row.at("CndInPerpStdRef"), c.perpetrator);
            EXPECT_EQ(row.at("CndInContext"), c.context);
            EXPECT_EQ(row.at("CndInDate"), sample::ExportDate(c.dateCase));
        }
    }
    const std::vector<Row> twoOffenses = incidents.RowsWhere("CndInKey", id(ids::detailOffender));
    // Two lines under one key with two distinct type refs show that the offenses were split apart.
    EXPECT_EQ(column(twoOffenses, "CndInTypeRef").size(), 2u);
    // The description's line break becomes a blank, so the record stays on its line.
    EXPECT_EQ(twoOffenses.at(0).at("CndInNote"), "Pushed a classmate in the hallway. Witnessed by staff.");
}

TEST(Conduct, OutcomeRefersToTheIncidentDetail)
{
    const std::vector<Row> rows =
        DefaultExport().Table("StudentCndOutcome.pef").RowsWhere("CndOutKey", id(ids::dispositionOfOffender));
    ASSERT_EQ(rows.size(), 1u);
    // The outcome points at the incident detail's key, the same key the incident lines carry.
    EXPECT_EQ(rows[0].at("CndOutInRef"), id(ids::detailOffender));
    EXPECT_EQ(rows[0].at("CndOutTargetStdRef"), id(ids::studentOffender));
    EXPECT_EQ(rows[0].at("CndOutEndTime"), "3:30:00 PM");
}

TEST(Grades, GradeWithoutAlphaScaleHasAnEmptyScale)
{
    const TableFile grades = DefaultExport().Table("StudentGrades.pef");
    // Student 3 also has a grade in last year's sections, which this year's export leaves out.
    const std::vector<Row> rows = grades.RowsWhere("GrdStdRef", id(ids::studentComplete));
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].at("GrdSecRef"), id(ids::sectionDays13));
    EXPECT_EQ(rows[0].at("GrdScore"), "88.5");
    EXPECT_EQ(rows[0].at("GrdScale"), "");
    // Every non-empty scale must start with AGS_ (the rfind at position 0 is a prefix test). A
    // non-zero count shows the loop actually checked some lines.
    std::size_t scaled = 0;
    for (const Row& row : grades.Rows()) {
        if (!row.at("GrdScale").empty()) {
            ++scaled;
            EXPECT_EQ(row.at("GrdScale").rfind("AGS_", 0), 0u) << row.at("GrdScale");
        }
    }
    EXPECT_GT(scaled, 0u);
}

TEST(Grades, CannedCommentsKeyedWithTheirPrefix)
{
    const std::vector<Row> rows = DefaultExport().Table("GradeComments.pef").Rows();
    // Row equality needs both columns and nothing else. A line with numbered fields never matches,
    // and the two GS_EX keys with the same text must each appear once.
    for (const Row& expected : {Row{{"GrdScoreKey", "GS_"}, {"GrdScoreName", "See teacher's note"}},
                                Row{{"GrdScoreKey", "GS_EX"}, {"GrdScoreName", "Excellent work"}},
                                Row{{"GrdScoreKey", "GS_EX2"}, {"GrdScoreName", "Excellent work"}}})
        EXPECT_EQ(std::count(rows.begin(), rows.end(), expected), 1) << expected.at("GrdScoreKey");
}

// A grade comment reaches the catalogue through its text: no match gives no line, two matches two.
TEST(Grades, GradeCommentsMatchTheCatalogueByText)
{
    const std::vector<Row> rows =
        DefaultExport().Table("StudentGrades2.pef").RowsWhere("GrdStdRef", id(ids::studentComplete));
    ASSERT_EQ(rows.size(), 2u);
    // Two distinct catalogue keys for the same student come from one section.
    EXPECT_EQ(column(rows, "GrdComment"), (std::set<std::string>{"GS_EX", "GS_EX2"}));
    EXPECT_EQ(column(rows, "GrdSecRef"), std::set<std::string>{id(ids::sectionDays13)});
}

// Each flag drops its datasets entirely: no table file and no entry in the main file.
TEST(FilterOptions, TrueLeavesOutTheFilteredDatasets)
{
    struct Case
    {
        const char* option;
        std::vector<std::string> missing;
    };
    // In each run all three health files are checked: those not listed as missing must still exist
    // and keep their section.
    const std::vector<std::string> all = {"StuMedCond.pef", "StudentMedImmun.pef", "StuHlthOfficeVisit.pef"};
    for (const Case& c : {Case{"--filterhealthcond=true", kHealthConditionFiles},
                          Case{"--filterhealthhist=true", kHealthHistoryFiles}}) {
        SCOPED_TRACE(c.option);
        const auto run = ExportRun::Start({c.option});
        ASSERT_EQ(run->exitCode, 0) << run->Tail();
        for (const std::string& file : all) {
            const bool missing = std::find(c.missing.begin(), c.missing.end(), file) != c.missing.end();
            EXPECT_EQ(run->FileExists(file), !missing) << file;
            EXPECT_EQ(run->sections.count(file), missing ? 0u : 1u) << file;
        }
        // Conduct is untouched by either health flag.
        EXPECT_EQ(run->sections.count("StudentCndIncident.pef"), 1u);
    }
}

// Only incidents since the first day of the school year are exported, with their outcomes.
TEST(FilterOptions, ConductFilterKeepsIncidentsFromTheSchoolStart)
{
    // The two details dated before the start day disappear, along with the outcome of one of them.
    // The detail on the start day stays, so the start day itself is included. The health history
    // files are unaffected by this flag.
    const auto run = ExportRun::Start({"--filterconduct=true"});
    ASSERT_EQ(run->exitCode, 0) << run->Tail();
    const TableFile incidents = run->Table("StudentCndIncident.pef");
    EXPECT_TRUE(incidents.RowsWhere("CndInKey", id(ids::detailOffender)).empty());
    EXPECT_TRUE(incidents.RowsWhere("CndInKey", id(ids::detailVictim)).empty());
    EXPECT_EQ(incidents.RowsWhere("CndInKey", id(ids::detailOffenderOnStart)).size(), 1u);
    EXPECT_TRUE(run->Table("StudentCndOutcome.pef").RowsWhere("CndOutInRef", id(ids::detailOffender)).empty());
    for (const std::string& file : kHealthHistoryFiles)
        EXPECT_TRUE(run->FileExists(file)) << file;
}

// Only the exact lower-case text sets a flag.
TEST(FilterOptions, OtherSpellingsFilterNothing)
{
    // With all three flags misspelled, every health file stays. The offender detail keeps both of
    // its lines, as in the unfiltered export.
    const auto run = ExportRun::Start({"--filterconduct=True", "--filterhealthhist=1", "--filterhealthcond=TRUE"});
    ASSERT_EQ(run->exitCode, 0) << run->Tail();
    for (const char* file : {"StuMedCond.pef", "StudentMedImmun.pef", "StuHlthOfficeVisit.pef"}) {
        EXPECT_TRUE(run->FileExists(file)) << file;
        EXPECT_EQ(run->sections.count(file), 1u) << file;
    }
    EXPECT_EQ(run->Table("StudentCndIncident.pef").RowsWhere("CndInKey", id(ids::detailOffender)).size(), 2u);
}
