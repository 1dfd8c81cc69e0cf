#pragma once

// Internal to the wrapper: the statement handle and its SQL text behind sqlite::Query.

#include <string>
#include <string_view>

struct sqlite3_stmt;

namespace sqlite {

class Database;

class QueryImp
{
public:
    QueryImp(Database& database, std::string_view sql) : database_(database), sql_(sql) {}
    QueryImp(const QueryImp&) = delete;
    QueryImp& operator=(const QueryImp&) = delete;
    ~QueryImp();

    void SetSql(std::string_view sql);
    const std::string& Sql() const noexcept { return sql_; }

    // Prepares the next command of the SQL text; false when none is left.
    bool prepare();
    // Finalizes and forgets the statement; raises SQLite's result when testResult is set.
    void finalize(bool testResult);

    // The statement, after raising "No prepared statement" with place when there is none.
    sqlite3_stmt* Statement(const char* place) const;
    int find_column(std::string_view name);

private:
    Database& database_;
    sqlite3_stmt* stmt_ = nullptr;
    std::string sql_;
    std::size_t tail_ = 0; // offset into sql_ of the text not prepared yet
};

} // namespace sqlite
