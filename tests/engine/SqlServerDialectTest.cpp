// The SQL Server text of the program against the sample: the whole export and two attendance updates run once
// with the SQLite dialect and once with the SQL Server dialect, through the test ODBC driver that reports
// "Microsoft SQL Server", runs one result at a time (MARS off) and hands every statement to a T-SQL parser
// (sqlglot's "tsql" reader, tests/support/tsql_translator.py) whose SQLite text is what runs. The login's
// language is British, which reads a separated date 'YYYY-MM-DD' year-day-month. A statement that is not valid
// T-SQL, names an object SQL Server lacks or holds a date that such a login misreads fails its run or changes
// a file; the exact-text tests (QueryTextTest) pin the text, this test shows that SQL Server can run it and
// that it selects what the SQLite dialect selects.
#include "EngineCliHarness.h"

#include <QDirIterator>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QThread>

#include <iostream>
#include <map>

using namespace enginecli;

namespace {

// The attendance codes of school 12 swapped for another of its codes in every seventh record, as the
// benchmarks change them between two updates.
const char* const ChangeSomeCodes = R"sql(
UPDATE Student_Absense SET AbsenteeReason_Id = CASE AbsenteeReason_Id WHEN 1 THEN 2 WHEN 2 THEN 1 WHEN 3 THEN 7
  WHEN 7 THEN 3 WHEN 4 THEN 5 WHEN 5 THEN 4 WHEN 6 THEN 7 WHEN 8 THEN 2 ELSE AbsenteeReason_Id END WHERE ID % 7 = 3;
UPDATE Student_LateArrival SET AbsenteeReason_Id = CASE AbsenteeReason_Id WHEN 1 THEN 2 WHEN 2 THEN 1 WHEN 3 THEN 7
  WHEN 7 THEN 3 WHEN 4 THEN 5 WHEN 5 THEN 4 WHEN 6 THEN 7 WHEN 8 THEN 2 ELSE AbsenteeReason_Id END WHERE ID % 7 = 3;
UPDATE Student_EarlyDismissal SET AbsenteeReason_Id = CASE AbsenteeReason_Id WHEN 1 THEN 2 WHEN 2 THEN 1 WHEN 3 THEN 7
  WHEN 7 THEN 3 WHEN 4 THEN 5 WHEN 5 THEN 4 WHEN 6 THEN 7 WHEN 8 THEN 2 ELSE AbsenteeReason_Id END WHERE ID % 7 = 3;
UPDATE Student_Period_Absense SET AbsenteeReason_Id = CASE AbsenteeReason_Id WHEN 1 THEN 2 WHEN 2 THEN 1 WHEN 3 THEN 7
  WHEN 7 THEN 3 WHEN 4 THEN 5 WHEN 5 THEN 4 WHEN 6 THEN 7 WHEN 8 THEN 2 ELSE AbsenteeReason_Id END WHERE ID % 7 = 3;
)sql";

// Times of day ("7:40:38", "0:00:01") and time stamps ("20261213074038") differ from one run to the next;
// an update file carries its stamp in its name, which becomes its place among the update files.
QByteArray Masked(QByteArray text)
{
    static const QRegularExpression time(QStringLiteral("\\b\\d{1,2}:\\d\\d:\\d\\d\\b"));
    static const QRegularExpression stamp(QStringLiteral("\\b\\d{14}\\b"));
    return QString::fromLatin1(text).replace(time, QStringLiteral("h:nn:ss")).replace(stamp, QStringLiteral("YYYYMMDDHHNNSS")).toLatin1();
}

// What an export folder delivers, by name: every table file, photo, update file, the main file, the state and
// the attendance cache; not the records of the runs themselves (logs, status files, the lock's note).
std::map<QString, QByteArray> Delivered(const QString& folder)
{
    std::map<QString, QByteArray> files;
    int update = 0;
    // Sorted: update files sort in the order of their runs.
    for (const QString& name : program::FilesUnder(folder)) {
        if (program::IsRunRecord(name))
            continue;
        const QByteArray bytes = ReadFile(folder + "/" + name);
        if (name.endsWith(".PDU"))
            files[QStringLiteral("update %1.PDU").arg(++update)] = Masked(bytes);
        else if (name.endsWith(".PDE") || name == "SchoolConfig.xml")
            files[name] = Masked(bytes);
        else
            files[name] = bytes;
    }
    return files;
}

QByteArray LogOf(const QString& folder)
{
    QByteArray log;
    for (const QString& name : QDir(folder).entryList({"*.log"}, QDir::Files))
        log += ReadFile(folder + "/" + name);
    return log;
}

// The statements the program logged as it ran them (the log keeps SQL text at its proprietary level, in
// Base64): every query it opened and every existence query. The record counts it asks for and the queries
// it runs again after a count are not logged.
QStringList LoggedStatements(const QByteArray& log)
{
    static const QRegularExpression entry(QStringLiteral("^Ardentis:[\\d:]+: Proprietary +[^:]*: (?:Table Exists query:|Field Exists query:)?(SELECT .*)$"),
                                          QRegularExpression::DotMatchesEverythingOption);
    QStringList statements;
    for (const QByteArray& line : log.split('\n')) {
        const QByteArray text = line.trimmed();
        if (!text.startsWith("proprietary:"))
            continue;
        const QRegularExpressionMatch match = entry.match(QString::fromUtf8(QByteArray::fromBase64(text.mid(12))));
        if (match.hasMatch())
            statements.append(match.captured(1));
    }
    return statements;
}

struct Translation
{
    QString tsql;
    QString sqlite;
    QString error;
};

std::vector<Translation> Translations(const QString& path)
{
    std::vector<Translation> translations;
    for (const QByteArray& line : ReadFile(path).split('\n')) {
        if (line.isEmpty())
            continue;
        const QJsonObject record = QJsonDocument::fromJson(line).object();
        EXPECT_FALSE(record.isEmpty()) << "not a translation record: " << line.toStdString();
        translations.push_back({record["tsql"].toString(), record["sqlite"].toString(), record["error"].toString()});
    }
    return translations;
}

class SqlServerDialect : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir_.isValid());
        // One copy of the sample, with SQL Server's catalog views, that both dialects read and the code
        // change alters; the DSN keeps its name, so both runs have the same configuration.
        const QString database = dir_.path() + "/sample.db";
        ASSERT_TRUE(sample::CopyDatabase(database));
        AlterDatabase(database, ReadFile(QStringLiteral(ARDENTIS_SQLSERVER_CATALOG)).constData());
        QByteArray ini = sample::OdbcIniFor(database);
        WriteIni(sqlite_, ini);
        ini.replace("Driver=SQLite3", "Driver=" ARDENTIS_SQLSERVER_DRIVER);
        WriteIni(sqlServer_, ini + "DbmsName=Microsoft SQL Server\nMarsOff=1\nLanguage=British\n"
                                   "Translator=" ARDENTIS_TSQL_TRANSLATOR "\nTranslationLog=" +
                                 translations_.toUtf8() + "\n");
    }

    static void WriteIni(const QString& folder, const QByteArray& ini)
    {
        QDir().mkpath(folder);
        QFile file(folder + "/odbc.ini");
        ASSERT_TRUE(file.open(QIODevice::WriteOnly) && file.write(ini) == ini.size());
    }

    // One run of each dialect into its own export folder.
    void RunBoth(const QString& mode)
    {
        for (const QString& folder : {sqlite_, sqlServer_}) {
            const Result result = RunProgram(RunArguments(folder + "/out", {mode}), folder);
            ASSERT_EQ(result.exitCode, 0) << folder.toStdString() << " " << mode.toStdString() << "\n"
                                          << result.err.join('\n').toStdString();
            ASSERT_TRUE(result.has("bridge_complete"));
            EXPECT_TRUE(result.out.filter("Connection is busy").isEmpty()) << "a statement ran beside an open result";
        }
    }

    QTemporaryDir dir_;
    const QString sqlite_ = dir_.path() + "/sqlite";
    const QString sqlServer_ = dir_.path() + "/sqlserver";
    const QString translations_ = dir_.path() + "/translations.jsonl";
};

} // namespace

TEST_F(SqlServerDialect, TheExportAndTwoUpdatesGiveTheFilesOfTheSqliteDialect)
{
    ASSERT_NO_FATAL_FAILURE(RunBoth("--demo"));
    ASSERT_NO_FATAL_FAILURE(RunBoth("--att"));
    AlterDatabase(dir_.path() + "/sample.db", ChangeSomeCodes);
    QThread::msleep(1100); // an update file's name carries the second of its run
    ASSERT_NO_FATAL_FAILURE(RunBoth("--att"));

    const std::map<QString, QByteArray> expected = Delivered(sqlite_ + "/out");
    const std::map<QString, QByteArray> actual = Delivered(sqlServer_ + "/out");
    QStringList expectedNames, actualNames;
    for (const auto& [name, bytes] : expected)
        expectedNames.append(name);
    for (const auto& [name, bytes] : actual)
        actualNames.append(name);
    EXPECT_EQ(actualNames, expectedNames);
    int tables = 0, photos = 0;
    for (const auto& [name, bytes] : expected) {
        tables += name.endsWith(".pef");
        photos += name.endsWith(".jpg");
        const auto file = actual.find(name);
        if (file != actual.end())
            EXPECT_TRUE(file->second == bytes) << name.toStdString() << " differs between the dialects";
    }
    EXPECT_GT(tables, 35);
    EXPECT_GT(photos, 10);
    // Both updates carry records; the second the changed codes.
    ASSERT_TRUE(expected.count("update 2.PDU"));
    EXPECT_GT(expected.at("update 2.PDU").count("\r\n"), 20);
    EXPECT_TRUE(expected.count("Attendance/Attendance.db"));

    const QByteArray sqliteLog = LogOf(sqlite_ + "/out");
    const QByteArray sqlServerLog = LogOf(sqlServer_ + "/out");
    EXPECT_TRUE(sqliteLog.contains("Database reports SQLite: using the SQLite dialect."));
    EXPECT_TRUE(sqlServerLog.contains("Database reports Microsoft SQL Server: using the MSSQL dialect."));
    EXPECT_FALSE(sqlServerLog.contains("using the SQLite dialect"));

    // Every statement was translated, none refused; every statement the program logged was among them, in
    // its order, so none reached the database untranslated.
    const std::vector<Translation> translations = Translations(translations_);
    for (const Translation& t : translations) {
        EXPECT_TRUE(t.error.isEmpty()) << t.tsql.toStdString() << "\n  " << t.error.toStdString();
        EXPECT_FALSE(t.sqlite.isEmpty() && t.error.isEmpty()) << t.tsql.toStdString();
    }
    const QStringList logged = LoggedStatements(sqlServerLog);
    std::size_t next = 0;
    for (const QString& statement : logged) {
        while (next < translations.size() && translations[next].tsql != statement)
            ++next;
        ASSERT_LT(next, translations.size()) << "not translated, or out of order: " << statement.toStdString();
        ++next;
    }
    EXPECT_GT(logged.size(), 500);
    EXPECT_GE(sqlServerLog.count("using the MSSQL dialect."), 3);
    std::cout << translations.size() << " statements translated, " << logged.size() << " of them logged by the program\n";

    // What the guard relies on: the SQL Server text with its hints and unseparated dates.
    int hinted = 0, dates = 0;
    for (const Translation& t : translations) {
        hinted += t.tsql.contains(" WITH (NOLOCK) ");
        dates += t.tsql.contains(QRegularExpression(QStringLiteral("'\\d{8}'")));
    }
    EXPECT_GT(hinted, 100);
    EXPECT_GT(dates, 300);
}
