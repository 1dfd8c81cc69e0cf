#pragma once

#include "dataaccess/DataAccessBase.h"
#include "dataaccess/ODBCQuery.h"
#include "dataaccess/driver/OdbcConnection.h"
#include "dataaccess/driver/OdbcRecordSet.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace odbc {
class DriverError;
} // namespace odbc

// Database types: they pick the connection string and the SQL dialect.
namespace DatabaseType {
constexpr int Unknown = 0;
constexpr int XBase = 2;
constexpr int Access = 9;
constexpr int MSSQL = 5;     // the source system's database
constexpr int SQLite = 7;    // chosen instead of MSSQL when the connected driver reports SQLite
constexpr int Calendar = 23; // no dialect of its own; the calendar queries switch to it
} // namespace DatabaseType

// The end of an extraction run calls these, in its fixed order, for the parts other layers own.
struct EndOfRunSteps
{
    std::function<void()> saveSchoolConfig; // after "Saving Bridge Config"
    std::function<void()> clearHeaders;     // after "Clearing Run Data": empty the writer's header list
    std::function<void()> firstEndSignal;   // after "Export complete."
    std::function<void()> secondEndSignal;  // after "Extract Log Ended"
};

// The source-database access over ODBC: one connection, one query description, at most one open
// result on a forward-only cursor. Owned by the export engine; the writer reaches it through the
// engine to stream the current query (OpenTable, GetFirstRecord/GetNextRecord/AtEnd, CurrentSql and
// the field reads).
//
// A dataset uses it in this order: ResetQuery; AddTable per table; AddQueryField per column;
// AddCondition (values built with SQLLiteral or SQLDate); AddOrder; OpenTable; GetFirstRecord, the
// reads, GetNextRecord until false; CloseQuery.
//
// Failures are raised as XException (logged first where the log texts say so). Field handles given
// to the reads must come from this object's AddQueryField.
class ODBCDataAccess : public DataAccessBase
{
public:
    // The engine builds it with type 5 and timeouts of 100 seconds.
    explicit ODBCDataAccess(TaskLog& log, int databaseType = DatabaseType::MSSQL);
    ~ODBCDataAccess() override;

    // ---- Database type and SQL flags -------------------------------------------------------
    int GetDatabaseType() const { return databaseType_; }
    // The calendar switches to DatabaseType::Calendar and back; read the type first to restore it,
    // since connecting may have chosen the SQLite dialect.
    void SetDatabaseType(int type) { databaseType_ = type; }
    // "MSSQL", "SQLite", "dBase IV (ODBC)" ...; "" for a type without a name.
    static const char* DatabaseTypeName(int type);

    bool Distinct() const { return distinct_; }
    void SetDistinct(bool on) { distinct_ = on; }
    bool FieldQuoting() const { return fieldQuoting_; }
    void SetFieldQuoting(bool on) { fieldQuoting_ = on; }
    bool TableQuoting() const { return tableQuoting_; }
    void SetTableQuoting(bool on) { tableQuoting_ = on; }
    bool Qualification() const { return qualification_; }
    void SetQualification(bool on) { qualification_ = on; }

    // ---- Connection --------------------------------------------------------------------------
    // Disconnects when connected, then stores the data source text.
    void SetDataSource(const XString& dataSource);
    const XString& DataSource() const { return dataSource_; }
    // The connection string of the database type for source, user and password (logs the type's
    // name at 8). For MSSQL: "Provider=MSDASQL;Persist Security Info=False;Data Source=<dsn>" with
    // ";Database=<db>" when the source is "<dsn>;<db>", then ";User ID=<u>" and ";Password=<p>" or
    // ";Trusted_Connection=yes", then ";". A value holding ";" or quotes is enclosed in double quotes
    // so that it cannot add a key. Raises for types without a connection string.
    XString BuildConnectionString(const XString& source, const XString& user, const XString& password);
    // Opens the connection read-only with the timeouts, translating the string to ODBC keywords;
    // chooses the SQLite dialect when the driver reports an SQLite database (and MSSQL otherwise,
    // when the type is one of the two). A refused open raises the driver error text.
    void Connect(const XString& connectionString);
    void Disconnect();
    bool IsConnected() const;
    void Reconnect() override;
    const XString& ConnectionString() const { return connectionString_; }
    // Connects when not connected, asks TableExists, and disconnects again when it connected and
    // stayConnected is false.
    bool TestTableExists(const XString& connectionString, const XString& tableName, bool stayConnected);
    // The access layer's start of an extraction run: startWriter (the writer's StartWriter), store
    // stayConnected, Connect, and LogSchema when logSchema is true (its errors are ignored).
    void StartExtraction(const XString& connectionString, bool stayConnected, bool logSchema,
                         const std::function<void()>& startWriter = {});
    // The end of an extraction run, in place of the writer's EndWriter: the fixed log entries,
    // disconnection unless stay-connected, and the given steps at their places.
    void EndExtraction(const EndOfRunSteps& steps);
    bool StayConnected() const { return stayConnected_; }

    // ---- Query description -------------------------------------------------------------------
    // Handles stay valid until the next ResetQuery or CloseQuery.
    void ResetQuery() override;
    // With the schema check on, a missing table logs "Table does not exist : <name>" and gives
    // nullptr (level 8) or raises (level 2, when required). An empty alias means the from text.
    ODBCTable* AddTable(const XString& tableName, const XString& alias, bool required, const XString& fromText = XString());
    // A missing column gives nullptr without using up a select index (or raises when required).
    ODBCField* AddQueryField(const ODBCTable* table, const XString& column, bool required);
    // Compares two fields; raises when either is none.
    ODBCCondition* AddCondition(const XString& conjunction, const ODBCField* field, const XString& op,
                                const ODBCField* secondField, int level = 0);
    // Compares a field with a value text written unchanged: quote outside values with SQLLiteral.
    ODBCCondition* AddCondition(const XString& conjunction, const ODBCField* field, const XString& op,
                                const XString& valueText, int level = 0);
    // Logs "Field NULL in ODBC::AddOrder." and adds nothing for a field that is none.
    ODBCOrder* AddOrder(const ODBCField* field, bool descending = false);
    const QueryDescription& Query() const { return query_; }

    // The field FilterAttendance puts its date range on; lives across ResetQuery.
    void SetChangeDateField(const ODBCField* field) { changeDateField_ = field; }
    // Replaces the previous range with ">= from" and "<= to" conditions (a null or day-0 end is left
    // out); raises when no change-date field is set.
    void FilterAttendance(const XDate& from, const XDate& to);
    void ClearAttendanceFilter();

    // ---- SQL ------------------------------------------------------------------------------------
    XString BuildQuery() override;
    // The date literal of the type (0: this object's type); '20090115' for MSSQL, '' for a null date.
    XString SQLDate(const XDate& date, int type = 0);
    // Whether the table (or view) or the column exists. A query that fails is no answer: it is logged
    // at level 3 and raised ("Could not check whether table <name> exists: [<SQLSTATE>] <message>").
    bool TableExists(const XString& tableName);
    bool FieldExists(const XString& tableName, const XString& columnName);
    // Whether the database has the table-valued function (SQL Server; in SQLite an eponymous virtual
    // table, which a loaded extension provides). Fails as TableExists does.
    bool FunctionExists(const XString& functionName);
    // Writes every table and column of the database into the log (7).
    bool LogSchema();

    // ---- Running and reading --------------------------------------------------------------------
    int OpenQuery() override;
    void CloseQuery() override;
    // Runs the SQL text as the current result: 0, or a lost-connection code above 1; raises
    // "While executing query: <driver error text>" otherwise.
    int RunQuery(const XString& sql);
    // The SQL text of the current result ("" when none).
    XString CurrentSql() const;
    // Counts the rows of the current result. For a query from the description it asks the database
    // with SELECT COUNT(*) over the same tables and conditions (no rows are fetched), after closing
    // the current result, since a connection runs one result at a time; otherwise, and when that
    // fails, it counts by walking the rows, leaving the cursor at the end.
    std::int64_t GetRecordCount() override;
    // The first row (running the statement again when rows were read already); false when empty.
    // A driver error while moving (a dropped link, a deadlock, a time-out) is logged at level 3 and
    // raised as "While reading the rows of the query: [<SQLSTATE>] <message>": it never reads as the
    // end of the rows.
    bool GetFirstRecord() override;
    bool GetNextRecord() override;
    // True when no row is current.
    bool AtEnd() const;
    int ColumnCount() const;
    XString ColumnName(int index) const;
    // "Integer", "VarChar", "DBTimeStamp" ...
    XString ColumnTypeName(int index) const;

    XString GetText(const DataAccessField* field) override;
    std::string_view TextView(const DataAccessField* field, std::string& scratch) override;
    void AppendTextValue(const DataAccessField* field, QByteArray& out) override;
    std::int32_t GetInt(const DataAccessField* field) override;
    bool GetBool(const DataAccessField* field) override;
    XDate GetDate(const DataAccessField* field) override;
    XTime GetTime(const DataAccessField* field) override;
    QByteArray GetBytes(const DataAccessField* field) override;
    // GetBytes for long binary data: the bytes are moved out of the row, never copied (reading the
    // field again gives nothing). Data longer than `limit` is returned empty as too long, and is not
    // even read when the driver tells its length first.
    struct TakenBytes
    {
        std::string bytes;
        bool tooLong = false;
    };
    TakenBytes TakeBytes(const DataAccessField* field, std::uint64_t limit);

    // What the conversion of character data into the files' code page changed since the last reset:
    // values with characters the code page lacks, and NUL characters taken out of values.
    const odbc::TextCounts& TextCounts() const { return textCounts_; }
    void ResetTextCounts() { textCounts_ = {}; }

private:
    XString driverErrorText(const odbc::DriverError& error);
    [[noreturn]] void raiseReadError(const odbc::DriverError& error);
    [[noreturn]] void raiseFieldStatus(const odbc::DriverError& error);
    // The value of the field in the current row, or nullptr for a field that is none. Holds the
    // driver's failures as the field status error.
    const odbc::Value* valueOf(const DataAccessField* field, bool nullOnOverflow);
    XString fieldRef(const ODBCField& field, bool qualify) const;
    XString buildSelect(bool countOnly, bool log);
    bool existenceQuery(const XString& sql, const QString& what);
    void chooseDialect();
    bool isXBase() const { return databaseType_ == DatabaseType::XBase; }

    int databaseType_;
    bool distinct_ = false;
    bool fieldQuoting_ = true;
    bool tableQuoting_ = true;
    bool qualification_ = true;

    XString dataSource_;
    XString connectionString_;
    bool stayConnected_ = false;

    QueryDescription query_;
    const ODBCField* changeDateField_ = nullptr;
    int filterConditionCount_ = 0;

    // Declared before the record set: a record set must not outlive its connection.
    odbc::Connection connection_;
    std::unique_ptr<odbc::RecordSet> recordSet_;
    XString countSql_; // COUNT(*) form of the current result's query, when it came from the description
    odbc::TextCounts textCounts_;
};
