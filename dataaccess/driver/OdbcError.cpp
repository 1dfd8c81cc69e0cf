/*
 * Builds DriverError's what() text and its lookups from the diagnostic records. When there is a
 * record, the first one speaks for the error; otherwise the failing function and its return code
 * do.
 */
#include "dataaccess/driver/OdbcError.h"

namespace odbc {

namespace {

std::string summary(const std::string& function, int returnCode, const std::vector<DiagRecord>& records)
{
    if (!records.empty())
        return "[" + records.front().sqlState + "] " + records.front().message;
    return function + " failed with return code " + std::to_string(returnCode);
}

} // namespace

DriverError::DriverError(std::string function, int returnCode, std::vector<DiagRecord> records)
    : std::runtime_error(summary(function, returnCode, records)),
      function_(std::move(function)),
      returnCode_(returnCode),
      records_(std::move(records))
{
}

std::string DriverError::Description() const
{
    if (!records_.empty())
        return records_.front().message;
    return function_ + " failed with return code " + std::to_string(returnCode_);
}

bool DriverError::HasState(const char* sqlState) const
{
    for (const DiagRecord& record : records_)
        if (record.sqlState == sqlState)
            return true;
    return false;
}

int DriverError::FieldStatus() const
{
    // The states are tested in this order, so an error carrying both 22003 and 01004 reports 6,
    // not 4.
    if (HasState("22003") || HasState("22008"))
        return 6;
    if (HasState("22018") || HasState("22007") || HasState("07006"))
        return 2;
    if (HasState("01004"))
        return 4;
    return 8;
}

} // namespace odbc
