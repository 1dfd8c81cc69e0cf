// The Student Siblings query against the sample database with and without the relationship end date:
// the end-date conditions exist only where the database has the column. A full export cannot show the
// second case, because the contact datasets before it need that column for their date test.
#include "ExportRun.h"

#include "engine/ContactDatasets.h"
#include "engine/ExpEngine.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// The query against the DSN "ArdentisSample" of the given odbc.ini.
std::string siblingQuery(const QString& odbcIni)
{
    qputenv("ODBCINI", odbcIni.toUtf8());
    ExpEngine engine;
    const XString source("ArdentisSample");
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
    const std::string withEndDate = siblingQuery(QStringLiteral(SAMPLEDB_FIXTURE_DIR) + "/odbc.ini");
    EXPECT_TRUE(contains(withEndDate, "AND perrel1.\"ENDDATE\" IS NULL AND perrel2.\"ENDDATE\" IS NULL ORDER BY"))
        << withEndDate;

    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::string without =
        siblingQuery(sample::AlteredCopy(dir.path(), {"ALTER TABLE Person_Relationships DROP COLUMN EndDate"}));
    EXPECT_FALSE(contains(without, "ENDDATE")) << without;
    EXPECT_TRUE(contains(without, "AND rel2.\"AssumeStepSiblings\" = 'true' ORDER BY stu1.\"ID\"")) << without;
}
