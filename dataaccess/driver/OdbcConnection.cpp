#include "dataaccess/driver/OdbcConnection.h"

#include "dataaccess/driver/ConnectionString.h"
#include "dataaccess/driver/OdbcConnectionImpl.h"
#include "dataaccess/driver/OdbcRecordSet.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <optional>
#include <vector>

namespace odbc {

namespace {

struct Login
{
    std::optional<std::string> dsn, uid, pwd;
};

// The data source, user and password when the connection string holds nothing else. Some drivers
// (the SQLite ODBC driver among them) read their keys out of a connection string without honouring
// ODBC's braces, so a password holding ";Database=..." or ";LoadExt=..." would redirect them;
// SQLConnect hands each value over as its own argument, which no driver parses.
std::optional<Login> PlainLogin(const std::string& odbcConnectionString)
{
    Login login;
    for (const auto& [key, value] : ParseOdbcConnectionString(odbcConnectionString)) {
        std::string name = key;
        std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return char(std::toupper(c)); });
        std::optional<std::string>* slot = name == "DSN" ? &login.dsn
                                         : name == "UID" ? &login.uid
                                         : name == "PWD" ? &login.pwd
                                                         : nullptr;
        if (!slot || slot->has_value())
            return std::nullopt;
        *slot = value;
    }
    if (!login.dsn)
        return std::nullopt;
    return login;
}

std::vector<SQLCHAR> text(const std::string& value)
{
    std::vector<SQLCHAR> bytes(value.begin(), value.end());
    bytes.push_back(0);
    return bytes;
}

} // namespace

void Connection::Impl::closeRecordSets() noexcept
{
    for (RecordSet* recordSet : std::vector<RecordSet*>(recordSets))
        recordSet->releaseStatement();
    recordSets.clear();
}

Connection::Connection() : impl_(std::make_unique<Impl>())
{
    impl_->environment = detail::Handle(SQL_HANDLE_ENV, SQL_NULL_HANDLE);
    SQLHANDLE env = impl_->environment.get();
    detail::Check(SQLSetEnvAttr(env, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0),
                  "SQLSetEnvAttr", SQL_HANDLE_ENV, env);
}

Connection::~Connection()
{
    Close();
    for (RecordSet* recordSet : std::vector<RecordSet*>(impl_->recordSets))
        recordSet->detach();
}

void Connection::Open(const std::string& odbcConnectionString, const ConnectOptions& options)
{
    Close();
    impl_->connection = detail::Handle(SQL_HANDLE_DBC, impl_->environment.get());
    SQLHANDLE dbc = impl_->connection.get();
    impl_->options = options;

    // Options a driver does not support must not keep it from connecting.
    if (options.readOnly)
        SQLSetConnectAttr(dbc, SQL_ATTR_ACCESS_MODE, reinterpret_cast<SQLPOINTER>(SQL_MODE_READ_ONLY), 0);
    SQLSetConnectAttr(dbc, SQL_ATTR_LOGIN_TIMEOUT,
                      reinterpret_cast<SQLPOINTER>(static_cast<std::uintptr_t>(options.loginTimeoutSeconds)), 0);
    SQLSetConnectAttr(dbc, SQL_ATTR_CONNECTION_TIMEOUT,
                      reinterpret_cast<SQLPOINTER>(static_cast<std::uintptr_t>(options.queryTimeoutSeconds)), 0);

    if (const std::optional<Login> login = PlainLogin(odbcConnectionString)) {
        const SQLRETURN rc = SQLConnect(dbc, text(*login->dsn).data(), SQL_NTS, text(login->uid.value_or("")).data(),
                                        SQL_NTS, text(login->pwd.value_or("")).data(), SQL_NTS);
        detail::Check(rc, "SQLConnect", SQL_HANDLE_DBC, dbc);
    } else {
        SQLSMALLINT outLength = 0;
        const SQLRETURN rc = SQLDriverConnect(dbc, nullptr, text(odbcConnectionString).data(), SQL_NTS, nullptr, 0,
                                              &outLength, SQL_DRIVER_NOPROMPT);
        detail::Check(rc, "SQLDriverConnect", SQL_HANDLE_DBC, dbc);
    }
    impl_->open = true;
}

bool Connection::IsOpen() const noexcept
{
    return impl_->open;
}

void Connection::Close()
{
    if (!impl_->open)
        return;
    impl_->closeRecordSets();
    impl_->open = false;
    SQLHANDLE dbc = impl_->connection.get();
    const SQLRETURN rc = SQLDisconnect(dbc);
    std::vector<DiagRecord> records;
    if (!SQL_SUCCEEDED(rc))
        records = detail::Diagnostics(SQL_HANDLE_DBC, dbc);
    impl_->connection.reset();
    if (!SQL_SUCCEEDED(rc))
        throw DriverError("SQLDisconnect", rc, std::move(records));
}

std::string Connection::DbmsName() const
{
    if (!impl_->open)
        return {};
    SQLCHAR name[256] = {};
    SQLSMALLINT length = 0;
    SQLHANDLE dbc = impl_->connection.get();
    detail::Check(SQLGetInfo(dbc, SQL_DBMS_NAME, name, sizeof name, &length), "SQLGetInfo", SQL_HANDLE_DBC, dbc);
    return reinterpret_cast<const char*>(name);
}

int Connection::QueryTimeoutSeconds() const noexcept
{
    return impl_->options.queryTimeoutSeconds;
}

} // namespace odbc
