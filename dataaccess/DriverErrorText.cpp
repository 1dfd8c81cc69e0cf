/*
 * Turns ODBC driver failures and field status numbers into texts for the log and for exceptions.
 * DriverErrorText writes one line per diagnostic record of the error and then a summary of the
 * return code, the failing function and the description. Every piece it adds goes through
 * appendLimited, which caps it at PartLimit characters. LostConnectionCode searches a text built
 * that way for lost-connection tags. FieldStatusText is a plain lookup that returns static
 * strings, so the pointers need no freeing and never dangle.
 */
#include "dataaccess/DriverErrorText.h"

#include <cstdio>

namespace {

// The cap applies to each appended piece, not to the whole text, so an error with many records can
// give a text longer than PartLimit.
constexpr std::size_t PartLimit = 1000;

// Gives the name for the few return codes listed here; SQL_SUCCESS, SQL_SUCCESS_WITH_INFO and any
// other value fall to "Unknown error".
const char* returnCodeMeaning(int rc)
{
    switch (rc) {
    case -1: return "SQL_ERROR";
    case -2: return "SQL_INVALID_HANDLE";
    case 2: return "SQL_STILL_EXECUTING";
    case 99: return "SQL_NEED_DATA";
    case 100: return "SQL_NO_DATA";
    default: return "Unknown error";
    }
}

// A piece longer than PartLimit is cut at that length, which can drop its closing "\r\n" and run
// it into the next piece.
void appendLimited(XString& out, const std::string& part)
{
    out.Append(part.data(), std::min(part.size(), PartLimit));
}

} // namespace

XString DriverErrorText(const odbc::DriverError& error)
{
    XString text;
    // An error with no diagnostic records leaves the text holding only the summary.
    for (const odbc::DiagRecord& record : error.Records()) {
        char number[16];
        // The cast makes a negative native error print as its unsigned bit pattern: with a 32-bit
        // unsigned, -1 prints as "ffffffff".
        std::snprintf(number, sizeof number, "%x", static_cast<unsigned>(record.nativeError));
        appendLimited(text, std::string("Error number: ") + number + "\t[" + record.sqlState + "] " + record.message + "\r\n");
    }
    char code[16];
    // The cast to std::uint32_t fixes the width before padding, so SQL_ERROR (-1) prints as
    // "ffffffff" and SQL_NO_DATA (100) prints as "00000064".
    std::snprintf(code, sizeof code, "%08lx", static_cast<unsigned long>(static_cast<std::uint32_t>(error.ReturnCode())));
    appendLimited(text, std::string("COM Error Code = ") + code + ", Code Meaning = " + returnCodeMeaning(error.ReturnCode())
                            + "\r\nSource = " + error.Function() + ", Description = " + error.Description());
    return text;
}

// Each check is a plain substring search on the whole text, and the first match wins: a text that
// holds both "ORA-03113" and "ORA-12170" gives 1629. An empty text gives 1.
int LostConnectionCode(const XString& driverErrorText)
{
    const std::string_view text = driverErrorText.View();
    if (text.find("ORA-03135") != std::string_view::npos || text.find("ORA-03113") != std::string_view::npos)
        return 1629;
    if (text.find("ORA-12170") != std::string_view::npos)
        return 12170;
    return 1;
}

// Only exact values match. The pending statuses are the single bits 1<<16 to 1<<20, so a combined
// value such as 65536|131072 = 196608 falls to the default, as do 1 and 14, which are not listed.
const char* FieldStatusText(int status)
{
    switch (status) {
    case 0: return "adFieldOK - OK.";
    case 2: return "adFieldCantConvertValue - The field cannot be retrieved or stored without loss of data.";
    case 3: return "adFieldIsNull - The provider returned a VARIANT value of type VT_NULL and that the field is not empty.";
    case 4: return "adFieldTruncated - Variable-length data was truncated when reading from the data source.";
    case 5: return "adFieldSignMismatch - Data value returned by the provider was signed but the data type of the ADO field value was unsigned.";
    case 6: return "adFieldDataOverflow - The data returned from the provider overflowed the data type of the field.";
    case 7: return "adFieldCantCreate - The field could not be added because the provider exceeded a limitation (such as the number of fields allowed).";
    case 8: return "adFieldUnavailable - The provider cannot determine the value when reading from the data source. For example, the row was just created, the default value for the column was not available, and a new value had not yet been specified.";
    case 9: return "adFieldPermissionDenied - The field cannot be modified because it is defined as read-only.";
    case 10: return "adFieldIntegrityViolation - The field cannot be modified because it is a calculated or derived entity.";
    case 11: return "adFieldSchemaViolation - The value violated the data source schema constraint for the field.";
    case 12: return "adFieldBadStatus - An invalid status value was sent from ADO to the OLE DB provider. Possible causes include an OLE DB 1.0 or 1.1 provider, or an improper combination of Value and Status.";
    case 13: return "adFieldDefault - The default value for the field was used when setting data.";
    case 15: return "adFieldIgnore - This field was skipped when setting data values in the source. No value was set by the provider.";
    case 16: return "adFieldDoesNotExist - The field specified does not exist.";
    case 17: return "adFieldInvalidURL - The data source URL contains invalid characters.";
    case 18: return "adFieldResourceLocked - The provider was unable to perform the operation because the data source is locked by one or more other application or process.";
    case 19: return "adFieldResourceExists - The provider was unable to perform the operation because an object already exists at the destination URL and it is not able to overwrite the object.";
    case 20: return "adFieldCannotComplete - The server of the URL specified by Source could not complete the operation.";
    case 21: return "adFieldVolumeNotFound - The provider is unable to locate the storage volume indicated by the URL.";
    case 22: return "adFieldOutOfSpace - The provider is unable to obtain enough storage space to complete a move or copy operation.";
    case 23: return "adFieldCannotDeleteSource - During a move operation, a tree or subtree was moved to a new location, but the source could not be deleted.";
    case 24: return "adFieldReadOnly - The field in the data source is defined as read-only.";
    case 25: return "adFieldResourceOutOfScope - A source or destination URL is outside the scope of the current record.";
    case 26: return "adFieldAlreadyExists - The specified field already exists.";
    case 65536: return "adFieldPendingInsert - The Append operation caused the status to be set. The field has been marked to be added to the Fields collection after the Update method is called.";
    case 131072: return "adFieldPendingDelete - The Delete operation caused the status to be set. The field has been marked for deletion from the Fields collection after the Update method is called.";
    case 262144: return "adFieldPendingChange - The field has been deleted and then re-added, perhaps with a different data type, or that the value of the field which previously had a status of adFieldOK has changed. The final form of the field will modify the Fields collection after the Update method is called.";
    case 524288: return "adFieldPendingUnknown - The provider cannot determine what operation caused field status to be set.";
    case 1048576: return "adFieldPendingUnknownDelete - The provider cannot determine what operation caused field status to be set, and that the field will be deleted from the Fields collection after the Update method is called.";
    default: return "Undefined field status.";
    }
}
