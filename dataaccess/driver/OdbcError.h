#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace odbc {

// One diagnostic record of a failed ODBC call, as SQLGetDiagRec reports it.
struct DiagRecord
{
    std::string sqlState;     // five characters, e.g. "42S02"
    std::int32_t nativeError = 0;
    std::string message;
};

// A failed ODBC call: the function that failed, its return code and every diagnostic record the
// driver manager and the driver attached to the handle. The access layer turns this into its
// driver error text; the driver layer itself never formats for the log.
class DriverError : public std::runtime_error
{
public:
    DriverError(std::string function, int returnCode, std::vector<DiagRecord> records);

    const std::string& Function() const noexcept { return function_; }
    int ReturnCode() const noexcept { return returnCode_; }
    const std::vector<DiagRecord>& Records() const noexcept { return records_; }

    // The first record's message, or the function and return code when the driver gave none.
    std::string Description() const;

    // True when any record carries this SQLSTATE.
    bool HasState(const char* sqlState) const;

    // The field status a failed value read stands for, in the numbering the access layer's status
    // texts use: out-of-range numbers and dates are an overflow (6), unconvertible text a lost
    // conversion (2), cut data a truncation (4); anything else (a dropped link, a driver fault)
    // means the value is unavailable (8).
    int FieldStatus() const;

private:
    std::string function_;
    int returnCode_;
    std::vector<DiagRecord> records_;
};

} // namespace odbc
