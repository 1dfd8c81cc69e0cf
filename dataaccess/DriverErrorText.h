#pragma once

#include "dataaccess/driver/OdbcError.h"
#include "foundation/XString.h"

// The texts the access layer makes of driver failures.

// The driver error text of a failed ODBC call: one line "Error number: <native error, hex>\t[<SQLSTATE>]
// <message>\r\n" per diagnostic record, then "COM Error Code = <return code, 8 hex digits>, Code
// Meaning = <SQL_ERROR, SQL_INVALID_HANDLE ...>\r\nSource = <the ODBC function>, Description = <the
// first record's message>". Each of the two parts holds at most 1,000 characters.
XString DriverErrorText(const odbc::DriverError& error);

// 1629 for a text holding "ORA-03135" or "ORA-03113", 12170 for "ORA-12170", 1 for any other: the
// codes above 1 mean the connection was lost and a reconnection may help.
int LostConnectionCode(const XString& driverErrorText);

// The text of a field status ("adFieldOK - OK.", "adFieldDataOverflow - ...", "Undefined field status.").
const char* FieldStatusText(int status);
