// AttendanceCache: the cache's life, the rows a load stores, and the state of one run. The file
// (AttendanceCacheFile.cpp), its tables (AttendanceCacheTables.cpp), the load from the source
// (AttendanceLoad.cpp) and the export from the cache (AttendanceCacheExport.cpp) have files of their own.
#include "writer/AttendanceCache.h"

#include "foundation/TaskLog.h"
#include "foundation/XException.h"
#include "writer/AttendanceCacheSql.h"

#include <sqlite3.h>

#include <array>
#include <initializer_list>
#include <optional>
#include <string_view>

using cachesql::Described;
using cachesql::Run;
using cachesql::ValueColumn;

namespace {

// Outside text with every single quote removed, as the destination application has always had it.
XString WithoutQuotes(XString text)
{
    text.DeleteChars("'");
    return text;
}

std::string CacheDate(const XDate& date)
{
    return date.Format("yyyy-mm-dd").Std();
}

bool HasQuote(const AttendanceRecord& record)
{
    for (const XString* text : {&record.stdkey, &record.value, &record.code, &record.reason, &record.excused,
                                &record.absent, &record.tardy, &record.truant, &record.discipline})
        if (text->View().find('\'') != std::string_view::npos)
            return true;
    return false;
}

// The record with every single quote taken out of its texts (see WithoutQuotes).
AttendanceRecord Unquoted(AttendanceRecord record)
{
    for (XString* text : {&record.stdkey, &record.value, &record.code, &record.reason, &record.excused, &record.absent,
                          &record.tardy, &record.truant, &record.discipline})
        *text = WithoutQuotes(*text);
    return record;
}

// The record as stored: the given one itself unless a single quote has to go, which is rare.
const AttendanceRecord& Unquoted(const AttendanceRecord& given, std::optional<AttendanceRecord>& copy)
{
    if (!HasQuote(given))
        return given;
    copy = Unquoted(AttendanceRecord(given));
    return *copy;
}

// The parameters of the insert and of the upsert, in their order; date is the record's date as the
// cache writes it.
std::array<std::string_view, 11> InsertValues(const AttendanceRecord& record, std::string_view date)
{
    return {record.stdkey.View(), date,                  record.reason.View(), record.excused.View(),
            record.absent.View(), record.tardy.View(),   record.truant.View(), record.discipline.View(),
            record.value.View(),  record.header.View(),  record.code.View()};
}

// Whether a failed row statement concerns that row alone: the cache refused its content (a key or
// check constraint, a type, its size). Such a row is logged and skipped. Any other failure (a full
// disk, an I/O error, a read-only, locked or damaged file) would fail every row after it just the
// same, while the run went on to report success and save a later update date, so those days would
// never be exported: it ends the load instead.
bool RefusesOnlyThisRow(const XException& error)
{
    const auto* sql = dynamic_cast<const sqlite::SqlError*>(&error);
    if (!sql)
        return false;
    switch (sql->ResultCode() & 0xff) {
    case SQLITE_CONSTRAINT:
    case SQLITE_MISMATCH:
    case SQLITE_TOOBIG:
        return true;
    default:
        return false;
    }
}

} // namespace

AttendanceCache::AttendanceCache(TaskLog& log) : log_(log)
{
    ResetRunState();
}

AttendanceCache::~AttendanceCache()
{
    AbandonExport();
    FinalizeStatements();
}

void AttendanceCache::Log(int level, const QString& text, const char* method) const
{
    log_.writeTaskLog(level, text, QString::fromLatin1(method));
}

// --- Rows --------------------------------------------------------------------------------------------

void AttendanceCache::BlankNewCodeInSQLiteDB(const QString& table, const XDate& fromDate)
{
    try {
        ValueColumn(table); // raises for any other table name
        sqlite::Query query(db_, sqlite::Format("UPDATE %s SET newcode='' WHERE attdate >= ?", table.toStdString().c_str()));
        // Text order is date order for "yyyy-mm-dd"; a null date is empty text and blanks every row.
        Run(query, {CacheDate(fromDate)});
    } catch (const XException& error) {
        Log(8, QStringLiteral("Attendance::BlankNewCodeInSQLiteDB: ") + QString::fromLocal8Bit(error.what()),
            "BlankNewCodeInSQLiteDB");
        // Unblanked rows would hide the records deleted at the source since the last update.
        if (!RefusesOnlyThisRow(error))
            throw;
    }
}

AttendanceCache::RowStatements& AttendanceCache::StatementsFor(const QString& table)
{
    std::unique_ptr<RowStatements>& statements = statements_[table];
    if (!statements) {
        const std::string name = table.toStdString();
        const char* value = ValueColumn(table);
        auto prepared = std::make_unique<RowStatements>();
        const char* updateFormat = "UPDATE %s SET %s=?, excused=?, absent=?, tardy=?, truant=?, discipline=? "
                                   "WHERE stdkey=? AND attdate=? AND %s=? AND header=?";
        prepared->update = std::make_unique<sqlite::Query>(db_, sqlite::Format(updateFormat, name.c_str(), "newcode", value));
        prepared->clearOldCode =
            std::make_unique<sqlite::Query>(db_, sqlite::Format(updateFormat, name.c_str(), "oldcode", value));
        prepared->insert = std::make_unique<sqlite::Query>(
            db_, sqlite::Format("INSERT INTO %s (stdkey, attdate, reason, excused, absent, tardy, truant, discipline, "
                                "%s, header, newcode) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
                                name.c_str(), value));
        try {
            prepared->upsert = std::make_unique<sqlite::Query>(
                db_, sqlite::Format("INSERT INTO %s (stdkey, attdate, reason, excused, absent, tardy, truant, discipline, "
                                    "%s, header, newcode) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?) ON CONFLICT (stdkey, "
                                    "attdate, %s, header) DO UPDATE SET newcode=excluded.newcode, "
                                    "excused=excluded.excused, absent=excluded.absent, tardy=excluded.tardy, "
                                    "truant=excluded.truant, discipline=excluded.discipline",
                                    name.c_str(), value, value));
        } catch (const XException&) {
            // A table without the cache's primary key cannot take an upsert: its rows take the update
            // and the insert.
        }
        statements = std::move(prepared);
    }
    return *statements;
}

void AttendanceCache::FinalizeStatements() noexcept
{
    statements_.clear();
}

void AttendanceCache::RowFailed(const char* method, const char* operation, const QString& statement,
                                const XException& error)
{
    const QString prefix = QStringLiteral("Attendance: ") + QLatin1String(operation) + QStringLiteral(": ");
    Log(8, prefix + statement, method);
    Log(8, prefix + QString::fromLocal8Bit(error.what()), method);
    if (!RefusesOnlyThisRow(error))
        throw; // the error being handled by the caller
}

void AttendanceCache::UpdateRow(const QString& table, const AttendanceRecord& given)
{
    std::optional<AttendanceRecord> copy;
    const AttendanceRecord& record = Unquoted(given, copy);
    const std::string date = CacheDate(record.date);
    // A new code: one upsert does what an update that finds no row and the insert after it did, with
    // half the statements for every row of a first load. The update leaves the reason alone; so does
    // the upsert's update.
    if (!record.code.IsEmpty()) {
        const std::array<std::string_view, 11> values = InsertValues(record, date);
        sqlite::Query* upsert = nullptr;
        try {
            if ((upsert = StatementsFor(table).upsert.get())) {
                Run(*upsert, values);
                return;
            }
        } catch (const XException& error) {
            RowFailed("UpdateRow", "Update Row", Described(upsert ? upsert->SQL() : std::string(), values), error);
            return;
        }
    }
    const std::initializer_list<std::string_view> values = {
        record.code.View(),   record.excused.View(),    record.absent.View(), record.tardy.View(),
        record.truant.View(), record.discipline.View(), record.stdkey.View(), date,
        record.value.View(),  record.header.View()};
    const sqlite::Query* running = nullptr;
    bool missing = false;
    try {
        RowStatements& statements = StatementsFor(table);
        running = statements.update.get();
        missing = Run(*statements.update, values) == 0;
        if (!missing && record.code.IsEmpty()) {
            running = statements.clearOldCode.get();
            Run(*statements.clearOldCode, values);
        }
    } catch (const XException& error) {
        RowFailed("UpdateRow", "Update Row", Described(running ? running->SQL() : std::string(), values), error);
    }
    if (missing)
        InsertUnquoted(table, record);
}

void AttendanceCache::InsertRow(const QString& table, const AttendanceRecord& record)
{
    InsertUnquoted(table, Unquoted(record));
}

void AttendanceCache::InsertUnquoted(const QString& table, const AttendanceRecord& record)
{
    if (record.code.IsEmpty())
        return;
    const std::string date = CacheDate(record.date);
    const std::array<std::string_view, 11> values = InsertValues(record, date);
    const sqlite::Query* insert = nullptr;
    try {
        RowStatements& statements = StatementsFor(table);
        insert = statements.insert.get();
        Run(*statements.insert, values);
    } catch (const XException& error) {
        RowFailed("InsertRow", "Insert Row", Described(insert ? insert->SQL() : std::string(), values), error);
    }
}

// --- Run state ---------------------------------------------------------------------------------------

void AttendanceCache::SetCurrentTable(const QString& table, bool extendEnd)
{
    currentTable_ = table;
    extendEnd_ = extendEnd;
}

bool AttendanceCache::BlankOncePerRun(const QString& table, const XDate& fromDate)
{
    if (!blankedTables_.insert(table).second)
        return false;
    // Done by the load, in its transaction: a load that fails leaves the new codes as they were.
    pendingBlanks_[table] = fromDate;
    return true;
}

void AttendanceCache::ResetRunState()
{
    currentTable_.clear();
    extendEnd_ = false;
    blankedTables_.clear();
    pendingBlanks_.clear();
    dailyHeaders_ = QStringList{QStringLiteral("AttTimeFrameRef")};
    periodHeaders_.clear();
}
