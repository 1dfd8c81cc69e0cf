/*
 * Tests sqlite::Database through the SqliteTest fixture's db_ connection: what Execute returns and
 * raises, how Open and Close behave, and which SqlError class and fields each failure carries.
 * DatabaseTest adds a table t, with an integer primary key and a text column, before every TEST_F.
 * The DatabaseOpen tests instead build their own Database in a temporary folder. CaughtSqlError
 * and CaughtSqlErrorType are used to get the raised error and its dynamic type from a callable.
 */
#include "SqliteTestSupport.h"

#include <QFile>

namespace {

using sqlite::Database;

class DatabaseTest : public SqliteTest
{
protected:
    void SetUp() override
    {
        SqliteTest::SetUp();
        // Runs after the base SetUp, which must leave db_ open; every DatabaseTest test works on
        // this table t.
        db_.Execute("CREATE TABLE t (id INTEGER PRIMARY KEY, name TEXT)");
    }
};

TEST_F(DatabaseTest, ExecuteReturnsTheRowsChanged)
{
    // Execute returns the number of rows its statement changed: three inserted, two updated (ids 2
    // and 3), none matched by id 99, then all three deleted.
    EXPECT_EQ(db_.Execute("INSERT INTO t (id, name) VALUES (1, 'a'), (2, 'b'), (3, 'c')"), 3);
    EXPECT_EQ(db_.Execute("UPDATE t SET name = 'x' WHERE id >= 2"), 2);
    EXPECT_EQ(db_.Execute("UPDATE t SET name = 'y' WHERE id = 99"), 0);
    EXPECT_EQ(db_.Execute("DELETE FROM t"), 3);
}

TEST_F(DatabaseTest, FormattedExecuteQuotesWithPercentQ)
{
    // The name holds quotes and a statement terminator. %q doubles each single quote, so the whole
    // text lands in the column as one value and table t is still there to be read back.
    const char* name = "O'Brien'); DROP TABLE t; --";
    EXPECT_EQ(db_.Execute("INSERT INTO t (id, name) VALUES (%d, '%q')", 7, name), 1);
    sqlite::Query query(db_, "SELECT name FROM t WHERE id = 7");
    ASSERT_TRUE(query.Step());
    EXPECT_STREQ(query.StringColumn("name"), name);
}

TEST_F(DatabaseTest, PrimaryKeyViolationIsAPlainSqlErrorWithConstraintCode)
{
    db_.Execute("INSERT INTO t (id, name) VALUES (1, 'a')");
    auto insertAgain = [&] { db_.Execute("INSERT INTO t (id, name) VALUES (1, 'b')"); };
    EXPECT_EQ(CaughtSqlErrorType(insertAgain), std::type_index(typeid(sqlite::SqlError)));
    sqlite::SqlError error = CaughtSqlError(insertAgain);
    // Extended codes are on: the primary code 19 sits in the low byte.
    EXPECT_EQ(error.ResultCode() & 0xff, 19);
    // The full code also carries the extended part 6 in the second byte: 19 | (6 << 8) = 19 + 1536
    // = 1555.
    EXPECT_EQ(error.ResultCode(), 19 | (6 << 8));
    EXPECT_EQ(error.Place(), "sqlite::Database::Execute");
    // For Execute, the operation field carries SQLite's own message. what() therefore shows that
    // text twice: once as the database message and once in parentheses as the operation.
    EXPECT_EQ(error.Operation(), "UNIQUE constraint failed: t.id");
    EXPECT_STREQ(error.what(),
                 "Sql Error: UNIQUE constraint failed: t.id (UNIQUE constraint failed: t.id) "
                 "(sqlite::Database::Execute)");
}

TEST_F(DatabaseTest, TypeMismatchIsADataTypeMismatchError)
{
    auto insert = [&] { db_.Execute("INSERT INTO t (id) VALUES ('not a number')"); };
    // Text in the INTEGER PRIMARY KEY column fails with result code 20, which is raised as the
    // DataTypeMismatchError subclass rather than the base class.
    EXPECT_EQ(CaughtSqlErrorType(insert), std::type_index(typeid(sqlite::DataTypeMismatchError)));
    EXPECT_EQ(CaughtSqlError(insert).ResultCode(), 20);
}

TEST_F(DatabaseTest, SyntaxErrorNamesSqlitesTextAndThePlace)
{
    sqlite::SqlError error = CaughtSqlError([&] { db_.Execute("SELEC 1"); });
    EXPECT_EQ(error.ResultCode(), 1);
    EXPECT_EQ(error.Operation(), "near \"SELEC\": syntax error");
    EXPECT_EQ(error.Place(), "sqlite::Database::Execute");
}

TEST_F(DatabaseTest, ExecuteWithoutConnectionRaisesDbNotOpen)
{
    db_.Close();
    EXPECT_FALSE(db_.IsOpen());
    sqlite::SqlError error = CaughtSqlError([&] { db_.Execute("SELECT 1"); });
    // With no connection the code is -1 and the database message is empty, hence the two spaces
    // after "Sql Error:" in what().
    EXPECT_EQ(error.ResultCode(), -1);
    EXPECT_STREQ(error.what(), "Sql Error:  (db not open) (sqlite::Database::Execute)");
}

TEST_F(DatabaseTest, DataSurvivesCloseAndReopen)
{
    db_.Execute("INSERT INTO t (id, name) VALUES (1, 'kept')");
    db_.Close();
    db_.Open(PathOf("test.db"), {}, Database::OpenReadOnly);
    ASSERT_TRUE(db_.IsOpen());
    sqlite::Query query(db_, "SELECT name FROM t");
    ASSERT_TRUE(query.Step());
    // Column lookup by name ignores letter case, so "NAME" finds the name column.
    EXPECT_STREQ(query.StringColumn("NAME"), "kept");
    query.Finalize();
    EXPECT_EQ(CaughtSqlErrorType([&] { db_.Execute("DELETE FROM t"); }),
              std::type_index(typeid(sqlite::SqlError))); // SQLITE_READONLY
}

TEST_F(DatabaseTest, CloseRefusesWhileAStatementIsAliveAndStaysOpen)
{
    sqlite::Query query(db_, "SELECT * FROM t");
    // Closing with an unfinalized statement raises BusyError and leaves the connection open.
    // Finalizing the query first lets the second Close succeed.
    EXPECT_EQ(CaughtSqlErrorType([&] { db_.Close(); }), std::type_index(typeid(sqlite::BusyError)));
    EXPECT_TRUE(db_.IsOpen());
    query.Finalize();
    db_.Close();
    EXPECT_FALSE(db_.IsOpen());
}

TEST_F(DatabaseTest, DestroyingAConnectionBeforeItsQueryNeitherRaisesNorLeaks)
{
    auto db = std::make_unique<Database>();
    db->Open(PathOf("other.db"));
    sqlite::Query query(*db, "SELECT 1");
    ASSERT_TRUE(query.Step());
    // The Database is destroyed while the query still holds its statement. The query is destroyed
    // afterwards at the end of scope, and the test passes if neither destruction throws.
    db.reset();
}

TEST(DatabaseOpen, NonEmptyPasswordIsRefusedWithoutTouchingTheFile)
{
    QTemporaryDir dir;
    std::string file = dir.filePath("secret.db").toStdString();
    Database db;
    // A non-empty password is refused with "Unable to decrypt database." The check below that
    // secret.db does not exist shows that Open refuses before making a file.
    sqlite::SqlError error = CaughtSqlError([&] { db.Open(file, "pass word"); });
    EXPECT_EQ(error.Operation(), "Unable to decrypt database.");
    EXPECT_EQ(error.Place(), "sqlite::Database::Open");
    EXPECT_NE(std::string(error.what()).find("Unable to decrypt database."), std::string::npos);
    EXPECT_FALSE(db.IsOpen());
    EXPECT_FALSE(QFile::exists(QString::fromStdString(file)));
}

TEST(DatabaseOpen, MissingFileWithoutCreateFailsAndStaysClosed)
{
    QTemporaryDir dir;
    Database db;
    // OpenReadWrite without a create flag fails at Open itself on a missing file, unlike the
    // unreadable file in the next test.
    sqlite::SqlError error = CaughtSqlError(
        [&] { db.Open(dir.filePath("missing.db").toStdString(), {}, Database::OpenReadWrite); });
    EXPECT_EQ(error.ResultCode() & 0xff, 14); // SQLITE_CANTOPEN
    EXPECT_EQ(error.Place(), "sqlite::Database::Open");
    EXPECT_FALSE(db.IsOpen());
}

TEST(DatabaseOpen, FileThatIsNotADatabaseFailsAtTheFirstStatement)
{
    QTemporaryDir dir;
    QFile file(dir.filePath("garbage.db"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // 4096 bytes of one repeated value, so the file has no SQLite header.
    file.write(QByteArray(4096, '\x5a'));
    file.close();
    Database db;
    // Open accepts the file without raising. The failure shows only when the first statement reads
    // it, with code 26 and SQLite's message.
    db.Open(file.fileName().toStdString());
    sqlite::SqlError error = CaughtSqlError([&] { db.Execute("SELECT * FROM sqlite_master"); });
    EXPECT_EQ(error.ResultCode(), 26); // SQLITE_NOTADB
    EXPECT_EQ(error.DbMessage(), "file is not a database");
}

} // namespace
