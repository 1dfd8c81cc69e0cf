// ODBCDataAccess: the database type, connecting and the run's start and end. The query text, the
// schema checks and the reading of rows are in ODBCQueryText, ODBCSchemaChecks and ODBCRecords.

#include "dataaccess/ODBCDataAccess.h"

#include "foundation/TaskLog.h"
#include "dataaccess/ConnectionPassword.h"
#include "dataaccess/DriverErrorText.h"
#include "dataaccess/driver/ConnectionString.h"
#include "dataaccess/driver/OdbcError.h"
#include "foundation/XDateTime.h"
#include "foundation/XException.h"

namespace {

// Connection-string value: enclosed in quotes when it could otherwise end early and add a key.
XString cv(const XString& value)
{
    // Quoting is left to odbc::QuoteConnectionValue. The XString round trip only adapts the types.
    return XString(odbc::QuoteConnectionValue(value.Std()));
}

} // namespace

// The type passed in can be changed later: chooseDialect rewrites it after each Connect when it is
// MSSQL or SQLite.
ODBCDataAccess::ODBCDataAccess(TaskLog& log, int databaseType) : DataAccessBase(log), databaseType_(databaseType)
{
}

ODBCDataAccess::~ODBCDataAccess()
{
    // The stamp is taken once, so both destructor log lines carry the start time.
    const QString stamp = XDateTime::Now().Format("DD/MM/YYYY|HH:NN:SS").ToQString();
    log_.writeTaskLog(8, stamp + " Start ODBCDataAccess Destructor");
    // The record set is released before the connection is closed, because a record set must not
    // outlive its connection.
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
    // Negative numbers and numbers past the table, such as DatabaseType::Calendar (23), give ""
    // rather than indexing out of range.
    if (type < 0 || type >= static_cast<int>(std::size(names)))
        return "";
    return names[type];
}

// ---- Connection --------------------------------------------------------------------------------

void ODBCDataAccess::SetDataSource(const XString& dataSource)
{
    // Disconnecting first means an open connection never stays tied to a data source other than
    // the stored one.
    if (IsConnected())
        Disconnect();
    dataSource_ = dataSource;
}

XString ODBCDataAccess::BuildConnectionString(const XString& source, const XString& user, const XString& password)
{
    log_.writeTaskLog(8, QStringLiteral("Build Connection String for: ") + DatabaseTypeName(databaseType_));
    // Only the quoted copies go into the strings. The raw user and password are used only to test
    // for emptiness.
    const XString s = cv(source), u = cv(user), p = cv(password);
    switch (databaseType_) {
    case 0:
        raise(8, QStringLiteral("Can't build connection string for unknown database type."));
    case 1:
        // This type takes its data source from the stored dataSource_ and ignores source, user and
        // password.
        return "Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" + cv(dataSource_) + ";Extended Properties=dBASE IV;";
    case 2:
        log_.writeTaskLog(8, DatabaseTypeName(2));
        // The XBase type uses source unchanged as its connection string, with no quoting.
        return source;
    case 3:
        return "Persist Security Info=False;Data Source=" + s + ";Collating Sequence=machine" + ";User ID=" + u
             + ";Password=" + p + ";";
    case 4:
        log_.writeTaskLog(8, QStringLiteral("Build Connection String: Fox Pro DBF Driver"));
        return "Provider=VFPOLEDB.1;Data Source=" + s + ";Collating Sequence=MACHINE";
    case 5: {
        // Splits at the first ";": " MyDsn;Sales " gives dsn " MyDsn" and database "Sales" after
        // trimming, while "MyDsn" alone adds no Database key.
        const std::size_t split = source.View().find(';');
        XString dsn = split == std::string_view::npos ? source : XString(source.View().substr(0, split));
        XString database = split == std::string_view::npos ? XString() : XString(source.View().substr(split + 1));
        database.Trim();
        XString text = "Provider=MSDASQL;Persist Security Info=False;Data Source=" + cv(dsn);
        if (!database.IsEmpty())
            text += ";Database=" + cv(database);
        // An empty user switches to Windows authentication, and any password is then ignored; a
        // password is only added when a user is given.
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
        // Informix adds UID and PWD only when they are non-empty, and always ends with
        // ";ISOLATIONLEVEL=1;".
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
    // Type 17 (Mimer), type 0 through its own case, and any number outside 1 to 21 end here and
    // raise.
    default:
        raise(8, QStringLiteral("Database type not yet defined for BuildConnectionString, please define."));
    }
}

void ODBCDataAccess::Connect(const XString& connectionString)
{
    // An XBase type never opens a connection: it logs and returns, and the connection stays in its
    // earlier state.
    if (isXBase()) {
        log_.writeTaskLog(7, QStringLiteral("Connect - Could not connect need to define USE_XBASE"));
        return;
    }
    if (IsConnected())
        Disconnect();
    // The string is stored before the open, so Reconnect can reuse it and driverErrorText can hide
    // its passwords even when the open is refused.
    connectionString_ = connectionString;
    log_.writeTaskLog(8, QStringLiteral("Open in Read Only Access Mode."));
    odbc::ConnectOptions options;
    options.readOnly = true;
    options.loginTimeoutSeconds = ConnectionTimeout();
    options.queryTimeoutSeconds = CommandTimeout();
    try {
        connection_.Open(odbc::ToOdbcConnectionString(connectionString.Std()), options);
    } catch (const odbc::DriverError& e) {
        // driverErrorText has already logged the text with passwords hidden; the exception carries
        // that same text.
        throw XException(driverErrorText(e).Std());
    }
    log_.writeTaskLog(8, QStringLiteral("Connected to data source."));
    // The dialect is chosen only after a successful open, because it depends on what the connected
    // driver reports.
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
        // A failing DbmsName is logged and leaves dbms empty, which selects MSSQL below.
        driverErrorText(e);
    }
    // A name containing "SQLite" selects type 7. Any other name, including an empty one, selects
    // type 5, so a type first set to SQLite can turn into MSSQL.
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
    // Disconnecting when nothing is open does nothing, so it can be called more than once.
    if (!connection_.IsOpen())
        return;
    try {
        connection_.Close();
    } catch (const odbc::DriverError& e) {
        // Unlike the destructor, a failing close is raised here, after being logged with passwords
        // hidden.
        throw XException(driverErrorText(e).Std());
    }
}

bool ODBCDataAccess::IsConnected() const
{
    return connection_.IsOpen();
}

void ODBCDataAccess::Reconnect()
{
    // Reuses the last string given to Connect, including one whose open was refused. Before any
    // Connect this is an empty string.
    Connect(connectionString_);
}

bool ODBCDataAccess::TestTableExists(const XString& connectionString, const XString& tableName, bool stayConnected)
{
    // Tracks whether this call opened the connection, so that it never closes a connection its
    // caller had already opened.
    bool connectedHere = false;
    if (!IsConnected()) {
        Connect(connectionString);
        connectedHere = true;
    }
    // If TableExists raises, a connection opened here stays open.
    const bool exists = TableExists(tableName);
    if (connectedHere && !stayConnected)
        Disconnect();
    return exists;
}

void ODBCDataAccess::StartExtraction(const XString& connectionString, bool stayConnected, bool logSchema,
                                     const std::function<void()>& startWriter)
{
    // The writer starts before connecting, so it has already started even when Connect raises.
    if (startWriter)
        startWriter();
    // Stored before connecting so that EndExtraction honours it even when this run's Connect
    // fails.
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
    // Disconnection comes before the saving and clearing steps; with stayConnected_ set, the
    // connection stays open after the run.
    if (!stayConnected_) {
        log_.writeTaskLog(8, QStringLiteral("Disconnecting"));
        Disconnect();
    }
    log_.writeTaskLog(8, QStringLiteral("Saving Bridge Config"));
    // Each step is optional: an empty std::function is skipped, but its log line is still written,
    // so the log order stays fixed.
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
    // Passwords from the current connection string are hidden before the text is logged at level 8
    // or returned to be raised, so neither carries them.
    XString text = HidePasswordsIn(DriverErrorText(error), connectionString_);
    log_.writeTaskLog(8, text.ToQString());
    return text;
}
