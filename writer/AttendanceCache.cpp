#include "writer/AttendanceCache.h"

#include "foundation/TaskLog.h"
#include "foundation/XDateTime.h"
#include "foundation/XException.h"
#include "foundation/XPathSpec.h"

#include <QFile>
#include <QFileInfo>

#include <sqlite3.h>

#include <array>
#include <initializer_list>
#include <optional>
#include <string_view>

namespace {

constexpr const char* CreateTableFormat =
    "CREATE TABLE %s (%s VARCHAR(100), %s DATETIME, %s VARCHAR(100), %s VARCHAR(100), %s VARCHAR(100), "
    "%s VARCHAR(100), %s VARCHAR(100), %s VARCHAR(100), %s VARCHAR(100), %s VARCHAR(10), %s VARCHAR(100), "
    "%s VARCHAR(100), PRIMARY KEY (%s, %s, %s, %s))";


QString ToQString(const std::string& text)
{
    return QString::fromLatin1(text.data(), qsizetype(text.size()));
}

bool IsCacheTable(const QString& table)
{
    return table == QLatin1String(AttendanceTable::Daily) || table == QLatin1String(AttendanceTable::Period);
}

// The third column: the time frame of a daily record, the period or section of a period record.
// Only the two cache tables ever reach SQL text as names.
const char* ValueColumn(const QString& table)
{
    if (table == QLatin1String(AttendanceTable::Daily))
        return "timeframe";
    if (table == QLatin1String(AttendanceTable::Period))
        return "perkey";
    XException::Raise(0, "Not an attendance cache table: %s", table.toLatin1().constData());
}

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

// The row statements of one cache table, prepared on first use and kept for the connection's life.
struct AttendanceCache::RowStatements
{
    std::unique_ptr<sqlite::Query> update;
    std::unique_ptr<sqlite::Query> clearOldCode;
    std::unique_ptr<sqlite::Query> insert;
    std::unique_ptr<sqlite::Query> upsert; // null when the table cannot take one
};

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

void AttendanceCache::SetImportFolder(const QString& folder)
{
    importFolder_ = folder;
    if (!importFolder_.isEmpty() && !importFolder_.endsWith(QLatin1Char('/')) &&
        !importFolder_.endsWith(QLatin1Char('\\')))
        importFolder_ += QLatin1Char('/');
}

QString AttendanceCache::DatabasePath() const
{
    return db_.IsOpen() ? QFile::decodeName(QByteArray::fromStdString(db_.FileName())) : QString();
}

// --- The database file ----------------------------------------------------------------------------

bool AttendanceCache::SetAttendanceDatabase(const QString& folder)
{
    const char* method = "SetAttendanceDatabase";
    QString base = folder;
    if (base.isEmpty() || !QFileInfo(base).isDir()) {
        Log(8, QStringLiteral("Folder does not exist") + folder + QStringLiteral(" trying: ") + importFolder_, method);
        base = importFolder_;
    }
    if (!base.endsWith(QLatin1Char('/')))
        base += QLatin1Char('/');
    XPathSpec cacheFolder(QFile::encodeName(base + QStringLiteral("Attendance/")).toStdString());
    cacheFolder.Create();
    XPathSpec cacheFile = cacheFolder;
    cacheFile.Append("Attendance.db");

    if (db_.IsOpen())
        return true;
    try {
        OpenCacheFile(cacheFile.Path());
    } catch (const XException& error) {
        Log(8, QStringLiteral("Set Database: ") + QString::fromLocal8Bit(error.what()), method);
        Log(8, QStringLiteral("Tried to set: ") + folder + QStringLiteral(" tried: ") + ToQString(cacheFile.Path()),
            method);
        return false;
    }
    return true;
}

void AttendanceCache::DeleteAttendanceDatabase()
{
    try {
        AbandonExport();
        FinalizeStatements();
        db_.Close();
        const std::string file = QFile::encodeName(importFolder_ + QStringLiteral("Attendance/Attendance.db")).toStdString();
        // A journal left by an interrupted run would be played into the next cache of that name.
        for (const char* suffix : {"", "-journal", "-wal", "-shm"})
            XPathSpec(file + suffix).Delete();
    } catch (const XException&) {
        Log(8, QStringLiteral("Attendance: Database could not be deleted"), "DeleteAttendanceDatabase");
    }
}

// --- Tables ------------------------------------------------------------------------------------------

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
    try {
        sqlite::Query query(db_, "SELECT * FROM sqlite_master WHERE type='table' AND name=?");
        query.Bind(1, name.toStdString());
        return query.Step();
    } catch (const XException& error) {
        Log(8, QStringLiteral("SQLite: Create Table Failed: ") + name + QStringLiteral(": ") +
                   QString::fromLocal8Bit(error.what()),
            "CacheTableExists");
        return false;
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
    try {
        statements_.erase(name);
        db_.Execute("DROP TABLE %s", name.toStdString().c_str());
    } catch (const XException& error) {
        Log(3, QStringLiteral("Failed to Drop table: ") + name + QStringLiteral(": ") + QString::fromLocal8Bit(error.what()),
            "DropCacheTable");
    }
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

// --- Export from the cache ---------------------------------------------------------------------------

void AttendanceCache::CommitLoads()
{
    if (transaction_ != Transaction::Loads)
        return;
    try {
        db_.Execute("commit transaction");
        transaction_ = Transaction::None;
    } catch (const XException&) {
        AbandonExport();
        throw;
    }
}

void AttendanceCache::BeginExport()
{
    if (transaction_ == Transaction::Export)
        return;
    CommitLoads();
    try {
        db_.Execute("begin transaction");
        transaction_ = Transaction::Export;
    } catch (const XException& error) {
        // Without the transaction each mark stands on its own, as it would have anyway.
        Log(4, QStringLiteral("Attendance: Export transaction not started: ") + QString::fromLocal8Bit(error.what()),
            "BeginExport");
    }
}

void AttendanceCache::CommitExport()
{
    if (transaction_ != Transaction::Export)
        return;
    try {
        db_.Execute("commit transaction");
        transaction_ = Transaction::None;
    } catch (const XException& error) {
        // The rows then count as not exported and go out again with the next update: a repeat, not a loss.
        Log(3, QStringLiteral("Attendance: Exported rows could not be marked: ") + QString::fromLocal8Bit(error.what()),
            "CommitExport");
        AbandonExport();
    }
}

void AttendanceCache::AbandonExport() noexcept
{
    if (transaction_ == Transaction::None)
        return;
    transaction_ = Transaction::None;
    try {
        db_.Execute("rollback transaction");
    } catch (...) {
        // SQLite rolls an unfinished transaction back when the connection closes.
    }
}

AttendanceCache::ExportResult AttendanceCache::ExportChangedRows(
    const QString& table, const QString& headerName, const std::function<bool(const XString&)>& keep,
    const std::function<void(const CachedAttendanceRow&)>& write, QString& lastUpdate)
{
    const std::string name = table.toStdString();
    const char* value = ValueColumn(table);
    // Rows stored without a header name belong to the table's default one.
    const bool isDefault = headerName == QLatin1String(table == QLatin1String(AttendanceTable::Daily) ? "AttTimeFrameRef"
                                                                                                      : "AttPerRef");
    const char* headerTest = isDefault ? "(header = ? OR header = '')" : "header = ?";
    sqlite::Query select(db_, sqlite::Format("SELECT stdkey, attdate, reason, excused, absent, tardy, truant, "
                                             "discipline, %s, oldcode, newcode FROM %s WHERE newcode IS NOT NULL AND "
                                             "(newcode <> oldcode OR oldcode IS NULL) AND %s",
                                             value, name.c_str(), headerTest));
    const std::string header = headerName.toStdString();
    Log(9, QStringLiteral("Attendance Query: ") + Described(select.SQL(), {header}), "ExportChangedRows");
    select.Bind(1, header);

    // Columns by their place in the select list above.
    enum { StdKey, AttDate, Reason, Excused, Absent, Tardy, Truant, Discipline, Value, OldCode, NewCode };
    const auto text = [&select](int column) {
        const char* found = select.StringColumn(column);
        return XString(found ? found : "");
    };
    ExportResult result;
    if (!keep) {
        // Every selected row is written, so one statement over the same condition marks them all
        // once the rows are out: the select reads no row that a mark has already changed.
        while (select.Step()) {
            write(CachedAttendanceRow{text(StdKey), text(AttDate), text(Value), text(NewCode), text(Reason),
                                      text(Excused), text(Absent), text(Tardy), text(Truant), text(Discipline)});
            ++result.total;
            ++result.written;
        }
        if (result.written == 0)
            return result;
        try {
            sqlite::Query markAll(db_, sqlite::Format("UPDATE %s SET oldcode=newcode WHERE newcode IS NOT NULL AND "
                                                      "(newcode <> oldcode OR oldcode IS NULL) AND %s",
                                                      name.c_str(), headerTest));
            lastUpdate = Described(markAll.SQL(), {header});
            Run(markAll, {header});
        } catch (const XException&) {
            result.markFailed = true;
        }
        return result;
    }

    sqlite::Query mark(db_, sqlite::Format("UPDATE %s SET oldcode=newcode WHERE stdkey=? AND attdate=? AND %s=? AND "
                                           "newcode=? AND %s",
                                           name.c_str(), value, headerTest));
    // The text of the last mark statement is only read after the loop, so it is described once, from
    // the last row's values, and not for every row.
    std::string lastKey, lastDate, lastValue, lastCode;
    bool marked = false;
    const auto describeLastMark = [&] {
        if (marked)
            lastUpdate = Described(mark.SQL(), {lastKey, lastDate, lastValue, lastCode, header});
    };
    try {
        while (select.Step()) {
            CachedAttendanceRow row{text(StdKey), text(AttDate), text(Value), text(NewCode), text(Reason),
                                    text(Excused), text(Absent), text(Tardy), text(Truant), text(Discipline)};
            ++result.total;
            if (!keep(row.stdkey))
                continue;
            write(row);
            ++result.written;
            if (result.markFailed)
                continue;
            lastKey = row.stdkey.Std();
            lastDate = row.attdate.Std();
            lastValue = row.value.Std();
            lastCode = row.newcode.Std();
            marked = true;
            try {
                Run(mark, {lastKey, lastDate, lastValue, lastCode, header});
            } catch (const XException&) {
                result.markFailed = true;
            }
        }
    } catch (...) {
        describeLastMark();
        throw;
    }
    describeLastMark();
    return result;
}
