#include "dataaccess/driver/OdbcRecordSet.h"

#include "dataaccess/driver/OdbcConnectionImpl.h"
#include "foundation/CodePage.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <stdexcept>
#include <string_view>

namespace odbc {

struct RecordSet::Statement
{
    detail::Handle handle;
};

// How a column's values are fetched, decided once per result from its SQL type.
enum class RecordSet::Read : unsigned char
{
    Signed,
    Unsigned,
    TinyInt,
    Real4,
    Real8,
    Bit,
    Decimal,
    Timestamp, // dates and date-times
    Time,
    SsTime2,
    SsTimestampOffset,
    Binary,
    Text,
};

namespace {

// The first piece of a long value; the driver's total, when it gives one, sizes the rest at once.
constexpr std::size_t FirstTextUnits = 4096;
constexpr std::size_t FirstBinaryBytes = 8192;
// A driver may end a cut piece this many units short of the buffer (Driver 18 ends UTF-8 pieces on a
// character boundary, up to 3 bytes short).
constexpr std::size_t ShortPieceUnits = 4;
// Put where a cut piece may end: the driver's terminator is then the last zero unit in that stretch.
constexpr char16_t Marker = 0xFFFF;

} // namespace

RecordSet::Read RecordSet::readOf(const ColumnInfo& info)
{
    switch (info.sqlType) {
    case SQL_SMALLINT:
    case SQL_INTEGER:
    case SQL_BIGINT: return info.isUnsigned ? Read::Unsigned : Read::Signed;
    case SQL_TINYINT: return Read::TinyInt;
    case SQL_REAL: return Read::Real4;
    case SQL_FLOAT:
    case SQL_DOUBLE: return Read::Real8;
    case SQL_BIT: return Read::Bit;
    case SQL_DECIMAL:
    case SQL_NUMERIC: return Read::Decimal;
    case SQL_TYPE_DATE:
    case SQL_DATE:
    case SQL_TYPE_TIMESTAMP:
    case SQL_TIMESTAMP: return Read::Timestamp;
    case SQL_TYPE_TIME:
    case SQL_TIME: return Read::Time;
    case SqlSsTime2: return Read::SsTime2;
    case SqlSsTimestampOffset: return Read::SsTimestampOffset;
    case SQL_BINARY:
    case SQL_VARBINARY:
    case SQL_LONGVARBINARY: return Read::Binary;
    default: return Read::Text;
    }
}

namespace {

template <typename T>
bool readFixed(SQLHSTMT stmt, SQLUSMALLINT column, SQLSMALLINT cType, T& out)
{
    SQLLEN indicator = 0;
    detail::Check(SQLGetData(stmt, column, cType, &out, sizeof out, &indicator), "SQLGetData", SQL_HANDLE_STMT, stmt);
    return indicator != SQL_NULL_DATA;
}

// A short value as SQL_C_CHAR text (decimals, SQL Server's time and datetimeoffset): ASCII in every
// driver's character set. False for NULL.
bool readShortText(SQLHSTMT stmt, SQLUSMALLINT column, std::string& out)
{
    char buffer[128];
    SQLLEN indicator = 0;
    detail::Check(SQLGetData(stmt, column, SQL_C_CHAR, buffer, sizeof buffer, &indicator), "SQLGetData",
                  SQL_HANDLE_STMT, stmt);
    if (indicator == SQL_NULL_DATA)
        return false;
    if (indicator == SQL_NO_TOTAL || indicator >= SQLLEN(sizeof buffer))
        throw DriverError("SQLGetData", SQL_ERROR, {{"22003", 0, "Value too long for its type"}});
    out.assign(buffer, std::size_t(indicator));
    return true;
}

[[noreturn]] void invalidValue(std::string_view text)
{
    throw DriverError("SQLGetData", SQL_ERROR,
                      {{"22018", 0, "Invalid character value for cast specification: " + std::string(text)}});
}

bool number(std::string_view text, std::size_t at, std::size_t length, int& value)
{
    if (at + length > text.size())
        return false;
    const char* begin = text.data() + at;
    const auto [end, error] = std::from_chars(begin, begin + length, value);
    return error == std::errc() && end == begin + length;
}

// "hh:mm:ss[.fffffff]" from position at; the fraction is kept to the millisecond.
bool timeOfDay(std::string_view text, std::size_t at, int& hour, int& minute, int& second, int& millisecond)
{
    if (text.size() < at + 8 || text[at + 2] != ':' || text[at + 5] != ':' || !number(text, at, 2, hour) ||
        !number(text, at + 3, 2, minute) || !number(text, at + 6, 2, second))
        return false;
    millisecond = 0;
    std::size_t i = at + 8;
    if (i < text.size() && text[i] == '.') {
        int scale = 100;
        for (++i; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i, scale /= 10)
            millisecond += (text[i] - '0') * scale;
    }
    return hour < 24 && minute < 60 && second < 62;
}

double ssTime2(std::string_view text)
{
    int hour = 0, minute = 0, second = 0, millisecond = 0;
    if (!timeOfDay(text, 0, hour, minute, second, millisecond))
        invalidValue(text);
    return AutomationDate(1899, 12, 30, hour, minute, second, millisecond);
}

// "yyyy-mm-dd hh:mm:ss[.fffffff] [+|-]hh:mm": the date and time as written; the offset says where
// that wall-clock time was, and is not applied.
double ssTimestampOffset(std::string_view text)
{
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0, millisecond = 0;
    if (text.size() < 19 || text[4] != '-' || text[7] != '-' || text[10] != ' ' || !number(text, 0, 4, year) ||
        !number(text, 5, 2, month) || !number(text, 8, 2, day) || month < 1 || month > 12 || day < 1 || day > 31 ||
        !timeOfDay(text, 11, hour, minute, second, millisecond))
        invalidValue(text);
    return AutomationDate(year, month, day, hour, minute, second, millisecond);
}

// DECIMAL text as drivers write it ("-12.3400", "+5", " 7"), read without the locale.
double decimalValue(std::string_view text)
{
    while (!text.empty() && text.front() == ' ')
        text.remove_prefix(1);
    if (!text.empty() && text.front() == '+')
        text.remove_prefix(1);
    double value = 0.0;
    std::from_chars(text.data(), text.data() + text.size(), value);
    return value;
}

} // namespace

RecordSet::RecordSet(Connection& connection, const CodePage& codePage, TextCounts* counts)
    : connection_(&connection), codePage_(codePage), counts_(counts)
{
}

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
    reads_.clear();
    row_.clear();
    rowErrors_.clear();
    rowFailed_ = false;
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
    reads_.clear();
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
        reads_.push_back(readOf(info));
        columns_.push_back(std::move(info));
    }
    row_.resize(columns_.size());
    rowErrors_.assign(columns_.size(), nullptr);
    rowFailed_ = false;
    columnsRead_ = 0;
    onRow_ = false;
    atEnd_ = count == 0;
    fetched_ = false;
}

void RecordSet::CloseCursor()
{
    if (!statement_)
        return;
    SQLHSTMT stmt = statement_->handle.get();
    detail::Check(SQLFreeStmt(stmt, SQL_CLOSE), "SQLFreeStmt", SQL_HANDLE_STMT, stmt);
    onRow_ = false;
    atEnd_ = true;
    fetched_ = true;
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
    if (rowFailed_) {
        std::fill(rowErrors_.begin(), rowErrors_.end(), nullptr);
        rowFailed_ = false;
    }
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
            readColumn(column, row_[static_cast<std::size_t>(column)]);
        } catch (...) {
            rowErrors_[static_cast<std::size_t>(column)] = std::current_exception();
            rowFailed_ = true;
        }
    }
    if (rowFailed_ && rowErrors_[static_cast<std::size_t>(index)])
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
    const auto at = static_cast<std::size_t>(index);
    if (reads_[at] != Read::Binary)
        return std::nullopt;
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

void RecordSet::readColumn(int index, Value& value)
{
    SQLHSTMT stmt = statement_->handle.get();
    const ColumnInfo& info = columns_[static_cast<std::size_t>(index)];
    const auto column = static_cast<SQLUSMALLINT>(index + 1);
    // The value's buffer is kept from the row before: clearing keeps its capacity.
    value.bytes.clear();
    value.integer = 0;
    value.unsignedInteger = 0;
    value.real = 0.0;
    bool present = true;
    switch (reads_[static_cast<std::size_t>(index)]) {
    case Read::Unsigned:
        present = readFixed(stmt, column, SQL_C_UBIGINT, value.unsignedInteger);
        value.tag = info.sqlType == SQL_SMALLINT ? ValueTag::UI2 : info.sqlType == SQL_INTEGER ? ValueTag::UI4 : ValueTag::UI8;
        break;
    case Read::Signed:
        present = readFixed(stmt, column, SQL_C_SBIGINT, value.integer);
        value.tag = info.sqlType == SQL_SMALLINT ? ValueTag::I2 : info.sqlType == SQL_INTEGER ? ValueTag::I4 : ValueTag::I8;
        break;
    case Read::TinyInt:
        present = readFixed(stmt, column, SQL_C_SBIGINT, value.integer);
        if (value.integer >= 0) {
            value.tag = ValueTag::UI1;
            value.unsignedInteger = static_cast<std::uint64_t>(value.integer);
        } else {
            value.tag = ValueTag::I2;
        }
        break;
    case Read::Real4:
        present = readFixed(stmt, column, SQL_C_DOUBLE, value.real);
        value.real = static_cast<float>(value.real);
        value.tag = ValueTag::R4;
        break;
    case Read::Real8:
        present = readFixed(stmt, column, SQL_C_DOUBLE, value.real);
        value.tag = ValueTag::R8;
        break;
    case Read::Bit: {
        unsigned char bit = 0;
        present = readFixed(stmt, column, SQL_C_BIT, bit);
        value.integer = bit ? 1 : 0;
        value.tag = ValueTag::Bool;
        break;
    }
    case Read::Decimal:
        present = readShortText(stmt, column, value.bytes);
        value.real = decimalValue(value.bytes);
        value.tag = ValueTag::Decimal;
        break;
    case Read::Timestamp: {
        SQL_TIMESTAMP_STRUCT ts{};
        present = readFixed(stmt, column, SQL_C_TYPE_TIMESTAMP, ts);
        value.real = AutomationDate(ts.year, ts.month, ts.day, ts.hour, ts.minute, ts.second,
                                    static_cast<int>(ts.fraction / 1000000));
        value.tag = ValueTag::Date;
        break;
    }
    case Read::Time: {
        SQL_TIME_STRUCT t{};
        present = readFixed(stmt, column, SQL_C_TYPE_TIME, t);
        value.real = AutomationDate(1899, 12, 30, t.hour, t.minute, t.second, 0);
        value.tag = ValueTag::Date;
        break;
    }
    // SQL Server's own types, read as the text every driver gives for them: the structures differ
    // from driver to driver, and a conversion to SQL_C_TYPE_TIMESTAMP would move a datetimeoffset
    // into the time zone of the machine the program runs on.
    case Read::SsTime2:
        present = readShortText(stmt, column, value.bytes);
        if (present)
            value.real = ssTime2(value.bytes);
        value.tag = ValueTag::Date;
        break;
    case Read::SsTimestampOffset:
        present = readShortText(stmt, column, value.bytes);
        if (present)
            value.real = ssTimestampOffset(value.bytes);
        value.tag = ValueTag::Date;
        break;
    case Read::Binary:
        present = readBinary(index, value.bytes);
        value.tag = ValueTag::ByteArray;
        break;
    case Read::Text:
        present = readText(index, value.bytes);
        value.tag = ValueTag::Text;
        break;
    }
    if (!present) {
        value.tag = ValueTag::Null;
        value.bytes.clear();
    }
}

// Reads a character value as wide characters in pieces, then converts it into the code page. A piece
// the driver cut is taken at its real length: its terminator is the last zero unit among the few
// units at the end of the buffer, which were marked beforehand. Returns false for NULL.
bool RecordSet::readText(int index, std::string& out)
{
    SQLHSTMT stmt = statement_->handle.get();
    const auto column = static_cast<SQLUSMALLINT>(index + 1);
    std::size_t size = 0;
    std::size_t room = FirstTextUnits - 1; // units of data the next piece may hold
    for (;;) {
        if (wide_.size() < size + room + 1)
            wide_.resize(size + room + 1);
        char16_t* piece = wide_.data() + size;
        for (std::size_t i = room + 1 - std::min(room + 1, ShortPieceUnits + 1); i <= room; ++i)
            piece[i] = Marker;
        SQLLEN indicator = 0;
        const SQLRETURN rc = SQLGetData(stmt, column, SQL_C_WCHAR, piece, SQLLEN((room + 1) * sizeof(char16_t)),
                                        &indicator);
        if (rc == SQL_NO_DATA)
            break;
        detail::Check(rc, "SQLGetData", SQL_HANDLE_STMT, stmt);
        if (indicator == SQL_NULL_DATA)
            return false;
        const bool known = indicator != SQL_NO_TOTAL;
        const std::size_t remaining = known ? std::size_t(indicator) / sizeof(char16_t) : 0;
        if (known && remaining <= room) {
            size += remaining;
            break;
        }
        std::size_t length = room;
        for (std::size_t i = room + 1; i-- > room - std::min(room, ShortPieceUnits);) {
            if (piece[i] == 0) {
                length = i;
                break;
            }
        }
        size += length;
        // With the total known, the rest comes in one more piece; without it, pieces double.
        room = known ? remaining - length : std::max(size, FirstTextUnits);
    }
    std::u16string_view text(wide_.data(), size);
    if (std::find(text.begin(), text.end(), u'\0') != text.end()) {
        const auto end = std::remove(wide_.begin(), wide_.begin() + std::ptrdiff_t(size), u'\0');
        const std::size_t kept = std::size_t(end - wide_.begin());
        if (counts_)
            counts_->removedNuls += std::int64_t(size - kept);
        text = std::u16string_view(wide_.data(), kept);
    }
    if (codePage_.Append(text, out) && counts_)
        ++counts_->changedValues;
    return true;
}

// Reads a binary value in pieces straight into out; with the total known, out is sized once and the
// rest arrives in one piece. Returns false for NULL.
bool RecordSet::readBinary(int index, std::string& out)
{
    SQLHSTMT stmt = statement_->handle.get();
    const auto column = static_cast<SQLUSMALLINT>(index + 1);
    std::size_t size = 0;
    std::size_t room = FirstBinaryBytes;
    for (;;) {
        if (out.size() < size + room)
            out.resize(size + room);
        SQLLEN indicator = 0;
        const SQLRETURN rc = SQLGetData(stmt, column, SQL_C_BINARY, out.data() + size, SQLLEN(room), &indicator);
        if (rc == SQL_NO_DATA)
            break;
        detail::Check(rc, "SQLGetData", SQL_HANDLE_STMT, stmt);
        if (indicator == SQL_NULL_DATA)
            return false;
        const bool known = indicator != SQL_NO_TOTAL;
        if (known && std::size_t(indicator) <= room) {
            size += std::size_t(indicator);
            break;
        }
        // Binary pieces are always full.
        size += room;
        room = known ? std::size_t(indicator) - room : std::max(size, FirstBinaryBytes);
    }
    out.resize(size);
    return true;
}

} // namespace odbc
