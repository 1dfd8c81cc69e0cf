// The access layer against what SQL Server drivers do and the SQLite driver does not: the test ODBC driver
// of tests/support forwards to the SQLite ODBC driver and adds, per DSN of a private odbc.ini, short pieces
// of long data with SQL_NO_TOTAL, NULs inside values, the time and datetimeoffset types, one active result
// per connection, fetch errors after a successful execute, a record of the login it was given, and the
// T-SQL reading of every statement (tests/support/tsql_translator.py) on a database with SQL Server's
// catalog views.

#include "tests/dataaccess/OdbcTestConfiguration.h"
#include "tests/support/RecordingLog.h"

#include "dataaccess/ODBCDataAccess.h"
#include "foundation/XException.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

// Person 1 has a name of Windows-1252 characters, best fits and characters the code page lacks; a note
// of 24,000 UTF-16 units with a non-ASCII character every few units (so that pieces end everywhere);
// a 100,000-byte photo; a time of day and a date-time as the sample stores them. Persons 2 to 5 are plain.
const char* const Schema = R"sql(
CREATE TABLE Person (ID INTEGER, Name VARCHAR(80), Note TEXT, Photo BLOB, StartTime DATETIME, Changed DATETIME);
INSERT INTO Person VALUES (1, 'Renée Łukasz 李😀 “x”',
                           replace(printf('%.*c', 2000, 'x'), 'x', 'aé李😀bcdefgh'), randomblob(100000),
                           '1900-01-01 08:15:30', '2024-03-05 23:30:00');
INSERT INTO Person VALUES (2, 'Plain', 'short', NULL, NULL, NULL), (3, 'Three', '', X'00', NULL, NULL),
                          (4, 'Four', NULL, NULL, NULL, NULL), (5, 'Five', NULL, NULL, NULL, NULL);
)sql";

class SqlServerDriverTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        folder = new QTemporaryDir();
        ASSERT_TRUE(folder->isValid());
        const QString db = folder->filePath("school.db");
        QFile catalog(ARDENTIS_SOURCE_DIR "/tests/support/sqlserver-catalog.sql");
        ASSERT_TRUE(catalog.open(QIODevice::ReadOnly));
        ASSERT_NO_FATAL_FAILURE(CreateSqliteDatabase(db, {Schema, catalog.readAll()}));

        // One DSN on the SQLite driver itself, and one per behaviour on the imitation.
        const QByteArray common = "Database=" + db.toUtf8() + "\nStepAPI=1\n";
        const QByteArray imitation = "Driver=" ARDENTIS_SQLSERVER_DRIVER "\n" + common;
        const QByteArray sqlServer = imitation + "DbmsName=Microsoft SQL Server\nTranslator=" ARDENTIS_SOURCE_DIR
                                                 "/tests/support/tsql_translator.py\n";
        ASSERT_NO_FATAL_FAILURE(UseOdbcConfiguration(
            folder->path(),
            "[Plain]\nDriver=SQLite3\n" + common + "[Imitation]\n" + imitation + "LoginFile=" +
                folder->filePath("login.txt").toUtf8() + "\n" + "[Pieces]\n" + imitation + "ShortPieces=1\n" +
                "[Nul]\n" + imitation + "NulColumn=Name\n" + "[Types]\n" + imitation +
                "Time2Columns=StartTime\nOffsetColumns=Changed\nTimeZoneOffset=+05:30\n" + "[MarsOff]\n" + imitation +
                "MarsOff=1\n" + "[English]\n" + sqlServer + "[British]\n" + sqlServer + "Language=British\n"));
    }
    static void TearDownTestSuite()
    {
        delete folder;
        folder = nullptr;
    }

    void Connect(const char* dsn, const char* user = "", const char* password = "")
    {
        access.SetTimeouts(100, 100);
        // The connection string of the source system's type, whatever dialect the last connection chose.
        access.SetDatabaseType(DatabaseType::MSSQL);
        access.Connect(access.BuildConnectionString(dsn, user, password));
    }

    // The person query, read from its first row.
    void OpenPersons()
    {
        ASSERT_EQ(access.RunQuery("SELECT ID, Name, Note, Photo, StartTime, Changed FROM Person ORDER BY ID"), 0);
        ASSERT_TRUE(access.GetFirstRecord());
    }

    static QTemporaryDir* folder;
    RecordingLog log;
    ODBCDataAccess access{log};
    const ODBCTable table{"Person", "Person", "p"};
    const ODBCField id{&table, "ID", 0}, name{&table, "Name", 1}, note{&table, "Note", 2}, photo{&table, "Photo", 3},
        start{&table, "StartTime", 4}, changed{&table, "Changed", 5};
};

QTemporaryDir* SqlServerDriverTest::folder = nullptr;

} // namespace

// Character data arrives as wide characters and is written in Windows-1252 whatever the driver's own
// character set: its characters keep their bytes, Ł and ő get best fits, the rest "?"; the changed value
// is counted.
TEST_F(SqlServerDriverTest, CharacterDataArrivesInTheCodePage)
{
    Connect("Plain");
    OpenPersons();
    EXPECT_EQ(access.GetText(&name).Std(), "Ren\xE9" "e Lukasz ?? \x93x\x94");
    EXPECT_EQ(access.TextCounts().changedValues, 1);
    ASSERT_TRUE(access.GetNextRecord());
    EXPECT_EQ(access.GetText(&name).Std(), "Plain");
    EXPECT_EQ(access.TextCounts().changedValues, 1);
    access.ResetTextCounts();
    EXPECT_EQ(access.TextCounts().changedValues, 0);
}

// Pieces that end up to three bytes short of the buffer at a character boundary, with stale bytes behind
// their terminator and no total length, give the same value as the driver that hands over whole values;
// so do binary pieces without a total.
TEST_F(SqlServerDriverTest, LongValuesInShortPiecesReadWhole)
{
    Connect("Plain");
    OpenPersons();
    const XString wholeNote = access.GetText(&note);
    const QByteArray wholePhoto = access.GetBytes(&photo);
    access.CloseQuery();
    ASSERT_EQ(wholeNote.Length(), 2000u * 11);
    ASSERT_EQ(wholePhoto.size(), 100000);

    ODBCDataAccess pieces{log};
    pieces.SetTimeouts(100, 100);
    pieces.Connect(pieces.BuildConnectionString("Pieces", "", ""));
    ASSERT_EQ(pieces.RunQuery("SELECT ID, Name, Note, Photo, StartTime, Changed FROM Person ORDER BY ID"), 0);
    for (int pass = 0; pass < 2; ++pass) { // the buffers kept from the first row must not leak into the next
        ASSERT_TRUE(pass == 0 ? pieces.GetFirstRecord() : pieces.GetNextRecord());
        if (pass == 0) {
            EXPECT_EQ(pieces.GetText(&note), wholeNote);
            EXPECT_EQ(pieces.GetBytes(&photo), wholePhoto);
            EXPECT_EQ(pieces.GetText(&name).Std(), "Ren\xE9" "e Lukasz ?? \x93x\x94");
        } else {
            EXPECT_EQ(pieces.GetText(&note).Std(), "short");
            EXPECT_TRUE(pieces.GetBytes(&photo).isEmpty());
        }
    }
    EXPECT_EQ(pieces.TextCounts().removedNuls, 0) << "a piece's terminator was taken for data";
}

// A NUL inside a value is taken out and counted; the rest of the value stays.
TEST_F(SqlServerDriverTest, NulInsideAValueIsRemovedAndCounted)
{
    Connect("Nul");
    OpenPersons();
    EXPECT_EQ(access.GetText(&name).Std(), "Ren\xE9" "e Lukasz ?? \x93x\x94");
    ASSERT_TRUE(access.GetNextRecord());
    EXPECT_EQ(access.TextValue(&name).Std(), "Plain");
    EXPECT_EQ(access.TextCounts().removedNuls, 2);
}

// time (-154) reads as a time of day and datetimeoffset (-155) as the date and time it holds, not moved
// into the time zone of the machine.
TEST_F(SqlServerDriverTest, SqlServerTimeTypesAreReadAsTimesAndDates)
{
    const char* previous = std::getenv("TZ");
    const std::string keep = previous ? previous : "";
    setenv("TZ", "America/New_York", 1);
    Connect("Types");
    OpenPersons();
    EXPECT_EQ(access.ColumnTypeName(4).Std(), "DBTime");
    EXPECT_EQ(access.ColumnTypeName(5).Std(), "DBTimeStamp");
    EXPECT_EQ(access.GetTime(&start).Milliseconds(), XTime::FromHMS(8, 15, 30).Milliseconds());
    EXPECT_EQ(access.GetDate(&changed), XDate::FromYMD(2024, 3, 5));
    EXPECT_EQ(access.GetText(&changed).Std(), "2024/03/05 23:30:00");
    ASSERT_TRUE(access.GetNextRecord());
    EXPECT_TRUE(access.GetTime(&start).IsNull());
    EXPECT_TRUE(access.GetDate(&changed).IsNull());
    if (previous)
        setenv("TZ", keep.c_str(), 1);
    else
        unsetenv("TZ");
}

// An error of the driver while moving through the rows (a dropped link, a deadlock victim, a time-out)
// is raised with the driver's message and logged as an error; it never reads as the end of the rows.
TEST_F(SqlServerDriverTest, FetchErrorsRaiseInsteadOfEndingTheRows)
{
    struct Case
    {
        const char* state;
        int row;
    };
    for (const Case& c : {Case{"08S01", 1}, Case{"40001", 3}, Case{"HYT00", 5}}) {
        SCOPED_TRACE(c.state);
        qputenv("ARDENTIS_IMITATION_FETCH_FAIL", QByteArray("FROM Person|") + QByteArray::number(c.row) + "|" + c.state);
        Connect("Imitation");
        ASSERT_EQ(access.RunQuery("SELECT ID, Name, Note, Photo, StartTime, Changed FROM Person ORDER BY ID"), 0);
        int rows = 0;
        try {
            for (bool row = access.GetFirstRecord(); row; row = access.GetNextRecord())
                ++rows;
            ADD_FAILURE() << "the rows ended without an error";
        } catch (const XException& error) {
            EXPECT_NE(std::string(error.what()).find(std::string("[") + c.state + "]"), std::string::npos) << error.what();
        }
        EXPECT_EQ(rows, c.row - 1);
        const auto* entry = log.find(QStringLiteral("While reading the rows of the query: [") + c.state);
        ASSERT_NE(entry, nullptr);
        EXPECT_EQ(entry->level, 3);
        EXPECT_TRUE(entry->text.contains("[Microsoft][ODBC Driver 18 for SQL Server]"));
        access.Disconnect();
    }
    qunsetenv("ARDENTIS_IMITATION_FETCH_FAIL");
}

// An existence query that fails says nothing about the table or the column: it is an error, never
// "missing", so an optional table is not skipped without a word.
TEST_F(SqlServerDriverTest, AFailingExistenceQueryIsAnError)
{
    struct Case
    {
        const char* query; // a text of the existence query the fault is put on
        const char* message;
    };
    for (const Case& c : {Case{"sqlite_master", "Could not check whether table Person exists: [HYT00]"},
                          Case{"pragma_table_info", "Could not check whether column Name of table Person exists: [HYT00]"}}) {
        SCOPED_TRACE(c.query);
        qputenv("ARDENTIS_IMITATION_FETCH_FAIL", QByteArray(c.query) + "|1|HYT00");
        Connect("Imitation");
        try {
            const ODBCTable* person = access.AddTable("Person", "p", false);
            access.AddQueryField(person, "Name", false);
            ADD_FAILURE() << "the failing query read as an answer";
        } catch (const XException& error) {
            EXPECT_NE(std::string(error.what()).find(c.message), std::string::npos) << error.what();
        }
        EXPECT_EQ(log.find("Table does not exist : Person"), nullptr);
        EXPECT_EQ(log.find("Field does not exist : Name"), nullptr);
        access.ResetQuery();
        access.Disconnect();
    }
    qunsetenv("ARDENTIS_IMITATION_FETCH_FAIL");
}

// With one active result per connection (SQL Server without MARS), a second statement while a result has
// unread rows is refused; the record count therefore runs before the rows are read, and the rows still
// come in full afterwards.
TEST_F(SqlServerDriverTest, RecordCountWorksWithOneActiveResultPerConnection)
{
    Connect("MarsOff");
    ASSERT_EQ(access.RunQuery("SELECT ID FROM Person"), 0);
    ASSERT_TRUE(access.GetFirstRecord());
    EXPECT_THROW(access.TableExists("Person"), XException) << "the imitation lets a second result run";
    access.CloseQuery();
    log.entries.clear();

    for (const bool distinct : {false, true}) {
        SCOPED_TRACE(distinct);
        access.SetDistinct(distinct);
        const ODBCTable* person = access.AddTable("Person", "p", true);
        const ODBCField* key = access.AddQueryField(person, "ID", true);
        access.AddOrder(key);
        ASSERT_EQ(access.OpenQuery(), 0);
        EXPECT_EQ(access.GetRecordCount(), 5);
        EXPECT_EQ(log.find("Connection is busy"), nullptr) << "the count ran beside the open result";
        std::vector<std::int32_t> ids;
        for (bool row = access.GetFirstRecord(); row; row = access.GetNextRecord())
            ids.push_back(access.GetInt(key));
        EXPECT_EQ(ids, (std::vector<std::int32_t>{1, 2, 3, 4, 5}));
        access.CloseQuery();
        access.SetDistinct(false);
    }
}

// The user and the password reach the driver's connect call as the characters they are ("ä", and "}" and
// ";", which end a braced or a plain connection-string value), and the database after the DSN is selected
// as the current catalog; a trusted connection carries no password.
TEST_F(SqlServerDriverTest, TheDriverGetsTheLoginCharactersAndTheDatabase)
{
    const QString file = folder->filePath("login.txt");
    QFile::remove(file);
    Connect("Imitation;Schul}db", "l\xC3\xA9hrer", "\xC3\xA4};x");
    access.Disconnect();
    Connect("Imitation", "", "");
    access.Disconnect();
    QFile login(file);
    ASSERT_TRUE(login.open(QIODevice::ReadOnly));
    EXPECT_EQ(login.readAll(), QByteArray("SQLConnectW\nUID=l\xC3\xA9hrer\nPWD=\xC3\xA4};x\nCURRENT_CATALOG=Schul}db\n"
                                          "SQLDriverConnectW\nUID=\nPWD=\n"));
}

// A driver that keeps another database than the one after the DSN ("option value changed", as the
// SQLite driver answers) fails the connect: the export must not read the wrong database.
TEST_F(SqlServerDriverTest, ADatabaseTheDriverDoesNotSelectFailsTheConnect)
{
    try {
        Connect("Plain;Other", "user", "pwd");
        ADD_FAILURE() << "connected to the DSN's own database";
    } catch (const XException& error) {
        EXPECT_NE(std::string(error.what()).find("The driver did not select the database Other"), std::string::npos)
            << error.what();
    }
    EXPECT_FALSE(access.IsConnected());
}

// Through the T-SQL reading, SQL Server's text runs (TOP, table hints, quoted and bracketed names, date strings
// converted as SQL Server converts them for a datetime column under the login's language) and what SQL Server
// refuses fails with its SQLSTATE: a syntax error, SQLite's own syntax and catalog, an unknown function, a date
// it cannot convert. A British login reads '2024-03-05' as the 3rd of May.
TEST_F(SqlServerDriverTest, TheTranslatorRunsSqlServerTextAndRefusesWhatSqlServerRefuses)
{
    struct Case
    {
        const char* dsn;
        const char* sql;
        const char* expected; // the IDs of the rows, or the SQLSTATE between brackets
    };
    const Case cases[] = {
        {"British", R"(SELECT TOP 3 p."ID" FROM "Person" p WITH (NOLOCK)  ORDER BY p."ID" DESC)", "5 4 3"},
        {"British", "SELECT DISTINCT [ID] FROM [Person] WITH (NOLOCK) WHERE [Changed] >= '20240305' AND "
                    "[Changed] < '2024-03-06T00:00:00'", "1"},
        {"British", R"(SELECT COUNT(*) FROM "Person" p WITH (NOLOCK) , "Person" q WITH (NOLOCK)   WHERE p."ID" = q."ID")", "5"},
        {"English", R"(SELECT p."ID" FROM "Person" p WHERE p."Changed" >= '2024-03-05')", "1"},
        {"British", R"(SELECT p."ID" FROM "Person" p WHERE p."Changed" >= '2024-03-05')", ""},
        {"British", R"(SELECT p."ID" FROM "Person" p WHERE p."Changed" >= '2024-03-13')", "[22008]"},
        {"English", R"(SELECT p."ID" FROM "Person" p WHERE p."Changed" >= 'yesterday')", "[22007]"},
        {"English", R"(SELECT p."ID" FROM "Person" p WHERE (p."ID" = 1 OR p."ID" = 2 ORDER BY p."ID")", "[42000]"},
        {"English", R"(SELECT p."ID" FROM "Person" p WITH NOLOCK)", "[42000]"},
        {"English", R"(SELECT p."ID", FROM "Person" p)", "[42000]"},
        {"English", "SELECT ID FROM Person LIMIT 1", "[42000]"},
        {"English", "SELECT Name || 'x' FROM Person", "[42000]"},
        {"English", "SELECT strftime('%Y', Changed) FROM Person", "[42000]"},
        {"English", "SELECT name FROM sqlite_master", "[42S02]"},
        {"English", "SELECT name FROM pragma_table_info('Person')", "[42S02]"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.dsn) + ": " + c.sql);
        Connect(c.dsn);
        std::string got;
        try {
            access.RunQuery(c.sql);
            for (bool row = access.GetFirstRecord(); row; row = access.GetNextRecord())
                got += (got.empty() ? "" : " ") + std::to_string(access.GetInt(&id));
        } catch (const XException& error) {
            const std::string text = error.what();
            const std::size_t open = text.find("[");
            got = open == std::string::npos ? text : text.substr(open, text.find("]", open) - open + 1);
            EXPECT_NE(text.find("[Microsoft][ODBC Driver 18 for SQL Server][SQL Server]"), std::string::npos) << text;
        }
        EXPECT_EQ(got, c.expected);
        access.CloseQuery();
        access.Disconnect();
    }
}

// The SQL Server existence queries and the schema dump read the catalog views of the database as SQL Server's:
// tables by any case of their name, their columns by table, nothing for a name that is not there.
TEST_F(SqlServerDriverTest, ExistenceQueriesReadTheSqlServerCatalog)
{
    Connect("English");
    EXPECT_EQ(access.GetDatabaseType(), DatabaseType::MSSQL);
    EXPECT_TRUE(access.TableExists("PERSON"));
    EXPECT_FALSE(access.TableExists("Persons"));
    EXPECT_FALSE(access.TableExists("sqlite_master")) << "SQLite's own catalog is not a table of SQL Server's";
    EXPECT_TRUE(access.FieldExists("person", "CHANGED"));
    EXPECT_FALSE(access.FieldExists("Person", "Changes"));
    EXPECT_FALSE(access.FieldExists("sysobjects", "name"));
    EXPECT_TRUE(access.LogSchema());
    EXPECT_NE(log.find("Person::Changed"), nullptr);
}
