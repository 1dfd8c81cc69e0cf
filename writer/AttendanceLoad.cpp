// The load of one attendance source routine into the cache: its query read window by window, each
// row mapped onto a cache record through the names of its header fields.
#include "writer/AttendanceCache.h"

#include "foundation/TaskLog.h"
#include "foundation/XException.h"
#include "writer/AttendanceQuery.h"
#include "writer/AttendanceWindow.h"
#include "writer/ExportColumn.h"
#include "writer/SISExpHeader.h"

#include <charconv>
#include <map>

namespace {

// The log tag of the load's messages, HeaderWarning's included.
constexpr const char* Method = "WriteAttendanceTable";


// A range of periods or time slots, read from a start and an end column.
struct Range
{
    // Set by any start or end column; a row with a range is then stored once per number from start
    // to end instead of once. The last bound column read decides header: "AttPerRef" for period
    // bounds, "AttTimeSlot" for time-slot bounds.
    bool seen = false;
    XString start;
    XString end;
    QString header;
};

// Digits only; empty text counts as 0. False for anything else, or a number too large to count up to.
bool ReadRangeBound(const XString& text, std::uint64_t& value)
{
    // Reset first, so an empty bound yields 0: an empty start with end "3" gives the numbers 0 to
    // 3.
    value = 0;
    if (text.IsEmpty())
        return true;
    if (!text.IsDigits())
        return false;
    // from_chars reports result_out_of_range for a number above 18446744073709551615, and the end
    // check requires that every character was read.
    const auto [end, error] = std::from_chars(text.Data(), text.Data() + text.Length(), value);
    return error == std::errc() && end == text.Data() + text.Length();
}

// Keeps the header lists free of duplicates in first-seen order; it runs for every row, and the
// lists hold only the few header names of the loads.
void AddOnce(QStringList& list, const QString& name)
{
    if (!list.contains(name))
        list.append(name);
}

// "0" makes the record not excused for an excused-kind column, anything else excused.
XString ExcusedFrom(const XString& text, bool excusedKind)
{
    // Traced: ExcusedAbsent "0" gives zero == excusedKind, so "N"; UnexcusedAbsent "0" gives "Y";
    // UnexcusedAbsent "1" gives "N".
    const bool zero = text == "0";
    return (zero != excusedKind) ? XString("Y") : XString("N");
}

} // namespace

void AttendanceCache::HeaderWarning(const QString& text)
{
    // Only the first warning is logged while headerWarning_ is true: clearing it before logging
    // silences every later unsupported or untested header, whichever row or column it comes from.
    if (!headerWarning_)
        return;
    headerWarning_ = false;
    Log(4, text, Method);
}

// What one load column fills in a cache record; a header name missing from LoadColumns' table is
// Unsupported.
enum class AttendanceCache::LoadSlot : unsigned char
{
    StdKey,
    Date,
    Period,    // a period, section or time slot: the row's value under the column's own header
    TimeFrame, // the row's value under a daily header
    Code,
    Reason,
    StartPeriod,
    EndPeriod,
    StartTimeSlot,
    EndTimeSlot,
    Excused,
    Absent,
    Tardy,
    Truant,
    ExcusedAbsent,
    UnexcusedAbsent,
    ExcusedTardy,
    UnexcusedTardy,
    Discipline,
    Unsupported,
};

// A value column of the load with what it fills in, its header name and that name as cache text:
// decided once per load, since the names do not change from row to row.
struct AttendanceCache::LoadColumn
{
    // Points into *load.columns, so the returned columns are only usable while that column list is
    // neither changed nor destroyed.
    const ExportColumn* column;
    LoadSlot slot;
    QString name;
    XString header;
};

// Matches header names case-insensitively through toUpper, so "AttPerRef" finds ATTPERREF and
// becomes Period; several names share Period. A value column beyond the last header field gets an
// empty name and becomes Unsupported.
std::vector<AttendanceCache::LoadColumn> AttendanceCache::LoadColumns(const AttendanceLoad& load)
{
    static const std::map<QByteArray, LoadSlot> byName = {
        {"ATTSTDREF", LoadSlot::StdKey},
        {"ATTDATE", LoadSlot::Date},
        {"ATTPERREF", LoadSlot::Period},
        {"ATTSECREF", LoadSlot::Period},
        {"ATTTIMESLOT", LoadSlot::Period},
        {"ATTTIMEFRAMEREF", LoadSlot::TimeFrame},
        {"ATTATTCODEREF", LoadSlot::Code},
        {"ATTATTREASONREF", LoadSlot::Reason},
        {"ATTSTARTPERREF", LoadSlot::StartPeriod},
        {"ATTENDPERREF", LoadSlot::EndPeriod},
        {"ATTSTARTTIMESLOT", LoadSlot::StartTimeSlot},
        {"ATTENDTIMESLOT", LoadSlot::EndTimeSlot},
        {"ATTEXCUSED", LoadSlot::Excused},
        {"ATTABS", LoadSlot::Absent},
        {"ATTTARDY", LoadSlot::Tardy},
        {"ATTTRUANT", LoadSlot::Truant},
        {"ATTEXCABS", LoadSlot::ExcusedAbsent},
        {"ATTUNEXCABS", LoadSlot::UnexcusedAbsent},
        {"ATTEXCTARDY", LoadSlot::ExcusedTardy},
        {"ATTUNEXCTARDY", LoadSlot::UnexcusedTardy},
        {"ATTDISCIPLINE", LoadSlot::Discipline},
    };
    std::vector<LoadColumn> columns;
    const std::vector<SISExpHeaderField>& names = load.header->fields;
    for (const ExportColumn& column : *load.columns) {
        if (!column.value)
            continue;
        // Header fields are paired only with columns that have a value function: a column without
        // one is skipped without using up a name, so the third value column takes the third field.
        const std::size_t position = columns.size();
        const QString name = position < names.size() ? names[position].name : QString();
        const auto found = byName.find(name.toUpper().toLatin1());
        columns.push_back(
            LoadColumn{&column, found == byName.end() ? LoadSlot::Unsupported : found->second, name, XString(name)});
    }
    return columns;
}

// Fills one AttendanceRecord from the query's current row, column by column, then stores it in
// currentTable_ through UpdateRow, once, or once per number of a range. dates keeps every date
// text parsed during the load.
void AttendanceCache::StoreRows(const AttendanceLoad& load, const std::vector<LoadColumn>& columns,
                                std::unordered_map<std::string, XDate>& dates)
{
    AttendanceRecord record;
    Range range;
    QByteArray cell;
    for (const LoadColumn& loadColumn : columns) {
        // Cleared so that each column's value starts from an empty buffer.
        cell.clear();
        loadColumn.column->value(*loadColumn.column, cell);
        const XString text(cell);
        const LoadSlot slot = loadColumn.slot;
        const QString& name = loadColumn.name;
        const auto untested = [&] {
            HeaderWarning(QStringLiteral("SQLite Attendance: Untested header: ") + name +
                          QStringLiteral(", please ensure this is tested"));
        };

        switch (slot) {
        case LoadSlot::StdKey:
            record.stdkey = text;
            break;
        case LoadSlot::Date: {
            // Each distinct date text is parsed once per load with load.datePattern: 5000 rows
            // over seven days cost seven parses.
            auto [known, added] = dates.try_emplace(text.Std());
            if (added)
                known->second.Parse(load.datePattern, text.View());
            record.date = known->second;
            break;
        }
        // Period and TimeFrame share record.value and record.header, so when a row has both, the
        // later column wins; the header name goes to the period or the daily header list
        // accordingly.
        case LoadSlot::Period:
            record.value = text;
            record.header = loadColumn.header;
            AddOnce(periodHeaders_, name);
            break;
        case LoadSlot::TimeFrame:
            record.value = text;
            record.header = loadColumn.header;
            AddOnce(dailyHeaders_, name);
            break;
        case LoadSlot::Code:
            record.code = text;
            break;
        case LoadSlot::Reason:
            record.reason = text;
            break;
        case LoadSlot::StartPeriod:
        case LoadSlot::EndPeriod:
        case LoadSlot::StartTimeSlot:
        // The header entered in the lists is the fixed "AttPerRef" or "AttTimeSlot" rather than
        // the column's own name, as the expanded rows are stored under it.
        case LoadSlot::EndTimeSlot: {
            const bool period = slot == LoadSlot::StartPeriod || slot == LoadSlot::EndPeriod;
            range.seen = true;
            range.header = period ? QStringLiteral("AttPerRef") : QStringLiteral("AttTimeSlot");
            AddOnce(period ? periodHeaders_ : dailyHeaders_, range.header);
            (slot == LoadSlot::StartPeriod || slot == LoadSlot::StartTimeSlot ? range.start : range.end) = text;
            break;
        }
        case LoadSlot::Excused:
            record.excused = text;
            break;
        case LoadSlot::Absent:
            record.absent = text;
            break;
        case LoadSlot::Tardy:
            record.tardy = text;
            break;
        case LoadSlot::Truant:
            record.truant = text;
            break;
        // The raw text goes to absent; excused is derived only from non-empty text, so an empty
        // cell leaves an excused set by an earlier column as it was.
        case LoadSlot::ExcusedAbsent:
        case LoadSlot::UnexcusedAbsent:
            record.absent = text;
            if (!text.IsEmpty())
                record.excused = ExcusedFrom(text, slot == LoadSlot::ExcusedAbsent);
            untested();
            break;
        case LoadSlot::ExcusedTardy:
        case LoadSlot::UnexcusedTardy:
            record.tardy = text;
            if (!text.IsEmpty())
                record.excused = ExcusedFrom(text, slot == LoadSlot::ExcusedTardy);
            untested();
            break;
        case LoadSlot::Discipline:
            record.discipline = text;
            untested();
            break;
        // The value is dropped; the row is still stored without it.
        case LoadSlot::Unsupported:
            HeaderWarning(QStringLiteral("SQLite Attendance: Unsupported header: ") + name + QStringLiteral(", skipping."));
            break;
        }
    }

    if (!range.seen) {
        UpdateRow(currentTable_, record);
        return;
    }
    std::uint64_t first = 0;
    std::uint64_t last = 0;
    // A non-numeric or too large bound is logged and raised, ending the load;
    // WriteAttendanceTable's catch then abandons the export.
    if (!ReadRangeBound(range.start, first) || !ReadRangeBound(range.end, last)) {
        Log(3, QStringLiteral("SQLite Attendance: Unsupported header: ") + range.header +
                   QStringLiteral(", cannot continue because Periods or Timeframes are not numeric."),
            Method);
        XException::Raise(0, "SQLite Attendance: Unsupported header: %s, cannot continue.",
                          range.header.toLatin1().constData());
    }
    // The range header replaces any header a Period or TimeFrame column set.
    record.header = XString(range.header);
    // Bounds "2" to "4" store the values "2", "3" and "4"; with start above end nothing is stored.
    // The break matters for last at the largest uint64 value, where ++number would wrap to 0 and
    // the loop would never end.
    for (std::uint64_t number = first; number <= last; ++number) {
        record.value = XString::FromInt64(std::int64_t(number));
        UpdateRow(currentTable_, record);
        if (number == last)
            break; // the largest number has no successor
    }
}

// Requires query, columns and header; reads the source window by window and returns how many
// windows were queried and rows stored.
AttendanceCache::LoadCount AttendanceCache::WriteAttendanceTable(const AttendanceLoad& load)
{
    if (!load.query || !load.columns || !load.header)
        XException::Raise(0, "WriteAttendanceTable: no query, columns or header given.");
    AttendanceQuery& query = *load.query;
    const auto date = [&load](const XDate& value) { return value.Format(load.datePattern).ToLatin1QString(); };

    // NextAttendanceWindow moves this copy on from window to window; load.updateDate keeps its
    // value.
    XDate update = load.updateDate; // the run's own update date does not move
    XDate start;
    XDate end;
    Log(8, QStringLiteral("Update Date is: ") + date(update), Method);
    Log(8, QStringLiteral("startUpdateDate is: ") + date(start), Method);
    Log(8, QStringLiteral("endUpdateDate is: ") + date(end), Method);
    Log(8, QStringLiteral("School Start Date is: ") + date(load.schoolStart), Method);
    Log(8, QStringLiteral("School End Date is: ") + date(load.schoolEnd), Method);

    const std::vector<LoadColumn> columns = LoadColumns(load);
    LoadCount count;
    std::unordered_map<std::string, XDate> dates;
    // The run's loads share one transaction, committed by BeginExport or at the run's end.
    if (transaction_ == Transaction::None) {
        db_.Execute("begin transaction");
        // Marked so that the run's later loads join this transaction rather than begin another.
        transaction_ = Transaction::Loads;
    }
    try {
        // The table's pending blank is erased before it runs, so it runs at most once per table,
        // even when the load fails.
        if (const auto blank = pendingBlanks_.find(currentTable_); blank != pendingBlanks_.end()) {
            const XDate from = blank->second;
            pendingBlanks_.erase(blank);
            BlankNewCodeInSQLiteDB(currentTable_, from);
        }
        // NextAttendanceWindow returns true for the last window: that window is still read, then
        // the loop ends.
        for (bool last = false; !last;) {
            last = NextAttendanceWindow(update, start, end, load.schoolStart, load.schoolEnd, load.extendLastWindow);
            Log(8, QStringLiteral("Update Date is: ") + date(update), Method);
            Log(8, QStringLiteral("startUpdateDate is: ") + date(start), Method);
            Log(8, QStringLiteral("endUpdateDate is: ") + date(end), Method);
            Log(8, QStringLiteral("m_schoolStartDate is: ") + date(load.schoolStart), Method);
            Log(8, QStringLiteral("m_schoolEndDate is: ") + date(load.schoolEnd), Method);

            QString job = QStringLiteral("Reading ") + load.header->title;
            if (!update.IsNull())
                job += QStringLiteral(" (") + date(start) + QStringLiteral(" to ") + date(end) + QLatin1Char(')');
            log_.PutJobText(job + QStringLiteral("..."));

            // The extra day widens only the query: the window's end, and so the next window's
            // start, stay as computed; a window ending on the 10th is queried up to the 11th.
            XDate queryEnd = end;
            if (extendEnd_ && !queryEnd.IsNull())
                queryEnd.AddDays(1);
            query.FilterAttendance(start, queryEnd);
            ++count.windows;
            Log(9, QStringLiteral("Write Attendance Table: Done Filtering Attendance"), Method);
            // A window whose query does not open is skipped yet still counted in count.windows.
            const bool opened = query.OpenQuery();
            Log(9, QStringLiteral("Write Attendance Table: Table Opened"), Method);
            if (!opened)
                continue;
            for (query.MoveFirst(); !query.AtEnd(); query.MoveNext()) {
                // Rows the load's filter rejects are neither stored nor counted.
                if (load.filter && !load.filter())
                    continue;
                StoreRows(load, columns, dates);
                ++count.rows;
            }
        }
    } catch (...) {
        Log(7, QStringLiteral("Write Attendance Table: Failed with Error.  Cleaning up."), Method);
        // A load that could not read its whole source stores nothing: rows cut off at a read error
        // would otherwise count as deleted in the source and be exported with an empty code. The
        // error ends the run, so the run's other loads go back with it: the cache stays as it was.
        AbandonExport();
        // Cleared on both paths, so the query never keeps the change-date range after the load.
        query.ClearAttendanceFilter();
        throw;
    }
    query.ClearAttendanceFilter();
    return count;
}
