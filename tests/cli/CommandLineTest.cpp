// The command line as the host uses it: parsing, usage, dispatch, exit codes and status files.
#include "tests/support/ProgramRun.h"

#include <QRegularExpression>

namespace {
// The exact usage text the program prints on standard error. Cases marked usage compare it whole
// against rawErr, so any change to option order, spacing or the trailing blank line breaks them.
const QString kUsage = QStringLiteral(
    "Usage: \n"
    "ardentis-extractor\n"
    " [command]\n"
    "  [--all]\n  [--att]\n  [--demo]\n  [--help]\n"
    "   [--group=value]\n   [--paramkey=value]\n   [--path=value]\n   [--logpath=value]\n   [--log=value]\n"
    "   [--validate=value]\n   [--inactivedate=value]\n   [--year=value]\n   [--teacher=value]\n"
    "   [--dsn=value]\n   [--user=value]\n   [--pwdencode=value]\n   [--pwd=value]\n   [--pwdfile=value]\n   [--pwdcred=value]\n"
    "   [--school=value]\n"
    "   [--filterconduct=value]\n   [--filterhealthhist=value]\n   [--filterhealthcond=value]\n"
    "   [--settings=value]\n   [--metrics=value]\n"
    "\n");

// The pair of progress lines the program writes even when it does no work: a count of 0, then the
// closing line. Other expectations append it after their warning line.
const QStringList kEmptyProgress{"start_progress\t0", "end_progress"};

// A date and time in "yyyy/MM/dd hh:mm:ss" form, then a tab. The pattern has no MultilineOption,
// so the caret anchors to the start of the whole text and the status file must begin with the
// stamp.
const QRegularExpression kStamp(QStringLiteral("^\\d{4}/\\d\\d/\\d\\d \\d\\d:\\d\\d:\\d\\d\\t"));

// One row of the parameterised table. Its name becomes the test-name suffix through the lambda at
// the end of INSTANTIATE_TEST_SUITE_P, so names must be unique and valid identifiers.
struct BadInputCase {
    const char* name;
    QStringList arguments;
    QStringList protocol;  // standard output without "log" lines
    // When true, standard error must equal kUsage byte for byte. When false, it must not contain
    // "Usage:" at all.
    bool usage;
    int exitCode;
};

// Built at call time because the help path depends on where the binary lives: the absolute folder
// of ARDENTIS_BINARY plus the help file. The count of 1 in start_progress matches the single
// version line that follows.
const QStringList versionLines()
{
    return {"start_progress\t1",
            "version\tardentis\t2.2.1.2\t2.01.0057\tArdentis (Data Extractor)\t" +
                QFileInfo(QStringLiteral(ARDENTIS_BINARY)).absolutePath() + "/help/ArdentisGuide.pdf",
            "end_progress"};
}
}

// Combines CliTest's private folder and runner with GoogleTest's GetParam access to the current
// BadInputCase.
class CommandLineTest : public CliTest, public ::testing::WithParamInterface<BadInputCase> {};

// Each case: the lines the host reads, whether the usage is shown, the exit code, and no file
// written anywhere (no folder was named).
TEST_P(CommandLineTest, AnswersWithTheFixedResponse)
{
    const BadInputCase& c = GetParam();
    const CliResult result = run(c.arguments);
    EXPECT_EQ(result.exitCode, c.exitCode);
    EXPECT_EQ(result.protocol(), c.protocol);
    if (c.usage)
        EXPECT_EQ(QString::fromUtf8(result.rawErr), kUsage);
    else
        EXPECT_FALSE(result.rawErr.contains("Usage:")) << result.rawErr.constData();
    // No case passes --path, so no file may appear anywhere under the test folder, cwd and home
    // included. The empty cwd and home folders don't count, since filesUnder lists files only.
    EXPECT_EQ(filesUnder(root()), QStringList());
}

// QProcess hands each list element to the program as one argument with no shell in between. In
// QuotedValueStillOneArgument the quotes and the blank therefore stay inside the group value,
// which names no known group. UnknownCommand prints nothing on standard output; its error goes to
// standard error, as the next test shows.
INSTANTIATE_TEST_SUITE_P(
    Cases, CommandLineTest,
    ::testing::Values(
        BadInputCase{"NoArguments", {}, QStringList{"warning\toptions\tLacking required argument"} + kEmptyProgress,
                     true, 1},
        BadInputCase{"Version", {"version"}, versionLines(), false, 0},
        BadInputCase{"HelpSwitch", {"--help", "version"}, kEmptyProgress, true, 1},
        BadInputCase{"HelpCommand", {"help"}, kEmptyProgress, true, 1},
        BadInputCase{"StrayArgument", {"version", "extra"},
                     QStringList{"warning\toptions\tToo many arguments --extra"} + kEmptyProgress, true, 1},
        BadInputCase{"LoneDoubleHyphen", {"version", "--"},
                     {"warning\toptions\t'--' feature not supported, yet"}, false, 2},
        BadInputCase{"ShortOption", {"-x", "version"},
                     QStringList{"warning\toptions\tUnknown option -x"} + kEmptyProgress, true, 1},
        BadInputCase{"UnknownLongOption", {"--bogus=1", "version"},
                     QStringList{"warning\toptions\tUnknown option --bogus"} + kEmptyProgress, true, 1},
        BadInputCase{"OptionWithoutCommand", {"--group", "--paramkey"},
                     QStringList{"warning\toptions\tLacking required argument"} + kEmptyProgress, true, 1},
        BadInputCase{"QuotedValueStillOneArgument", {"--group=\"con nection\"", "params"},
                     QStringList{"warning\tgroup\tNo parameters for this group"} + kEmptyProgress, false, 1},
        BadInputCase{"UnknownCommand", {"frobnicate"}, {}, false, 1}),
    [](const ::testing::TestParamInfo<BadInputCase>& info) { return std::string(info.param.name); });

TEST_F(CliTest, UnknownCommandIsReportedOnStandardErrorAndInTheStatusFile)
{
    const QString out = root() + "/out";
    // Unlike the table cases, this run names a folder, so the failure must also reach the status
    // files.
    const CliResult result = run({"frobnicate", "--path=" + out});
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(result.err, QStringList{"error\tApp Problem\tThis command has not been defined: frobnicate"});
    // The file is read as raw bytes. Latin-1 maps every byte to a character, so nothing is dropped
    // before the text checks.
    const QString status = QString::fromLatin1(readFile(out + "/Data ExtractorStatus.tmp"));
    EXPECT_TRUE(status.contains(kStamp)) << status.toStdString();
    // Status files end their lines with CR LF, while the protocol streams use LF only (see the
    // last test in this file).
    EXPECT_TRUE(status.endsWith("\tFailed\tCommand not defined.\r\n")) << status.toStdString();
    EXPECT_EQ(readFile(out + "/finished_bridge.tmp"), QByteArray("finished\r\n"));
}

TEST_F(CliTest, VersionWithAFolderWritesSucceededStatusAndFinishedMarker)
{
    const QString out = root() + "/new/out";  // created when missing
    const CliResult result = run({"version", "--path", out});
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(result.protocol(), versionLines());
    const QString status = QString::fromLatin1(readFile(out + "/Data ExtractorStatus.tmp"));
    EXPECT_TRUE(status.contains(kStamp));
    EXPECT_TRUE(status.endsWith("\tSucceeded\tSucceeded\r\n")) << status.toStdString();
    EXPECT_EQ(readFile(out + "/finished_bridge.tmp"), QByteArray("finished\r\n"));
    // Exactly the two status files and nothing else, such as a log, land in the folder.
    EXPECT_EQ(filesUnder(out), (QStringList{"Data ExtractorStatus.tmp", "finished_bridge.tmp"}));
}

TEST_F(CliTest, DoubleQuoteInAFolderValueBecomesABackslash)
{
    // The host's shell leaves C:\Out" for C:\Out\ ; the quote stands for the final backslash.
    const CliResult result = run({"version", "--path=" + root() + "/out\""});
    EXPECT_EQ(result.exitCode, 0);
    // The final quote became a backslash, so on this file system the folder is literally named
    // "out\" and its relative paths read "out\/...".
    EXPECT_EQ(filesUnder(root()), (QStringList{"out\\/Data ExtractorStatus.tmp", "out\\/finished_bridge.tmp"}));
}

TEST_F(CliTest, StatusFileCannotBeWrittenIsAnErrorLineNotSilence)
{
    // An ordinary file where a folder is needed, so the program cannot create file/out.
    QFile blocker(root() + "/file");
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    const CliResult result = run({"version", "--path=" + root() + "/file/out"});
    // The version command itself succeeded, so the exit code stays 0. The status-file failure
    // shows up only as an error line on standard error.
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(result.err, QStringList{"error\tStatus File Error\tCould not write the status files in: " + root() +
                                      "/file/out (the folder cannot be created)"});
    // Only the blocking file remains; the program left no partial output.
    EXPECT_EQ(filesUnder(root()), QStringList{"file"});
}

TEST_F(CliTest, ParseFailureLogsOnlyTheWarningOnTheConsole)
{
    // Level-8 entries (the arguments, the parse result) stay out of the console; the warning shows.
    const CliResult result = run({"version", "extra"});
    int warnings = 0;
    for (const QString& line : result.logLines()) {
        EXPECT_FALSE(line.contains("Arguments: ") || line.contains("Parsing arguments")) << line.toStdString();
        // The level name is padded with blanks to a fixed width. The count must end at exactly 1,
        // so a duplicated warning also fails.
        if (line.startsWith("log\tWarning      \t") &&
            line.endsWith("\tAppBase::qMessageOutput\tToo many arguments --extra"))
            ++warnings;
    }
    EXPECT_EQ(warnings, 1);
}

TEST_F(CliTest, ProtocolLinesEndWithLineFeedOnly)
{
    // Only the line endings matter here. The exit code is not checked; with --validate=4, version
    // gives just the empty progress pair.
    const CliResult result = run({"version", "--validate=4"});
    // Searches the raw bytes because splitLines splits on LF alone and would leave any CR inside
    // the lines.
    EXPECT_FALSE(result.rawOut.contains('\r'));
    EXPECT_FALSE(result.rawErr.contains('\r'));
    EXPECT_EQ(result.protocol(), kEmptyProgress);
}
