// test --group=schema on the sample database and on copies that lack an optional column, a required
// table or the calendar's function: the answer, the log lines, and nothing written.
#include "OpsCli.h"

#include <QCryptographicHash>
#include <QRegularExpression>

using namespace opscli;

namespace {

struct Checked
{
    Result result;
    QStringList missing; // the messages of the "Missing ..." log lines, with their level
    QString testLine;
};

// The schema test as an administrator runs it, in folder (whose odbc.ini, when there is one, it uses).
Checked checkSchema(const QString& folder, const QString& dsn, const QStringList& extra = {})
{
    Checked checked;
    checked.result = RunProgram(QStringList{"test", "--group=schema"} + Connection(dsn) + extra, folder);
    for (const QString& line : checked.result.out) {
        const QStringList fields = line.split('\t');
        if (fields.value(0) == "log" && fields.value(4).startsWith("Missing "))
            checked.missing << fields.value(1).trimmed() + ": " + fields.value(4);
        if (fields.value(0) == "test")
            checked.testLine = line;
    }
    return checked;
}

QByteArray digest(const QString& path)
{
    return QCryptographicHash::hash(ReadFile(path), QCryptographicHash::Sha256);
}

} // namespace

TEST(SchemaCheck, TheSampleHasEverythingAndNothingIsWritten)
{
    QTemporaryDir dir;
    const QByteArray before = digest(QStringLiteral(SAMPLEDB_FIXTURE_DIR "/sample.db"));
    const Checked checked = checkSchema(dir.path(), Dsn);
    EXPECT_EQ(checked.result.exitCode, 0);
    EXPECT_EQ(checked.testLine, "test\tschema\tsuccess\tSchema Valid.");
    EXPECT_TRUE(checked.missing.isEmpty()) << checked.missing.join('\n').toStdString();
    const QStringList counted = checked.result.out.filter(QRegularExpression(
        "\tSchema checked: (\\d+) tables and functions, (\\d+) columns; 0 missing that runs need, 0 optional missing\\.$"));
    ASSERT_EQ(counted.size(), 1) << checked.result.out.join('\n').toStdString();
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList{"home"});
    EXPECT_TRUE(QDir(dir.path() + "/home").isEmpty());
    EXPECT_EQ(digest(QStringLiteral(SAMPLEDB_FIXTURE_DIR "/sample.db")), before);
    EXPECT_TRUE(checked.result.err.isEmpty()) << checked.result.err.join('\n').toStdString();
}

// The datasets the check says lose an optional column are exactly those a run writes without it.
TEST(SchemaCheck, AMissingOptionalColumnNamesWhatARunLeavesOut)
{
    QTemporaryDir dir;
    const QString dsn = AlteredSample(dir.path(), "ALTER TABLE Person DROP COLUMN Height");
    const Checked checked = checkSchema(dir.path(), dsn);
    EXPECT_EQ(checked.testLine, "test\tschema\tsuccess\tSchema Valid, with 1 optional column(s) missing.");
    ASSERT_EQ(checked.missing.size(), 1);
    const QRegularExpression line("^Warning: Missing column Person\\.Height: optional, left out of (.+)\\.$");
    const auto match = line.match(checked.missing.first());
    ASSERT_TRUE(match.hasMatch()) << checked.missing.first().toStdString();
    QStringList named = match.captured(1).split(", ");
    for (QString& name : named)
        name = name.section(" (", 0, 0);
    EXPECT_EQ(match.captured(1), "Student Siblings (ConHeight), Student Demographics (StdHeight), Student Contacts "
                                 "(ConHeight), Faculty (StaffHeight)");

    const QString folder = dir.path() + "/export";
    ASSERT_EQ(RunProgram(RunArguments(folder, {"--demo", "--log", "off"}, dsn), dir.path()).exitCode, 0);
    QStringList written;
    for (const QJsonValue& dataset : ReadSummary(folder)["datasets"].toArray())
        if (dataset["missingColumns"].toArray().contains(QJsonValue("Person.Height")))
            written << dataset["title"].toString();
    EXPECT_EQ(named, written);
}

TEST(SchemaCheck, AMissingRequiredTableOrFunctionFailsNamingTheRunsItStops)
{
    QTemporaryDir dir;
    const QString dsn = AlteredSample(dir.path(), "DROP TABLE Student_LateArrival; DROP TABLE Med_Immunization; "
                                                  "ALTER TABLE SchoolYear DROP COLUMN Text;");
    // The calendar's function comes from an extension the data source loads; without it, it is missing.
    QByteArray ini = ReadFile(dir.path() + "/odbc.ini");
    ini.replace(QByteArray("LoadExt"), QByteArray("NoExt"));
    QFile file(dir.path() + "/odbc.ini");
    ASSERT_TRUE(file.open(QIODevice::WriteOnly) && file.write(ini) == ini.size());
    file.close();

    const Checked checked = checkSchema(dir.path(), dsn);
    EXPECT_EQ(checked.result.exitCode, 1);
    EXPECT_EQ(checked.testLine,
              "test\tschema\tfail\tSchema Not Valid: 4 table(s), function(s) or column(s) that runs need are missing.");
    EXPECT_EQ(checked.missing,
              (QStringList{
                  "Error: Missing column SchoolYear.Text: every run fails, read by School Year.",
                  "Error: Missing table Med_Immunization: full exports fail, read by Student Immunization "
                  "(filterhealthhist=true leaves it out).",
                  "Error: Missing function DetermineCycleDay: full exports fail, read by Calendar.",
                  "Error: Missing table Student_LateArrival: attendance updates fail, read by Student Daily Attendance.",
              }));

    // The school's settings leave the dataset out: the table is not needed.
    const Checked filtered = checkSchema(dir.path(), dsn, {"--filterhealthhist=true"});
    EXPECT_TRUE(filtered.missing.contains("Informational: Missing table Med_Immunization: not read now: "
                                          "filterhealthhist=true leaves Student Immunization out."))
        << filtered.missing.join('\n').toStdString();
    EXPECT_EQ(filtered.testLine,
              "test\tschema\tfail\tSchema Not Valid: 3 table(s), function(s) or column(s) that runs need are missing.");
}

// Like the connection test, it needs the connection settings, and a database it cannot reach fails it.
TEST(SchemaCheck, NeedsAReachableConnection)
{
    QTemporaryDir dir;
    const Result unnamed = RunProgram({"test", "--group=schema"}, dir.path());
    EXPECT_EQ(unnamed.exitCode, 1);
    EXPECT_TRUE(unnamed.has("warning\tconnection\tRequired parameter missing.")) << unnamed.out.join('\n').toStdString();

    const Checked unknown = checkSchema(dir.path(), "NoSuchSource");
    EXPECT_EQ(unknown.result.exitCode, 1);
    EXPECT_TRUE(unknown.testLine.startsWith("test\tschema\tfail\tSchema Not Checked: ")) << unknown.testLine.toStdString();
    EXPECT_TRUE(unknown.testLine.contains("Data source name not found")) << unknown.testLine.toStdString();
}
