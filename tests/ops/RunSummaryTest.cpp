// The run summary in the export folder and its table in the log, after a run that succeeded, one that
// failed, one whose database lacks an optional column, and one whose summary cannot be written.
#include "OpsCli.h"

#include <QRegularExpression>

using namespace opscli;

namespace {

// Data lines of a table file.
int lineCount(const QString& path)
{
    // Counts CRLF terminators, so a last line without one is not counted.
    return int(ReadFile(path).count("\r\n"));
}

// The data lines of the sections of an update file (every line with a tab that is not a header line).
int updateRows(const QString& path)
{
    int rows = 0;
    // Splits on \n alone and drops the header lines that start with AttStdRef.
    for (const QByteArray& line : ReadFile(path).split('\n'))
        if (line.contains('\t') && !line.startsWith("AttStdRef"))
            ++rows;
    return rows;
}

// The table files the main file includes, in its order.
QStringList includedFiles(const QString& folder)
{
    QStringList files;
    // \r? lets the pattern match lines that keep their CR after the split on \n.
    static const QRegularExpression include(QStringLiteral("^#include \"(.+)\"\r?$"));
    for (const QString& line : QString::fromLatin1(ReadFile(folder + "/Ardentis.PDE")).split('\n')) {
        const auto match = include.match(line);
        if (match.hasMatch())
            files << match.captured(1);
    }
    return files;
}

class RunSummary : public ::testing::Test
{
protected:
    QTemporaryDir dir_;
    // The export and log folders both sit in the temporary folder, which is removed after each
    // test.
    QString folder_ = dir_.path() + "/export";
    QString logs_ = dir_.path() + "/logs";

    Result run(const QStringList& extra, const QString& dsn = Dsn)
    {
        // --logpath goes first, then the test's own switches.
        return RunProgram(RunArguments(folder_, QStringList{"--logpath", logs_} + extra, dsn), dir_.path());
    }
};

} // namespace

TEST_F(RunSummary, AfterASuccessfulRunItMatchesTheFilesAndTheLog)
{
    MarkPreviousRunSucceeded(folder_);
    const Result result = run({"--all"});
    ASSERT_EQ(result.exitCode, 0) << result.err.join('\n').toStdString();
    const QJsonObject summary = ReadSummary(folder_);

    EXPECT_EQ(summary["summaryVersion"].toInt(), 1);
    EXPECT_EQ(summary["outcome"].toString(), "succeeded");
    EXPECT_EQ(summary["command"].toString(), "run");
    EXPECT_EQ(summary["switches"].toArray(), QJsonArray{"all"});
    EXPECT_EQ(summary["mode"].toString(), "all");
    EXPECT_EQ(summary["school"].toString(), "12");
    EXPECT_EQ(summary["dsn"].toString(), Dsn);
    EXPECT_EQ(summary["exportFolder"].toString(), QDir(folder_).absolutePath());
    EXPECT_TRUE(summary["errors"].toArray().isEmpty());
    EXPECT_TRUE(summary["problems"].toArray().isEmpty());
    const QDateTime started = QDateTime::fromString(summary["started"].toString(), Qt::ISODateWithMs);
    const QDateTime ended = QDateTime::fromString(summary["ended"].toString(), Qt::ISODateWithMs);
    ASSERT_TRUE(started.isValid() && ended.isValid()) << summary["started"].toString().toStdString();
    EXPECT_LE(started, ended);
    // Both timestamps have milliseconds, so seconds must match their difference to within 2 ms.
    EXPECT_NEAR(summary["seconds"].toDouble(), started.msecsTo(ended) / 1000.0, 0.002);

    // The datasets with a table file are those the main file includes, in its order, each with its lines.
    QStringList files;
    const QStringList logLines = LogLines(logs_);
    for (const QJsonValue& value : summary["datasets"].toArray()) {
        const QJsonObject dataset = value.toObject();
        const QString title = dataset["title"].toString();
        EXPECT_TRUE(dataset["skipped"].isNull()) << title.toStdString();
        EXPECT_FALSE(dataset["failed"].toBool()) << title.toStdString();
        EXPECT_TRUE(dataset["missingColumns"].toArray().isEmpty()) << title.toStdString();
        const int rows = dataset["rows"].toInt();
        // A dataset without a file still gets the checks above, but not the file and log checks.
        if (dataset["file"].isNull())
            continue;
        const QString file = dataset["file"].toString();
        files << file;
        EXPECT_EQ(rows, lineCount(folder_ + "/" + file)) << title.toStdString();
        // For example "  Student Demographics: 120 rows in Students.pef, "; the trailing comma
        // stops a count of 12 from matching 120.
        const QString logged = QStringLiteral("  %1: %2 rows in %3, ").arg(title).arg(rows).arg(file);
        EXPECT_TRUE(std::any_of(logLines.begin(), logLines.end(), [&](const QString& l) { return l.contains(logged); }))
            << "no log line " << logged.toStdString();
    }
    // The datasets' files and the main file's includes match in content and in order.
    EXPECT_EQ(files, includedFiles(folder_));

    const QMap<QString, QJsonObject> datasets = DatasetsByTitle(summary);
    // Each photo dataset title paired with its subfolder under Extracted Photos.
    for (const auto& [title, kind] : {std::pair{"Student Photos", "Students"}, std::pair{"Staff Photos", "Staff"}}) {
        // A new export folder: every photo file is one the run wrote.
        const QJsonObject photos = datasets.value(title)["photos"].toObject();
        const int onDisk = int(QDir(folder_ + "/Extracted Photos/" + kind).entryList({"*.jpg"}, QDir::Files).size());
        EXPECT_GT(onDisk, 0) << title;
        EXPECT_EQ(photos["written"].toInt(), onDisk) << title;
        EXPECT_EQ(datasets.value(title)["rows"].toInt(), onDisk) << title;
    }

    const QJsonObject attendance = summary["attendance"].toObject();
    const QString updateFile = attendance["updateFile"].toString();
    ASSERT_TRUE(QFile::exists(folder_ + "/" + updateFile)) << updateFile.toStdString();
    // The rows exported are the data lines of the update file, headers excluded.
    EXPECT_EQ(attendance["rowsExported"].toInt(), updateRows(folder_ + "/" + updateFile));
    EXPECT_GT(attendance["rowsExported"].toInt(), 0);
    QStringList sources;
    int loaded = 0;
    for (const QJsonValue& load : attendance["loads"].toArray()) {
        sources << load["source"].toString();
        loaded += load["rowsLoaded"].toInt();
        EXPECT_GE(load["windows"].toInt(), 1);
    }
    // One load per source table, in this order.
    EXPECT_EQ(sources,
              (QStringList{"Student_Absense", "Student_LateArrival", "Student_EarlyDismissal", "Student_Period_Absense"}));
    // The total rows loaded is the sum of the per-source loads.
    EXPECT_EQ(attendance["rowsLoaded"].toInt(), loaded);

    // The code page's counts are those the log gives per dataset.
    const QJsonObject codePage = summary["codePage"].toObject();
    EXPECT_EQ(codePage["name"].toString(), "WINDOWS-1252");
    int logged = 0;
    // Adds up the per-dataset counts of changed values that the log gives.
    static const QRegularExpression changed(QStringLiteral("Code page WINDOWS-1252: (\\d+) value\\(s\\) of "));
    for (const QString& line : logLines)
        if (const auto match = changed.match(line); match.hasMatch())
            logged += match.captured(1).toInt();
    EXPECT_GT(logged, 0) << "the sample school has names the code page lacks";
    EXPECT_EQ(codePage["changedValues"].toInt(), logged);

    // Exactly one summary line, giving mode, school, outcome and seconds.
    EXPECT_TRUE(logLines.filter(QRegularExpression(QStringLiteral(
                                    "SISConfig::runCommand: Run summary: run all, school 12: succeeded in [0-9.]+ s\\.$")))
                    .size() == 1);
    EXPECT_EQ(logLines.filter(QStringLiteral("  Attendance: %1 rows loaded in ").arg(loaded)).size(), 1);
}

// The previous export stays, and the summary says where and why the run failed.
TEST_F(RunSummary, AfterAFailedRunItNamesTheCauseAndTheExportStays)
{
    // A first run on the copy succeeds and leaves an export to compare against.
    const QString dsn = AlteredSample(dir_.path(), "SELECT 1");
    MarkPreviousRunSucceeded(folder_);
    ASSERT_EQ(run({"--demo"}, dsn).exitCode, 0);
    // Snapshot of the export before the failing run.
    const QMap<QString, QByteArray> before = ExportState(folder_);
    // Removing this table makes the Student Schedule dataset fail.
    AlterDatabase(CopyPath(dir_.path()), "DROP TABLE Sch_MasterSchedule");

    const Result failed = run({"--demo"}, dsn);
    ASSERT_EQ(failed.exitCode, 1);
    const QStringList errors = failed.err.filter(QRegularExpression("^error\tExtraction Error\t"));
    ASSERT_EQ(errors.size(), 1) << failed.err.join('\n').toStdString();
    // The failed run leaves the earlier export unchanged.
    EXPECT_TRUE(ExportState(folder_) == before) << "the failed run changed the export";

    const QJsonObject summary = ReadSummary(folder_);
    EXPECT_EQ(summary["outcome"].toString(), "failed");
    const QJsonArray sent = summary["errors"].toArray();
    ASSERT_EQ(sent.size(), 1);
    EXPECT_EQ(sent[0]["key"].toString(), "Extraction Error");
    // The summary's message is exactly the text after the key on the error line.
    EXPECT_EQ("error\tExtraction Error\t" + sent[0]["message"].toString(), errors.first());
    EXPECT_TRUE(sent[0]["message"].toString().contains("Sch_MasterSchedule"));

    // The datasets up to the one that failed; nothing after it ran.
    const QJsonArray datasets = summary["datasets"].toArray();
    ASSERT_FALSE(datasets.isEmpty());
    const QJsonObject last = datasets.last().toObject();
    EXPECT_EQ(last["title"].toString(), "Student Schedule");
    EXPECT_TRUE(last["failed"].toBool());
    // Every dataset before the last one succeeded.
    for (qsizetype i = 0; i + 1 < datasets.size(); ++i)
        EXPECT_FALSE(datasets[i]["failed"].toBool());
    // The run stopped before attendance, so there is no attendance entry.
    EXPECT_TRUE(summary["attendance"].isNull());

    const QStringList logLines = LogLines(logs_);
    EXPECT_EQ(logLines.filter("Run summary: run full, school 12: failed in ").size(), 1);
    EXPECT_EQ(logLines.filter("  Student Schedule: the run failed here.").size(), 1);
}

// The files are written without the column, the summary and the log name it, and the datasets a
// setting leaves out are listed as skipped.
TEST_F(RunSummary, AfterARunWithoutAnOptionalColumnItNamesTheColumn)
{
    // Height is the optional column this test removes.
    const QString dsn = AlteredSample(dir_.path(), "ALTER TABLE Person DROP COLUMN Height");
    // The filter true leaves out the two health datasets checked below.
    const Result result = run({"--demo", "--filterhealthhist", "true"}, dsn);
    ASSERT_EQ(result.exitCode, 0) << result.err.join('\n').toStdString();
    const QJsonObject summary = ReadSummary(folder_);
    EXPECT_EQ(summary["outcome"].toString(), "succeeded");

    QStringList withoutHeight;
    for (const QJsonValue& value : summary["datasets"].toArray()) {
        const QJsonArray missing = value["missingColumns"].toArray();
        // Person.Height is the only missing column any dataset may report.
        if (missing.contains(QJsonValue("Person.Height")))
            withoutHeight << value["title"].toString();
        else
            EXPECT_TRUE(missing.isEmpty()) << value["title"].toString().toStdString();
    }
    EXPECT_EQ(withoutHeight, (QStringList{"Student Siblings", "Student Demographics", "Student Contacts", "Faculty"}));
    const QString main = QString::fromLatin1(ReadFile(folder_ + "/Ardentis.PDE"));
    // The weight columns stay and both height columns are gone from the main file.
    EXPECT_TRUE(main.contains("StdWeight") && !main.contains("StdHeight") && !main.contains("StaffHeight"));

    const QMap<QString, QJsonObject> datasets = DatasetsByTitle(summary);
    for (const char* title : {"Student Immunization", "Student Medical Office Visits"}) {
        EXPECT_EQ(datasets.value(title)["skipped"].toString(), "left out by filterhealthhist=true") << title;
        EXPECT_EQ(datasets.value(title)["rows"].toInt(), 0) << title;
        // A skipped dataset writes no file.
        EXPECT_FALSE(QFile::exists(folder_ + "/" + datasets.value(title)["file"].toString())) << title;
    }
    const QStringList logLines = LogLines(logs_);
    // The log line of a dataset without the column ends by naming that column.
    EXPECT_EQ(logLines.filter(QRegularExpression("  Student Demographics: \\d+ rows in Students.pef, [0-9.]+ s, "
                                                 "without Person.Height\\.$"))
                  .size(),
              1);
    EXPECT_EQ(logLines.filter("  Student Immunization: skipped, left out by filterhealthhist=true.").size(), 1);
}

// A summary that cannot be put in place costs the run nothing but an error line.
TEST_F(RunSummary, ThatCannotBeWrittenLeavesTheExportInPlace)
{
    // A folder with a child where the summary file should go, so the summary cannot be put in
    // place.
    ASSERT_TRUE(QDir().mkpath(folder_ + "/" + SummaryName + "/taken"));
    MarkPreviousRunSucceeded(folder_);
    const Result result = run({"--demo"});
    EXPECT_EQ(result.exitCode, 0);
    const QStringList errors = result.err.filter(QRegularExpression("^error\tRun Summary Error\tThe run summary .+"
                                                                    "Ardentis.summary.json could not be written: .+ "
                                                                    "The run's outcome stands\\.$"));
    EXPECT_EQ(errors.size(), 1) << result.err.join('\n').toStdString();
    // The rest of the run completes: the bridge step, a status line ending Succeeded twice, and
    // the table and main files.
    EXPECT_TRUE(result.has("bridge_complete"));
    EXPECT_TRUE(ReadFile(folder_ + "/Data ExtractorStatus.tmp").endsWith("\tSucceeded\tSucceeded\r\n"));
    EXPECT_GT(lineCount(folder_ + "/Students.pef"), 0);
    EXPECT_TRUE(QFile::exists(folder_ + "/Ardentis.PDE"));
}
