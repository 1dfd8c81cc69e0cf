// The host's set-up queries answered from the sample database: connection and school tests, the
// school list and the teacher list.
#include "EngineCliHarness.h"

using namespace enginecli;

namespace {

// One row of the suite: the program's arguments, the single test line expected between the fixed
// progress lines, and the exit code expected for that outcome.
struct TestCase
{
    const char* name;
    QStringList arguments;
    QString testLine;
    int exitCode;
};

// gtest calls this to print a parameter in failure messages; it prints only the case's name, not
// the whole struct.
void PrintTo(const TestCase& c, std::ostream* os)
{
    *os << c.name;
}

// Each test gets a fresh temporary directory as the program's working folder, and it is removed
// along with the fixture.
class GroupTest : public ::testing::TestWithParam<TestCase>
{
protected:
    QTemporaryDir dir_;
};

} // namespace

TEST_P(GroupTest, AnswersWithOneTestLine)
{
    const TestCase& c = GetParam();
    const Result result = RunProgram(c.arguments, dir_.path());
    // The protocol is compared whole, so any extra line, such as a warning, fails the case as
    // surely as a wrong test line.
    EXPECT_EQ(result.protocol(),
              (QStringList{"start_progress\t0", "inc_progress\tBeginning test...", c.testLine, "end_progress"}));
    EXPECT_EQ(result.exitCode, c.exitCode);
}

// The lambda names each instance after its case, so names must be unique and valid test names.
// With an unknown DSN the school group reports "School Not Valid", not a connection failure.
INSTANTIATE_TEST_SUITE_P(
    Sample, GroupTest,
    ::testing::Values(
        TestCase{"ConnectionValid", QStringList{"test", "--group", "connection"} + Connection(),
                 "test\tconnection\tsuccess\tConnection Successful.", 0},
        TestCase{"ConnectionToUnknownDsn", QStringList{"test", "--group", "connection"} + Connection("NoSuchDsn"),
                 "test\tconnection\tfail\tConnection Failed.", 1},
        TestCase{"SchoolValid", QStringList{"test", "--group", "school", "--school", "12"} + Connection(),
                 "test\tschool\tsuccess\tSchool Validated.", 0},
        TestCase{"SchoolUnknown", QStringList{"test", "--group", "school", "--school", "99"} + Connection(),
                 "test\tschool\tfail\tSchool Not Valid.", 1},
        // The identifier is one quoted literal: its quotes cannot turn the test into "any school".
        TestCase{"SchoolWithQuotes",
                 QStringList{"test", "--group", "school", "--school", "99' OR '1'='1"} + Connection(),
                 "test\tschool\tfail\tSchool Not Valid.", 1},
        TestCase{"SchoolOnUnknownDsn",
                 QStringList{"test", "--group", "school", "--school", "12"} + Connection("NoSuchDsn"),
                 "test\tschool\tfail\tSchool Not Valid.", 1}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SchoolList, ListsEverySchoolOnceInKeyOrder)
{
    // The altered sample is written under this directory, which also serves as the program's
    // working folder.
    QTemporaryDir dir;
    // A school whose key sorts after the others as text although the database returns it first, and
    // a second building row under school 12's key, found after the first one.
    const QString dsn = AlteredSample(dir.path(), "INSERT INTO Building (ID, Text) VALUES (9, 'Ninth Grade Center');"
                                                  "INSERT INTO Building_SchoolLevel (ID, Building_ID, Text) "
                                                  "VALUES (9, 9, 'Ninth');"
                                                  "CREATE TABLE Building2 AS SELECT ID, Text FROM Building;"
                                                  "DROP TABLE Building;"
                                                  "ALTER TABLE Building2 RENAME TO Building;"
                                                  "INSERT INTO Building (ID, Text) VALUES (12, 'Second Twelve');");
    const Result result = RunProgram(QStringList{"params", "--paramkey", "school"} + Connection(dsn), dir.path());
    // Keys are compared as text, so "9" comes after "15". Only the first building row found for
    // key 12 is listed; "Second Twelve" is dropped.
    EXPECT_EQ(result.protocol(), (QStringList{"start_progress\t0",
                                              "school_list\tschool\t12\tArdentis High School\t",
                                              "school_list\tschool\t14\tArdentis Middle School\t",
                                              "school_list\tschool\t15\tRiverside Elementary School\t",
                                              "school_list\tschool\t9\tNinth Grade Center\t", "end_progress"}));
    EXPECT_EQ(result.exitCode, 0);
}

TEST(SchoolList, UnknownDsnGivesTheWarning)
{
    QTemporaryDir dir;
    const Result result = RunProgram(QStringList{"params", "--paramkey", "school"} + Connection("NoSuchDsn"), dir.path());
    // Without a connection, the program sends no school lines, only this warning, and exits with
    // 1.
    EXPECT_TRUE(result.has("warning\tLoading Schools Failed\tLoading Schools failed.  Consult the logs to discover "
                           "what the problem is."));
    EXPECT_EQ(result.exitCode, 1);
}

TEST(TeacherList, ListsTheTeachersLinkedToTheSchoolToday)
{
    QTemporaryDir dir;
    const Result result =
        RunProgram(QStringList{"params", "--paramkey", "teacher", "--school", "12"} + Connection(), dir.path());
    // This is a hard assertion, so the checks below never read the lines of a failed run.
    ASSERT_EQ(result.exitCode, 0);
    QStringList keys;
    // The key is the third tab-separated field of each "bridgelist\tteacher\t" line.
    for (const QString& line : result.protocol()) {
        if (line.startsWith("bridgelist\tteacher\t"))
            keys.append(line.section('\t', 2, 2));
    }
    QStringList sorted = keys;
    // The order is byte-wise on UTF-8, so for example "10" sorts before "2".
    std::sort(sorted.begin(), sorted.end(), [](const QString& a, const QString& b) { return a.toUtf8() < b.toUtf8(); });
    EXPECT_EQ(keys, sorted);
    // Teacher 1's link to school 12 ended the day before the run, so the teacher is left out.
    EXPECT_FALSE(keys.contains("1")) << "link ended yesterday";
    // Teacher 5 has two active links to the school but appears only once.
    EXPECT_EQ(keys.count("5"), 1) << "two active links, one entry";
    // An empty middle name leaves no trailing blank.
    EXPECT_TRUE(result.has("bridgelist\tteacher\t4\tThompson, Sophia\t"));
    EXPECT_EQ(result.protocol().first(), "start_progress\t0");
    EXPECT_TRUE(result.has("inc_progress\tLoading Teacher List"));
    EXPECT_TRUE(result.has("inc_progress\tFound Teachers..."));
}

TEST(TeacherList, UnknownSchoolFails)
{
    QTemporaryDir dir;
    const Result result =
        RunProgram(QStringList{"params", "--paramkey", "teacher", "--school", "12' OR '1'='1"} + Connection(), dir.path());
    // This warning names "paramkey", unlike the school list's "Loading Schools Failed" title.
    EXPECT_TRUE(result.has("warning\tparamkey\tLoading Bridgelist failed.  Consult the logs to discover what the "
                           "problem is."));
    EXPECT_EQ(result.exitCode, 1);
}

TEST(TeacherList, FirstMissingSettingIsReported)
{
    QTemporaryDir dir;
    // user, pwd, dsn, school are checked in this order; an empty password is refused here.
    const Result result = RunProgram({"params", "--paramkey", "teacher", "--dsn", Dsn, "--user", "reader"}, dir.path());
    // The user is given but the password is missing, so the error stream reports only pwd, even
    // though the school is also absent.
    EXPECT_EQ(result.err, QStringList{"missing\tpwd\tpwd missing or blank."});
    // No teacher lines appear; the warning is the only line between the start and end of the
    // progress.
    EXPECT_EQ(result.protocol(),
              (QStringList{"start_progress\t0",
                           "warning\tparamkey\tLoading Bridgelist failed.  Consult the logs to discover what the "
                           "problem is.",
                           "end_progress"}));
    EXPECT_EQ(result.exitCode, 1);
}
