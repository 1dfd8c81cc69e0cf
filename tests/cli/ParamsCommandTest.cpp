// The host's settings pages: `params` for a group or for one key, requirements and missing reports.
#include "tests/support/ProgramRun.h"

namespace {
// The closing progress pair that follows each warning in these expectations.
const QStringList kEmptyProgress{"start_progress\t0", "end_progress"};

// One host request per row: the arguments, the expected protocol lines, the whole of standard
// error split into lines, and the exit code. The name becomes the test-name suffix.
struct ParamsCase {
    const char* name;
    QStringList arguments;
    QStringList out;  // protocol lines on standard output
    // Missing-key and error lines go to standard error, never to standard output. An empty list
    // demands that standard error stays silent.
    QStringList err;
    int exitCode;
};
}

class ParamsTest : public CliTest, public ::testing::WithParamInterface<ParamsCase> {};

TEST_P(ParamsTest, AnswersTheHost)
{
    const ParamsCase& c = GetParam();
    const CliResult result = run(c.arguments);
    // QStringList equality is ordered, so the program must also keep these lines in this order.
    EXPECT_EQ(result.protocol(), c.out);
    EXPECT_EQ(result.err, c.err);
    EXPECT_EQ(result.exitCode, c.exitCode);
}

// In the two group rows, the start_progress count equals the number of params lines that follow: 5
// for connection, 8 for school. Each params line carries key, type, label and help text, then an
// empty last field that leaves the trailing tab. Asking for the school list by key first needs the
// three connection keys, each reported missing on its own line. The dsn key is a plain edit field
// with no list to return, so it gives an error and only the empty progress pair.
INSTANTIATE_TEST_SUITE_P(
    Cases, ParamsTest,
    ::testing::Values(
        ParamsCase{"ConnectionGroup",
                   {"params", "--group", "connection"},
                   {"start_progress\t5",
                    "params\tdsnheader\theader\tData Source Name and Login Information\t\t",
                    "params\tdsnlabel\tlabel\tPlease enter the Data Source Name of the ODBC Data Source that you set "
                    "up to connect to the Ardentis Database\t\t",
                    "params\tdsn\tedit\tODBC DSN\tName of DSN from existing Data Source\t",
                    "params\tuser\tedit\tUsername\tUsername corresponding to ODBC DSN\t",
                    "params\tpwdencode\tpassword\tPassword\tPassword  corresponding to ODBC DSN\t", "end_progress"},
                   {},
                   0},
        ParamsCase{"SchoolGroupKeepsFlagNames",
                   {"params", "--group=school"},
                   {"start_progress\t8", "params\tschoolheader\theader\tSchool Information\t\t",
                    "params\tschoollabel\tlabel\tPlease select the School:\t\t",
                    "params\tschool\tschool_list\tSchool\tChoose the School or Building number for your school\t",
                    "params\tfilterheader\theader\tFilter Configuration\t\t",
                    "params\tfilterlabel\tlabel\tYou can remove the types of data that are exported from Ardentis "
                    "by selecting the checkboxes below\t\t",
                    "params\tfilterconduct\tflag\tConduct\tFilter Conduct Information\t",
                    "params\tfilterhealthhist\tflag\tMedical History\tFilter Medical History\t",
                    "params\tfilterhealthcond\tflag\tMed Conditions\tFilter Medical Conditions\t", "end_progress"},
                   {},
                   0},
        ParamsCase{"UnknownGroup",
                   {"params", "--group=nosuch"},
                   QStringList{"warning\tgroup\tNo parameters for this group"} + kEmptyProgress,
                   {},
                   1},
        ParamsCase{"NeitherGroupNorKey",
                   {"params"},
                   QStringList{"warning\tparams\tRequired parameter missing."} + kEmptyProgress,
                   {"missing\tgroup\tGroup missing or blank.", "missing\tparamkey\tParam Key missing or blank."},
                   1},
        ParamsCase{"SchoolListWithoutConnection",
                   {"params", "--paramkey=school"},
                   QStringList{"warning\tconnection\tRequired parameter missing."} + kEmptyProgress,
                   {"missing\tdsn\tODBC DSN missing or blank.", "missing\tuser\tUsername missing or blank.",
                    "missing\tpwdencode\tPassword missing or blank."},
                   1},
        ParamsCase{"KeyWithoutListType",
                   {"params", "--paramkey=dsn"},
                   kEmptyProgress,
                   {"error\tNo Parameter Return Type Set\tNo parameter return set for type: edit"},
                   1},
        ParamsCase{"UnknownKey",
                   {"params", "--paramkey", "nokey"},
                   QStringList{"warning\tparamkey\tnokey does not exist in this Application."} + kEmptyProgress,
                   {},
                   1}),
    [](const ::testing::TestParamInfo<ParamsCase>& info) { return std::string(info.param.name); });

TEST_F(CliTest, ParamsFailureWithAFolderSaysFailedRetrievingParameters)
{
    const QString out = root() + "/out";
    // The group is unknown and a folder is given, so the params failure must also reach the status
    // file.
    const CliResult result = run({"params", "--group=nosuch", "--path=" + out});
    EXPECT_EQ(result.exitCode, 1);
    // Only the end of the file is checked, because it starts with a time stamp.
    EXPECT_TRUE(readFile(out + "/Data ExtractorStatus.tmp").endsWith("\tFailed\tFailed retrieving parameters.\r\n"));
}

// Without a reachable database (or without the export engine) the host queries must fail where the
// host sees it, never answer with an empty success.
TEST_F(CliTest, HostQueriesWithoutADatabaseFailHonestly)
{
    // Four host queries against a data source name that does not exist: two list lookups by key
    // and two group tests.
    const struct {
        QStringList arguments;
        QStringList out;
    } cases[] = {
        {{"params", "--paramkey=school", "--dsn=NoSuchDsn", "--user=reader"},
         {"start_progress\t0",
          "warning\tLoading Schools Failed\tLoading Schools failed.  Consult the logs to discover what the problem "
          "is.",
          "end_progress"}},
        {{"params", "--paramkey=teacher", "--dsn=NoSuchDsn", "--user=reader", "--pwd=x", "--school=1"},
         {"start_progress\t0",
          "warning\tparamkey\tLoading Bridgelist failed.  Consult the logs to discover what the problem is.",
          "end_progress"}},
        {{"test", "--group=connection", "--dsn=NoSuchDsn", "--user=reader"},
         {"start_progress\t0", "inc_progress\tBeginning test...", "test\tconnection\tfail\tConnection Failed.",
          "end_progress"}},
        {{"test", "--group=school", "--dsn=NoSuchDsn", "--user=reader", "--school=1"},
         {"start_progress\t0", "inc_progress\tBeginning test...", "test\tschool\tfail\tSchool Not Valid.",
          "end_progress"}},
    };
    for (const auto& c : cases) {
        // The database layer's log entries stay off the console; the protocol lines are the point.
        const CliResult result = run(QStringList(c.arguments) << "--log=consoleoff");
        // The message names the failing case, since every case shares one test.
        EXPECT_EQ(result.exitCode, 1) << c.arguments.join(' ').toStdString();
        EXPECT_EQ(result.protocol(), c.out);
        // Standard error may stay empty, but anything on it must be an error or a missing-key
        // report.
        for (const QString& line : result.err)
            EXPECT_TRUE(line.startsWith("error\t") || line.startsWith("missing\t")) << line.toStdString();
    }
}

TEST_F(CliTest, TestOfAGroupWithMissingKeysIsParameterNotValid)
{
    // No password is passed, yet only the school key is reported missing, so the test of a group
    // checks that group's own keys.
    const CliResult result = run({"test", "--group=school", "--dsn=Sample", "--user=reader"});
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(result.protocol(), (QStringList{"start_progress\t0", "warning\tschool\tRequired parameter missing.",
                                              "test\tschool\tfail\tParameter not valid.", "end_progress"}));
    // The missing key goes to standard error, while the warning and the fail result go to standard
    // output.
    EXPECT_EQ(result.err, QStringList{"missing\tschool\tSchool missing or blank."});
}

TEST_F(CliTest, TestOfAnUndefinedGroupIsAnError)
{
    // The protocol lines are not checked here, only the exit code and the error on standard error.
    const CliResult result = run({"test", "--group=nosuch"});
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(result.err, QStringList{"error\tGroup Undefined\tGroup is undefined, there is a problem with the "
                                      "bridge, please report this problem to Corvanta Support."});
}
