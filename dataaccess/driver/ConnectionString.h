#pragma once

#include <string>
#include <utility>
#include <vector>

namespace odbc {

// The connection strings the access layer builds are in the OLE DB form the source system hands to
// its driver ("Provider=MSDASQL;Data Source=SIS;User ID=u;Password=p;"). These functions read that
// form and translate it into the keywords of an ODBC driver manager.

using ConnectionPairs = std::vector<std::pair<std::string, std::string>>;

// A value for the OLE DB form: unchanged unless it holds ";", begins with a quote or has white space
// at its ends; then enclosed in double quotes with inner double quotes doubled, so that the value
// can never end early and add a key of its own.
std::string QuoteConnectionValue(const std::string& value);

// Splits the OLE DB form into key/value pairs in their order. Keys and unquoted values are trimmed;
// quoted values (double or single quotes, the quote doubled inside) are taken as they stand.
// Empty segments are skipped.
ConnectionPairs ParseConnectionString(const std::string& text);

// A value for an ODBC connection string: enclosed in braces, with "}" doubled, when it holds ";",
// "{" or "}" or has white space at its ends; unchanged otherwise.
std::string QuoteOdbcValue(const std::string& value);

// Splits an ODBC connection string into key/value pairs in their order, by ODBC's rules: a value that
// begins with "{" runs to the "}" that is not doubled, "}}" standing for one "}"; keys and unbraced
// values are trimmed. It reads back what QuoteOdbcValue writes. Empty segments are skipped.
ConnectionPairs ParseOdbcConnectionString(const std::string& text);

// Translates the OLE DB form into an ODBC connection string: Data Source -> DSN, Database ->
// DATABASE, User ID/User Id/Uid -> UID, Password/Pwd -> PWD, Trusted_Connection kept; the OLE DB
// provider keys (Provider, Persist Security Info) are dropped; any other key passes unchanged.
// Keys are matched without regard to case. Every value is quoted by QuoteOdbcValue.
std::string ToOdbcConnectionString(const std::string& oleDbText);

} // namespace odbc
