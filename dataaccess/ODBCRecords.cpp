// ODBCDataAccess: running a query, moving through its rows and reading typed values.

#include "dataaccess/ODBCDataAccess.h"

#include "dataaccess/DriverErrorText.h"
#include "dataaccess/ValueText.h"
#include "dataaccess/driver/OdbcError.h"
#include "dataaccess/driver/OdbcRecordSet.h"
#include "foundation/CodePage.h"
#include "foundation/RowBytes.h"
#include "foundation/TaskLog.h"
#include "foundation/XException.h"

#include <charconv>
#include <optional>
#include <stdexcept>

namespace {

// Every field given to the readers below must come from AddQueryField, since this cast checks
// nothing.
const ODBCField* odbcField(const DataAccessField* field)
{
    return static_cast<const ODBCField*>(field);
}

} // namespace

// On success, keeps the COUNT(*) form for GetRecordCount. DISTINCT queries get none, because
// COUNT(*) would count rows before duplicates are removed. XBase has no SQL to count.
int ODBCDataAccess::OpenQuery()
{
    const XString sql = BuildQuery();
    const int code = RunQuery(sql);
    if (code == 0 && !distinct_ && !isXBase())
        countSql_ = buildSelect(true, false);
    return code;
}

void ODBCDataAccess::CloseQuery()
{
    // Also empties the query description, so the next query must be described from scratch.
    ResetQuery();
    countSql_.Clear();
    if (recordSet_)
        recordSet_->Close();
    recordSet_.reset();
}

// Returns 0, or a code above 1 from LostConnectionCode; any other driver error is raised. For
// XBase it returns 0 without opening anything, so every reader then sees no record set.
int ODBCDataAccess::RunQuery(const XString& sql)
{
    if (isXBase())
        return 0;
    log_.writeTaskLog(8, QStringLiteral("Running Query"), QStringLiteral("ODBCDataAccess::RunQuery"));
    // The old record set is released before the new one opens on the same connection. The old
    // count SQL is cleared so GetRecordCount cannot count a different query.
    recordSet_.reset();
    countSql_.Clear();
    recordSet_ = std::make_unique<odbc::RecordSet>(connection_, FileCodePage(), &textCounts_);
    log_.writeTaskLog(9, sql.ToQString());
    try {
        recordSet_->Open(sql.Std());
    } catch (const odbc::DriverError& e) {
        const XString text = driverErrorText(e);
        log_.writeTaskLog(9, "RunQuery: While executing: " + sql.ToQString() + ", " + text.ToQString());
        const int code = LostConnectionCode(text);
        if (code > 1)
            return code;
        XException::Raise(0, "While executing query: %s", text.c_str());
    }
    return 0;
}

XString ODBCDataAccess::CurrentSql() const
{
    return recordSet_ ? XString(recordSet_->Sql()) : XString();
}

// Counts with countSql_ on a second record set when there is one. A failure, no count SQL or no
// returned row leaves -1, and the rows are then walked one by one. That walk leaves the main
// cursor past the last row, so callers must move first again.
std::int64_t ODBCDataAccess::GetRecordCount()
{
    if (!recordSet_ || !recordSet_->IsOpen())
        return 0;
    std::int64_t count = -1;
    if (!countSql_.IsEmpty()) {
        try {
            // SQL Server runs one result at a time per connection (unless MARS is on): the main result
            // is closed before the count runs, and its statement runs again at the first move.
            recordSet_->CloseCursor();
            odbc::RecordSet counter(connection_, FileCodePage());
            counter.Open(countSql_.Std());
            if (counter.MoveFirst()) {
                const odbc::Value& value = counter.Get(0);
                // The count is read either as a Text value, parsed with std::stoll, or as an
                // integer value.
                count = value.tag == odbc::ValueTag::Text ? std::stoll(value.bytes) : value.integer;
            }
            log_.writeTaskLog(8, QStringLiteral("GetRecordCount: Finishing Getting Record Count."));
        } catch (const odbc::DriverError& e) {
            log_.writeTaskLog(8, "GetRecordCount: " + DriverErrorText(e).ToQString());
            count = -1;
        }
    }
    log_.writeTaskLog(8, QStringLiteral("GetRecordCount: Validating RecordCount."));
    if (count == -1) {
        log_.writeTaskLog(8, QStringLiteral("GetRecordCount: Lets determine record count manually."));
        count = 0;
        for (bool row = GetFirstRecord(); row; row = GetNextRecord())
            ++count;
    } else {
        log_.writeTaskLog(8, QStringLiteral("GetRecordCount: Driver supports RecordCount"));
    }
    log_.writeTaskLog(8, "GetRecordCount: Found Record Count of " + QString::number(count));
    return count;
}

void ODBCDataAccess::raiseReadError(const odbc::DriverError& error)
{
    // The whole driver text goes into the log; the raised reason is one line, for the host and for the
    // error of the table file being written.
    driverErrorText(error);
    raise(3, "While reading the rows of the query: " + QString::fromStdString(error.what()),
          QStringLiteral("ODBCDataAccess::ReadRows"));
}

// No record set, as after CloseQuery or for XBase, reads as no rows. Driver errors become a single
// raised line through raiseReadError.
bool ODBCDataAccess::GetFirstRecord()
{
    if (!recordSet_)
        return false;
    try {
        return recordSet_->MoveFirst();
    } catch (const odbc::DriverError& e) {
        raiseReadError(e);
    }
}

bool ODBCDataAccess::GetNextRecord()
{
    if (!recordSet_)
        return false;
    try {
        return recordSet_->MoveNext();
    } catch (const odbc::DriverError& e) {
        raiseReadError(e);
    }
}

// True when there is no record set, so a loop on AtEnd ends at once.
bool ODBCDataAccess::AtEnd() const
{
    return !recordSet_ || recordSet_->AtEnd();
}

int ODBCDataAccess::ColumnCount() const
{
    return recordSet_ ? recordSet_->ColumnCount() : 0;
}

XString ODBCDataAccess::ColumnName(int index) const
{
    return recordSet_ ? XString(recordSet_->Column(index).name) : XString();
}

XString ODBCDataAccess::ColumnTypeName(int index) const
{
    return recordSet_ ? XString(odbc::TypeName(recordSet_->Column(index).adoType)) : XString();
}

// Throws the driver text with the field status text appended, for errors met while reading one
// column.
void ODBCDataAccess::raiseFieldStatus(const odbc::DriverError& error)
{
    XString text = driverErrorText(error);
    text += "Field Status: ";
    text += FieldStatusText(error.FieldStatus());
    throw XException(text.Std());
}

// Returns the current row's value at the field's selectIndex, or nullptr for a null field. With
// nullOnOverflow set, a driver error with field status 6 also gives nullptr; GetDate and GetTime
// ask for this. Other driver errors, and logic errors from the record set, become an XException
// naming the field.
const odbc::Value* ODBCDataAccess::valueOf(const DataAccessField* field, bool nullOnOverflow)
{
    if (!field)
        return nullptr;
    const ODBCField* f = odbcField(field);
    if (!recordSet_ || !recordSet_->IsOpen())
        throw XException("No open query to read " + f->name().Std() + " from");
    try {
        return &recordSet_->Get(f->selectIndex());
    } catch (const odbc::DriverError& e) {
        if (nullOnOverflow && e.FieldStatus() == 6)
            return nullptr;
        raiseFieldStatus(e);
    } catch (const std::logic_error& e) {
        throw XException("Could not read " + f->name().Std() + ": " + e.what());
    }
}

XString ODBCDataAccess::GetText(const DataAccessField* field)
{
    const odbc::Value* value = valueOf(field, false);
    return value ? ValueText(*value) : XString();
}

std::string_view ODBCDataAccess::TextView(const DataAccessField* field, std::string& scratch)
{
    const odbc::Value* value = valueOf(field, false);
    return value ? ValueTextView(*value, scratch) : std::string_view();
}

// An integer's text value is its decimal text, with nothing to trim or take out: written straight
// into the output.
void ODBCDataAccess::AppendTextValue(const DataAccessField* field, QByteArray& out)
{
    const odbc::Value* value = valueOf(field, false);
    if (!value)
        return;
    // 24 chars hold the 20 digits of the largest 64-bit value plus a sign.
    char digits[24];
    std::to_chars_result written{};
    switch (value->tag) {
    case odbc::ValueTag::I2:
    case odbc::ValueTag::I4:
    case odbc::ValueTag::Int:
    case odbc::ValueTag::I8: written = std::to_chars(digits, digits + sizeof digits, value->integer); break;
    case odbc::ValueTag::UI1:
    case odbc::ValueTag::UI2:
    case odbc::ValueTag::UI4:
    case odbc::ValueTag::UI8: written = std::to_chars(digits, digits + sizeof digits, value->unsignedInteger); break;
    // Other types go through their text form and TextValueOf. Both use the member scratch_, which
    // the next call overwrites.
    default: rowbytes::Append(out, TextValueOf(ValueTextView(*value, scratch_), scratch_)); return;
    }
    rowbytes::Append(out, std::string_view(digits, std::size_t(written.ptr - digits)));
}

std::int32_t ODBCDataAccess::GetInt(const DataAccessField* field)
{
    const odbc::Value* value = valueOf(field, false);
    // A null field reads as 0; TranslateInt converts every other value.
    return value ? TranslateInt(*value) : 0;
}

bool ODBCDataAccess::GetBool(const DataAccessField* field)
{
    const odbc::Value* value = valueOf(field, false);
    return value ? ValueBool(*value) : false;
}

XDate ODBCDataAccess::GetDate(const DataAccessField* field)
{
    const odbc::Value* value = valueOf(field, true);
    // ArrayFlag is masked off before the compare, so an array-flagged date still counts as a date.
    // Any other tag, or no value, gives an empty XDate. real holds an automation date.
    if (!value || (static_cast<std::uint16_t>(value->tag) & ~odbc::ArrayFlag) != static_cast<std::uint16_t>(odbc::ValueTag::Date))
        return XDate();
    return XDate::FromAutomationDate(value->real);
}

XTime ODBCDataAccess::GetTime(const DataAccessField* field)
{
    const odbc::Value* value = valueOf(field, true);
    if (!value || (static_cast<std::uint16_t>(value->tag) & ~odbc::ArrayFlag) != static_cast<std::uint16_t>(odbc::ValueTag::Date))
        return XTime();
    return XTime::FromAutomationDate(value->real);
}

// Binary data is copied as it is, Null gives empty, and other types give the bytes of their text.
// An XException passes through; any other failure is logged and gives empty.
QByteArray ODBCDataAccess::GetBytes(const DataAccessField* field)
{
    if (!field)
        return {};
    try {
        const odbc::Value* value = valueOf(field, false);
        if (value->tag == odbc::ValueTag::ByteArray)
            return QByteArray(value->bytes.data(), static_cast<qsizetype>(value->bytes.size()));
        if (value->tag == odbc::ValueTag::Null)
            return {};
        return ValueText(*value).ToQByteArray();
    } catch (const XException&) {
        throw;
    } catch (...) {
        log_.writeTaskLog(8, "Could not read ByteArray Field value from " + field->name().ToQString());
        return {};
    }
}

// Returns the bytes plus a flag that is set, with empty bytes, when they exceed limit.
// BinaryLength is asked first, so a binary that is too large is refused without being read: a
// limit of 1000 and a length of 5000 give empty and true.
ODBCDataAccess::TakenBytes ODBCDataAccess::TakeBytes(const DataAccessField* field, std::uint64_t limit)
{
    if (!field)
        return {};
    const int index = odbcField(field)->selectIndex();
    std::optional<std::uint64_t> length;
    try {
        if (recordSet_ && recordSet_->IsOpen())
            length = recordSet_->BinaryLength(index);
    } catch (const std::logic_error&) {
        // No current row: the read below says so.
    }
    if (length && *length > limit)
        return {std::string(), true};
    const odbc::Value* value = valueOf(field, false);
    if (value->tag == odbc::ValueTag::Null)
        return {};
    // A binary value is moved out of the record set with Take rather than copied.
    std::string bytes = value->tag == odbc::ValueTag::ByteArray ? std::move(recordSet_->Take(index).bytes)
                                                                : ValueText(*value).ToQByteArray().toStdString();
    // Checked again, for when the length was unknown or the value was not binary.
    if (bytes.size() > limit)
        return {std::string(), true};
    return {std::move(bytes), false};
}
