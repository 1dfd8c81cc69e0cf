/*
 * Tests sqlite::Query on the fixture's db_: preparing text (with %q formatting), stepping through
 * rows, reading columns by index or by case-insensitive name, binding text, and which error, code
 * and place each misuse raises. QueryTest fills a table att with two rows, key '1' whose OldCode
 * is NULL and key '2' whose OldCode is 'T', so tests can tell SQL NULL apart from text. A Query
 * built on SQL text prepares it at once; one built on the connection alone is prepared later.
 * Finalize, Reset and a second Prepare are exercised on the same object to show that it can be
 * reused.
 */
#include "SqliteTestSupport.h"

#include <vector>

namespace {

using sqlite::Query;

class QueryTest : public SqliteTest
{
protected:
    void SetUp() override
    {
        SqliteTest::SetUp();
        db_.Execute("CREATE TABLE att (StdKey TEXT PRIMARY KEY, NewCode TEXT, OldCode TEXT);"
                    "INSERT INTO att VALUES ('1', 'A', NULL), ('2', 'T', 'T')");
    }
};

TEST_F(QueryTest, StepWalksTheRowsAndReadsColumnsByName)
{
    // ORDER BY fixes the row order that the expected keys rely on; SQL() gives back the text as
    // prepared.
    Query query(db_, "SELECT StdKey, NewCode, OldCode FROM att ORDER BY StdKey");
    EXPECT_EQ(query.SQL(), "SELECT StdKey, NewCode, OldCode FROM att ORDER BY StdKey");
    std::vector<std::string> keys;
    while (query.Step())
        keys.push_back(std::string(query.StringColumn("StdKey")) + query.StringColumn("NewCode"));
    EXPECT_EQ(keys, (std::vector<std::string>{"1A", "2T"}));
}

TEST_F(QueryTest, SqlNullReadsAsNullPointer)
{
    Query query(db_, "SELECT OldCode FROM att WHERE StdKey = '1'");
    ASSERT_TRUE(query.Step());
    // A NULL column gives a null pointer, whether read by name or by index, rather than an empty
    // string.
    EXPECT_EQ(query.StringColumn("OldCode"), nullptr);
    EXPECT_EQ(query.StringColumn(0), nullptr);
}

TEST_F(QueryTest, ColumnsReadByIndexAsByName)
{
    Query query(db_, "SELECT StdKey, NewCode FROM att ORDER BY StdKey");
    // FindColumn resolves the name once to an index (1 here), which then reads the same column in
    // each row.
    const int code = query.FindColumn("newcode");
    std::vector<std::string> keys;
    while (query.Step())
        keys.push_back(std::string(query.StringColumn(0)) + query.StringColumn(code));
    EXPECT_EQ(keys, (std::vector<std::string>{"1A", "2T"}));
    Query again(db_, "SELECT StdKey FROM att");
    ASSERT_TRUE(again.Step());
    // An index outside the result, past the end or negative, gives a null pointer instead of
    // raising, unlike an unknown name.
    EXPECT_EQ(again.StringColumn(1), nullptr) << "outside the result";
    EXPECT_EQ(again.StringColumn(-1), nullptr);
}

TEST_F(QueryTest, FindColumnIgnoresLetterCaseAndTakesTheFirstMatch)
{
    // The alias newcode at index 2 also matches every spelling below, yet each lookup returns
    // index 1, the first match from the left.
    Query query(db_, "SELECT StdKey, NewCode, 5 AS newcode FROM att");
    for (const char* name : {"NewCode", "newcode", "NEWCODE", "nEwCoDe"})
        EXPECT_EQ(query.FindColumn(name), 1) << name;
    EXPECT_EQ(query.FindColumn("stdkey"), 0);
}

TEST_F(QueryTest, FindColumnWithUnknownNameRaisesNonExistentColumn)
{
    Query query(db_, "SELECT StdKey FROM att");
    // The unary plus turns each captureless lambda into a plain function pointer, so both share
    // one type and the braced list can hold them. StringColumn by name reports its failure with
    // FindColumn as the place.
    for (auto lookup : {+[](Query& q) { q.FindColumn("NoSuch"); }, +[](Query& q) { q.StringColumn("NoSuch"); }}) {
        sqlite::SqlError error = CaughtSqlError([&] { lookup(query); });
        EXPECT_EQ(error.ResultCode(), -1);
        EXPECT_EQ(error.Operation(), "Request for non-existent column \"NoSuch\"");
        EXPECT_EQ(error.Place(), "sqlite::Query::FindColumn");
        EXPECT_NE(std::string(error.what()).find("Request for non-existent column "), std::string::npos);
    }
}

TEST_F(QueryTest, StepOnAnInsertRunsItOnceAndReturnsFalse)
{
    Query insert(db_, "INSERT INTO att VALUES ('3', 'E', '')");
    // An INSERT yields no row, so Step runs it and returns false.
    EXPECT_FALSE(insert.Step());
    insert.Finalize();
    Query count(db_, "SELECT COUNT(*) AS n FROM att WHERE StdKey = '3'");
    ASSERT_TRUE(count.Step());
    // Columns read back as text, so the count 1 arrives as the string "1".
    EXPECT_STREQ(count.StringColumn("n"), "1");
}

// Both kinds of binding store the text as given, bytes and length: a view into a longer buffer stores
// its own part only, and empty text stays text, never NULL.
TEST_F(QueryTest, BoundTextIsStoredAsGivenWithOrWithoutACopy)
{
    Query insert(db_, "INSERT INTO att VALUES (?, ?, ?)");
    const std::string buffer = "4XYZ";
    // The same prepared INSERT runs twice: first with copying Bind under key 4, then with
    // BindUncopied under key 5. Reset after each Step lets it run again with the new bindings, and
    // key and buffer both stay alive past that Step.
    for (const bool copied : {true, false}) {
        const std::string key = copied ? "4" : "5";
        const auto bind = [&](int index, std::string_view text) {
            copied ? insert.Bind(index, text) : insert.BindUncopied(index, text);
        };
        bind(1, key);
        // substr(1, 2) of "4XYZ" is the view "XY"; only those two bytes are stored, not the rest
        // of the buffer.
        bind(2, std::string_view(buffer).substr(1, 2));
        // A default view is empty text, so this row reads back with OldCode IS NULL as 0 and
        // length 0.
        bind(3, std::string_view());
        EXPECT_FALSE(insert.Step());
        insert.Reset();
    }
    Query rows(db_, "SELECT StdKey, NewCode, OldCode IS NULL AS missing, length(OldCode) AS n FROM att "
                    "WHERE StdKey IN ('4', '5') ORDER BY StdKey");
    for (const char* key : {"4", "5"}) {
        ASSERT_TRUE(rows.Step());
        EXPECT_STREQ(rows.StringColumn("StdKey"), key);
        EXPECT_STREQ(rows.StringColumn("NewCode"), "XY");
        EXPECT_STREQ(rows.StringColumn("missing"), "0");
        EXPECT_STREQ(rows.StringColumn("n"), "0");
    }
}

TEST_F(QueryTest, FailedStepRaisesAndTheNextPrepareStillWorks)
{
    Query query(db_, "INSERT INTO att VALUES ('1', 'X', 'X')");
    // Step on a duplicate key raises from Query::Step with "failed" as the operation and SQLite's
    // constraint text as the database message; its low byte is the constraint code 19.
    sqlite::SqlError error = CaughtSqlError([&] { query.Step(); });
    EXPECT_EQ(error.ResultCode() & 0xff, 19);
    EXPECT_EQ(error.Place(), "sqlite::Query::Step");
    EXPECT_EQ(error.Operation(), "failed");
    EXPECT_EQ(error.DbMessage(), "UNIQUE constraint failed: att.StdKey");

    // The same Query takes new text after its failed Step. %q formats "2" into the literal, and
    // SQL() returns the text after formatting.
    query.Prepare("SELECT NewCode FROM att WHERE StdKey = '%q'", "2");
    EXPECT_EQ(query.SQL(), "SELECT NewCode FROM att WHERE StdKey = '2'");
    ASSERT_TRUE(query.Step());
    EXPECT_STREQ(query.StringColumn("NewCode"), "T");
}

TEST_F(QueryTest, TextWithoutAStatementRaisesNoStatementToPrepare)
{
    // Empty, blank and comment-only texts hold no statement, so Prepare raises code 101 with an
    // empty database message and "no statement to prepare".
    for (const char* sql : {"", "   ", "-- only a comment", "/* nothing */ ;"}) {
        Query query(db_);
        sqlite::SqlError error = CaughtSqlError([&] { query.Prepare(sql); });
        EXPECT_EQ(error.ResultCode(), 101) << sql;
        EXPECT_EQ(typeid(error), typeid(sqlite::SqlError));
        EXPECT_STREQ(error.what(), "Sql Error:  (no statement to prepare) (sqlite::Query::Prepare)");
    }
}

TEST_F(QueryTest, OnlyTheFirstOfSeveralCommandsIsPrepared)
{
    // Only "first" comes back; the text after the first semicolon is not run by this Query.
    Query query(db_, "SELECT 'first' AS x; SELECT 'second' AS x");
    ASSERT_TRUE(query.Step());
    EXPECT_STREQ(query.StringColumn("x"), "first");
}

TEST_F(QueryTest, OperationsWithoutStatementRaiseNoPreparedStatementWithTheirPlace)
{
    struct Case
    {
        const char* place;
        std::function<void(Query&)> call;
    };
    // Each of these operations on a Query built without SQL raises -1 with "No prepared
    // statement", but names its own method as the place.
    const Case cases[] = {
        {"sqlite::Query::Step", [](Query& q) { q.Step(); }},
        {"sqlite::Query::Finalize", [](Query& q) { q.Finalize(); }},
        {"sqlite::Query::FindColumn", [](Query& q) { q.FindColumn("x"); }},
        {"sqlite::Query::StringColumn", [](Query& q) { q.StringColumn("x"); }},
    };
    Query query(db_);
    for (const auto& c : cases) {
        sqlite::SqlError error = CaughtSqlError([&] { c.call(query); });
        EXPECT_EQ(error.ResultCode(), -1) << c.place;
        EXPECT_EQ(error.Operation(), "No prepared statement") << c.place;
        EXPECT_EQ(error.Place(), c.place);
    }
    // A finalized query is back without a statement.
    query.Prepare("SELECT 1");
    query.Finalize();
    EXPECT_EQ(CaughtSqlError([&] { query.Step(); }).Place(), "sqlite::Query::Step");
}

TEST_F(QueryTest, PrepareErrorsNameTheirPlace)
{
    // Construction with SQL prepares at once, so bad SQL raises from the constructor, placed in
    // QueryImp::prepare, with SQLite's code 1 and a syntax error message.
    sqlite::SqlError syntax = CaughtSqlError([&] { Query query(db_, "SELECT FROM WHERE"); });
    EXPECT_EQ(syntax.ResultCode(), 1);
    EXPECT_EQ(syntax.Place(), "sqlite::QueryImp::prepare");
    EXPECT_NE(syntax.DbMessage().find("syntax error"), std::string::npos);

    db_.Close();
    // On a closed connection, prepare raises -1 with "No database" and an empty database message.
    sqlite::SqlError closed = CaughtSqlError([&] { Query query(db_, "SELECT 1"); });
    EXPECT_EQ(closed.ResultCode(), -1);
    EXPECT_STREQ(closed.what(), "Sql Error:  (No database) (sqlite::QueryImp::prepare)");
}

} // namespace
