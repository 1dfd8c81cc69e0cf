// Through the real driver manager and the SQLite ODBC driver, on a small database built per run.

#include "tests/dataaccess/OdbcTestConfiguration.h"
#include "tests/support/RecordingLog.h"

#include "dataaccess/ODBCDataAccess.h"
#include "dataaccess/SqlLiteral.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Row 2's name has outer spaces and a newline, and row 1's notes hold a tab. Row 3 has an empty
// blob and empty text, and StudentEnrollment row 3 stores a quote-laden value for the quoting test
// to match exactly. There is also a view and a table with no rows.
const char* const Schema = R"sql(
CREATE TABLE Student (ID INTEGER, Name VARCHAR(50), Balance DECIMAL(10,2), Active BIT, Level TINYINT,
                      Ratio DOUBLE, BirthDate DATE, Created DATETIME, StartTime TIME, Photo BLOB, Notes TEXT);
INSERT INTO Student VALUES (1, 'Ann', -12.5, 1, 200, 0.5, '2009-01-15', '2009-01-15 09:05:07', '08:30:00',
                            X'89504E470D0A1A0A00FF', 'a	b');
INSERT INTO Student VALUES (2, ' Bob
Smith ', 100.0, 0, 3, 100.0, NULL, NULL, NULL, NULL, NULL);
INSERT INTO Student VALUES (3, 'Cy', 0.25, 1, 0, 2.0, '1999-12-31', '1999-12-31 23:59:59', '23:59:59', X'', '');
CREATE TABLE StudentEnrollment (Student_ID INTEGER, Building_SchoolLevel_ID VARCHAR(40));
INSERT INTO StudentEnrollment VALUES (1, '12'), (2, '13'), (3, '12'' OR ''1''=''1');
CREATE VIEW ActiveStudent AS SELECT ID, Name FROM Student WHERE Active = 1;
CREATE TABLE Empty (ID INTEGER);
)sql";

// The database and the ODBC configuration are built once per suite; each test gets a fresh access
// object that SetUp connects.
class SqliteOdbcTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        folder = new QTemporaryDir();
        ASSERT_TRUE(folder->isValid());
        const QString db = folder->filePath("school.db");
        // ASSERT_NO_FATAL_FAILURE stops the setup here if the helper's own assertions failed.
        ASSERT_NO_FATAL_FAILURE(CreateSqliteDatabase(db, {Schema}));
        // A private configuration: the driver definition of the host, our own DSN.
        ASSERT_NO_FATAL_FAILURE(UseOdbcConfiguration(
            folder->path(), ("[ArdentisTest]\nDriver=SQLite3\nDatabase=" + db + "\nStepAPI=1\n").toUtf8()));
    }
    // Deleting the QTemporaryDir removes the folder together with the database file.
    static void TearDownTestSuite()
    {
        delete folder;
        folder = nullptr;
    }

    void SetUp() override
    {
        access.SetTimeouts(100, 100);
        // Empty user and password: the DSN alone names the database.
        access.Connect(access.BuildConnectionString("ArdentisTest", "", ""));
    }

    // Static so that the suite setup and teardown, which are static, can share it.
    static QTemporaryDir* folder;
    RecordingLog log;
    ODBCDataAccess access{log};
};

QTemporaryDir* SqliteOdbcTest::folder = nullptr;

TEST_F(SqliteOdbcTest, ChoosesTheSQLiteDialectAndFindsNamesWithoutCase)
{
    EXPECT_EQ(access.GetDatabaseType(), DatabaseType::SQLite);
    // The dialect is chosen during Connect and reported in the log.
    EXPECT_NE(log.find("using the SQLite dialect"), nullptr);
    EXPECT_TRUE(access.TableExists("student"));
    EXPECT_TRUE(access.TableExists("ACTIVESTUDENT"));
    EXPECT_FALSE(access.TableExists("Nope"));
    // A name carrying quotes is answered false, not taken as a match for every table.
    EXPECT_FALSE(access.TableExists("Student' OR '1'='1"));
    EXPECT_TRUE(access.FieldExists("STUDENT", "birthdate"));
    // Views are found by FieldExists as well as tables.
    EXPECT_TRUE(access.FieldExists("activestudent", "name"));
    EXPECT_FALSE(access.FieldExists("Student", "Nope"));
}

TEST_F(SqliteOdbcTest, MissingOptionalColumnTakesNoSelectIndex)
{
    ODBCTable* s = access.AddTable("student", "s", true);
    ODBCField* id = access.AddQueryField(s, "ID", true);
    // A missing optional column returns null, logs, and adds nothing to the query.
    EXPECT_EQ(access.AddQueryField(s, "Missing", false), nullptr);
    EXPECT_NE(log.find("Field does not exist : Missing in table student"), nullptr);
    ODBCField* name = access.AddQueryField(s, "Name", false);
    // Name gets index 1 right after ID's 0, so the skipped column took no select position.
    EXPECT_EQ(name->selectIndex(), 1);
    access.AddOrder(id);
    ASSERT_TRUE(access.OpenTable("Students"));
    ASSERT_TRUE(access.GetFirstRecord());
    EXPECT_EQ(access.GetText(name).Std(), "Ann");
    // The same missing column, now required, throws and logs at level 2.
    EXPECT_THROW(access.AddQueryField(s, "Missing", true), XException);
    EXPECT_EQ(log.entries.back().text, "Required Field does not exist : Missing in table student");
    EXPECT_EQ(log.entries.back().level, 2);
    access.CloseQuery();
    // CloseQuery also clears the query description, so the next query starts with no tables.
    EXPECT_TRUE(access.Query().tables.empty());
}

TEST_F(SqliteOdbcTest, RequiredMissingTableRaisesBeforeAnySql)
{
    // A required missing table throws before any SQL runs: no "Running Query" entry exists.
    EXPECT_THROW(access.AddTable("NoSuchTable", "n", true), XException);
    EXPECT_EQ(log.entries.back().text, "Table does not exist : NoSuchTable");
    EXPECT_EQ(log.entries.back().level, 2);
    EXPECT_EQ(log.find("Running Query"), nullptr);
    EXPECT_EQ(access.AddTable("NoSuchTable", "n", false), nullptr);
    // The optional form returns null and logs at level 8.
    EXPECT_EQ(log.entries.back().level, 8);
}

// Photo data is moved out of the row, never copied; data over the limit is refused before any of it
// is read, so the column still reads whole afterwards.
TEST_F(SqliteOdbcTest, TakeBytesMovesOrRefusesLongData)
{
    ODBCTable* s = access.AddTable("Student", "s", true);
    ODBCField* id = access.AddQueryField(s, "ID", true);
    ODBCField* photo = access.AddQueryField(s, "Photo", true);
    ODBCField* notes = access.AddQueryField(s, "Notes", true);
    access.AddOrder(id);
    ASSERT_TRUE(access.OpenTable("Students"));
    const std::string png = QByteArray::fromHex("89504E470D0A1A0A00FF").toStdString();

    ASSERT_TRUE(access.GetFirstRecord());
    // A limit one byte below the data size marks the value too long and hands over no bytes.
    const ODBCDataAccess::TakenBytes refused = access.TakeBytes(photo, png.size() - 1);
    EXPECT_TRUE(refused.tooLong);
    EXPECT_TRUE(refused.bytes.empty());
    // A limit equal to the size is accepted, so the limit is inclusive.
    const ODBCDataAccess::TakenBytes taken = access.TakeBytes(photo, png.size());
    EXPECT_FALSE(taken.tooLong);
    EXPECT_EQ(taken.bytes, png);
    EXPECT_TRUE(access.GetBytes(photo).isEmpty()) << "moved out of the row";
    // Columns after the photo still read normally once it has been taken.
    EXPECT_EQ(access.GetText(notes).Std(), "a\tb");
    EXPECT_EQ(access.GetInt(id), 1);

    // Null and empty data are no data, whatever the limit.
    for (int row = 2; row <= 3; ++row) {
        ASSERT_TRUE(access.GetNextRecord());
        // Row 2's photo is NULL and row 3's is X''; both give no data and no too-long mark, even
        // with a limit of 0.
        const ODBCDataAccess::TakenBytes none = access.TakeBytes(photo, 0);
        EXPECT_FALSE(none.tooLong) << row;
        EXPECT_TRUE(none.bytes.empty()) << row;
    }
    EXPECT_FALSE(access.GetNextRecord());
}

TEST_F(SqliteOdbcTest, TypedReads)
{
    ODBCTable* s = access.AddTable("Student", "s", true);
    ODBCField* id = access.AddQueryField(s, "ID", true);
    ODBCField* name = access.AddQueryField(s, "Name", true);
    ODBCField* balance = access.AddQueryField(s, "Balance", true);
    ODBCField* active = access.AddQueryField(s, "Active", true);
    ODBCField* level = access.AddQueryField(s, "Level", true);
    ODBCField* ratio = access.AddQueryField(s, "Ratio", true);
    ODBCField* birth = access.AddQueryField(s, "BirthDate", true);
    ODBCField* created = access.AddQueryField(s, "Created", true);
    ODBCField* start = access.AddQueryField(s, "StartTime", true);
    ODBCField* photo = access.AddQueryField(s, "Photo", true);
    ODBCField* notes = access.AddQueryField(s, "Notes", true);
    access.AddOrder(id);
    ASSERT_TRUE(access.OpenTable("Students"));
    // The count is available before the first row is read.
    EXPECT_EQ(access.GetRecordCount(), 3);
    ASSERT_TRUE(access.GetFirstRecord());

    // Read out of column order: the row keeps what it has read.
    EXPECT_EQ(access.GetBytes(photo), QByteArray::fromHex("89504E470D0A1A0A00FF"));
    EXPECT_EQ(access.GetInt(id), 1);
    EXPECT_EQ(access.GetText(balance).Std(), "-12.5");
    EXPECT_TRUE(access.GetBool(active));
    // A bit column reads as true through GetBool and as the text "True" through GetText.
    EXPECT_EQ(access.GetText(active).Std(), "True");
    EXPECT_EQ(access.GetText(level).Std(), "200");
    EXPECT_EQ(access.GetText(ratio).Std(), "0.5");
    EXPECT_EQ(access.GetDate(birth), XDate::FromYMD(2009, 1, 15));
    // The date-time text uses slashes and an hour without a leading zero.
    EXPECT_EQ(access.GetText(created).Std(), "2009/01/15 9:05:07");
    // GetTime on a date-time column takes its time part.
    EXPECT_EQ(access.GetTime(created).Milliseconds(), XTime::FromHMS(9, 5, 7).Milliseconds());
    EXPECT_EQ(access.GetTime(start).Milliseconds(), XTime::FromHMS(8, 30, 0).Milliseconds());
    // TextValue drops the tab that GetText keeps in the other test ("a\tb").
    EXPECT_EQ(access.TextValue(notes).Std(), "ab");
    EXPECT_EQ(access.GetText(name).Std(), "Ann");

    ASSERT_TRUE(access.GetNextRecord());
    // TextValue turns " Bob\nSmith " into "Bob Smith": the outer spaces go, and a single space
    // separates the two words.
    EXPECT_EQ(access.TextValue(name).Std(), "Bob Smith");
    // The stored 100.0 reads as "100".
    EXPECT_EQ(access.GetText(balance).Std(), "100");
    EXPECT_FALSE(access.GetBool(active));
    EXPECT_TRUE(access.GetDate(birth).IsNull());
    // A null date gives an empty DateValue text.
    EXPECT_EQ(access.DateValue(birth).Std(), "");
    EXPECT_TRUE(access.GetTime(start).IsNull());
    EXPECT_TRUE(access.GetBytes(photo).isEmpty());
    EXPECT_EQ(access.GetText(notes).Std(), "");

    ASSERT_TRUE(access.GetNextRecord());
    // DateValue writes month, day and year; TimeValue writes a 12-hour clock with AM or PM.
    EXPECT_EQ(access.DateValue(birth).Std(), "12/31/1999");
    EXPECT_EQ(access.TimeValue(start).Std(), "11:59:59 PM");
    EXPECT_FALSE(access.GetNextRecord());
    // AtEnd holds once GetNextRecord has returned false.
    EXPECT_TRUE(access.AtEnd());

    // Back to the first row after the walk.
    ASSERT_TRUE(access.GetFirstRecord());
    // GetFirstRecord after the walk reads row 1 again.
    EXPECT_EQ(access.GetInt(id), 1);
}

TEST_F(SqliteOdbcTest, EmptyResult)
{
    access.AddQueryField(access.AddTable("Empty", "e", true), "ID", true);
    ASSERT_TRUE(access.OpenTable("Empty"));
    EXPECT_EQ(access.GetRecordCount(), 0);
    EXPECT_FALSE(access.GetFirstRecord());
    EXPECT_TRUE(access.AtEnd());
    // A raw query through RunQuery also counts 0, and the log shows that this count was made by
    // hand.
    ASSERT_EQ(access.RunQuery("SELECT ID FROM Empty"), 0);
    EXPECT_EQ(access.GetRecordCount(), 0);
    EXPECT_NE(log.find("GetRecordCount: Lets determine record count manually."), nullptr);
}

TEST_F(SqliteOdbcTest, QuotedSchoolIdentifierCannotWidenTheSelection)
{
    for (const char* school : {"12", "12' OR '1'='1", "nope"}) {
        // Each pass clears the previous pass's tables and conditions before adding its own.
        access.ResetQuery();
        ODBCTable* e = access.AddTable("StudentEnrollment", "e", true);
        ODBCField* id = access.AddQueryField(e, "Student_ID", true);
        ODBCField* building = access.AddQueryField(e, "Building_SchoolLevel_ID", true);
        access.AddCondition("AND", building, "=", SQLLiteral(XString(school)));
        ASSERT_TRUE(access.OpenTable("Enrollment"));
        std::vector<int> ids;
        for (bool row = access.GetFirstRecord(); row; row = access.GetNextRecord())
            ids.push_back(access.GetInt(id));
        // "12" matches only row 1. The quote-laden text matches only row 3, whose stored value is
        // exactly that text. "nope" matches nothing.
        const std::vector<int> expected = std::string(school) == "12" ? std::vector<int>{1}
                                        : std::string(school) == "nope" ? std::vector<int>{}
                                                                        : std::vector<int>{3};
        EXPECT_EQ(ids, expected) << school;
        access.CloseQuery();
    }
}

TEST_F(SqliteOdbcTest, RejectedStatementRaisesWithTheSql)
{
    ODBCField* id = access.AddQueryField(access.AddTable("Student", "s", true), "ID", true);
    // A plain XString value is written into the SQL without quotes, so the unbalanced parentheses
    // reach the database.
    access.AddCondition("AND", id, "=", XString("(((")); // the database rejects this
    const std::string sql = access.BuildQuery().Std();
    try {
        access.OpenTable("Broken");
        FAIL() << "no error raised";
    } catch (const XException& e) {
        const std::string message = e.what();
        // rfind with position 0 checks that the message begins with this text.
        EXPECT_EQ(message.rfind("Failed with error [While executing query: Error number: ", 0), 0u) << message;
        // The message ends with the exact SQL that BuildQuery produced.
        EXPECT_NE(message.find("] while parsing query: " + sql), std::string::npos) << message;
    }
    EXPECT_EQ(log.entries.back().level, 2);
    EXPECT_NE(log.find("RunQuery: While executing: "), nullptr);
}

TEST_F(SqliteOdbcTest, LogSchemaAndTestTableExists)
{
    EXPECT_TRUE(access.LogSchema());
    EXPECT_NE(log.find("table_name - "), nullptr);
    EXPECT_NE(log.find("Student::CREATE TABLE Student"), nullptr);
    access.Disconnect();
    EXPECT_FALSE(access.IsConnected());
    // TestTableExists connects with the string it is given and leaves the access disconnected, as
    // it was before the call.
    EXPECT_TRUE(access.TestTableExists(access.ConnectionString(), "Student", false));
    EXPECT_FALSE(access.IsConnected());
}

TEST_F(SqliteOdbcTest, EndOfRunOrder)
{
    std::vector<QString> order;
    // The last argument runs as part of StartExtraction, so "start writer" comes first in the
    // order.
    access.StartExtraction(access.ConnectionString(), true, false, [&] { order.push_back("start writer"); });
    const EndOfRunSteps steps{[&] { order.push_back("save"); }, [&] { order.push_back("clear"); },
                              [&] { order.push_back("signal 1"); }, [&] { order.push_back("signal 2"); }};
    log.entries.clear();
    // The end-of-run steps run in the order they are listed: save, clear, then the two signals.
    access.EndExtraction(steps);
    EXPECT_TRUE(access.IsConnected()); // stay-connected skips "Disconnecting"
    EXPECT_EQ(log.find("Disconnecting"), nullptr);
    EXPECT_EQ(order, (std::vector<QString>{"start writer", "save", "clear", "signal 1", "signal 2"}));
    // Without stay-connected, EndExtraction disconnects even when given no steps.
    access.StartExtraction(access.ConnectionString(), false, false);
    access.EndExtraction({});
    EXPECT_FALSE(access.IsConnected());
    // The export's completion is logged at level 5.
    EXPECT_EQ(log.find("Export complete.")->level, 5);
}

TEST(SqliteOdbcMissing, UnknownDataSourceRaisesTheDriverErrorText)
{
    RecordingLog log;
    ODBCDataAccess access(log);
    try {
        // There is no fixture here: a fresh access object connects to a DSN that no configuration
        // defines.
        access.Connect(access.BuildConnectionString("NoSuchDsnForArdentis", "", ""));
        FAIL() << "connected to a data source that does not exist";
    } catch (const XException& e) {
        // The message carries the driver error number and names SQLDriverConnect as its source.
        EXPECT_NE(std::string(e.what()).find("Error number: "), std::string::npos) << e.what();
        EXPECT_NE(std::string(e.what()).find("Source = SQLDriverConnect"), std::string::npos) << e.what();
    }
    // The failed connect is logged at level 8 and leaves the access disconnected.
    EXPECT_EQ(log.entries.back().level, 8);
    EXPECT_FALSE(access.IsConnected());
}

} // namespace
