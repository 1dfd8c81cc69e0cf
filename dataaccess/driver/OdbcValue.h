#pragma once

#include <cstdint>
#include <string>

namespace odbc {

// The kind of a column value, numbered like the OLE Automation variant tags the reading rules of
// the access layer are written against, so those rules apply unchanged to values from ODBC.
enum class ValueTag : std::uint16_t
{
    Empty = 0,
    Null = 1,
    I2 = 2,
    I4 = 3,
    R4 = 4,
    R8 = 5,
    Currency = 6,
    Date = 7,
    Text = 8,  // VT_BSTR
    Bool = 11,
    Decimal = 14,
    I1 = 16,
    UI1 = 17,
    UI2 = 18,
    UI4 = 19,
    I8 = 20,
    UI8 = 21,
    Int = 22,
    ByteArray = 8192 | 17, // VT_ARRAY | VT_UI1
};

// The array flag of a tag; a tag without its flags is tag & ~ArrayFlag.
constexpr std::uint16_t ArrayFlag = 8192;

// One value of the current row.
//
// Which member holds the value depends on the tag:
//   I1, I2, I4, Int, I8                 -> integer (signed)
//   UI1, UI2, UI4, UI8                  -> unsignedInteger
//   R4, R8                              -> real
//   Bool                                -> integer (0 or 1)
//   Date                                -> real: an OLE Automation date, days since 30 December 1899,
//                                          the fraction being the time of day
//   Decimal                             -> bytes: the exact decimal text as the driver wrote it
//                                          ("-12.3400"), and real: the same number as a double
//   Text                                -> bytes: the character data in the record set's code page
//   ByteArray                           -> bytes: the binary data in one piece
//   Null, Empty                         -> nothing
struct Value
{
    ValueTag tag = ValueTag::Empty;
    std::int64_t integer = 0;
    std::uint64_t unsignedInteger = 0;
    double real = 0.0;
    std::string bytes;
};

// SQL Server's own types of time of day (time) and of date-time with a time zone offset
// (datetimeoffset), as its ODBC drivers report them.
constexpr int SqlSsTime2 = -154;
constexpr int SqlSsTimestampOffset = -155;

// A column of a result, as SQLDescribeCol and SQLColAttribute report it.
struct ColumnInfo
{
    std::string name;
    int sqlType = 0;        // the ODBC SQL type (SQL_INTEGER, SQL_TYPE_TIMESTAMP, ...)
    bool isUnsigned = false;
    std::uint64_t size = 0; // column size: characters, digits or bytes
    int adoType = 0;        // the data type number of the column type names, see AdoTypeOf
};

// The data type number that names a column's type in the schema log, mapped from its ODBC SQL type:
//   SQL_SMALLINT 2 (unsigned 18), SQL_INTEGER 3 (unsigned 19), SQL_REAL 4, SQL_FLOAT/SQL_DOUBLE 5,
//   SQL_BIT 11, SQL_TINYINT 17 (SQL Server's tinyint runs from 0 to 255), SQL_BIGINT 20 (unsigned 21), SQL_GUID 72,
//   SQL_BINARY 128, SQL_CHAR 129, SQL_WCHAR 130, SQL_DECIMAL/SQL_NUMERIC 131, SQL_TYPE_DATE 133,
//   SQL_TYPE_TIME and SQL Server's time 134, SQL_TYPE_TIMESTAMP and SQL Server's datetimeoffset 135,
//   SQL_VARCHAR 200, SQL_LONGVARCHAR 201, SQL_WVARCHAR 202, SQL_WLONGVARCHAR 203, SQL_VARBINARY 204,
//   SQL_LONGVARBINARY 205; any other type 13 ("Unknown").
int AdoTypeOf(int sqlType, bool isUnsigned);

// The name of a data type number: "Integer", "VarChar", "DBTimeStamp", ...; "UNKNOWN!" for a
// number without a name.
const char* TypeName(int adoType);

// Days since 30 December 1899 with the time of day as the fraction (OLE Automation date). Before
// that day the day part is negative and the time still counts forward, as Automation writes it
// (-1.25 is 29 December 1899, 06:00).
double AutomationDate(int year, int month, int day, int hour, int minute, int second, int millisecond);

} // namespace odbc
