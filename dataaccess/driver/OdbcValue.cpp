/*
 * Maps ODBC SQL types to the data type numbers used to name column types, maps those numbers to
 * names, and turns a calendar date and time into an OLE Automation date. AdoTypeOf and TypeName
 * share one numbering: every number AdoTypeOf can return has a name in TypeName. AutomationDate
 * counts days through daysFromCivil, measured from the same 30 December 1899 epoch.
 */
#include "dataaccess/driver/OdbcValue.h"

#include <sql.h>
#include <sqlext.h>

namespace odbc {

int AdoTypeOf(int sqlType, bool isUnsigned)
{
    switch (sqlType) {
    // Only SMALLINT, INTEGER and BIGINT choose their number by the unsigned flag; every other case
    // ignores it.
    case SQL_SMALLINT: return isUnsigned ? 18 : 2;
    case SQL_INTEGER: return isUnsigned ? 19 : 3;
    case SQL_REAL: return 4;
    case SQL_FLOAT:
    case SQL_DOUBLE: return 5;
    case SQL_BIT: return 11;
    // SQL Server's tinyint runs from 0 to 255, whatever sign flag a driver reports for it.
    case SQL_TINYINT: return 17;
    case SQL_BIGINT: return isUnsigned ? 21 : 20;
    case SQL_GUID: return 72;
    case SQL_BINARY: return 128;
    case SQL_CHAR: return 129;
    case SQL_WCHAR: return 130;
    case SQL_DECIMAL:
    case SQL_NUMERIC: return 131;
    case SQL_TYPE_DATE:
    case SQL_DATE: return 133;
    case SQL_TYPE_TIME:
    case SQL_TIME:
    // SQL Server's time joins the ODBC time types, and its datetimeoffset joins the timestamps
    // below, so the schema log shows them as DBTime and DBTimeStamp.
    case SqlSsTime2: return 134;
    case SQL_TYPE_TIMESTAMP:
    case SQL_TIMESTAMP:
    case SqlSsTimestampOffset: return 135;
    case SQL_VARCHAR: return 200;
    case SQL_LONGVARCHAR: return 201;
    case SQL_WVARCHAR: return 202;
    case SQL_WLONGVARCHAR: return 203;
    case SQL_VARBINARY: return 204;
    case SQL_LONGVARBINARY: return 205;
    // Any type not listed, including the SQL Server types other than the two constants above, maps
    // to 13, which TypeName calls "Unknown".
    default: return 13;
    }
}

const char* TypeName(int adoType)
{
    switch (adoType) {
    case 0: return "Empty";
    case 2: return "SmallInt";
    case 3: return "Integer";
    case 4: return "Single";
    case 5: return "Double";
    case 6: return "Currency";
    case 7: return "Date";
    case 8: return "BSTR";
    case 9: return "Dispatch";
    case 10: return "Error";
    case 11: return "Boolean";
    case 12: return "Variant";
    case 13: return "Unknown";
    case 14: return "Decimal";
    case 16: return "TinyInt";
    case 17: return "UnsignedTinyInt";
    case 18: return "UnsignedSmallInt";
    case 19: return "UnsignedInt";
    case 20: return "Big Int";
    case 21: return "UnsignedBigInt";
    case 64: return "File Time";
    case 72: return "GUID";
    case 128: return "Binary";
    case 129: return "Char";
    case 130: return "WChar";
    case 131: return "Numeric";
    case 132: return "User Defined";
    case 133: return "DBDate";
    case 134: return "DBTime";
    case 135: return "DBTimeStamp";
    case 136: return "Chapter";
    case 138: return "Prop Variant";
    case 139: return "Var Numeric";
    case 200: return "VarChar";
    case 201: return "LongVarChar";
    case 202: return "VarWChar";
    case 203: return "LongVarWChar";
    case 204: return "VarBinary";
    case 205: return "LongVarBinary";
    case 8192: return "Array";
    // Numbers without a name, such as 1 or 15, give this text rather than null, so callers can
    // print the result directly.
    default: return "UNKNOWN!";
    }
}

namespace {

// Days from 1 January 1970 of a proleptic Gregorian date (Howard Hinnant's days_from_civil).
long long daysFromCivil(long long y, unsigned m, unsigned d)
{
    // Counts years from March, so that February and its leap day fall at the end of the year.
    // Worked through for 1970-01-01: y becomes 1969, era 4, yoe 369, doy 306, doe 135080, and
    // 4*146097+135080-719468 = 0.
    y -= m <= 2;
    const long long era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<long long>(doe) - 719468;
}

} // namespace

double AutomationDate(int year, int month, int day, int hour, int minute, int second, int millisecond)
{
    // Computed once on the first call; it is the day number of the Automation epoch counted from
    // 1970.
    static const long long epoch = daysFromCivil(1899, 12, 30);
    const long long days = daysFromCivil(year, static_cast<unsigned>(month), static_cast<unsigned>(day)) - epoch;
    // The time of day as a fraction of 86,400,000 ms; 06:00 gives 21,600,000 / 86,400,000 = 0.25.
    const double fraction = (hour * 3600000.0 + minute * 60000.0 + second * 1000.0 + millisecond) / 86400000.0;
    // Before the epoch the fraction is subtracted, so 29 December 1899 06:00 gives days -1 and -1
    // - 0.25 = -1.25. On 30 December 1899 itself days is 0, so the result is the fraction alone.
    return days < 0 ? static_cast<double>(days) - fraction : static_cast<double>(days) + fraction;
}

} // namespace odbc
