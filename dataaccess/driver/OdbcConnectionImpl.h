#pragma once

// Internal to the driver layer: what a connection holds, shared by the connection and its record sets.

#include "dataaccess/driver/OdbcConnection.h"
#include "dataaccess/driver/OdbcHandle.h"

#include <vector>

namespace odbc {

struct Connection::Impl
{
    detail::Handle environment;
    detail::Handle connection;
    bool open = false;
    ConnectOptions options;
    std::vector<RecordSet*> recordSets; // those whose statements exist, closed before a disconnect

    void closeRecordSets() noexcept;
};

} // namespace odbc
