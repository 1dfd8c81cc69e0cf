// AttendanceCache: the export of changed rows into the update file, and the transactions that keep
// the cache's marks and the update file together.
#include "writer/AttendanceCache.h"

#include "foundation/TaskLog.h"
#include "foundation/XException.h"
#include "writer/AttendanceCacheSql.h"

using cachesql::Described;
using cachesql::Run;
using cachesql::ValueColumn;

void AttendanceCache::HoldChangesUntilCommit()
{
    if (transaction_ == Transaction::None) {
        db_.Execute("begin transaction");
        transaction_ = Transaction::Loads;
    }
    holdUntilCommit_ = true;
}

void AttendanceCache::CommitLoads()
{
    if (transaction_ != Transaction::Loads || holdUntilCommit_)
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
    if (holdUntilCommit_ && transaction_ == Transaction::Loads) {
        transaction_ = Transaction::Export; // the marks join the run's transaction
        return;
    }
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
    if (transaction_ == Transaction::None || (transaction_ == Transaction::Loads && !holdUntilCommit_))
        return;
    try {
        db_.Execute("commit transaction");
        transaction_ = Transaction::None;
        holdUntilCommit_ = false;
    } catch (const XException& error) {
        if (holdUntilCommit_) {
            // The run's whole change of the cache: without it the run cannot stand.
            AbandonExport();
            throw;
        }
        // The rows then count as not exported and go out again with the next update: a repeat, not a loss.
        Log(3, QStringLiteral("Attendance: Exported rows could not be marked: ") + QString::fromLocal8Bit(error.what()),
            "CommitExport");
        AbandonExport();
    }
}

void AttendanceCache::AbandonExport() noexcept
{
    holdUntilCommit_ = false;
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
