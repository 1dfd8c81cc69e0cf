// `run` up to the hand-over to the task object, the validation mode, and what a run leaves behind.
#include "tests/support/ProgramRun.h"

#include <QDate>

#include <grp.h>
#include <unistd.h>

namespace {
const QStringList kEmptyProgress{"start_progress\t0", "end_progress"};
// The plain password. It must never show up in the log or on either stream.
const QString kSecret = QStringLiteral("s3cret!Pw");
// kSecret over the default alphabet "0123456789ABCDEF".
const QString kEncodedSecret = QStringLiteral("733363726574215077");

// Same form as the date in the log file names the program creates, for example "-2024-05-31.log"
// after the school.
QString today() { return QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd")); }

struct ValidationCase {
    const char* name;
    QStringList arguments;
    QStringList out;
    QStringList err;
    int exitCode;
};
}

// Parameterised over ValidationCase rows, using CliTest's private folder and runner.
class ValidationTest : public CliTest, public ::testing::WithParamInterface<ValidationCase> {};

TEST_P(ValidationTest, GivesTheFixedResponse)
{
    const ValidationCase& c = GetParam();
    const CliResult result = run(c.arguments);
    EXPECT_EQ(result.protocol(), c.out);
    EXPECT_EQ(result.err, c.err);
    EXPECT_EQ(result.exitCode, c.exitCode);
}

// --validate=N gives canned answers in place of real work. Each non-zero N in this table comes
// back as the exit code, and it decides how far the fixed output gets (e.g. 1 stops after
// start_progress for version, 2 prints nothing). With 0, the list lookups return canned values
// even for an unreachable or absent data source. The dsn key still errors with exit 1, since an
// edit field has no list. A value that is not a number, such as "x", leaves the normal version
// output and exit 0.
INSTANTIATE_TEST_SUITE_P(
    Cases, ValidationTest,
    ::testing::Values(
        ValidationCase{"VersionOne", {"version", "--validate=1"}, {"start_progress\t1"}, {}, 1},
        ValidationCase{"VersionTwoSaysNothing", {"version", "--validate=2"}, {}, {}, 2},
        ValidationCase{"VersionThree", {"version", "--validate=3"}, kEmptyProgress, {}, 3},
        ValidationCase{"ParamsGroupThree", {"params", "--group=connection", "--validate=3"}, {"start_progress\t0"},
                       {}, 3},
        ValidationCase{"ParamsGroupFour",
                       {"params", "--group=connection", "--validate=4"},
                       QStringList{"warning\tgroup\tNo parameters for this group"} + kEmptyProgress,
                       {},
                       4},
        ValidationCase{"ParamsKeyOne",
                       {"params", "--paramkey=school", "--validate=1"},
                       QStringList{"warning\tconnection\tRequired parameter missing."} + kEmptyProgress,
                       {},
                       1},
        ValidationCase{"ParamsKeyFour",
                       {"params", "--paramkey=nokey", "--validate=4"},
                       QStringList{"warning\tparamkey\tnokey does not exist in this App."} + kEmptyProgress,
                       {},
                       4},
        ValidationCase{"ParamsSchoolListValues",
                       {"params", "--paramkey=school", "--dsn=NoSuchDsn", "--user=reader", "--validate=0"},
                       {"year_list\tschool\t1\tElementary (1)\t", "year_list\tschool\t2\tMiddle (2)\t",
                        "year_list\tschool\t3\tHigh School (3)\t"},
                       {},
                       0},
        ValidationCase{"ParamsTeacherValues",
                       {"params", "--paramkey=teacher", "--validate=0"},
                       {"bridgelist\tteacher\t1\tAlice\t", "bridgelist\tteacher\t2\tBruno\t",
                        "bridgelist\tteacher\t3\tChandra\t"},
                       {},
                       0},
        ValidationCase{"ParamsKeyWithoutValues",
                       {"params", "--paramkey=dsn", "--validate=0"},
                       {"end_progress"},
                       {"error\tNo Parameter Return Type Set\tNo parameter return set for type: edit"},
                       1},
        ValidationCase{"TestZero",
                       {"test", "--group=connection", "--validate=0"},
                       {"start_progress\t0", "inc_progress\tBeginning test...",
                        "test\tconnection\tsuccess\tConnection Successful.", "end_progress"},
                       {},
                       0},
        ValidationCase{"TestOne",
                       {"test", "--group=connection", "--validate=1"},
                       {"start_progress\t0", "test\tconnection\tfail\tParameter not valid.", "end_progress"},
                       {},
                       1},
        ValidationCase{"DefaultsZero", {"defaults", "--validate=0"}, kEmptyProgress, {}, 0},
        ValidationCase{"DefaultsThree", {"defaults", "--validate=3"}, {"start_progress\t0"}, {}, 3},
        ValidationCase{"NotANumberIsNoValidation", {"version", "--validate=x"},
                       {"start_progress\t1",
                        "version\tardentis\t2.2.1.2\t2.01.0057\tArdentis (Data Extractor)\t" +
                            QFileInfo(QStringLiteral(ARDENTIS_BINARY)).absolutePath() + "/help/ArdentisGuide.pdf",
                        "end_progress"},
                       {},
                       0}),
    [](const ::testing::TestParamInfo<ValidationCase>& info) { return std::string(info.param.name); });

// Shared helpers for run tests that export into root/out against an unreachable data source, with
// the encoded password.
class RunTest : public CliTest {
protected:
    QString out() const { return root() + "/out"; }
    // The school value becomes part of the log name: with "0123" the log is "...--0123-" followed
    // by today's date and ".log".
    QStringList runArguments(const QString& school = QStringLiteral("0123")) const
    {
        return {"run", "--path=" + out(), "--dsn=NoSuchDsn", "--user=reader", "--pwdencode=" + kEncodedSecret,
                "--school=" + school};
    }
    // Read as Latin-1 so every byte survives for the endsWith checks.
    QString status() const { return QString::fromLatin1(readFile(out() + "/Data ExtractorStatus.tmp")); }
};

TEST_F(RunTest, MissingConnectionKeysAreReportedOnceEachAndNothingIsWritten)
{
    // No connection keys at all, and although --path is given, nothing may be written, unlike the
    // unknown-command case.
    const CliResult result = run({"run", "--path=" + out()});
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(result.err, (QStringList{"missing\tdsn\tODBC DSN missing or blank.",
                                       "missing\tuser\tUsername missing or blank.",
                                       "missing\tpwdencode\tPassword missing or blank."}));
    EXPECT_EQ(result.protocol(),
              QStringList{"warning\tconnection\tRequired parameter missing."} + kEmptyProgress);
    // Checks the whole test folder, so not even the out folder may contain a file.
    EXPECT_EQ(filesUnder(root()), QStringList());
}

TEST_F(RunTest, ValidationThreePreparesTheRunThenStops)
{
    // With --validate=3 the run sets up its files and log, then stops with exit code 3.
    const CliResult result = run(runArguments() << "--validate=3");
    EXPECT_EQ(result.exitCode, 3);
    EXPECT_EQ(result.protocol(), QStringList{"start_progress\t0"});
    // The status file records a failed extraction while the running-status file still says the
    // extract is running, since the stop comes before the work.
    EXPECT_TRUE(status().endsWith("\tFailed\tFailed on extraction.\r\n")) << status().toStdString();
    EXPECT_TRUE(readFile(out() + "/BridgeStatus.tmp").endsWith("\tExtract Running\r\n"));
    EXPECT_TRUE(QFileInfo::exists(out() + "/Ardentis--0123-" + today() + ".log"));
}

TEST_F(RunTest, ValidationZeroPlaysTenSteps)
{
    const CliResult result = run(runArguments() << "--validate=0");
    EXPECT_EQ(result.exitCode, 0);
    const QStringList lines = result.protocol();
    // Twelve lines: start_progress with a count of 10, ten inc_progress steps at indexes 1 to 10,
    // and end_progress at index 11.
    ASSERT_EQ(lines.size(), 12);
    EXPECT_EQ(lines.first(), "start_progress\t10");
    EXPECT_EQ(lines[1], "inc_progress\tStart Extraction...");
    EXPECT_EQ(lines[10], "inc_progress\tExport complete.");
    EXPECT_EQ(lines.last(), "end_progress");
    EXPECT_TRUE(status().endsWith("\tSucceeded\tSucceeded\r\n"));
}

// A run that cannot reach its database must end as a failure the host can see, and still leave the
// running-status file, the status file, the finished marker and the log.
TEST_F(RunTest, FailedRunLeavesStatusFilesAndLog)
{
    // Leaves stale marker files in place so the test can tell which one the run removes and which
    // one it rewrites.
    ASSERT_TRUE(QDir().mkpath(out()));
    for (const char* name : {"/finished.tmp", "/finished_bridge.tmp"}) {
        QFile stale(out() + name);
        ASSERT_TRUE(stale.open(QIODevice::WriteOnly));
    }
    // The blank and the slash in the school must not break the log path.
    const CliResult result = run(runArguments("12 3/4"));
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_TRUE(result.protocol().contains("inc_progress\tStarting Execution...")) << result.rawOut.constData();
    // A failed run must not claim completion to the host.
    EXPECT_FALSE(result.protocol().contains("bridge_complete"));
    EXPECT_TRUE(status().endsWith("\tFailed\tFailed on extraction.\r\n")) << status().toStdString();
    // The stale finished.tmp is gone, while the empty finished_bridge.tmp has been rewritten with
    // its "finished" line.
    EXPECT_FALSE(QFileInfo::exists(out() + "/finished.tmp"));
    EXPECT_EQ(readFile(out() + "/finished_bridge.tmp"), QByteArray("finished\r\n"));
    EXPECT_TRUE(readFile(out() + "/BridgeStatus.tmp").endsWith("\tExtract Running\r\n"));
    // School "12 3/4" gives a log base name with "_" for the blank and the slash.
    EXPECT_TRUE(QFileInfo::exists(out() + "/Ardentis--12_3_4-" + today() + ".log")) << filesUnder(root()).join(", ").toStdString();
}

TEST_F(RunTest, NoPasswordReachesTheLogOrTheStreams)
{
    const QString logs = root() + "/logs";
    // This run passes the password encoded through runArguments.
    CliResult result = run(runArguments() << "--logpath=" + logs);
    // This run passes the plain password as a separate argument after "--pwd". Both runs log into
    // the same folder with the same school and date.
    QStringList extra{"run", "--path=" + out(), "--dsn=NoSuchDsn", "--user=reader", "--pwd", kSecret, "--school=0123",
                      "--logpath=" + logs};
    CliResult plain = run(extra);
    const QByteArray log = readFile(logs + "/Ardentis--0123-" + today() + ".log");
    // Both runs share one log name, and the checks below need lines from both runs in that one
    // file.
    ASSERT_FALSE(log.isEmpty());
    // For the password keys, the log records the key with a note in place of the value, while the
    // DSN value is written as given.
    EXPECT_TRUE(log.contains("pwdencode is internal only.\r\n"));
    EXPECT_TRUE(log.contains("pwd is internal only.\r\n"));
    EXPECT_TRUE(log.contains("dsn=NoSuchDsn\r\n"));
    // Neither form of the password may appear in the log or in any of the four captured streams.
    for (const QString& secret : {kSecret, kEncodedSecret}) {
        const QByteArray bytes = secret.toUtf8();
        EXPECT_FALSE(log.contains(bytes)) << "log holds " << secret.toStdString();
        for (const CliResult* r : {&result, &plain}) {
            EXPECT_FALSE(r->rawOut.contains(bytes));
            EXPECT_FALSE(r->rawErr.contains(bytes));
        }
    }
    // The run's log is copied into the export folder.
    EXPECT_TRUE(QFileInfo::exists(out() + "/Ardentis--0123-" + today() + ".log"));
}

TEST_F(RunTest, LogFolderThatCannotBeCreatedFallsBackToDocuments)
{
    // A plain file where the log folder's parent should be, so the requested log folder cannot be
    // created.
    QFile blocker(root() + "/blocker");
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    const QString logs = root() + "/blocker/logs";
    const CliResult result = run(runArguments() << "--logpath=" + logs);
    // Exit 1 as in the other runs against the unreachable data source; the log problem itself is
    // the first error line.
    EXPECT_EQ(result.exitCode, 1);
    ASSERT_FALSE(result.err.isEmpty());
    // The message names the log base without the date; the file itself adds "-" plus the date and
    // ".log".
    EXPECT_EQ(result.err.first(), "error\tLog File Error\tCould not write to: " + logs +
                                      "/Ardentis--0123. Will now write to: " + home() +
                                      "/Documents/Ardentis--0123");
    EXPECT_TRUE(QFileInfo::exists(home() + "/Documents/Ardentis--0123-" + today() + ".log"));
    // Even the fallback log is still copied into the export folder.
    EXPECT_TRUE(QFileInfo::exists(out() + "/Ardentis--0123-" + today() + ".log"));
}

TEST_F(RunTest, ExtractStyleKeepsTheExtractionOffTheConsole)
{
    // Log lines start with a time stamp and level, so only their endings are compared.
    auto hasLog = [](const CliResult& r, const QString& text) {
        for (const QString& line : r.logLines())
            if (line.endsWith(text))
                return true;
        return false;
    };
    const CliResult normal = run(runArguments());
    const CliResult extract = run(runArguments() << "--log=extract");
    for (const CliResult* r : {&normal, &extract}) {
        // Both logging styles still log the startup lines.
        EXPECT_TRUE(hasLog(*r, "Corvanta Data Extractor for Ardentis started."));
        EXPECT_TRUE(hasLog(*r, "Ardentis--0123-" + today() + ".log setup."));
    }
    EXPECT_TRUE(hasLog(normal, "Starting Execution..."));
    // With --log=extract the step is missing from the log lines on the console, but the host still
    // gets it as a progress line.
    EXPECT_FALSE(hasLog(extract, "Starting Execution..."));
    EXPECT_TRUE(extract.protocol().contains("inc_progress\tStarting Execution..."));
}

TEST_F(RunTest, OddEncodedPasswordIsRefusedWithAWarning)
{
    QStringList arguments = runArguments();
    // replaceInStrings rewrites matching text in every element; only the password argument
    // contains the searched text.
    arguments.replaceInStrings("--pwdencode=" + kEncodedSecret, "--pwdencode=ABC");
    const CliResult result = run(arguments);
    // "ABC" has three symbols, an odd count, so it cannot be decoded in pairs.
    EXPECT_TRUE(result.protocol().contains(
        "warning\tpwdencode\tpwdencode is not a valid encoded password (odd number of symbols)."));
}

// Together they would export nothing and report success: a usage error, before anything is written.
TEST_F(RunTest, AttWithDemoIsAUsageError)
{
    const CliResult result = run(runArguments() << "--att" << "--demo");
    EXPECT_EQ(result.exitCode, 1);
    ASSERT_FALSE(result.err.isEmpty());
    EXPECT_EQ(result.err.first(), "error\toptions\t--att (the attendance update only) and --demo (the full export only) "
                                  "cannot be used together.");
    EXPECT_TRUE(result.rawErr.contains("Usage: \n"));
    // The check runs after the program ended: the out folder was never created.
    EXPECT_FALSE(QFileInfo::exists(out()));
}

// Regression: with HOME unset the log fell back to /Documents at the file-system root. An account
// without a usable home (here nobody, whose home does not exist) logs into a private folder of its
// own under the temporary folder instead.
TEST_F(RunTest, LogFallbackWithoutAHomeStaysOutOfTheRoot)
{
    // Switching to another account with setuid needs root privileges.
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to run the program as another account";
    // Remembers whether /Documents already existed, so the last check compares before and after
    // instead of demanding absence.
    const bool rootDocumentsBefore = QFileInfo::exists(QStringLiteral("/Documents"));
    QFile blocker(root() + "/blocker");
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    const QString temporary = root() + "/tmp";
    ASSERT_TRUE(QDir().mkpath(temporary));
    // Owner and others get full rights on these three folders, so the unprivileged account can
    // reach cwd and create its folder under tmp.
    for (const QString& folder : {root(), temporary, cwd()})
        ASSERT_TRUE(QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner |
                                                      QFileDevice::ReadOther | QFileDevice::WriteOther |
                                                      QFileDevice::ExeOther));
    const QString logs = root() + "/blocker/logs";

    // A plain QProcess instead of run(), because run() would set HOME and cannot switch accounts.
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Without HOME and XDG_DOCUMENTS_DIR no documents folder is known. TMPDIR keeps the fallback
    // inside the test folder.
    env.remove("HOME");
    env.remove("XDG_DOCUMENTS_DIR");
    env.insert("TMPDIR", temporary);
    env.insert("LC_ALL", "C.UTF-8");
    process.setProcessEnvironment(env);
    process.setWorkingDirectory(cwd());
    // Runs in the child before the program starts. It drops supplementary groups, then the group,
    // then the user; after setuid the process no longer has the right to change groups. Exit code
    // 99 marks a failed switch and is checked below.
    process.setChildProcessModifier([] {
        const gid_t nogroup = 65534;
        if (::setgroups(1, &nogroup) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0)
            ::_exit(99);
    });
    process.start(QStringLiteral(ARDENTIS_BINARY), runArguments() << "--logpath=" + logs);
    ASSERT_TRUE(process.waitForFinished(60000));
    // Separates a failed account switch from the program's own result.
    ASSERT_NE(process.exitCode(), 99) << "could not become nobody";
    // The expected fallback folder lies under TMPDIR, and its name carries the same numeric id the
    // child switched to.
    const QString fallback = temporary + "/ardentis-extractor-65534";
    const QStringList err = splitLines(process.readAllStandardError());
    ASSERT_FALSE(err.isEmpty());
    EXPECT_EQ(err.first(), "error\tLog File Error\tCould not write to: " + logs + "/Ardentis--0123. Will now write to: " +
                               fallback + "/Ardentis--0123");
    EXPECT_TRUE(QFileInfo::exists(fallback + "/Ardentis--0123-" + today() + ".log"));
    // Others get neither read nor write rights on the fallback folder.
    EXPECT_EQ(QFileInfo(fallback).permissions() & (QFileDevice::ReadOther | QFileDevice::WriteOther), 0);
    EXPECT_EQ(QFileInfo::exists(QStringLiteral("/Documents")), rootDocumentsBefore);
}
