#include "dataaccess/driver/OdbcRecordSet.h"

#include "dataaccess/driver/OdbcConnectionImpl.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <stdexcept>

namespace odbc {

struct RecordSet::Statement
{
    detail::Handle handle;
};

namespace {

constexpr SQLLEN ChunkSize = 8192;

bool isLongType(SQLSMALLINT type)
{
    return type == SQL_BINARY || type == SQL_VARBINARY || type == SQL_LONGVARBINARY;
}

// Reads a character or binary value in pieces until the driver has given all of it.
// Returns false for NULL.
bool readPieces(SQLHSTMT stmt, SQLUSMALLINT column, SQLSMALLINT cType, std::string& out)
{
    char buffer[ChunkSize];
    const SQLLEN terminator = cType == SQL_C_CHAR ? 1 : 0;
    for (;;) {
        SQLLEN indicator = 0;
        const SQLRETURN rc = SQLGetData(stmt, column, cType, buffer, ChunkSize, &indicator);
        if (rc == SQL_NO_DATA)
            return true;
        detail::Check(rc, "SQLGetData", SQL_HANDLE_STMT, stmt);
        if (indicator == SQL_NULL_DATA)
            return false;
        const SQLLEN room = ChunkSize - terminator;
        const bool truncated = indicator == SQL_NO_TOTAL || indicator > room;
        out.append(buffer, static_cast<std::size_t>(truncated ? room : indicator));
        if (!truncated)
            return true;
    }
}

template <typename T>
bool readFixed(SQLHSTMT stmt, SQLUSMALLINT column, SQLSMALLINT cType, T& out)
{
    SQLLEN indicator = 0;
    detail::Check(SQLGetData(stmt, column, cType, &out, sizeof out, &indicator), "SQLGetData", SQL_HANDLE_STMT, stmt);
    return indicator != SQL_NULL_DATA;
}

} // namespace

RecordSet::RecordSet(Connection& connection) : connection_(&connection) {}

RecordSet::~RecordSet()
{
    Close();
}

bool RecordSet::IsOpen() const noexcept
{
    return statement_ != nullptr;
}

void RecordSet::Close() noexcept
{
    releaseStatement();
    if (connection_) {
        auto& sets = connection_->impl_->recordSets;
        sets.erase(std::remove(sets.begin(), sets.end(), this), sets.end());
    }
}

void RecordSet::releaseStatement() noexcept
{
    statement_.reset();
    columns_.clear();
    row_.clear();
    rowErrors_.clear();
    columnsRead_ = 0;
    onRow_ = false;
    atEnd_ = true;
    fetched_ = false;
}

void RecordSet::detach() noexcept
{
    releaseStatement();
    connection_ = nullptr;
}

void RecordSet::Open(const std::string& sql)
{
    Close();
    sql_ = sql;
    if (!connection_ || !connection_->IsOpen())
        throw DriverError("SQLExecDirect", SQL_ERROR, {{"08003", 0, "Connection not open"}});
    auto statement = std::make_unique<Statement>();
    statement->handle = detail::Handle(SQL_HANDLE_STMT, connection_->impl_->connection.get());
    SQLHSTMT stmt = statement->handle.get();
    // A scrollable cursor makes some drivers buffer the whole result; forward-only keeps one row.
    SQLSetStmtAttr(stmt, SQL_ATTR_CURSOR_TYPE, reinterpret_cast<SQLPOINTER>(SQL_CURSOR_FORWARD_ONLY), 0);
    SQLSetStmtAttr(stmt, SQL_ATTR_CONCURRENCY, reinterpret_cast<SQLPOINTER>(SQL_CONCUR_READ_ONLY), 0);
    SQLSetStmtAttr(stmt, SQL_ATTR_QUERY_TIMEOUT,
                   reinterpret_cast<SQLPOINTER>(static_cast<std::uintptr_t>(connection_->QueryTimeoutSeconds())), 0);
    statement_ = std::move(statement);
    connection_->impl_->recordSets.push_back(this);
    try {
        execute();
    } catch (...) {
        Close();
        throw;
    }
}

void RecordSet::execute()
{
    SQLHSTMT stmt = statement_->handle.get();
    SQLFreeStmt(stmt, SQL_CLOSE);
    std::vector<SQLCHAR> text(sql_.begin(), sql_.end());
    text.push_back(0);
    const SQLRETURN rc = SQLExecDirect(stmt, text.data(), SQL_NTS);
    if (rc != SQL_NO_DATA)
        detail::Check(rc, "SQLExecDirect", SQL_HANDLE_STMT, stmt);

    SQLSMALLINT count = 0;
    detail::Check(SQLNumResultCols(stmt, &count), "SQLNumResultCols", SQL_HANDLE_STMT, stmt);
    columns_.clear();
    for (SQLUSMALLINT i = 1; i <= static_cast<SQLUSMALLINT>(count); ++i) {
        SQLCHAR name[256] = {};
        SQLSMALLINT nameLength = 0, type = 0, digits = 0, nullable = 0;
        SQLULEN size = 0;
        detail::Check(SQLDescribeCol(stmt, i, name, sizeof name, &nameLength, &type, &size, &digits, &nullable),
                      "SQLDescribeCol", SQL_HANDLE_STMT, stmt);
        SQLLEN isUnsigned = SQL_FALSE;
        SQLColAttribute(stmt, i, SQL_DESC_UNSIGNED, nullptr, 0, nullptr, &isUnsigned);
        ColumnInfo info;
        info.name = reinterpret_cast<const char*>(name);
        info.sqlType = type;
        // Character and binary types report SQL_TRUE too; the flag matters for integers only.
        info.isUnsigned = isUnsigned == SQL_TRUE;
        info.size = size;
        info.adoType = AdoTypeOf(type, info.isUnsigned);
        columns_.push_back(std::move(info));
    }
    onRow_ = false;
    atEnd_ = count == 0;
    fetched_ = false;
}

bool RecordSet::MoveFirst()
{
    if (!statement_)
        return false;
    if (fetched_ || atEnd_)
        execute();
    return MoveNext();
}

bool RecordSet::MoveNext()
{
    if (!statement_ || (atEnd_ && fetched_) || columns_.empty())
        return false;
    SQLHSTMT stmt = statement_->handle.get();
    const SQLRETURN rc = SQLFetch(stmt);
    fetched_ = true;
    row_.assign(columns_.size(), Value{});
    rowErrors_.assign(columns_.size(), nullptr);
    columnsRead_ = 0;
    if (rc == SQL_NO_DATA) {
        onRow_ = false;
        atEnd_ = true;
        return false;
    }
    try {
        detail::Check(rc, "SQLFetch", SQL_HANDLE_STMT, stmt);
    } catch (...) {
        onRow_ = false;
        atEnd_ = true;
        throw;
    }
    onRow_ = true;
    atEnd_ = false;
    return true;
}

bool RecordSet::AtEnd() const noexcept
{
    return !statement_ || atEnd_;
}

const Value& RecordSet::Get(int index)
{
    if (!onRow_)
        throw std::logic_error("RecordSet::Get: no current row");
    if (index < 0 || index >= ColumnCount())
        throw std::out_of_range("RecordSet::Get: column " + std::to_string(index) + " of " + std::to_string(ColumnCount()));
    // SQLGetData may only move forward through a row, so the columns before the one asked for are
    // read and kept; a failed column keeps its error for every later read.
    while (columnsRead_ <= index) {
        const int column = columnsRead_++;
        try {
            row_[static_cast<std::size_t>(column)] = readColumn(column);
        } catch (...) {
            rowErrors_[static_cast<std::size_t>(column)] = std::current_exception();
        }
    }
    if (rowErrors_[static_cast<std::size_t>(index)])
        std::rethrow_exception(rowErrors_[static_cast<std::size_t>(index)]);
    return row_[static_cast<std::size_t>(index)];
}

Value RecordSet::Take(int index)
{
    Get(index);
    Value taken = std::move(row_[static_cast<std::size_t>(index)]);
    row_[static_cast<std::size_t>(index)] = Value{};
    return taken;
}

std::optional<std::uint64_t> RecordSet::BinaryLength(int index)
{
    if (!onRow_)
        throw std::logic_error("RecordSet::BinaryLength: no current row");
    if (index < 0 || index >= ColumnCount())
        throw std::out_of_range("RecordSet::BinaryLength: column " + std::to_string(index) + " of " +
                                std::to_string(ColumnCount()));
    if (!isLongType(static_cast<SQLSMALLINT>(columns_[static_cast<std::size_t>(index)].sqlType)))
        return std::nullopt;
    const auto at = static_cast<std::size_t>(index);
    if (columnsRead_ > index) {
        if (rowErrors_[at])
            return std::nullopt;
        return row_[at].tag == ValueTag::ByteArray ? row_[at].bytes.size() : 0;
    }
    if (index > 0) {
        try {
            Get(index - 1); // the columns before it, in order; a failure stays with its column
        } catch (...) {
        }
    }
    // A call with no room returns only the length, so the column's own read still starts at its
    // first byte.
    char none = 0;
    SQLLEN indicator = 0;
    const SQLRETURN rc =
        SQLGetData(statement_->handle.get(), static_cast<SQLUSMALLINT>(index + 1), SQL_C_BINARY, &none, 0, &indicator);
    if (!SQL_SUCCEEDED(rc) || indicator == SQL_NO_TOTAL)
        return std::nullopt; // the read itself reports any failure
    return indicator == SQL_NULL_DATA ? 0 : static_cast<std::uint64_t>(indicator);
}

Value RecordSet::readColumn(int index)
{
    SQLHSTMT stmt = statement_->handle.get();
    const ColumnInfo& info = columns_[static_cast<std::size_t>(index)];
    const auto column = static_cast<SQLUSMALLINT>(index + 1);
    Value value;
    bool present = true;
    switch (info.sqlType) {
    case SQL_SMALLINT:
    case SQL_INTEGER:
    case SQL_BIGINT:
        if (info.isUnsigned) {
            present = readFixed(stmt, column, SQL_C_UBIGINT, value.unsignedInteger);
            value.tag = info.sqlType == SQL_SMALLINT ? ValueTag::UI2
                      : info.sqlType == SQL_INTEGER ? ValueTag::UI4 : ValueTag::UI8;
        } else {
            present = readFixed(stmt, column, SQL_C_SBIGINT, value.integer);
            value.tag = info.sqlType == SQL_SMALLINT ? ValueTag::I2
                      : info.sqlType == SQL_INTEGER ? ValueTag::I4 : ValueTag::I8;
        }
        break;
    case SQL_TINYINT:
        present = readFixed(stmt, column, SQL_C_SBIGINT, value.integer);
        if (value.integer >= 0) {
            value.tag = ValueTag::UI1;
            value.unsignedInteger = static_cast<std::uint64_t>(value.integer);
        } else {
            value.tag = ValueTag::I2;
        }
        break;
    case SQL_REAL:
        present = readFixed(stmt, column, SQL_C_DOUBLE, value.real);
        value.real = static_cast<float>(value.real);
        value.tag = ValueTag::R4;
        break;
    case SQL_FLOAT:
    case SQL_DOUBLE:
        present = readFixed(stmt, column, SQL_C_DOUBLE, value.real);
        value.tag = ValueTag::R8;
        break;
    case SQL_BIT: {
        unsigned char bit = 0;
        present = readFixed(stmt, column, SQL_C_BIT, bit);
        value.integer = bit ? 1 : 0;
        value.tag = ValueTag::Bool;
        break;
    }
    case SQL_DECIMAL:
    case SQL_NUMERIC:
        present = readPieces(stmt, column, SQL_C_CHAR, value.bytes);
        value.real = std::strtod(value.bytes.c_str(), nullptr);
        value.tag = ValueTag::Decimal;
        break;
    case SQL_TYPE_DATE:
    case SQL_DATE:
    case SQL_TYPE_TIMESTAMP:
    case SQL_TIMESTAMP: {
        SQL_TIMESTAMP_STRUCT ts{};
        present = readFixed(stmt, column, SQL_C_TYPE_TIMESTAMP, ts);
        value.real = AutomationDate(ts.year, ts.month, ts.day, ts.hour, ts.minute, ts.second,
                                    static_cast<int>(ts.fraction / 1000000));
        value.tag = ValueTag::Date;
        break;
    }
    case SQL_TYPE_TIME:
    case SQL_TIME: {
        SQL_TIME_STRUCT t{};
        present = readFixed(stmt, column, SQL_C_TYPE_TIME, t);
        value.real = AutomationDate(1899, 12, 30, t.hour, t.minute, t.second, 0);
        value.tag = ValueTag::Date;
        break;
    }
    default:
        if (isLongType(static_cast<SQLSMALLINT>(info.sqlType))) {
            present = readPieces(stmt, column, SQL_C_BINARY, value.bytes);
            value.tag = ValueTag::ByteArray;
        } else {
            present = readPieces(stmt, column, SQL_C_CHAR, value.bytes);
            value.tag = ValueTag::Text;
        }
        break;
    }
    if (!present)
        return Value{ValueTag::Null};
    return value;
}

} // namespace odbc
