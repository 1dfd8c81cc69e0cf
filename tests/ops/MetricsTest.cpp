// The metrics file as Prometheus' own parser of the text format reads it: the series of several schools
// and modes in one file, the last success kept across a failed run, a run that never got its export
// folder, label values that need escaping, and metrics files that cannot be written.
#include "OpsCli.h"

#include <QRegularExpression>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

using namespace opscli;

namespace {

// The prefix of every family name the program writes.
const QString P = QStringLiteral("ardentis_extractor_");

// School and mode always; a third label only when a key is given.
QMap<QString, QString> labels(const QString& school, const QString& mode, const QString& key = {}, const QString& value = {})
{
    QMap<QString, QString> map{{"school", school}, {"mode", mode}};
    if (!key.isEmpty())
        map.insert(key, value);
    return map;
}

// The samples of one school and mode, as "name{labels}" -> value.
QMap<QString, double> seriesOf(const QList<MetricFamily>& families, const QString& school, const QString& mode)
{
    // The key lists every label in QMap's sorted order, so two series compare equal only with the
    // same labels and values.
    QMap<QString, double> series;
    for (const MetricFamily& family : families)
        for (const MetricSample& sample : family.samples)
            if (sample.labels.value("school") == school && sample.labels.value("mode") == mode) {
                QStringList shown;
                for (auto it = sample.labels.begin(); it != sample.labels.end(); ++it)
                    shown << it.key() + "=" + it.value();
                series.insert(sample.name + "{" + shown.join(',') + "}", sample.value);
            }
    return series;
}

class Metrics : public ::testing::Test
{
protected:
    QTemporaryDir dir_;
    // Lives in a collector folder made in SetUp; a test may reassign it before calling run.
    QString metrics_ = dir_.path() + "/collector/ardentis-extractor.prom";

    void SetUp() override { ASSERT_TRUE(QDir().mkpath(dir_.path() + "/collector")); }

    Result run(const QString& school, const QString& mode, const QString& dsn = Dsn,
               const QProcessEnvironment& environment = {})
    {
        // Each school gets its own export folder, so runs for different schools never wait on each
        // other's folder.
        const QString folder = dir_.path() + "/export-" + school;
        return RunProgram(RunArguments(folder, {"--school", school, mode, "--metrics", metrics_, "--log", "off"}, dsn),
                          dir_.path(), environment);
    }
};

} // namespace

TEST_F(Metrics, SchoolsAndModesShareOneFileAndAFailedRunKeepsTheLastSuccess)
{
    // All three runs use this dsn, so the table dropped below affects only the third run.
    const QString dsn = AlteredSample(dir_.path(), "SELECT 1");
    // --att shows up in the labels as mode "attendance", and --demo as "full".
    ASSERT_EQ(run("12", "--att", dsn).exitCode, 0);
    const QList<MetricFamily> afterUpdate = ParseMetrics(metrics_);
    const QJsonObject updateSummary = ReadSummary(dir_.path() + "/export-12");
    ASSERT_EQ(run("14", "--demo", dsn).exitCode, 0);
    const QList<MetricFamily> afterExport = ParseMetrics(metrics_);
    const QJsonObject exportSummary = ReadSummary(dir_.path() + "/export-14");
    AlterDatabase(CopyPath(dir_.path()), "DROP TABLE Student_Absense");
    // Without Student_Absense the attendance update fails with exit code 1.
    ASSERT_EQ(run("12", "--att", dsn).exitCode, 1);
    const QList<MetricFamily> families = ParseMetrics(metrics_);

    // Every family with its help text and the type its name promises.
    const QMap<QString, QString> types{
        {P + "last_run_timestamp_seconds", "gauge"},  {P + "last_run_duration_seconds", "gauge"},
        {P + "last_run_success", "gauge"},             {P + "last_success_timestamp_seconds", "gauge"},
        {P + "runs", "counter"},                       {P + "dataset_rows", "gauge"},
        {P + "attendance_rows_loaded", "gauge"},       {P + "attendance_rows_exported", "gauge"}};
    QMap<QString, QString> found;
    for (const MetricFamily& family : families) {
        // The Prometheus parser names a counter's family without the _total suffix, so both
        // spellings map to "runs".
        found.insert(family.name == P + "runs_total" ? P + "runs" : family.name, family.type);
        EXPECT_FALSE(family.help.isEmpty()) << family.name.toStdString();
    }
    EXPECT_EQ(found, types);

    // School 12's updates: the last one failed, the one before succeeded.
    const double lastSuccess = MetricValue(afterUpdate, P + "last_success_timestamp_seconds", labels("12", "attendance"));
    // The last success agrees, within one second, with the end time in that run's summary.
    EXPECT_NEAR(lastSuccess, QDateTime::fromString(updateSummary["ended"].toString(), Qt::ISODateWithMs).toSecsSinceEpoch(), 1);
    // The failed run left the last success exactly as it was.
    EXPECT_EQ(MetricValue(families, P + "last_success_timestamp_seconds", labels("12", "attendance")), lastSuccess);
    EXPECT_EQ(MetricValue(families, P + "last_run_success", labels("12", "attendance")), 0);
    // The failed run came later, so its timestamp is not earlier than the success.
    EXPECT_GE(MetricValue(families, P + "last_run_timestamp_seconds", labels("12", "attendance")), lastSuccess);
    // Succeeded and failed are separate series of the counter, one run each.
    EXPECT_EQ(MetricValue(families, P + "runs_total", labels("12", "attendance", "outcome", "succeeded")), 1);
    EXPECT_EQ(MetricValue(families, P + "runs_total", labels("12", "attendance", "outcome", "failed")), 1);
    const double exported = updateSummary["attendance"]["rowsExported"].toDouble();
    EXPECT_GT(exported, 0);
    EXPECT_EQ(MetricValue(afterUpdate, P + "attendance_rows_exported", labels("12", "attendance")), exported);
    EXPECT_EQ(MetricValue(families, P + "attendance_rows_exported", labels("12", "attendance")), exported)
        << "the failed update delivered nothing: the last good one's rows stand";

    // School 14's full export: its series are those of its own run, untouched by school 12's.
    EXPECT_EQ(seriesOf(families, "14", "full"), seriesOf(afterExport, "14", "full"));
    EXPECT_EQ(MetricValue(families, P + "last_run_success", labels("14", "full")), 1);
    // Skipped datasets have no row count to compare.
    for (const QJsonValue& dataset : exportSummary["datasets"].toArray())
        if (dataset["skipped"].isNull())
            EXPECT_EQ(MetricValue(families, P + "dataset_rows", labels("14", "full", "dataset", dataset["title"].toString())),
                      dataset["rows"].toDouble())
                << dataset["title"].toString().toStdString();
    // Only modes that actually ran get series: school 12 never ran full.
    EXPECT_TRUE(seriesOf(families, "12", "full").isEmpty());
}

// A run that waits in vain for its export folder is a failed run to the monitoring, and leaves the
// folder, summary included, to the run that has it. The file comes from the environment variable.
TEST_F(Metrics, ARunThatNeverGotItsFolderIsAFailureAndWritesNoSummary)
{
    const QString folder = dir_.path() + "/export-12";
    ASSERT_TRUE(QDir().mkpath(folder));
    // Holding an exclusive flock on the folder's lock file makes the program find the folder busy.
    const int lock = ::open(QFile::encodeName(folder + "/Ardentis.lock").constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    ASSERT_GE(lock, 0);
    ASSERT_EQ(::flock(lock, LOCK_EX), 0);

    QProcessEnvironment environment;
    // A wait of 0 makes the run give up at once instead of waiting for the lock.
    environment.insert("ARDENTIS_LOCK_WAIT", "0");
    // No --metrics switch is passed; the path comes only from this variable.
    environment.insert("ARDENTIS_METRICS", metrics_);
    const Result busy = RunProgram(RunArguments(folder, {"--att", "--log", "off", "--logpath", dir_.path() + "/logs"}),
                                   dir_.path(), environment);
    ::close(lock);
    EXPECT_EQ(busy.exitCode, 1);
    EXPECT_EQ(busy.err.filter(QRegularExpression("^error\tExport Folder Busy\t")).size(), 1);
    // Only the lock file is left, so the run wrote no summary and no other file.
    EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList{"Ardentis.lock"});

    const QList<MetricFamily> families = ParseMetrics(metrics_);
    EXPECT_EQ(MetricValue(families, P + "last_run_success", labels("12", "attendance")), 0);
    EXPECT_EQ(MetricValue(families, P + "runs_total", labels("12", "attendance", "outcome", "failed")), 1);
    // The school never succeeded, so the last success is 0.
    EXPECT_EQ(MetricValue(families, P + "last_success_timestamp_seconds", labels("12", "attendance")), 0);
}

// A school's text reaches the label escaped, and the next run reads it back to merge.
TEST_F(Metrics, LabelValuesAreEscapedAndReadBack)
{
    // A quote, a backslash and a space, characters a label value must escape in the text format.
    const QString school = QStringLiteral("12\"\\ x");
    // The second run must read back the first run's escaped label to merge into it. One series
    // with a count of 2 proves this, rather than a refusal or two series.
    for (int i = 0; i < 2; ++i)
        EXPECT_EQ(run(school, "--att").exitCode, 1) << "no such school";
    const QList<MetricFamily> families = ParseMetrics(metrics_);
    EXPECT_EQ(MetricValue(families, P + "runs_total", labels(school, "attendance", "outcome", "failed")), 2);
}

TEST_F(Metrics, AFileThatCannotBeWrittenIsAnErrorLineAndTheExportStands)
{
    // Another program's file in the same collector folder; the run must refuse to overwrite it.
    const QString foreign = dir_.path() + "/collector/node.prom";
    const QByteArray foreignText = "# TYPE node_load1 gauge\nnode_load1 0.5\n";
    QFile file(foreign);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly) && file.write(foreignText) == foreignText.size());
    file.close();
    const struct
    {
        QString path;
        const char* reason;
    } cases[] = {
        {dir_.path() + "/no-such-folder/ardentis.prom", "its folder .+ does not exist"},
        {foreign, "holds lines this program did not write \\(line 2\\)"},
        {dir_.path() + "/collector", "is not a file name"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        // Each case points the run at a different path it cannot write.
        metrics_ = c.path;
        const Result result = run("12", "--att");
        // The export succeeds even though the metrics could not be written.
        EXPECT_EQ(result.exitCode, 0);
        // The path is escaped because a temporary path may hold regex characters.
        const QString expected = "The metrics file " + QRegularExpression::escape(c.path) +
                                 " could not be written: .*" + c.reason + ".*\\.";
        EXPECT_EQ(result.err.filter(QRegularExpression("^error\tMetrics Error\t" + expected + " The run's outcome stands\\.$"))
                      .size(),
                  1)
            << result.err.join('\n').toStdString();
        const QJsonObject summary = ReadSummary(dir_.path() + "/export-12");
        EXPECT_EQ(summary["outcome"].toString(), "succeeded");
        // The metrics error is the summary's only problem and has the same text as the error line.
        ASSERT_EQ(summary["problems"].toArray().size(), 1);
        EXPECT_TRUE(QRegularExpression("^" + expected + "$").match(summary["problems"][0].toString()).hasMatch());
        EXPECT_TRUE(QFile::exists(dir_.path() + "/export-12/" + summary["attendance"]["updateFile"].toString()));
    }
    // The foreign file is left byte for byte as it was.
    EXPECT_EQ(ReadFile(foreign), foreignText);
}

// Runs of several schools that end at the same moment each merge into the file under its lock: none
// loses another's series.
TEST_F(Metrics, RunsEndingTogetherKeepEachOthersSeries)
{
    std::vector<std::unique_ptr<QProcess>> runs;
    // All eight processes start before any is waited on, so their ends can overlap.
    for (int i = 0; i < 8; ++i) {
        auto process = std::make_unique<QProcess>();
        process->start(QStringLiteral(ARDENTIS_BINARY),
                       RunArguments(dir_.path() + "/export-" + QString::number(i),
                                    {"--school", "unknown-" + QString::number(i), "--att", "--log", "off", "--metrics",
                                     metrics_}));
        runs.push_back(std::move(process));
    }
    for (const auto& process : runs)
        EXPECT_TRUE(process->waitForFinished(60000));
    const QList<MetricFamily> families = ParseMetrics(metrics_);
    // Each school's single failure is present, so no merge dropped another run's series.
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(MetricValue(families, P + "runs_total", labels("unknown-" + QString::number(i), "attendance", "outcome", "failed")), 1)
            << i;
}
