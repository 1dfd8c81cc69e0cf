/*
 * Opens a SQLite file read-only and returns query results as text so tests can compare strings.
 * rows steps a prepared statement to its end, and value takes the first cell of what rows returns.
 * The reader owns the connection, closes it in the destructor and cannot be copied, so the
 * connection is closed only once.
 */
#pragma once

#include <sqlite3.h>

#include <stdexcept>
#include <string>
#include <vector>

// A read-only view of a generated sample database for assertions: each row as texts, NULL as "<null>".
class SqliteReader {
public:
    explicit SqliteReader(const std::string& path)
    {
        if (sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
            // A failed open still usually gives a handle that carries the error text and must be
            // closed; it is null only when SQLite could not allocate one.
            std::string message = db_ ? sqlite3_errmsg(db_) : "out of memory";
            sqlite3_close(db_);
            throw std::runtime_error("cannot open " + path + ": " + message);
        }
    }
    ~SqliteReader() { sqlite3_close(db_); }
    SqliteReader(const SqliteReader&) = delete;
    SqliteReader& operator=(const SqliteReader&) = delete;

    std::vector<std::vector<std::string>> rows(const std::string& sql) const
    {
        sqlite3_stmt* statement = nullptr;
        if (sqlite3_prepare_v2(db_, sql.c_str(), -1, &statement, nullptr) != SQLITE_OK)
            throw std::runtime_error(std::string(sqlite3_errmsg(db_)) + " in: " + sql);
        std::vector<std::vector<std::string>> result;
        int rc = SQLITE_OK;
        while ((rc = sqlite3_step(statement)) == SQLITE_ROW) {
            std::vector<std::string> row;
            // The text pointer is null only for SQL NULL. The length comes from
            // sqlite3_column_bytes, so blob data with zero bytes is kept whole; sourcePhoto in the
            // photo tests relies on this.
            for (int i = 0; i < sqlite3_column_count(statement); ++i) {
                const auto* text = sqlite3_column_text(statement, i);
                row.push_back(text ? std::string(reinterpret_cast<const char*>(text),
                                                 std::size_t(sqlite3_column_bytes(statement, i)))
                                   : "<null>");
            }
            result.push_back(std::move(row));
        }
        // The statement is finalized before the status check, so the throw below cannot leak it.
        sqlite3_finalize(statement);
        if (rc != SQLITE_DONE)
            throw std::runtime_error(std::string(sqlite3_errmsg(db_)) + " in: " + sql);
        return result;
    }

    std::string value(const std::string& sql) const
    {
        const auto result = rows(sql);
        // No row, or a row with no columns, throws rather than giving an empty string; a NULL
        // first cell comes back as "<null>".
        if (result.empty() || result.front().empty())
            throw std::runtime_error("no value from: " + sql);
        return result.front().front();
    }

private:
    sqlite3* db_ = nullptr;
};
