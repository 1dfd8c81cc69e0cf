#include "dataaccess/ODBCDataAccess.h"

#include "foundation/TaskLog.h"
#include "dataaccess/ConnectionPassword.h"
#include "dataaccess/DriverErrorText.h"
#include "dataaccess/SqlLiteral.h"
#include "dataaccess/ValueText.h"
#include "dataaccess/driver/ConnectionString.h"
#include "dataaccess/driver/OdbcError.h"
#include "dataaccess/driver/OdbcRecordSet.h"
#include "foundation/CodePage.h"
#include "foundation/RowBytes.h"
#include "foundation/XDateTime.h"
#include "foundation/XException.h"

#include <charconv>
#include <optional>
#include <stdexcept>

namespace {

// Connection-string value: enclosed in quotes when it could otherwise end early and add a key.
XString cv(const XString& value)
{
    return XString(odbc::QuoteConnectionValue(value.Std()));
}

XString replaceFirst(std::string text, const XString& value)
{
    const std::size_t at = text.find("%s");
    if (at != std::string::npos)
        text.replace(at, 2, value.Std());
    return XString(std::move(text));
}

const ODBCField* odbcField(const DataAccessField* field)
{
    return static_cast<const ODBCField*>(field);
}

} // namespace

ODBCDataAccess::ODBCDataAccess(TaskLog& log, int databaseType) : DataAccessBase(log), databaseType_(databaseType)
{
}

ODBCDataAccess::~ODBCDataAccess()
{
    const QString stamp = XDateTime::Now().Format("DD/MM/YYYY|HH:NN:SS").ToQString();
    log_.writeTaskLog(8, stamp + " Start ODBCDataAccess Destructor");
    recordSet_.reset();
    try {
        connection_.Close();
    } catch (const odbc::DriverError&) {
        // A failing disconnect at the end of the object's life has nobody left to tell.
    }
    log_.writeTaskLog(8, stamp + " End ODBCDataAccess Destructor");
}

const char* ODBCDataAccess::DatabaseTypeName(int type)
{
    static const char* const names[] = {"",
                                        "dBase IV (ODBC)",
                                        "dBase IV (XBase)",
                                        "FoxPro (ODBC)",
                                        "FoxPro (DBF)",
                                        "MSSQL",
                                        "MySQL",
                                        "SQLite",
                                        "DB2",
                                        "Access",
                                        "Postgres",
                                        "Oracle (ODBC)",
                                        "Oracle (OLE)",
                                        "Oracle Microsoft OLE (MSDAORA)",
                                        "Sybase (OLE)",
                                        "Sybase ODBC",
                                        "Progress",
                                        "Mimer",
                                        "Informix",
                                        "Top Speed",
                                        "Lotus Notes",
                                        "CA-Datacom"};
    if (type < 0 || type >= static_cast<int>(std::size(names)))
        return "";
    return names[type];
}

// ---- Connection --------------------------------------------------------------------------------

void ODBCDataAccess::SetDataSource(const XString& dataSource)
{
    if (IsConnected())
        Disconnect();
    dataSource_ = dataSource;
}

XString ODBCDataAccess::BuildConnectionString(const XString& source, const XString& user, const XString& password)
{
    log_.writeTaskLog(8, QStringLiteral("Build Connection String for: ") + DatabaseTypeName(databaseType_));
    const XString s = cv(source), u = cv(user), p = cv(password);
    switch (databaseType_) {
    case 0:
        raise(8, QStringLiteral("Can't build connection string for unknown database type."));
    case 1:
        return "Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" + cv(dataSource_) + ";Extended Properties=dBASE IV;";
    case 2:
        log_.writeTaskLog(8, DatabaseTypeName(2));
        return source;
    case 3:
        return "Persist Security Info=False;Data Source=" + s + ";Collating Sequence=machine" + ";User ID=" + u
             + ";Password=" + p + ";";
    case 4:
        log_.writeTaskLog(8, QStringLiteral("Build Connection String: Fox Pro DBF Driver"));
        return "Provider=VFPOLEDB.1;Data Source=" + s + ";Collating Sequence=MACHINE";
    case 5: {
        const std::size_t split = source.View().find(';');
        XString dsn = split == std::string_view::npos ? source : XString(source.View().substr(0, split));
        XString database = split == std::string_view::npos ? XString() : XString(source.View().substr(split + 1));
        database.Trim();
        XString text = "Provider=MSDASQL;Persist Security Info=False;Data Source=" + cv(dsn);
        if (!database.IsEmpty())
            text += ";Database=" + cv(database);
        if (!user.IsEmpty()) {
            text += ";User ID=" + u;
            if (!password.IsEmpty())
                text += ";Password=" + p;
        } else {
            text += ";Trusted_Connection=yes";
        }
        text += ";";
        return text;
    }
    case 6: return "Data Source=" + s + ";User Id=" + u + ";Password=" + p + ";";
    case 7: return "Database=" + s;
    case 8: return "DB2OLEDB";
    case 9: return "Persist Security Info=False;Data Source=" + s + ";User ID=" + u + ";Password=" + p;
    case 10: return "DSN=" + s + ";UID=" + u + ";PWD=" + p;
    case 11: return "Data Source=" + s + ";User ID=" + u + ";Password=" + p + ";Persist Security Info=True;";
    case 12:
        return "Provider=OraOLEDB.Oracle;Data Source=" + s + ";User ID=" + u + ";Password=" + p + ";Persist Security Info=True;";
    case 13:
        return "Provider=MSDAORA;Data Source=" + s + ";User ID=" + u + ";Password=" + p + ";Persist Security Info=True;";
    case 14: return "Provider=Sybase ASE OLE DB Provider;Data source=" + s + ";User Id=" + u + ";Password=" + p + ";";
    case 15: return "DSN=" + s + ";UID=" + u + ";PWD=" + p + ";";
    case 16: return "DSN=" + s + ";UID=" + u + ";PWD=" + p;
    case 18: {
        XString text = "DSN=" + s;
        if (!user.IsEmpty())
            text += ";UID=" + u;
        if (!password.IsEmpty())
            text += ";PWD=" + p;
        return text + ";ISOLATIONLEVEL=1" + ";";
    }
    case 19: return "DSN=" + s + ";UID=" + u + ";PWD=" + p;
    case 20:
    case 21: return "DSN=" + s + ";Uid=" + u + ";Pwd=" + p + ";";
    default:
        raise(8, QStringLiteral("Database type not yet defined for BuildConnectionString, please define."));
    }
}

void ODBCDataAccess::Connect(const XString& connectionString)
{
    if (isXBase()) {
        log_.writeTaskLog(7, QStringLiteral("Connect - Could not connect need to define USE_XBASE"));
        return;
    }
    if (IsConnected())
        Disconnect();
    connectionString_ = connectionString;
    log_.writeTaskLog(8, QStringLiteral("Open in Read Only Access Mode."));
    odbc::ConnectOptions options;
    options.readOnly = true;
    options.loginTimeoutSeconds = ConnectionTimeout();
    options.queryTimeoutSeconds = CommandTimeout();
    try {
        connection_.Open(odbc::ToOdbcConnectionString(connectionString.Std()), options);
    } catch (const odbc::DriverError& e) {
        throw XException(driverErrorText(e).Std());
    }
    log_.writeTaskLog(8, QStringLiteral("Connected to data source."));
    chooseDialect();
}

void ODBCDataAccess::chooseDialect()
{
    if (databaseType_ != DatabaseType::MSSQL && databaseType_ != DatabaseType::SQLite)
        return;
    std::string dbms;
    try {
        dbms = connection_.DbmsName();
    } catch (const odbc::DriverError& e) {
        driverErrorText(e);
    }
    databaseType_ = dbms.find("SQLite") != std::string::npos ? DatabaseType::SQLite : DatabaseType::MSSQL;
    log_.writeTaskLog(8, "Database reports " + QString::fromStdString(dbms) + ": using the "
                             + DatabaseTypeName(databaseType_) + " dialect.");
}

void ODBCDataAccess::Disconnect()
{
    if (isXBase()) {
        log_.writeTaskLog(7, QStringLiteral("Disconnect: Xbase not defined!"));
        return;
    }
    if (!connection_.IsOpen())
        return;
    try {
        connection_.Close();
    } catch (const odbc::DriverError& e) {
        throw XException(driverErrorText(e).Std());
    }
}

bool ODBCDataAccess::IsConnected() const
{
    return connection_.IsOpen();
}

void ODBCDataAccess::Reconnect()
{
    Connect(connectionString_);
}

bool ODBCDataAccess::TestTableExists(const XString& connectionString, const XString& tableName, bool stayConnected)
{
    bool connectedHere = false;
    if (!IsConnected()) {
        Connect(connectionString);
        connectedHere = true;
    }
    const bool exists = TableExists(tableName);
    if (connectedHere && !stayConnected)
        Disconnect();
    return exists;
}

void ODBCDataAccess::StartExtraction(const XString& connectionString, bool stayConnected, bool logSchema,
                                     const std::function<void()>& startWriter)
{
    if (startWriter)
        startWriter();
    stayConnected_ = stayConnected;
    Connect(connectionString);
    if (logSchema) {
        try {
            LogSchema();
        } catch (...) {
            // The schema dump is a diagnostic aid; the run does not depend on it. Its result must not stay
            // open: a connection runs one result at a time.
            CloseQuery();
        }
    }
}

void ODBCDataAccess::EndExtraction(const EndOfRunSteps& steps)
{
    log_.writeTaskLog(7, QStringLiteral("Finished Extraction"));
    log_.writeTaskLog(8, QStringLiteral("Finishing Import"));
    if (!stayConnected_) {
        log_.writeTaskLog(8, QStringLiteral("Disconnecting"));
        Disconnect();
    }
    log_.writeTaskLog(8, QStringLiteral("Saving Bridge Config"));
    if (steps.saveSchoolConfig)
        steps.saveSchoolConfig();
    log_.writeTaskLog(8, QStringLiteral("Clearing Run Data"));
    if (steps.clearHeaders)
        steps.clearHeaders();
    log_.writeTaskLog(5, QStringLiteral("Export complete."));
    if (steps.firstEndSignal)
        steps.firstEndSignal();
    log_.writeTaskLog(8, QStringLiteral("End Extract Log"));
    log_.writeTaskLog(8, QStringLiteral("Extract Log Ended"));
    if (steps.secondEndSignal)
        steps.secondEndSignal();
}

XString ODBCDataAccess::driverErrorText(const odbc::DriverError& error)
{
    XString text = HidePasswordsIn(DriverErrorText(error), connectionString_);
    log_.writeTaskLog(8, text.ToQString());
    return text;
}

// ---- Query description -------------------------------------------------------------------------

void ODBCDataAccess::ResetQuery()
{
    query_.conditions.clear();
    query_.orders.clear();
    query_.fields.clear();
    query_.tables.clear();
    query_.nextSelectIndex = 0;
}

ODBCTable* ODBCDataAccess::AddTable(const XString& tableName, const XString& alias, bool required, const XString& fromText)
{
    if (SchemaCheck() && !TableExists(tableName)) {
        const QString message = "Table does not exist : " + tableName.ToQString();
        if (required)
            raise(2, message);
        log_.writeTaskLog(8, message);
        return nullptr;
    }
    XString from = fromText.IsEmpty() ? tableName : fromText;
    XString tableAlias = alias.IsEmpty() ? from : alias;
    query_.tables.push_back(std::make_unique<ODBCTable>(std::move(from), tableName, std::move(tableAlias)));
    return query_.tables.back().get();
}

ODBCField* ODBCDataAccess::AddQueryField(const ODBCTable* table, const XString& column, bool required)
{
    if (!table) {
        const QString message = "Table was NULL when searching for: " + column.ToQString();
        if (required)
            raise(2, message);
        log_.writeTaskLog(8, message);
        return nullptr;
    }
    if (!SchemaCheck() || FieldExists(table->tableName(), column)) {
        query_.fields.push_back(std::make_unique<ODBCField>(table, column, query_.nextSelectIndex++));
        return query_.fields.back().get();
    }
    const QString message =
        "Field does not exist : " + column.ToQString() + " in table " + table->fromText().ToQString();
    if (required) {
        log_.writeTaskLog(2, message);
        raise(2, "Required " + message);
    }
    log_.writeTaskLog(8, message);
    return nullptr;
}

ODBCCondition* ODBCDataAccess::AddCondition(const XString& conjunction, const ODBCField* field, const XString& op,
                                            const ODBCField* secondField, int level)
{
    const QString method = QStringLiteral("ODBCDataAccess::AddCondition");
    if (!field)
        raise(2, QStringLiteral("Primary field NULL in XODBC::AddCondition."), method);
    if (!secondField)
        raise(2, "Second field with " + field->name().ToQString() + "is NULL in XODBC::AddCondition.", method);
    auto condition = std::make_unique<ODBCCondition>();
    condition->conjunction = conjunction;
    condition->field = field;
    condition->op = op;
    condition->secondField = secondField;
    condition->level = level;
    query_.conditions.push_back(std::move(condition));
    return query_.conditions.back().get();
}

ODBCCondition* ODBCDataAccess::AddCondition(const XString& conjunction, const ODBCField* field, const XString& op,
                                            const XString& valueText, int level)
{
    if (!field)
        raise(2, QStringLiteral("Primary field NULL in XODBC::AddCondition."),
                            QStringLiteral("ODBCDataAccess::AddCondition"));
    auto condition = std::make_unique<ODBCCondition>();
    condition->conjunction = conjunction;
    condition->field = field;
    condition->op = op;
    condition->value = valueText;
    condition->level = level;
    query_.conditions.push_back(std::move(condition));
    return query_.conditions.back().get();
}

ODBCOrder* ODBCDataAccess::AddOrder(const ODBCField* field, bool descending)
{
    if (!field) {
        log_.writeTaskLog(4, QStringLiteral("Field NULL in ODBC::AddOrder."));
        return nullptr;
    }
    auto order = std::make_unique<ODBCOrder>();
    order->field = field;
    order->descending = descending;
    query_.orders.push_back(std::move(order));
    return query_.orders.back().get();
}

void ODBCDataAccess::FilterAttendance(const XDate& from, const XDate& to)
{
    if (!changeDateField_)
        raise(5, QStringLiteral("FilterAttendance: There is no change date set! So cannot filter."));
    const std::size_t keep = query_.conditions.size() - std::min<std::size_t>(query_.conditions.size(), filterConditionCount_);
    query_.conditions.resize(keep);
    filterConditionCount_ = 0;
    if (!from.IsNull() && from.DayNumber() != 0) {
        AddCondition("AND", changeDateField_, ">=", SQLDate(from));
        ++filterConditionCount_;
    }
    if (!to.IsNull() && to.DayNumber() != 0) {
        AddCondition("AND", changeDateField_, "<=", SQLDate(to));
        ++filterConditionCount_;
    }
}

void ODBCDataAccess::ClearAttendanceFilter()
{
    changeDateField_ = nullptr;
    filterConditionCount_ = 0;
}

// ---- SQL ---------------------------------------------------------------------------------------

XString ODBCDataAccess::fieldRef(const ODBCField& field, bool qualify) const
{
    XString text;
    if (qualify)
        text += field.table()->alias() + ".";
    if (fieldQuoting_)
        text += "\"" + field.name() + "\"";
    else
        text += field.name();
    return text;
}

XString ODBCDataAccess::BuildQuery()
{
    return buildSelect(false, true);
}

XString ODBCDataAccess::buildSelect(bool countOnly, bool log)
{
    const auto trace = [&](const char* label, const XString& sql) {
        if (log)
            log_.writeTaskLog(9, label + sql.ToQString());
    };
    if (isXBase()) {
        if (query_.tables.size() > 1)
            raise(8, QStringLiteral("Cannot use more than 1 table in XBase query"));
        XString sql = dataSource_;
        if (!query_.tables.empty())
            sql += query_.tables.front()->fromText() + ".dbf";
        return sql;
    }
    if (databaseType_ == DatabaseType::Access && log)
        log_.writeTaskLog(4, QStringLiteral("Joins may not work for this DB Type: ") + DatabaseTypeName(databaseType_),
                          QStringLiteral("ODBCDataAccess::BuildAnsiJoinQuery"));

    XString sql = "SELECT ";
    if (countOnly) {
        sql += "COUNT(*)";
    } else {
        if (distinct_)
            sql += "DISTINCT ";
        for (std::size_t i = 0; i < query_.fields.size(); ++i) {
            if (i > 0)
                sql += ", ";
            sql += fieldRef(*query_.fields[i], qualification_);
        }
    }
    trace("BuildQuery: Fields Finished:\n", sql);

    sql += " FROM ";
    for (std::size_t i = 0; i < query_.tables.size(); ++i) {
        const ODBCTable& table = *query_.tables[i];
        if (i > 0)
            sql += ", ";
        sql += tableQuoting_ ? "\"" + table.fromText() + "\"" : table.fromText();
        if (!(table.alias() == table.fromText()))
            sql += " " + table.alias();
        if (databaseType_ == DatabaseType::MSSQL)
            sql += " WITH (NOLOCK) ";
    }
    trace("BuildQuery: Tables Finished:\n", sql);
    trace("BuildQuery: Join Count: 0:\n", sql);
    trace("BuildQuery: Joins Finished:\n", sql);
    sql += " ";

    int previousLevel = 0;
    int openParentheses = 0;
    for (std::size_t i = 0; i < query_.conditions.size(); ++i) {
        const ODBCCondition& condition = *query_.conditions[i];
        if (i == 0)
            sql += " WHERE ";
        else
            sql += " " + condition.conjunction + " ";
        if (condition.level > previousLevel) {
            sql += "(";
            ++openParentheses;
        }
        if (i == 0 && condition.conjunction.View().starts_with("("))
            sql += condition.conjunction + " ";
        // Conditions are always qualified: the calendar turns qualification off for its select
        // list only.
        sql += fieldRef(*condition.field, true) + " ";
        sql += condition.op + " ";
        sql += condition.secondField ? fieldRef(*condition.secondField, true) : condition.value;
        if (condition.level < previousLevel) {
            sql += ")";
            --openParentheses;
        }
        previousLevel = condition.level;
        trace("BuildQuery: Conditions:\n", sql);
    }
    for (; openParentheses > 0; --openParentheses)
        sql += ")";
    trace("BuildQuery: Conditions Finished:\n", sql);

    if (!countOnly) {
        for (std::size_t i = 0; i < query_.orders.size(); ++i) {
            const ODBCOrder& order = *query_.orders[i];
            sql += i == 0 ? " ORDER BY " : ", ";
            sql += fieldRef(*order.field, true);
            if (order.descending)
                sql += " DESC";
        }
        trace("BuildQuery: Orders Finished:\n", sql);
    }
    trace("BuildQuery Finished:", sql);
    return sql;
}

XString ODBCDataAccess::SQLDate(const XDate& date, int type)
{
    if (type == 0)
        type = databaseType_;
    switch (type) {
    case 1:
    case 9: return "#" + date.Format("DD-MMM-YYYY") + "#";
    case 2: return date.Format(ExportDateFormat().View());
    case 3:
    case 4: return "{^" + date.Format("YYYY/MM/DD") + "}";
    // SQL Server reads 'YYYY-MM-DD' by the login's DATEFORMAT (year-day-month for a British, French,
    // German, Italian or Spanish login); the unseparated form reads alike under every language.
    case 5: return "'" + date.Format("YYYYMMDD") + "'";
    case 14:
    case 15:
    case 20: return "'" + date.Format("YYYY-MM-DD") + "'";
    case 10: return date.Format("'MM/DD/YYYY'");
    case 11:
    case 12:
    case 13: return date.IsNull() ? XString() : "TO_DATE( " + date.Format("'YYYYMMDD'") + ", 'YYYYMMDD' )";
    case 16:
    case 6:
    case 7:
    case 8:
    case 17: return "'" + date.Format("yyyy-mm-dd") + "'";
    case 18: return date.IsNull() ? XString() : "TO_DATE(\"" + date.Format("MM/DD/YYYY") + "\",\"%m/%d/%Y\")";
    case 19: return XString::FromInt64(static_cast<std::int64_t>(date.DayNumber()) - 73410);
    case 21: return "'" + date.Format("yyyymmdd") + "'";
    default: throw XException("DB Type not defined for XODBC::SQLDate yet, feel free to do so.");
    }
}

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

bool ODBCDataAccess::TableExists(const XString& tableName)
{
    log_.writeTaskLog(9, "Table Exists query:" + tableName.ToQString());
    const XString name = SQLLiteral(tableName);
    XString sql;
    switch (databaseType_) {
    case DatabaseType::Calendar: return true;
    case 5: sql = replaceFirst("SELECT name FROM sysobjects WHERE (xtype = 'U' OR xtype = 'V') AND UPPER(name) = UPPER(%s)", name); break;
    case 15: sql = replaceFirst("SELECT name FROM sysobjects WHERE (type = 'U' OR type = 'V') AND UPPER(name) = UPPER(%s)", name); break;
    case 7:
        sql = replaceFirst("SELECT name FROM sqlite_master WHERE type IN ('table', 'view') AND UPPER(name) = UPPER(%s)", name);
        break;
    case 6: sql = replaceFirst("SELECT TABLE_NAME FROM information_schema.TABLES T WHERE (table_name = %s)", name); break;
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
        XString second = ColumnCount() > 1 ? ValueText(recordSet_->Get(1)) : XString();
        log_.writeTaskLog(7, first.ToQString() + "::" + second.ToQString());
    }
    CloseQuery();
    return true;
}

// ---- Running and reading -----------------------------------------------------------------------

int ODBCDataAccess::OpenQuery()
{
    const XString sql = BuildQuery();
    const int code = RunQuery(sql);
    if (code == 0 && !distinct_ && !isXBase())
        countSql_ = buildSelect(true, false);
    return code;
}

void ODBCDataAccess::CloseQuery()
{
    ResetQuery();
    countSql_.Clear();
    if (recordSet_)
        recordSet_->Close();
    recordSet_.reset();
}

int ODBCDataAccess::RunQuery(const XString& sql)
{
    if (isXBase())
        return 0;
    log_.writeTaskLog(8, QStringLiteral("Running Query"), QStringLiteral("ODBCDataAccess::RunQuery"));
    recordSet_.reset();
    countSql_.Clear();
    recordSet_ = std::make_unique<odbc::RecordSet>(connection_, FileCodePage(), &textCounts_);
    log_.writeTaskLog(9, sql.ToQString());
    try {
        recordSet_->Open(sql.Std());
    } catch (const odbc::DriverError& e) {
        const XString text = driverErrorText(e);
        log_.writeTaskLog(9, "RunQuery: While executing: " + sql.ToQString() + ", " + text.ToQString());
        const int code = LostConnectionCode(text);
        if (code > 1)
            return code;
        XException::Raise(0, "While executing query: %s", text.c_str());
    }
    return 0;
}

XString ODBCDataAccess::CurrentSql() const
{
    return recordSet_ ? XString(recordSet_->Sql()) : XString();
}

std::int64_t ODBCDataAccess::GetRecordCount()
{
    if (!recordSet_ || !recordSet_->IsOpen())
        return 0;
    std::int64_t count = -1;
    if (!countSql_.IsEmpty()) {
        try {
            // SQL Server runs one result at a time per connection (unless MARS is on): the main result
            // is closed before the count runs, and its statement runs again at the first move.
            recordSet_->CloseCursor();
            odbc::RecordSet counter(connection_, FileCodePage());
            counter.Open(countSql_.Std());
            if (counter.MoveFirst()) {
                const odbc::Value& value = counter.Get(0);
                count = value.tag == odbc::ValueTag::Text ? std::stoll(value.bytes) : value.integer;
            }
            log_.writeTaskLog(8, QStringLiteral("GetRecordCount: Finishing Getting Record Count."));
        } catch (const odbc::DriverError& e) {
            log_.writeTaskLog(8, "GetRecordCount: " + DriverErrorText(e).ToQString());
            count = -1;
        }
    }
    log_.writeTaskLog(8, QStringLiteral("GetRecordCount: Validating RecordCount."));
    if (count == -1) {
        log_.writeTaskLog(8, QStringLiteral("GetRecordCount: Lets determine record count manually."));
        count = 0;
        for (bool row = GetFirstRecord(); row; row = GetNextRecord())
            ++count;
    } else {
        log_.writeTaskLog(8, QStringLiteral("GetRecordCount: Driver supports RecordCount"));
    }
    log_.writeTaskLog(8, "GetRecordCount: Found Record Count of " + QString::number(count));
    return count;
}

void ODBCDataAccess::raiseReadError(const odbc::DriverError& error)
{
    // The whole driver text goes into the log; the raised reason is one line, for the host and for the
    // error of the table file being written.
    driverErrorText(error);
    raise(3, "While reading the rows of the query: " + QString::fromStdString(error.what()),
          QStringLiteral("ODBCDataAccess::ReadRows"));
}

bool ODBCDataAccess::GetFirstRecord()
{
    if (!recordSet_)
        return false;
    try {
        return recordSet_->MoveFirst();
    } catch (const odbc::DriverError& e) {
        raiseReadError(e);
    }
}

bool ODBCDataAccess::GetNextRecord()
{
    if (!recordSet_)
        return false;
    try {
        return recordSet_->MoveNext();
    } catch (const odbc::DriverError& e) {
        raiseReadError(e);
    }
}

bool ODBCDataAccess::AtEnd() const
{
    return !recordSet_ || recordSet_->AtEnd();
}

int ODBCDataAccess::ColumnCount() const
{
    return recordSet_ ? recordSet_->ColumnCount() : 0;
}

XString ODBCDataAccess::ColumnName(int index) const
{
    return recordSet_ ? XString(recordSet_->Column(index).name) : XString();
}

XString ODBCDataAccess::ColumnTypeName(int index) const
{
    return recordSet_ ? XString(odbc::TypeName(recordSet_->Column(index).adoType)) : XString();
}

void ODBCDataAccess::raiseFieldStatus(const odbc::DriverError& error)
{
    XString text = driverErrorText(error);
    text += "Field Status: ";
    text += FieldStatusText(error.FieldStatus());
    throw XException(text.Std());
}

const odbc::Value* ODBCDataAccess::valueOf(const DataAccessField* field, bool nullOnOverflow)
{
    if (!field)
        return nullptr;
    const ODBCField* f = odbcField(field);
    if (!recordSet_ || !recordSet_->IsOpen())
        throw XException("No open query to read " + f->name().Std() + " from");
    try {
        return &recordSet_->Get(f->selectIndex());
    } catch (const odbc::DriverError& e) {
        if (nullOnOverflow && e.FieldStatus() == 6)
            return nullptr;
        raiseFieldStatus(e);
    } catch (const std::logic_error& e) {
        throw XException("Could not read " + f->name().Std() + ": " + e.what());
    }
}

XString ODBCDataAccess::GetText(const DataAccessField* field)
{
    const odbc::Value* value = valueOf(field, false);
    return value ? ValueText(*value) : XString();
}

std::string_view ODBCDataAccess::TextView(const DataAccessField* field, std::string& scratch)
{
    const odbc::Value* value = valueOf(field, false);
    return value ? ValueTextView(*value, scratch) : std::string_view();
}

// An integer's text value is its decimal text, with nothing to trim or take out: written straight
// into the output.
void ODBCDataAccess::AppendTextValue(const DataAccessField* field, QByteArray& out)
{
    const odbc::Value* value = valueOf(field, false);
    if (!value)
        return;
    char digits[24];
    std::to_chars_result written{};
    switch (value->tag) {
    case odbc::ValueTag::I2:
    case odbc::ValueTag::I4:
    case odbc::ValueTag::Int:
    case odbc::ValueTag::I8: written = std::to_chars(digits, digits + sizeof digits, value->integer); break;
    case odbc::ValueTag::UI1:
    case odbc::ValueTag::UI2:
    case odbc::ValueTag::UI4:
    case odbc::ValueTag::UI8: written = std::to_chars(digits, digits + sizeof digits, value->unsignedInteger); break;
    default: rowbytes::Append(out, TextValueOf(ValueTextView(*value, scratch_), scratch_)); return;
    }
    rowbytes::Append(out, std::string_view(digits, std::size_t(written.ptr - digits)));
}

std::int32_t ODBCDataAccess::GetInt(const DataAccessField* field)
{
    const odbc::Value* value = valueOf(field, false);
    return value ? TranslateInt(*value) : 0;
}

bool ODBCDataAccess::GetBool(const DataAccessField* field)
{
    const odbc::Value* value = valueOf(field, false);
    return value ? ValueBool(*value) : false;
}

XDate ODBCDataAccess::GetDate(const DataAccessField* field)
{
    const odbc::Value* value = valueOf(field, true);
    if (!value || (static_cast<std::uint16_t>(value->tag) & ~odbc::ArrayFlag) != static_cast<std::uint16_t>(odbc::ValueTag::Date))
        return XDate();
    return XDate::FromAutomationDate(value->real);
}

XTime ODBCDataAccess::GetTime(const DataAccessField* field)
{
    const odbc::Value* value = valueOf(field, true);
    if (!value || (static_cast<std::uint16_t>(value->tag) & ~odbc::ArrayFlag) != static_cast<std::uint16_t>(odbc::ValueTag::Date))
        return XTime();
    return XTime::FromAutomationDate(value->real);
}

QByteArray ODBCDataAccess::GetBytes(const DataAccessField* field)
{
    if (!field)
        return {};
    try {
        const odbc::Value* value = valueOf(field, false);
        if (value->tag == odbc::ValueTag::ByteArray)
            return QByteArray(value->bytes.data(), static_cast<qsizetype>(value->bytes.size()));
        if (value->tag == odbc::ValueTag::Null)
            return {};
        return ValueText(*value).ToQByteArray();
    } catch (const XException&) {
        throw;
    } catch (...) {
        log_.writeTaskLog(8, "Could not read ByteArray Field value from " + field->name().ToQString());
        return {};
    }
}

ODBCDataAccess::TakenBytes ODBCDataAccess::TakeBytes(const DataAccessField* field, std::uint64_t limit)
{
    if (!field)
        return {};
    const int index = odbcField(field)->selectIndex();
    std::optional<std::uint64_t> length;
    try {
        if (recordSet_ && recordSet_->IsOpen())
            length = recordSet_->BinaryLength(index);
    } catch (const std::logic_error&) {
        // No current row: the read below says so.
    }
    if (length && *length > limit)
        return {std::string(), true};
    const odbc::Value* value = valueOf(field, false);
    if (value->tag == odbc::ValueTag::Null)
        return {};
    std::string bytes = value->tag == odbc::ValueTag::ByteArray ? std::move(recordSet_->Take(index).bytes)
                                                                : ValueText(*value).ToQByteArray().toStdString();
    if (bytes.size() > limit)
        return {std::string(), true};
    return {std::move(bytes), false};
}
