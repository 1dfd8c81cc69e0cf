/*
 * Tests how BridgeTaskBase sizes its progress bar, runs Execute, creates its export folder, routes
 * log lines by level and answers host queries it does not implement. ScriptedTask fixes the
 * progress weights and scripts ReadUpdateDate and RunExport, recording what Execute passes to
 * them. SignalRecorder turns each emitted signal into a "kind|fields" string in emission order, so
 * a test compares the whole sequence with one list. Clock::ScopedFixed pins today's date, on which
 * every attendance-day count depends.
 */
#include "app/BridgeTaskBase.h"
#include "foundation/Clock.h"
#include "foundation/XDateLocale.h"
#include "foundation/XException.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

// A task with this bridge's progress weights whose update date and export run the test chooses.
class ScriptedTask : public BridgeTaskBase {
public:
    // Picks the branch RunExport takes: a logged success, a plain false, a foundation error
    // through raiseTaskError, or an exception of another type, so that each failure path of
    // Execute can be reached.
    enum class Outcome { Succeed, Fail, RaiseTaskError, ThrowOther };

    // With these weights the cases below add up as follows: setup, lookup tables and a further
    // constant 2 give 24; import adds 38; daily attendance adds 3 per day plus 1, and period
    // attendance 1 per day plus 1.
    ScriptedTask()
    {
        progressSetup_ = 2;
        progressLookupTables_ = 20;
        progressImport_ = 38;
        progressPeriodAttendance_ = 1;
        progressDailyAttendance_ = 3;
    }

    // Keeps the folder Execute passes, so tests can check that it is the normalised export folder,
    // or still empty when creating the folder failed.
    XDate ReadUpdateDate(const QString& folder) override
    {
        readFolder = folder;
        return updateDate;
    }

    // Keeps the values and mode exactly as Execute forwarded them.
    bool RunExport(const ParamValues& values, int mode) override
    {
        runValues = values;
        runMode = mode;
        switch (outcome) {
        case Outcome::Succeed:
            writeTaskLog(5, QStringLiteral("Export complete."));
            return true;
        case Outcome::Fail:
            return false;
        case Outcome::RaiseTaskError:
            raiseTaskError(7, QStringLiteral("DetermineSchoolStartEndDates : Unknown Exception Occurred."));
        case Outcome::ThrowOther:
            throw std::runtime_error("not a foundation error");
        }
        return false;
    }

    // Sets the update date and parameters that CalculateProgressSize reads, so a size can be
    // checked without running Execute.
    int progressSize(int mode, const XDate& lastUpdate, const ParamValues& values = {})
    {
        updateDate_ = lastUpdate;
        values_ = values;
        return CalculateProgressSize(mode);
    }

    XDate updateDate;
    Outcome outcome = Outcome::Succeed;
    QString readFolder;
    ParamValues runValues;
    int runMode = 0;
};

// Records the task's signals as short texts in emission order.
class SignalRecorder {
public:
    explicit SignalRecorder(AppTaskBase& task)
    {
        QObject::connect(&task, &AppTaskBase::writeProgressIncrement,
                         [this](const QString& text) { events << QStringLiteral("inc|") + text; });
        QObject::connect(&task, &AppTaskBase::writeProgressWarning,
                         [this](const QString& text) { events << QStringLiteral("warn|") + text; });
        QObject::connect(&task, &AppTaskBase::writeLog, [this](int level, const QString& text, const QString& method) {
            // The two-argument arg fills %2 with the method and %3 with the text, so an empty
            // method gives "log|5||text".
            events << QStringLiteral("log|%1|%2|%3").arg(level).arg(method, text);
        });
        QObject::connect(&task, &AppTaskBase::writeProgress, [this](const QString& type, int total) {
            events << QStringLiteral("progress|%1|%2").arg(type).arg(total);
        });
        QObject::connect(&task, &AppTaskBase::writeError, [this](const QString& key, const QString& message) {
            events << QStringLiteral("error|%1|%2").arg(key, message);
        });
    }

    qsizetype indexOf(const QString& event) const { return events.indexOf(event); }

    QStringList events;
};

// The fourth field is 12 hours expressed in milliseconds.
LocalClockReading day(int year, int month, int dayOfMonth)
{
    return {year, month, dayOfMonth, 12 * 3600 * 1000};
}

// The days are the days elapsed, divided by 6 and never fewer than 1. Without a last update they
// count from the most recent 3 September: 13 September 2014 gives 10 / 6 = 1 day, so 24 + 4 + 2 =
// 30. A last update 20 days back gives 3 days, so 24 + 10 + 4.
TEST(TaskProgressSize, BridgeWeightsAndAttendanceDays)
{
    struct Case {
        const char* what;
        LocalClockReading today;
        int mode;
        XDate lastUpdate;
        ParamValues values;
        int total;
    };
    const Case cases[] = {
        {"full export", day(2014, 9, 13), 1, XDate(), {}, 62},
        {"first update on 13 September counts from 3 September", day(2014, 9, 13), 2, XDate(), {}, 30},
        {"first update on 1 March counts from the previous 3 September: 179 / 6 = 29 days", day(2015, 3, 1), 2,
         XDate(), {}, 24 + (29 * 3 + 1) + (29 + 1)},
        {"last update later than today", day(2014, 9, 13), 2, XDate::FromYMD(2014, 10, 1), {}, 30},
        {"last update today", day(2014, 9, 13), 2, XDate::FromYMD(2014, 9, 13), {}, 30},
        {"last update 20 days ago: 3 days", day(2014, 11, 21), 2, XDate::FromYMD(2014, 11, 1), {}, 24 + 10 + 4},
        {"last update 5 days ago still counts one day", day(2014, 11, 6), 2, XDate::FromYMD(2014, 11, 1), {}, 30},
        {"both", day(2014, 9, 13), -1, XDate(), {}, 62 + 4 + 2},
        {"neither", day(2014, 9, 13), 0, XDate(), {}, 24},
        {"daily attendance filtered", day(2014, 9, 13), 2, XDate(), {{"filterdaily", "true"}}, 24 + 2},
        {"period attendance filtered", day(2014, 9, 13), 2, XDate(), {{"filterperiod", "true"}}, 24 + 4},
    };
    // One task serves every case, because progressSize overwrites both inputs on each call.
    ScriptedTask task;
    for (const Case& c : cases) {
        // Each case fixes its own date, and the fixed date ends with the iteration.
        Clock::ScopedFixed clock(c.today);
        EXPECT_EQ(task.progressSize(c.mode, c.lastUpdate, c.values), c.total) << c.what;
    }
}

// With all weights at 0, each of the five parts logs its own level-7 line in a fixed order and
// adds nothing, leaving only the constant 2.
TEST(TaskProgressSize, UnsetWeightsAreReportedAndCountNothing)
{
    Clock::ScopedFixed clock(day(2014, 9, 13));
    BridgeTaskBase task;
    SignalRecorder recorder(task);
    EXPECT_EQ(task.CalculateProgressSize(-1), 2);
    const QString prefix = QStringLiteral("log|7|BridgeTaskBase::CalculateProgressSize|Calculating Progress Size: ");
    const QStringList expected = {prefix + "Setup total is 0 or less", prefix + "LUT total is 0 or less",
                                  prefix + "Import total is 0 or less", prefix + "Daily Att total is 0 or less",
                                  prefix + "Period Att total is 0 or less"};
    EXPECT_EQ(recorder.events, expected);
}

// Member order matters: the recorder connects to task in its initialiser, and the clock stays
// fixed at 13 September 2014 for the whole test. The English locale gives the "Sep 01 2014" form
// of the logged date, and the path contains a space.
class ExecuteTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        XDateLocale::Install(XDateLocale::English(2014));
        values[QStringLiteral("path")] = dir.filePath(QStringLiteral("export/school 1"));
        values[QStringLiteral("school")] = QStringLiteral("0123");
    }

    QString exportFolder() const { return dir.filePath(QStringLiteral("export/school 1")) + QLatin1Char('/'); }

    QTemporaryDir dir;
    ParamValues values;
    ScriptedTask task;
    SignalRecorder recorder{task};
    Clock::ScopedFixed clock{day(2014, 9, 13)};
};

// Execute announces the start, then logs the folder and the update date, and emits start_progress
// with the mode-1 total of 62, all before RunExport produces its own output.
TEST_F(ExecuteTest, SuccessfulRunAnnouncesProgressBeforeTheExport)
{
    task.updateDate = XDate::FromYMD(2014, 9, 1);
    ASSERT_TRUE(task.Execute(values, 1));

    const QStringList expected = {
        "inc|Starting Execution...",
        "log|5||Starting Execution...",
        "log|7||PDE Folder is: " + exportFolder(),
        "log|7||Update Date is: Sep 01 2014",
        "progress|start_progress|62",
        "inc|Export complete.",
        "log|5||Export complete.",
    };
    EXPECT_EQ(recorder.events, expected);
    // Execute creates the export folder itself.
    EXPECT_TRUE(QDir(exportFolder()).exists());
    EXPECT_EQ(task.readFolder, exportFolder());
    EXPECT_EQ(task.PDEFolder(), exportFolder());
    EXPECT_EQ(task.runValues, values);
    EXPECT_EQ(task.runMode, 1);
    EXPECT_EQ(task.ProgressTotal(), 62);
}

// A null update date is logged as empty text, and mode 2 still counts 1 day (30).
TEST_F(ExecuteTest, NullUpdateDateIsLoggedEmpty)
{
    ASSERT_TRUE(task.Execute(values, 2));
    EXPECT_GE(recorder.indexOf(QStringLiteral("log|7||Update Date is: ")), 0);
    EXPECT_GE(recorder.indexOf(QStringLiteral("progress|start_progress|30")), 0);
}

// Every failure ends with a log line followed by an "Extraction Error" whose message repeats that
// log text. section(…, 3) keeps everything after the third separator, including any later '|'.
// Progress for mode -1 (68) is still announced before the failure.
TEST_F(ExecuteTest, FailuresOfTheExportRunEndExecute)
{
    struct Case {
        ScriptedTask::Outcome outcome;
        QString lastEvent;
    };
    // Every failure ends with an error line for the host naming its cause, after the log entry.
    const Case cases[] = {
        {ScriptedTask::Outcome::Fail, "log|5||Bridge execution failed, consult logs for more information."},
        {ScriptedTask::Outcome::RaiseTaskError, "log|3||DetermineSchoolStartEndDates : Unknown Exception Occurred."},
        {ScriptedTask::Outcome::ThrowOther,
         "log|3||Execute failed for an unkown reason, please consult Corvanta support."},
    };
    for (const Case& c : cases) {
        // The task and recorder are shared across cases, so each case starts with an empty event
        // list.
        recorder.events.clear();
        task.outcome = c.outcome;
        EXPECT_FALSE(task.Execute(values, -1));
        ASSERT_GE(recorder.events.size(), 2);
        EXPECT_EQ(recorder.events[recorder.events.size() - 2], c.lastEvent);
        EXPECT_EQ(recorder.events.last(), "error|Extraction Error|" + c.lastEvent.section(QLatin1Char('|'), 3));
        EXPECT_GE(recorder.indexOf(QStringLiteral("progress|start_progress|68")), 0);
    }
}

// A plain file named "plain" makes "plain/export" impossible to create. Execute then stops with a
// "file" error before any progress signal and before reading the update date.
TEST_F(ExecuteTest, FolderThatCannotBeCreatedEndsBeforeAnyProgress)
{
    QFile plain(dir.filePath(QStringLiteral("plain")));
    ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
    plain.close();
    const QString blocked = dir.filePath(QStringLiteral("plain/export"));
    values[QStringLiteral("path")] = blocked;

    EXPECT_FALSE(task.Execute(values, 1));
    const QString message = "Could not create pde folder: " + blocked;
    const QStringList expected = {
        "inc|Starting Execution...",
        "log|5||Starting Execution...",
        "log|3|BridgeTaskBase::SetPDEFolder|" + message,
        "error|file|" + message,
    };
    EXPECT_EQ(recorder.events, expected);
    EXPECT_TRUE(task.readFolder.isEmpty()) << "nothing is read after the folder failed";
}

// An empty path fails the same way, with nothing after the colon.
TEST_F(ExecuteTest, EmptyFolderIsRefused)
{
    values[QStringLiteral("path")] = QString();
    EXPECT_FALSE(task.Execute(values, 1));
    EXPECT_EQ(recorder.events.last(), QStringLiteral("error|file|Could not create pde folder: "));
}

// SetPDEFolder resolves a relative path against the current directory, drops "." segments and
// appends a separator. The current directory is restored before the ASSERT, so a failure cannot
// leave it changed for later tests.
TEST_F(ExecuteTest, RelativeFolderBecomesAbsoluteWithTrailingSeparator)
{
    const QString previous = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(dir.path()));
    const bool created = task.SetPDEFolder(QStringLiteral("rel/./out/"));
    QDir::setCurrent(previous);
    ASSERT_TRUE(created);
    // canonicalPath resolves any links in the temporary directory's own path, matching how the
    // folder is resolved.
    EXPECT_EQ(task.PDEFolder(), QDir(dir.path()).canonicalPath() + QStringLiteral("/rel/out/"));
}

// Level 5 also emits a progress increment and level 6 a warning, each before its log line; level 7
// only logs. PutJobText emits an increment and a level-7 log line carrying its own method name.
TEST(TaskLog, LevelsFiveAndSixAreProgressLines)
{
    BridgeTaskBase task;
    SignalRecorder recorder(task);
    task.writeTaskLog(5, QStringLiteral("Reading Look up Tables"), QStringLiteral("M"));
    task.writeTaskLog(6, QStringLiteral("careful"));
    task.writeTaskLog(7, QStringLiteral("plain"));
    task.PutJobText(QStringLiteral("Reading Student Demographics..."));
    const QStringList expected = {
        "inc|Reading Look up Tables",
        "log|5|M|Reading Look up Tables",
        "warn|careful",
        "log|6||careful",
        "log|7||plain",
        "inc|Reading Student Demographics...",
        "log|7|BridgeTaskBase::PutJobText|Reading Student Demographics...",
    };
    EXPECT_EQ(recorder.events, expected);
}

// raiseTaskError first logs at the given level with the given method, then throws an XException
// whose what() is the message.
TEST(TaskLog, RaiseLogsThenThrows)
{
    BridgeTaskBase task;
    SignalRecorder recorder(task);
    try {
        task.raiseTaskError(3, QStringLiteral("Could not write file"), QStringLiteral("PDEWriter::WriteTable"));
        FAIL() << "raiseTaskError returned";
    } catch (const XException& error) {
        EXPECT_STREQ(error.what(), "Could not write file");
    }
    EXPECT_EQ(recorder.events, QStringList{"log|3|PDEWriter::WriteTable|Could not write file"});
}

// Each host query returns false, logs "Not set up yet." at level 3 and emits a "Not defined" error
// naming itself. LoadList logs without an error, RunExport emits nothing, and the list stays
// empty.
TEST(TaskHostQueries, BaseFailsHonestly)
{
    BridgeTaskBase task;
    SignalRecorder recorder(task);
    HostList list;
    EXPECT_FALSE(task.ValidateConnection("dsn", "user", "secret"));
    EXPECT_FALSE(task.ValidateSchool("dsn", "user", "secret", "0123"));
    EXPECT_FALSE(task.LoadSchoolList(list, "dsn", "user", "secret"));
    EXPECT_FALSE(task.LoadBridgeList(list, "teacher", {}));
    EXPECT_FALSE(task.LoadList(list, "teacher", {}));
    EXPECT_FALSE(task.RunExport({}, 1));
    EXPECT_EQ(list.size(), 0u);

    const QStringList expected = {
        "log|3|BridgeTaskBase::ValidateConnection|Not set up yet.",
        "error|Not defined|Tried to call undefined method: ValidateConnection",
        "log|3|BridgeTaskBase::ValidateSchool|Not set up yet.",
        "error|Not defined|Tried to call undefined method: ValidateSchool",
        "log|3|BridgeTaskBase::LoadSchoolList|Not set up yet.",
        "error|Not defined|Tried to call undefined method: LoadSchoolList",
        "log|3|BridgeTaskBase::LoadBridgeList|Not set up yet.",
        "error|Not defined|Tried to call undefined method: LoadBridgeList",
        "log|3|BridgeTaskBase::LoadList|Not set up yet.",
    };
    EXPECT_EQ(recorder.events, expected);
    // The credentials passed in never reach any signal text.
    EXPECT_FALSE(recorder.events.join('\n').contains("secret"));
}

} // namespace
