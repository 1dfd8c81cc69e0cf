#pragma once
// What the attendance cache's source files share: the text of the cache's SQL for the log, the
// cache tables' value column, running a bound statement, and a table's prepared row statements.

#include "foundation/XException.h"
#include "libraries/sqlitewrapper/cpp/database.h"
#include "writer/AttendanceCache.h"

#include <QString>

#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>

namespace cachesql {

// 8-bit text of the cache (its SQL, its values) for the log.
inline QString ToQString(const std::string& text)
{
    return QString::fromLatin1(text.data(), qsizetype(text.size()));
}

// The third column: the time frame of a daily record, the period or section of a period record.
// Only the two cache tables ever reach SQL text as names.
inline const char* ValueColumn(const QString& table)
{
    if (table == QLatin1String(AttendanceTable::Daily))
        return "timeframe";
    if (table == QLatin1String(AttendanceTable::Period))
        return "perkey";
    XException::Raise(0, "Not an attendance cache table: %s", table.toLatin1().constData());
}

// A bound statement for the log: its SQL and the values in parameter order.
template <class Values = std::initializer_list<std::string_view>>
QString Described(const std::string& sql, const Values& values)
{
    QString text = ToQString(sql) + QStringLiteral(" with (");
    bool first = true;
    for (const std::string_view value : values) {
        if (!first)
            text += QStringLiteral(", ");
        text += QLatin1Char('\'') + ToQString(std::string(value)) + QLatin1Char('\'');
        first = false;
    }
    return text + QLatin1Char(')');
}

// Runs a prepared statement once with the given values and returns the rows it changed. The values
// are bound without a copy: they outlive the run, and the statement is reset (its bindings cleared)
// before it is run again.
template <class Values = std::initializer_list<std::string_view>>
int Run(sqlite::Query& query, const Values& values)
{
    query.Reset();
    int index = 1;
    for (const std::string_view value : values)
        query.BindUncopied(index++, value);
    query.Step();
    const int changed = query.Changes();
    query.Reset();
    return changed;
}

} // namespace cachesql

// The row statements of one cache table, prepared on first use and kept for the connection's life.
struct AttendanceCache::RowStatements
{
    std::unique_ptr<sqlite::Query> update;
    std::unique_ptr<sqlite::Query> clearOldCode;
    std::unique_ptr<sqlite::Query> insert;
    std::unique_ptr<sqlite::Query> upsert; // null when the table cannot take one
};
