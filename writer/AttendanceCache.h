#pragma once

#include "foundation/XDate.h"
#include "foundation/XString.h"
#include "libraries/sqlitewrapper/cpp/database.h"
#include "writer/RowFilter.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

class AttendanceQuery;
class DelimitedTextFile;
class TaskLog;
struct ExportColumn;
struct SISExpHeader;

// The cache tables: whole-day records and period records, with one layout.
namespace AttendanceTable {
inline constexpr const char* Daily = "DAILY_ATT";
inline constexpr const char* Period = "PERIOD_ATT";
} // namespace AttendanceTable

// One attendance record as the cache stores it. Every text is stored as given, minus single quotes.
struct AttendanceRecord
{
    XString stdkey;
    XDate date;
    XString value;  // time frame, or period or section key (the cache table's third column)
    XString header; // the header field name under which value was read
    XString code;
    XString reason;
    XString excused;
    XString absent;
    XString tardy;
    XString truant;
    XString discipline;
};

// What one load of a source routine needs besides the cache: the routine's query, its export
// columns and header (the header's field names match, in order, the columns that have a value
// function), the export's date pattern and the run's dates.
struct AttendanceLoad
{
    AttendanceQuery* query = nullptr;
    const std::vector<ExportColumn>* columns = nullptr;
    const SISExpHeader* header = nullptr;
    std::string datePattern = "mm/dd/yyyy";
    XDate updateDate; // the first day the load covers; null: from the school start date
    XDate schoolStart;
    XDate schoolEnd;
    RowFilter filter;
    bool extendLastWindow = false;
};

// One row of the export from the cache, in the order of the update file's columns.
struct CachedAttendanceRow
{
    XString stdkey;
    XString attdate; // "YYYY-MM-DD"
    XString value;
    XString newcode;
    XString reason;
    XString excused;
    XString absent;
    XString tardy;
    XString truant;
    XString discipline;
};

// The attendance change cache: the SQLite file Attendance/Attendance.db of a base folder (normally
// the import folder) that remembers every attendance record read, with the code last read from the
// source (newcode) and the code last exported (oldcode). An update export loads the source records
// into it window by window and exports the records whose two codes differ.
//
// Every value reaches SQLite as a bound parameter; single quotes are still removed from the values
// before they are stored, as the destination application has always received them without.
// Table names are only ever DAILY_ATT and PERIOD_ATT.
//
// Database errors of the single operations are logged and swallowed (the run goes on); only
// WriteAttendanceTable and the export transaction let errors through, and the row operations let
// through every failure that is not about the row itself (a full disk, an I/O error, a read-only
// file), which would otherwise lose every later row of the load while the run reported success.
class AttendanceCache
{
public:
    explicit AttendanceCache(TaskLog& log);
    virtual ~AttendanceCache();
    AttendanceCache(const AttendanceCache&) = delete;
    AttendanceCache& operator=(const AttendanceCache&) = delete;

    // The folder used when a requested cache folder does not exist.
    void SetImportFolder(const QString& folder);

    // --- The database file ------------------------------------------------------------------------

    // Opens <folder>/Attendance/Attendance.db (created when missing; the import folder's when folder
    // does not exist). A connection already open stays as it is, whichever folder is passed. False
    // when the file cannot be opened; a folder that cannot be created raises. A file that is not a
    // readable database is renamed "Attendance.db.damaged-<YYYYMMDDHHNNSS>" and a new, empty cache
    // takes its place; TakeSetAsideFile then tells the caller, whose cached history is gone.
    bool SetAttendanceDatabase(const QString& folder);
    // The new name of a damaged cache file set aside since the last call, or empty text.
    QString TakeSetAsideFile();
    // Closes the connection, rolling back what is not committed; never raises.
    void CloseAttendanceDatabase() noexcept;
    bool IsOpen() const noexcept { return db_.IsOpen(); }
    // The open file, or empty text.
    QString DatabasePath() const;

    // --- Tables ---------------------------------------------------------------------------------------

    // Creates DAILY_ATT or PERIOD_ATT; other names do nothing. An existing table is left as it is
    // (the failure is logged).
    void CreateCacheTable(const QString& name);
    // Whether the cache holds the table; a cache that cannot be asked raises.
    bool CacheTableExists(const QString& name);
    // True unless the cache's UPDATECONFIG table says that the element was updated in the last 12
    // hours; a cache without that table (the normal case) answers true.
    virtual bool UpdateIsDue(const QString& element);
    // Drops DAILY_ATT or PERIOD_ATT, when there, if UpdateIsDue; a failure is raised.
    void DropCacheTable(const QString& name);

    // --- Rows -----------------------------------------------------------------------------------------

    // Empties the new code of every row dated fromDate or later (every row for a null date), so that
    // a record no longer in the source is exported once with an empty code. A failure of the file
    // (not of a row) is raised.
    void BlankNewCodeInSQLiteDB(const QString& table, const XDate& fromDate);
    // Stores the record's code as its new code, with its flags and discipline text; inserts the row
    // when it is not cached yet. The reason keeps the value of the row's first insertion. An empty
    // code empties both codes of an existing row and inserts nothing. A row the cache refuses for its
    // content is skipped; any other failure is raised.
    void UpdateRow(const QString& table, const AttendanceRecord& record);
    // Inserts the record with its code as new code and no old code (never exported); nothing for an
    // empty code.
    void InsertRow(const QString& table, const AttendanceRecord& record);

    // --- Loading a source routine's records -----------------------------------------------------------

    // Set by the start of each source routine: the cache table it loads and whether the end of each
    // window moves one day on.
    void SetCurrentTable(const QString& table, bool extendEnd);
    const QString& CurrentTable() const noexcept { return currentTable_; }
    // Blanks the table's new codes from fromDate on at the first call of the run for that table
    // only, since several routines load one table one after another. True at that first call. The
    // blank is done by the next WriteAttendanceTable of the table, in the load's transaction.
    bool BlankOncePerRun(const QString& table, const XDate& fromDate);

    // Reads the load's query window by window and stores every row that passes its filter. The loads
    // of a run share one transaction, committed when the export from the cache begins (BeginExport):
    // each committed on its own, a later load would make the cache journal every page an earlier one
    // wrote. A failure (a read error of the source among them) ends the run: it rolls back what the
    // run's loads stored, clears the query's date filter and is raised again.
    struct LoadCount
    {
        int windows = 0;       // date windows queried
        std::int64_t rows = 0; // source rows stored
    };
    LoadCount WriteAttendanceTable(const AttendanceLoad& load);

    // The header names under which rows were stored in this run: the daily list starts with
    // "AttTimeFrameRef", the period list empty.
    QStringList& DailyHeaders() noexcept { return dailyHeaders_; }
    QStringList& PeriodHeaders() noexcept { return periodHeaders_; }
    // Back to the state of a new run: header lists, blanked tables, current table. The header
    // warning is logged once per writer, not once per run.
    void ResetRunState();

    // --- Export from the cache ---------------------------------------------------------------------

    // The marks of an export (old code := new code) stay in one transaction until the update file
    // that carries the exported rows is complete: CommitExport after the file is closed. A run that
    // ends before (an error, a killed process) leaves every row unmarked, so the next update exports
    // it again instead of losing it. BeginExport first commits the run's loads (CommitLoads).
    void BeginExport();
    // Commits the run's loads when they are not yet; a failure is raised, after rolling them back.
    // The run's end does it before its files go in place, for a run without an export from the cache.
    void CommitLoads();
    void CommitExport();
    // Begins the run's transaction now and keeps every later change of the run in it (the loads and
    // the marks of the export) until CommitExport: the tables a changed configuration drops stay
    // until the run's files go in place. A failure of that commit is then raised.
    void HoldChangesUntilCommit();
    // Rolls back the marks of an export that did not complete, or loads not yet committed; never raises.
    void AbandonExport() noexcept;
    bool ExportOpen() const noexcept { return transaction_ == Transaction::Export; }

    // Passes every row of the table stored under headerName (or, for the default name, under an empty
    // one) whose new code differs from its old code, or has no old code yet, to write, then marks it
    // exported. keep (may be empty) drops rows by student key. Returns the number of rows written.
    // Without keep, one statement marks every written row after the last one; with keep, each row is
    // marked as it is written, and after the first mark that fails the remaining rows are still
    // written but not marked. A failed mark leaves its rows to be exported again (markFailed). Errors
    // of the query are raised; lastUpdate receives the text of the last mark statement.
    struct ExportResult
    {
        int written = 0;
        int total = 0;
        bool markFailed = false;
    };
    ExportResult ExportChangedRows(const QString& table, const QString& headerName,
                                   const std::function<bool(const XString& stdkey)>& keep,
                                   const std::function<void(const CachedAttendanceRow&)>& write,
                                   QString& lastUpdate);

    // The connection, for tests and tools; every operation above goes through it.
    sqlite::Database& Database() noexcept { return db_; }

private:
    struct RowStatements;

    void Log(int level, const QString& text, const char* method) const;
    // Opens the file and reads its schema; a damaged file is set aside and a new one opened.
    void OpenCacheFile(const std::string& path);
    RowStatements& StatementsFor(const QString& table);
    void FinalizeStatements() noexcept;
    // InsertRow for a record whose quotes are already taken out.
    void InsertUnquoted(const QString& table, const AttendanceRecord& record);
    // Logs a row statement that failed ("Attendance: <operation>: ..."), and raises the error being
    // handled again unless the cache refused only this row. Call it from the handler.
    void RowFailed(const char* method, const char* operation, const QString& statement, const XException& error);
    // What each value column of a load fills in, from its header name (see AttendanceLoad.cpp).
    enum class LoadSlot : unsigned char;
    struct LoadColumn;
    static std::vector<LoadColumn> LoadColumns(const AttendanceLoad& load);
    // dates: the dates read so far in this load by their text, since a load reads the same few hundred
    // dates over and over.
    void StoreRows(const AttendanceLoad& load, const std::vector<LoadColumn>& columns,
                   std::unordered_map<std::string, XDate>& dates);
    void HeaderWarning(const QString& text);

    TaskLog& log_;
    QString importFolder_;
    sqlite::Database db_;
    QString setAside_;
    std::map<QString, std::unique_ptr<RowStatements>> statements_;

    QString currentTable_;
    bool extendEnd_ = false;
    std::set<QString> blankedTables_;
    std::map<QString, XDate> pendingBlanks_; // blanks the next load of the table does first
    QStringList dailyHeaders_;
    QStringList periodHeaders_;
    bool headerWarning_ = true;
    // The transaction open on the cache: the run's loads, or the marks of its export.
    enum class Transaction { None, Loads, Export };
    Transaction transaction_ = Transaction::None;
    bool holdUntilCommit_ = false; // one transaction for the whole run (HoldChangesUntilCommit)
};
