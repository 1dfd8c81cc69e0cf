// Outside values through the running program on the sample database: a school, user or DSN holding
// quotes, semicolons, braces or SQL text never widens what is selected and never reaches another
// data source.

#include "SecurityCli.h"

namespace {

const QStringList Connection = {"--dsn", "ArdentisSample", "--user", "u", "--pwdencode", "7077"};

TEST_F(SecurityCliTest, SchoolHoldingSqlIsNotValid)
{
    const Result valid = run(QStringList{"test", "--group", "school", "--school", "12"} + Connection);
    ASSERT_TRUE(valid.out.contains("test\tschool\tsuccess\tSchool Validated.")) << valid.out.toStdString();
    for (const QString school : {"12' OR '1'='1", "12'; DROP TABLE Building_SchoolLevel; --", "12' --",
                                 "0' UNION SELECT ID FROM Building_SchoolLevel --", "{12}", "12;"}) {
        const Result result = run(QStringList{"test", "--group", "school", "--school", school} + Connection);
        EXPECT_TRUE(result.out.contains("test\tschool\tfail\tSchool Not Valid.")) << school.toStdString();
        EXPECT_EQ(result.exitCode, 1) << school.toStdString();
    }
    // The statement that was offered cannot have run: the school is still there.
    EXPECT_EQ(run(QStringList{"test", "--group", "school", "--school", "12"} + Connection).exitCode, 0);
}

// The number of lines of an export file; -1 when it is missing.
qsizetype LineCount(const QString& folder, const QString& name)
{
    QFile file(QDir(folder).filePath(name));
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    return file.readAll().count('\n');
}

TEST_F(SecurityCliTest, RunForSchoolHoldingSqlSelectsNoSchoolData)
{
    const QString school12 = path("school12");
    ASSERT_EQ(run(QStringList{"run", "--all", "--path", school12, "--school", "12"} + Connection).exitCode, 0);
    const QString out = path("export");
    run(QStringList{"run", "--all", "--path", out, "--school", "12' OR '1'='1"} + Connection);
    for (const QString file : {"Students.pef", "Staff.pef", "Sections.pef", "StudentSched.pef"}) {
        EXPECT_GT(LineCount(school12, file), 0) << file.toStdString();
        EXPECT_LE(LineCount(out, file), 0) << file.toStdString();
    }
}

TEST_F(SecurityCliTest, SchoolHoldingPathTextNamesALogInsideTheFolder)
{
    const QString out = path("export");
    run(QStringList{"run", "--all", "--path", out, "--school", "../../x"} + Connection);
    EXPECT_EQ(QDir(out).entryList({"Ardentis--.._.._x-*.log"}).size(), 1) << QDir(out).entryList().join(' ').toStdString();
    EXPECT_TRUE(QDir(path("..")).entryList({"x-*"}).isEmpty());
}

TEST_F(SecurityCliTest, UserOrDsnHoldingKeysReachesNoOtherDatabase)
{
    // The DSN part after ";" names the database; other text there must stay one value.
    for (const QStringList& connection :
         {QStringList{"--dsn", "ArdentisSample", "--user", "u;DSN=Unopenable", "--pwdencode", "7077"},
          QStringList{"--dsn", "NoSuchDsn;DSN=ArdentisSample", "--user", "u", "--pwdencode", "7077"},
          QStringList{"--dsn", "{ArdentisSample}x", "--user", "u}", "--pwdencode", "7077"}}) {
        const Result result = run(QStringList{"test", "--group", "connection"} + connection);
        const bool userOnly = connection.at(1) == "ArdentisSample";
        // A hostile user name on the right DSN still connects to the sample; a hostile DSN connects nowhere.
        EXPECT_EQ(result.exitCode, userOnly ? 0 : 1) << connection.join(' ').toStdString();
    }
}

} // namespace
