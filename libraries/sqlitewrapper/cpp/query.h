#pragma once

#include "libraries/sqlitewrapper/cpp/sqlformat.h"

#include <memory>
#include <string>
#include <string_view>

namespace sqlite {

class Database;
class QueryImp;

// One prepared statement on a Database. Usage: construct (or Prepare), Step until it returns false,
// read columns by name after each true Step; the statement is finalized on destruction. A query
// must be finalized (or destroyed) before its database is closed. Every failure raises a SqlError
// whose place names the operation ("sqlite::Query::Step", ...).
class Query
{
public:
    // Copies sql and, when it is not empty, prepares it at once. The database must outlive the query.
    explicit Query(Database& database, std::string_view sql = {});
    Query(const Query&) = delete;
    Query& operator=(const Query&) = delete;
    // Finalizes a remaining statement; a failure there is swallowed, so destruction never raises.
    ~Query();

    // Replaces the SQL text and prepares its first command (the callers pass one per statement).
    // Text without a command (empty, comments only) raises "no statement to prepare" (code 101).
    void Prepare(std::string_view sql);

    // Formats with SQLite's printf (see sqlite::Format: "%q" for outside text), then prepares.
    template <class... Args>
        requires(sizeof...(Args) > 0 && (detail::IsPrintfArgument<Args> && ...))
    void Prepare(const char* format, Args... args)
    {
        Prepare(Format(format, args...));
    }

    // Runs the statement to its next row: true when a row is available, false when it is done
    // (a command that returns no rows, such as an INSERT, runs once and gives false).
    bool Step();

    // Finalizes the statement; SQLite reports here again the error of a failed Step.
    void Finalize();

    // Binds text to the 1-based parameter index ("?" in the SQL) of the prepared statement; SQLite
    // keeps its own copy. Values from outside the program reach SQL this way, never as SQL text.
    void Bind(int index, std::string_view text);
    // Bind without the copy, for statements run once per row: the text must stay unchanged until the
    // statement is reset (Reset clears the bindings).
    void BindUncopied(int index, std::string_view text);
    // Binds SQL NULL.
    void BindNull(int index);
    // Rewinds the statement so that it can run again with new bindings; the bindings are cleared.
    void Reset();
    // Rows changed by the last INSERT, UPDATE or DELETE run on this statement's connection.
    int Changes() const;

    // Index of the result column named name, compared without regard to ASCII letter case; the
    // first match wins. No match raises "Request for non-existent column "<name>"" (code −1).
    int FindColumn(std::string_view name);

    // The current row's value of the named column as text, or nullptr for SQL NULL. The text stays
    // valid until the next Step, Prepare or Finalize.
    const char* StringColumn(std::string_view name);
    // The same for the 0-based result column index (FindColumn gives it once for a whole result);
    // an index outside the result reads as NULL.
    const char* StringColumn(int index);

    // The SQL text last given, or empty text.
    const std::string& SQL() const noexcept;

private:
    std::unique_ptr<QueryImp> imp_;
};

} // namespace sqlite
