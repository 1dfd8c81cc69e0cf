#pragma once

#include "dataaccess/driver/OdbcValue.h"

#include <cstdint>
#include <exception>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class CodePage;

namespace odbc {

class Connection;

// What reading character data changed, counted over every value read: values in which some character
// had no byte of its own in the code page (a best fit or "?" took its place), and NUL characters taken
// out of values.
struct TextCounts
{
    std::int64_t changedValues = 0;
    std::int64_t removedNuls = 0;
};

// The result of one SQL text on a forward-only, read-only cursor: only the current row is held,
// so memory stays bounded however many rows the result has.
//
// Values are read with SQLGetData; long character and binary values arrive in pieces, each taken at
// its real length (a driver may end a piece a few bytes short of the buffer, at a character boundary,
// and may not know the total). Columns of the current row may be read in any order and more than
// once: the row's values are read in column order up to the one asked for and kept until the cursor
// moves. The buffers of a row are kept from row to row, so reading allocates only when a value is
// larger than any before it.
//
// Character data is fetched as wide characters and converted into the record set's code page, so
// neither the driver's character set nor the locale decides the bytes; NUL characters are taken out.
//
// Moving back to the first row executes the statement again (a forward-only cursor cannot go back).
// A record set must not outlive its connection; closing the connection closes it.
// Errors of the driver are thrown as odbc::DriverError, from the moves too.
class RecordSet
{
public:
    // counts (optional) receives what the conversion of character data changed; it must outlive the
    // record set.
    RecordSet(Connection& connection, const CodePage& codePage, TextCounts* counts = nullptr);
    ~RecordSet();
    RecordSet(const RecordSet&) = delete;
    RecordSet& operator=(const RecordSet&) = delete;

    // Executes the SQL text; no row is current until MoveFirst or MoveNext.
    void Open(const std::string& sql);
    bool IsOpen() const noexcept;
    void Close() noexcept;
    // Ends the result but keeps the statement, so the connection can run another one: SQL Server runs
    // one result at a time per connection unless MARS is on. MoveFirst executes the statement again.
    void CloseCursor();
    const std::string& Sql() const noexcept { return sql_; }

    // Makes the first row current (executing the statement again when rows were read already);
    // false when the result is empty.
    bool MoveFirst();
    // Makes the next row current (the first one right after Open); false at the end.
    bool MoveNext();
    // True once a move found no further row, or when nothing is open.
    bool AtEnd() const noexcept;

    int ColumnCount() const noexcept { return static_cast<int>(columns_.size()); }
    const ColumnInfo& Column(int index) const { return columns_.at(static_cast<std::size_t>(index)); }

    // The value of a column (from 0) of the current row. How ODBC SQL types become value tags:
    //   SQL_SMALLINT, SQL_INTEGER, SQL_BIGINT -> I2, I4, I8 (UI2, UI4, UI8 when the driver says unsigned)
    //   SQL_TINYINT                            -> UI1 (a negative value from a signed driver: I2)
    //   SQL_REAL -> R4;  SQL_FLOAT, SQL_DOUBLE -> R8
    //   SQL_DECIMAL, SQL_NUMERIC               -> Decimal (exact text and a double)
    //   SQL_BIT                                -> Bool
    //   SQL_TYPE_DATE, SQL_TYPE_TIMESTAMP      -> Date (Automation date; a date has no fraction)
    //   SQL_TYPE_TIME, SQL Server's time (SQL_SS_TIME2, -154)
    //                                          -> Date on 30 December 1899, i.e. the fraction alone
    //   SQL Server's datetimeoffset (SQL_SS_TIMESTAMPOFFSET, -155)
    //                                          -> Date: the value's own date and time of day, as written
    //                                             with its offset (the offset itself is not applied)
    //   SQL_BINARY, SQL_VARBINARY, SQL_LONGVARBINARY -> ByteArray
    //   character types, GUID and every other type  -> Text (in the code page)
    //   a NULL of any type                     -> Null
    // Throws std::logic_error when no row is current.
    const Value& Get(int index);
    // Get, but the value is moved out of the row, so long data is never copied; reading the column
    // again gives an Empty value.
    Value Take(int index);
    // The length in bytes of a binary column of the current row, as the driver tells it before giving
    // any of the data (so data too long to want need never be read); nullopt when the driver cannot
    // tell. A NULL has length 0.
    std::optional<std::uint64_t> BinaryLength(int index);

private:
    friend class Connection;
    void execute();
    void readColumn(int index, Value& value);
    bool readText(int column, std::string& out);
    bool readBinary(int column, std::string& out);
    void releaseStatement() noexcept; // the connection is about to disconnect
    void detach() noexcept;           // the connection is going away

    enum class Read : unsigned char;
    static Read readOf(const ColumnInfo& info);
    struct Statement;
    Connection* connection_;
    const CodePage& codePage_;
    TextCounts* counts_;
    std::unique_ptr<Statement> statement_;
    std::string sql_;
    std::vector<ColumnInfo> columns_;
    std::vector<Read> reads_;
    std::vector<Value> row_;
    std::vector<std::exception_ptr> rowErrors_;
    std::u16string wide_; // character data as the driver gives it, before the conversion
    int columnsRead_ = 0;
    bool rowFailed_ = false; // some column of the current row holds an error in rowErrors_
    bool onRow_ = false;
    bool atEnd_ = true;
    bool fetched_ = false; // a row was fetched (or the cursor closed) since the last execution
};

} // namespace odbc
