/*
 * Wraps SQLite's C API. Database owns one connection and runs scripts through sqlite3_exec.
 * Inserter prepares one INSERT with a placeholder per column and binds a list of Values on each
 * call. Every failure becomes an exception carrying SQLite's message. An Inserter keeps a
 * reference to its Database and finalizes its statement against that connection, so it must not
 * outlive the Database.
 */
#include "SqliteDb.h"

#include <sqlite3.h>

#include <stdexcept>

namespace sampledb {

namespace {

[[noreturn]] void fail(sqlite3* db, const std::string& what)
{
    // A null handle means sqlite3_open could not allocate a connection.
    throw std::runtime_error(what + ": " + (db ? sqlite3_errmsg(db) : "out of memory"));
}

} // namespace

Database::Database(const std::string& path)
{
    if (sqlite3_open(path.c_str(), &db_) != SQLITE_OK) {
        std::string message = "cannot open " + path + ": " + (db_ ? sqlite3_errmsg(db_) : "out of memory");
        // sqlite3_open can hand back a handle even when it fails, so it is closed here; a null
        // handle is harmless.
        sqlite3_close(db_);
        throw std::runtime_error(message);
    }
}

Database::~Database()
{
    sqlite3_close(db_);
}

void Database::execute(std::string_view sql)
{
    std::string text(sql);
    char* error = nullptr;
    if (sqlite3_exec(db_, text.c_str(), nullptr, nullptr, &error) != SQLITE_OK) {
        std::string message = error ? error : "unknown error";
        sqlite3_free(error);
        // Only the first 200 characters of the SQL go into the message, since whole schema scripts
        // pass through here.
        throw std::runtime_error("SQL failed: " + message + " in: " + text.substr(0, 200));
    }
}

Inserter::Inserter(Database& db, std::string_view table, std::initializer_list<std::string_view> columns)
    : db_(db), table_(table), columnCount_(columns.size())
{
    // Table and column names are pasted into the SQL text; only the row values are bound.
    std::string sql = "INSERT INTO " + table_ + " (";
    std::string marks;
    for (auto column : columns) {
        if (!marks.empty()) {
            sql += ", ";
            marks += ", ";
        }
        sql += column;
        marks += "?";
    }
    sql += ") VALUES (" + marks + ")";
    if (sqlite3_prepare_v2(db_.handle(), sql.c_str(), -1, &statement_, nullptr) != SQLITE_OK)
        fail(db_.handle(), "cannot prepare " + sql);
}

Inserter::~Inserter()
{
    sqlite3_finalize(statement_);
}

void Inserter::operator()(std::initializer_list<Value> values)
{
    if (values.size() != columnCount_)
        throw std::logic_error("insert into " + table_ + ": " + std::to_string(values.size()) + " values for "
                               + std::to_string(columnCount_) + " columns");
    // SQLite numbers parameters from 1.
    int index = 1;
    for (const Value& value : values) {
        int rc = SQLITE_OK;
        switch (value.kind) {
        case Value::Kind::Null: rc = sqlite3_bind_null(statement_, index); break;
        case Value::Kind::Integer: rc = sqlite3_bind_int64(statement_, index, value.integer); break;
        case Value::Kind::Real: rc = sqlite3_bind_double(statement_, index, value.real); break;
        case Value::Kind::Text:
            // SQLITE_TRANSIENT makes SQLite copy the text; blobs below use SQLITE_STATIC, so their
            // bytes must stay alive until the step.
            rc = sqlite3_bind_text(statement_, index, value.text.data(), static_cast<int>(value.text.size()),
                                   SQLITE_TRANSIENT);
            break;
        case Value::Kind::Blob:
            rc = sqlite3_bind_blob(statement_, index, value.blob->data(), static_cast<int>(value.blob->size()),
                                   SQLITE_STATIC);
            break;
        }
        if (rc != SQLITE_OK)
            fail(db_.handle(), "cannot bind value " + std::to_string(index) + " for " + table_);
        ++index;
    }
    if (sqlite3_step(statement_) != SQLITE_DONE)
        fail(db_.handle(), "insert into " + table_ + " failed");
    // Resetting lets the same statement insert the next row; each call rebinds every parameter.
    sqlite3_reset(statement_);
}

} // namespace sampledb
