// ODBCDataAccess: whether tables, columns and functions exist, asked of each database type's
// catalogue, and the schema written to the log.

#include "dataaccess/ODBCDataAccess.h"

#include "dataaccess/SqlLiteral.h"
#include "dataaccess/ValueText.h"
#include "dataaccess/driver/OdbcError.h"
#include "dataaccess/driver/OdbcRecordSet.h"
#include "foundation/CodePage.h"
#include "foundation/TaskLog.h"
#include "foundation/XException.h"

namespace {

// Replaces only the first %s. FieldExists nests two calls, filling the table first and the column
// second. value is already a quoted SQLLiteral, so "name = %s" with 'EMP' becomes name = 'EMP'.
XString replaceFirst(std::string text, const XString& value)
{
    const std::size_t at = text.find("%s");
    if (at != std::string::npos)
        text.replace(at, 2, value.Std());
    return XString(std::move(text));
}

} // namespace

bool ODBCDataAccess::existenceQuery(const XString& sql, const QString& what)
{
    // A second record set leaves the current result alone; the answer is whether a row came back. A
    // query that fails says nothing about the table or column: taking it as "missing" would skip an
    // optional dataset without a word, or stop a run with a misleading reason.
    try {
        odbc::RecordSet probe(connection_, FileCodePage());
        probe.Open(sql.Std());
        return probe.MoveFirst();
    } catch (const odbc::DriverError& e) {
        driverErrorText(e);
        raise(3, "Could not check whether " + what + " exists: " + QString::fromStdString(e.what()));
    }
}

// Names enter only through SQLLiteral, so a quote inside a table name cannot end the literal. Each
// branch queries that database type's catalogue of tables and views. Calendar always answers true,
// and any type not listed throws.
bool ODBCDataAccess::TableExists(const XString& tableName)
{
    log_.writeTaskLog(9, "Table Exists query:" + tableName.ToQString());
    const XString name = SQLLiteral(tableName);
    XString sql;
    switch (databaseType_) {
    // These branches compare with UPPER on both sides, so case does not matter. The
    // information_schema, pg_tables, MSysObjects and systables queries compare exactly.
    case DatabaseType::Calendar: return true;
    case 5: sql = replaceFirst("SELECT name FROM sysobjects WHERE (xtype = 'U' OR xtype = 'V') AND UPPER(name) = UPPER(%s)", name); break;
    case 15: sql = replaceFirst("SELECT name FROM sysobjects WHERE (type = 'U' OR type = 'V') AND UPPER(name) = UPPER(%s)", name); break;
    case 7:
        sql = replaceFirst("SELECT name FROM sqlite_master WHERE type IN ('table', 'view') AND UPPER(name) = UPPER(%s)", name);
        break;
    case 6: sql = replaceFirst("SELECT TABLE_NAME FROM information_schema.TABLES T WHERE (table_name = %s)", name); break;
    // Only tables owned by the current user are found.
    case 10: sql = replaceFirst("SELECT tablename FROM pg_tables WHERE tableowner = current_user AND tablename = %s", name); break;
    case 11:
    case 12:
    case 13:
        sql = replaceFirst("SELECT DISTINCT table_name FROM all_tab_columns WHERE UPPER(table_name) = UPPER(%s)", name);
        break;
    case 16: sql = replaceFirst("SELECT DISTINCT tbl FROM sysprogress.\"SYSTABLES\" WHERE UPPER(tbl) = UPPER(%s)", name); break;
    case 9: sql = replaceFirst("SELECT Name FROM MSysObjects WHERE Type=1 AND Flags=0 AND Name=%s", name); break;
    case 18: sql = replaceFirst("SELECT tabname FROM systables WHERE tabname = %s", name); break;
    default:
        throw XException("DB Type not defined for TableExists yet, feel free to do so.");
    }
    log_.writeTaskLog(9, "Table Exists query:" + sql.ToQString());
    return existenceQuery(sql, "table " + tableName.ToQString());
}

// Only two database types are handled; every other type throws rather than answering false.
bool ODBCDataAccess::FunctionExists(const XString& functionName)
{
    const XString name = SQLLiteral(functionName);
    XString sql;
    switch (databaseType_) {
    case 5:
        // Inline, multi-statement and CLR table-valued functions.
        sql = replaceFirst("SELECT name FROM sysobjects WHERE xtype IN ('IF', 'TF', 'FT') AND UPPER(name) = UPPER(%s)", name);
        break;
    case 7: sql = replaceFirst("SELECT name FROM pragma_module_list WHERE UPPER(name) = UPPER(%s)", name); break;
    default:
        throw XException("DB Type not defined for FunctionExists yet, feel free to do so.");
    }
    log_.writeTaskLog(9, "Function Exists query:" + sql.ToQString());
    return existenceQuery(sql, "function " + functionName.ToQString());
}

// Built the same way as TableExists, but for one column of one table. The answer is logged as well
// as returned.
bool ODBCDataAccess::FieldExists(const XString& tableName, const XString& columnName)
{
    const XString table = SQLLiteral(tableName), column = SQLLiteral(columnName);
    XString sql;
    switch (databaseType_) {
    case DatabaseType::Calendar: return true;
    case 5:
    case 15:
        sql = replaceFirst(replaceFirst("SELECT syscolumns.name FROM syscolumns JOIN sysobjects ON syscolumns.id=sysobjects.id "
                                        "WHERE UPPER(sysobjects.name) = UPPER(%s) AND UPPER(syscolumns.name) = UPPER(%s)",
                                        table).Std(),
                           column);
        break;
    case 7:
        // Table-valued pragma: works for tables and views, and SQLite compares table names without case.
        sql = replaceFirst(replaceFirst("SELECT name FROM pragma_table_info(%s) WHERE UPPER(name) = UPPER(%s)", table).Std(), column);
        break;
    case 6:
        sql = replaceFirst(replaceFirst("SELECT column_name FROM information_schema.COLUMNS C WHERE (table_name = %s AND column_name = %s)",
                                        table).Std(),
                           column);
        break;
    case 11:
    case 12:
    case 13:
        sql = replaceFirst(replaceFirst("SELECT column_name FROM all_tab_columns WHERE UPPER(table_name) = UPPER(%s) "
                                        "AND UPPER(column_name) = UPPER(%s)",
                                        table).Std(),
                           column);
        break;
    // attnum > 0 leaves out PostgreSQL's system columns, which have negative numbers.
    case 10:
        sql = replaceFirst(replaceFirst("SELECT attname AS testfield FROM pg_class, pg_attribute WHERE relname = %s "
                                        "AND pg_class.oid = attrelid  AND attnum > 0 AND attname=%s",
                                        table).Std(),
                           column);
        break;
    default:
        throw XException("DB Type not defined for FieldExists yet, feel free to do so.");
    }
    log_.writeTaskLog(9, "Field Exists query:" + sql.ToQString());
    const bool exists = existenceQuery(sql, "column " + columnName.ToQString() + " of table " + tableName.ToQString());
    log_.writeTaskLog(8, exists ? QStringLiteral("Field Valid.") : QStringLiteral("Query RecordCount = 0"));
    return exists;
}

// Logs the result's column names and types, then one first::second line per catalogue row. It runs
// on the main record set, so any open query is replaced, and CloseQuery at the end also resets the
// query description. Types not listed log nothing and still return true.
bool ODBCDataAccess::LogSchema()
{
    log_.writeTaskLog(7, QStringLiteral("Logging Schema..."));
    XString sql;
    switch (databaseType_) {
    case DatabaseType::Calendar: return true;
    case 5:
    case 15:
        sql = "SELECT sysobjects.name as table_name, syscolumns.name as column_name FROM syscolumns JOIN sysobjects ON "
              "syscolumns.id=sysobjects.id";
        break;
    case 6: sql = "SELECT table_name as table_name, column_name as column_name FROM information_schema.COLUMNS C"; break;
    // For SQLite, the second column is each object's CREATE statement rather than a column name.
    case 7: sql = "SELECT name as table_name, sql as column_name FROM sqlite_master "; break;
    case 10:
        sql = "SELECT relname as table_name, attname as column_name FROM pg_class, pg_attribute WHERE pg_class.oid = attrelid  "
              "AND attnum > 0";
        break;
    case 11:
    case 12:
    case 13: sql = "SELECT table_name as table_name, column_name as column_name FROM all_tab_columns "; break;
    default: return true;
    }
    log_.writeTaskLog(7, sql.ToQString());
    RunQuery(sql);
    for (int i = 0; i < ColumnCount(); ++i)
        log_.writeTaskLog(7, ColumnName(i).ToQString() + " - " + ColumnTypeName(i).ToQString());
    for (bool row = GetFirstRecord(); row; row = GetNextRecord()) {
        XString first = ValueText(recordSet_->Get(0));
        // A one-column result logs an empty second part.
        XString second = ColumnCount() > 1 ? ValueText(recordSet_->Get(1)) : XString();
        log_.writeTaskLog(7, first.ToQString() + "::" + second.ToQString());
    }
    CloseQuery();
    return true;
}
