// AttendanceCache: the two cache tables and the moments they were last rebuilt.
#include "writer/AttendanceCache.h"

#include "foundation/TaskLog.h"
#include "foundation/XDateTime.h"
#include "foundation/XException.h"
#include "writer/AttendanceCacheSql.h"

using cachesql::Described;
using cachesql::ValueColumn;

namespace {

constexpr const char* CreateTableFormat =
    "CREATE TABLE %s (%s VARCHAR(100), %s DATETIME, %s VARCHAR(100), %s VARCHAR(100), %s VARCHAR(100), "
    "%s VARCHAR(100), %s VARCHAR(100), %s VARCHAR(100), %s VARCHAR(100), %s VARCHAR(10), %s VARCHAR(100), "
    "%s VARCHAR(100), PRIMARY KEY (%s, %s, %s, %s))";

bool IsCacheTable(const QString& table)
{
    return table == QLatin1String(AttendanceTable::Daily) || table == QLatin1String(AttendanceTable::Period);
}

} // namespace

void AttendanceCache::CreateCacheTable(const QString& name)
{
    if (!IsCacheTable(name))
        return;
    const std::string table = name.toStdString();
    const char* value = ValueColumn(name);
    try {
        db_.Execute(CreateTableFormat, table.c_str(), "stdkey", "attdate", value, "reason", "excused", "absent",
                    "tardy", "truant", "discipline", "header", "oldcode", "newcode", "stdkey", "attdate", value,
                    "header");
    } catch (const XException& error) {
        Log(8, QStringLiteral("Attendance: Create Table Failed: ") + name + QStringLiteral(": ") +
                   QString::fromLocal8Bit(error.what()),
            "CreateCacheTable");
    }
}

bool AttendanceCache::CacheTableExists(const QString& name)
{
    // A cache that cannot answer is no cache without the table: taken as "absent", an update would
    // skip its export and look like a run that found no changes.
    try {
        sqlite::Query query(db_, "SELECT * FROM sqlite_master WHERE type='table' AND name=?");
        query.Bind(1, name.toStdString());
        return query.Step();
    } catch (const XException& error) {
        Log(3, QStringLiteral("Attendance: could not check the cache table ") + name + QStringLiteral(": ") +
                   QString::fromLocal8Bit(error.what()),
            "CacheTableExists");
        throw;
    }
}

bool AttendanceCache::UpdateIsDue(const QString& element)
{
    const char* method = "UpdateIsDue";
    try {
        sqlite::Query query(db_, "SELECT UPDATED FROM UPDATECONFIG WHERE ELEMENT=?");
        Log(9, QStringLiteral("UpdateConfig Query: ") + Described(query.SQL(), {element.toStdString()}), method);
        query.Bind(1, element.toStdString());
        XDateTime updated;
        while (query.Step()) {
            const char* text = query.StringColumn("UPDATED");
            updated = XDateTime();
            updated.ParseIso(text ? text : "");
        }
        // A null moment counts from midnight of day 0, so a table never updated is always due.
        updated.AddSpan(0, 12, 0, 0, 0);
        return XDateTime::Now() > updated;
    } catch (const XException& error) {
        Log(8, QStringLiteral("Check SQLite Update Date: ") + QString::fromLocal8Bit(error.what()), method);
        return true;
    }
}

void AttendanceCache::DropCacheTable(const QString& name)
{
    if (!UpdateIsDue(name) || !IsCacheTable(name))
        return;
    // A table left standing would keep its rows marked as exported, and the update that should carry
    // every record since the school start would leave them out: a failure ends the run.
    try {
        statements_.erase(name);
        db_.Execute("DROP TABLE IF EXISTS %s", name.toStdString().c_str());
    } catch (const XException& error) {
        Log(3, QStringLiteral("Failed to Drop table: ") + name + QStringLiteral(": ") + QString::fromLocal8Bit(error.what()),
            "DropCacheTable");
        throw;
    }
}
