// The Student Siblings query against the sample database with and without the relationship end date:
// the end-date conditions exist only where the database has the column. A full export cannot show the
// second case, because the contact datasets before it need that column for their date test.
#include "ExportRun.h"

#include "engine/ContactDatasets.h"
#include "engine/ExpEngine.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

std::string siblingQuery(const char* dsn)
{
    ExpEngine engine;
    const XString source(dsn);
    engine.Db().SetDataSource(source);
    engine.Db().Connect(engine.Db().BuildConnectionString(source, XString("reader"), XString("x")));
    engine.SetSchoolContext("12", "3");
    engine.DescribeDataset(contacts::Siblings);
    const std::string sql = engine.Db().BuildQuery().Std();
    engine.EndDataset();
    engine.Db().Disconnect();
    return sql;
}

bool contains(const std::string& text, const char* part)
{
    return text.find(part) != std::string::npos;
}

} // namespace

TEST(SiblingQuery, EndDateConditionsOnlyWhereTheColumnExists)
{
    // One odbc.ini for the process (the driver manager keeps the first it reads): the fixture's DSN, and
    // "Altered" on a copy without the column.
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QFile altered(sample::AlteredCopy(dir.path(), {"ALTER TABLE Person_Relationships DROP COLUMN EndDate"}));
    QFile fixture(QStringLiteral(SAMPLEDB_FIXTURE_DIR) + "/odbc.ini");
    ASSERT_TRUE(altered.open(QIODevice::ReadOnly) && fixture.open(QIODevice::ReadOnly));
    const QByteArray both = fixture.readAll() + "\n" + altered.readAll().replace("[ArdentisSample]", "[Altered]");
    QFile ini(dir.filePath("both.ini"));
    ASSERT_TRUE(ini.open(QIODevice::WriteOnly) && ini.write(both) == both.size());
    ini.close();
    qputenv("ODBCINI", QFile::encodeName(ini.fileName()));

    const std::string withEndDate = siblingQuery("ArdentisSample");
    EXPECT_TRUE(contains(withEndDate, "AND perrel1.\"ENDDATE\" IS NULL AND perrel2.\"ENDDATE\" IS NULL ORDER BY"))
        << withEndDate;
    const std::string without = siblingQuery("Altered");
    EXPECT_FALSE(contains(without, "ENDDATE")) << without;
    EXPECT_TRUE(contains(without, "AND rel2.\"AssumeStepSiblings\" = 'true' ORDER BY stu1.\"ID\"")) << without;
}
