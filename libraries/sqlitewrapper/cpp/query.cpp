/*
 * Implements sqlite::Query on top of QueryImp, which holds the statement handle, a copy of the SQL
 * text and an offset into that text. Each Query method first asks QueryImp::Statement for the
 * handle, so a call without a prepared statement raises a WrapperError naming that method as its
 * place. SQLite result codes then go to detail::Check or RaiseSqlError. Preparing finalizes any
 * earlier statement first, and the destructor finalizes without raising.
 */
#include "libraries/sqlitewrapper/cpp/query.h"

#include "libraries/sqlitewrapper/cpp/database.h"
#include "libraries/sqlitewrapper/cpp/queryimp.h"
#include "libraries/sqlitewrapper/cpp/resultcheck.h"

namespace sqlite {
namespace {

constexpr const char* NoStatement = "No prepared statement";

// ASCII letters only, as SQLite itself compares identifiers.
char AsciiLower(char c)
{
    // Only the 26 ASCII capitals change, so 'Q' becomes 'q' while bytes above 127 stay as they
    // are: a non-ASCII column name must match byte for byte.
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

bool EqualsNoCase(std::string_view a, std::string_view b)
{
    // Folding keeps one byte per character, so texts of different lengths can never be equal.
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (AsciiLower(a[i]) != AsciiLower(b[i]))
            return false;
    }
    return true;
}

} // namespace

QueryImp::~QueryImp()
{
    // The false keeps the destructor from raising.
    finalize(false);
}

void QueryImp::SetSql(std::string_view sql)
{
    sql_.assign(sql);
    // Restarting at offset 0 makes the next prepare begin with the first command of the new text,
    // not somewhere inside it.
    tail_ = 0;
}

bool QueryImp::prepare()
{
    // A previous statement's failure was raised by its Step already; raising it again here would
    // make the new statement fail for the old one's sake.
    finalize(false);
    sqlite3* db = database_.Handle();
    if (!db)
        RaiseSqlError(WrapperError, "", "No database", "sqlite::QueryImp::prepare");
    // Once the offset reaches the end of the text, no command is left, and false is returned with
    // no statement.
    if (tail_ >= sql_.size())
        return false;
    const char* text = sql_.c_str() + tail_;
    const char* tail = nullptr;
    // A length of -1 makes SQLite read up to the terminating NUL of sql_.
    int rc = sqlite3_prepare_v2(db, text, -1, &stmt_, &tail);
    detail::Check(rc == SQLITE_OK, rc, db, "sqlite::QueryImp::prepare", "failed");
    // SQLite sets tail just past the command it compiled. For "SELECT 1; SELECT 2" it points after
    // the semicolon, so tail_ becomes 9.
    tail_ = tail ? static_cast<std::size_t>(tail - sql_.c_str()) : sql_.size();
    // SQLite reports success with a null statement when the rest of the text holds only whitespace
    // or comments, so that case also gives false.
    return stmt_ != nullptr;
}

void QueryImp::finalize(bool testResult)
{
    if (!stmt_)
        return;
    // stmt_ is cleared before finalizing, so a raise from Check leaves no stale handle and a later
    // finalize returns at once.
    sqlite3_stmt* stmt = stmt_;
    stmt_ = nullptr;
    // The connection is fetched first because the statement no longer exists after
    // sqlite3_finalize.
    sqlite3* db = sqlite3_db_handle(stmt);
    int rc = sqlite3_finalize(stmt);
    if (testResult)
        detail::Check(rc == SQLITE_OK, rc, db, "sqlite::QueryImp::finalize", "failed");
}

sqlite3_stmt* QueryImp::Statement(const char* place) const
{
    if (!stmt_)
        RaiseSqlError(WrapperError, "", NoStatement, place);
    return stmt_;
}

int QueryImp::find_column(std::string_view name)
{
    sqlite3_stmt* stmt = Statement("sqlite::Query::find_column");
    int count = sqlite3_column_count(stmt);
    for (int i = 0; i < count; ++i) {
        const char* column = sqlite3_column_name(stmt, i);
        // sqlite3_column_name can return null (on allocation failure), so that column is skipped
        // instead of compared.
        if (column && EqualsNoCase(name, column))
            return i;
    }
    std::string what = "Request for non-existent column \"";
    what.append(name).append("\"");
    // RaiseSqlError is [[noreturn]], so the function needs no return after the loop.
    RaiseSqlError(WrapperError, detail::ConnectionMessage(sqlite3_db_handle(stmt)), what,
                  "sqlite::Query::FindColumn");
}

Query::Query(Database& database, std::string_view sql) : imp_(std::make_unique<QueryImp>(database, sql))
{
    // With empty text the query has no statement: Step, Bind and the column readers raise until
    // Prepare is called.
    if (!sql.empty())
        Prepare(sql);
}

Query::~Query() = default;

void Query::Prepare(std::string_view sql)
{
    imp_->SetSql(sql);
    // prepare gives false for text without a command, which becomes NoStatementError (101).
    if (!imp_->prepare())
        RaiseSqlError(NoStatementError, "", "no statement to prepare", "sqlite::Query::Prepare");
}

bool Query::Step()
{
    sqlite3_stmt* stmt = imp_->Statement("sqlite::Query::Step");
    int rc = sqlite3_step(stmt);
    if (rc == SQLITE_ROW)
        return true;
    if (rc == SQLITE_DONE)
        return false;
    // Every other code raises, with the connection's message as the exception's DbMessage.
    RaiseSqlError(rc, sqlite3_errmsg(sqlite3_db_handle(stmt)), "failed", "sqlite::Query::Step");
}

void Query::Finalize()
{
    // This check is needed because finalize(true) on its own returns silently when there is no
    // statement.
    imp_->Statement("sqlite::Query::Finalize");
    imp_->finalize(true);
}

void Query::Bind(int index, std::string_view text)
{
    sqlite3_stmt* stmt = imp_->Statement("sqlite::Query::Bind");
    // A null pointer would bind NULL: empty text must stay empty text.
    const char* data = text.data() ? text.data() : "";
    // SQLITE_TRANSIENT makes SQLite copy the bytes before returning, so text may be destroyed
    // right after Bind.
    int rc = sqlite3_bind_text64(stmt, index, data, text.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
    detail::Check(rc == SQLITE_OK, rc, sqlite3_db_handle(stmt), "sqlite::Query::Bind", "failed");
}

void Query::BindUncopied(int index, std::string_view text)
{
    sqlite3_stmt* stmt = imp_->Statement("sqlite::Query::BindUncopied");
    const char* data = text.data() ? text.data() : "";
    // SQLITE_STATIC makes SQLite keep the pointer itself, so the caller's buffer must outlive
    // every Step until Reset.
    int rc = sqlite3_bind_text64(stmt, index, data, text.size(), SQLITE_STATIC, SQLITE_UTF8);
    detail::Check(rc == SQLITE_OK, rc, sqlite3_db_handle(stmt), "sqlite::Query::BindUncopied", "failed");
}

void Query::BindNull(int index)
{
    sqlite3_stmt* stmt = imp_->Statement("sqlite::Query::BindNull");
    int rc = sqlite3_bind_null(stmt, index);
    detail::Check(rc == SQLITE_OK, rc, sqlite3_db_handle(stmt), "sqlite::Query::BindNull", "failed");
}

void Query::Reset()
{
    sqlite3_stmt* stmt = imp_->Statement("sqlite::Query::Reset");
    // The result of reset repeats the last Step's failure, which that Step has raised already.
    sqlite3_reset(stmt);
    // Clearing the bindings drops SQLite's pointers into BindUncopied text, so that text need not
    // outlive the reset.
    sqlite3_clear_bindings(stmt);
}

int Query::Changes() const
{
    // sqlite3_changes counts per connection, so a command run on another Query of the same
    // database is reported here too.
    return sqlite3_changes(sqlite3_db_handle(imp_->Statement("sqlite::Query::Changes")));
}

int Query::FindColumn(std::string_view name)
{
    // This earlier check makes a missing statement report "sqlite::Query::FindColumn" rather than
    // the place that find_column uses.
    imp_->Statement("sqlite::Query::FindColumn");
    return imp_->find_column(name);
}

const char* Query::StringColumn(std::string_view name)
{
    sqlite3_stmt* stmt = imp_->Statement("sqlite::Query::StringColumn");
    // find_column raises for an unknown name before any column is read.
    return reinterpret_cast<const char*>(sqlite3_column_text(stmt, imp_->find_column(name)));
}

const char* Query::StringColumn(int index)
{
    sqlite3_stmt* stmt = imp_->Statement("sqlite::Query::StringColumn");
    // SQLite returns a null pointer for an index outside the result, which is passed on unchanged.
    return reinterpret_cast<const char*>(sqlite3_column_text(stmt, index));
}

const std::string& Query::SQL() const noexcept
{
    return imp_->Sql();
}

} // namespace sqlite
