/*
 * Checks how odbc::Value instances become text, a 32-bit integer and a truth value, and the
 * text-cleaning rules of DataAccessBase. Small builders set a Value's tag and the one member that
 * tag reads. A case table feeds those Values to ValueText, TranslateInt and ValueBool. A stub
 * subclass returns one chosen string from GetText, so the base class's export-text and text-value
 * helpers can be compared in their string, view and append forms. A last test calls ODBCDataAccess
 * with a null field and no query.
 */
#include "tests/support/RecordingLog.h"

#include "dataaccess/ODBCDataAccess.h"
#include "dataaccess/ValueText.h"

#include <gtest/gtest.h>

namespace {

using odbc::Value;
using odbc::ValueTag;

// Sets only the signed integer member, so each case shows how its tag reads that member.
Value integer(ValueTag tag, std::int64_t v)
{
    Value value{tag};
    value.integer = v;
    return value;
}
// Used for the UI1 and UI8 cases, which read the unsigned member.
Value unsignedInteger(ValueTag tag, std::uint64_t v)
{
    Value value{tag};
    value.unsignedInteger = v;
    return value;
}
// Used for the R8, R4 and Date cases, which read the real member.
Value real(ValueTag tag, double v)
{
    Value value{tag};
    value.real = v;
    return value;
}
Value text(const char* v)
{
    Value value{ValueTag::Text};
    value.bytes = v;
    return value;
}
// Keeps both the exact text in bytes and strtod's double in real. In the beyond-64-bits case the
// expected text equals the rounded double, while the expected integer (5) comes from the exact
// digits.
Value decimal(const char* v)
{
    Value value{ValueTag::Decimal};
    value.bytes = v;
    value.real = std::strtod(v, nullptr);
    return value;
}

// Fractions truncate toward zero (-7.9 gives -7, 0.5 gives 0). Integers keep their low 32 bits
// (2^32+5 gives 5). Non-numeric text such as "12a" gives 0 yet reads as true; only empty text and
// "0" read false.
TEST(ValueText, TextIntAndBoolByTag)
{
    const struct
    {
        const char* name;
        Value value;
        const char* text;
        // Expected TranslateInt result, not a rounded value.
        std::int32_t number;
        bool truth;
    } cases[] = {
        {"R8 100.0", real(ValueTag::R8, 100.0), "100", 100, true},
        {"R8 0.5", real(ValueTag::R8, 0.5), "0.5", 0, true},
        {"R8 1.23456", real(ValueTag::R8, 1.23456), "1.2346", 1, true},
        {"R4 -2.5", real(ValueTag::R4, -2.5), "-2.5", -2, true},
        {"negative decimal", decimal("-12.3400"), "-12.34", -12, true},
        {"decimal 0.50", decimal("0.50"), "0.5", 0, true},
        {"decimal zero", decimal("0.00"), "0", 0, false},
        // Its integer is read from the exact text: the low 32 bits of 2^64 + 5, not a rounded double.
        {"decimal beyond 64 bits", decimal("18446744073709551621.75"), "18446744073709551616", 5, true},
        {"decimal -7.9", decimal("-7.9"), "-7.9", -7, true},
        {"tinyint 200", unsignedInteger(ValueTag::UI1, 200), "200", 200, true},
        {"I2 -7", integer(ValueTag::I2, -7), "-7", -7, true},
        {"I4 0", integer(ValueTag::I4, 0), "0", 0, false},
        {"I8 2^32+5", integer(ValueTag::I8, 4294967301LL), "4294967301", 5, true},
        {"UI8 2^32", unsignedInteger(ValueTag::UI8, 4294967296ULL), "4294967296", 0, true},
        {"text 12a", text("12a"), "12a", 0, true},
        {"text empty", text(""), "", 0, false},
        {"text -5", text("-5"), "-5", 0, true},
        {"text 0", text("0"), "0", 0, false},
        {"text 42", text("42"), "42", 42, true},
        {"bool true", integer(ValueTag::Bool, 1), "True", 1, true},
        {"bool false", integer(ValueTag::Bool, 0), "False", 0, false},
        {"null", Value{ValueTag::Null}, "", 0, false},
        {"I1 stays unwritten", integer(ValueTag::I1, -3), "", -3, true},
        {"date", real(ValueTag::Date, 39828.378530092596), "2009/01/15 9:05:05", 0, false},
    };
    // The case name is streamed into each failure message, so a failing row can be identified.
    for (const auto& c : cases) {
        EXPECT_EQ(ValueText(c.value).Std(), c.text) << c.name;
        EXPECT_EQ(TranslateInt(c.value), c.number) << c.name;
        EXPECT_EQ(ValueBool(c.value), c.truth) << c.name;
    }
}

// A data access whose every field reads as one given text, so the text rules of the base class can be
// checked on their own.
class OneText : public DataAccessBase
{
public:
    // Only the log reaches the base class; no connection is made.
    explicit OneText(TaskLog& log) : DataAccessBase(log) {}
    // Raw bytes every GetText call returns, set anew for each case.
    std::string text;

    int OpenQuery() override { return 0; }
    void Reconnect() override {}
    void CloseQuery() override {}
    void ResetQuery() override {}
    XString BuildQuery() override { return {}; }
    std::int64_t GetRecordCount() override { return 0; }
    bool GetFirstRecord() override { return false; }
    bool GetNextRecord() override { return false; }
    // The field argument is ignored, so the tests pass nullptr.
    XString GetText(const DataAccessField*) override { return XString(text); }
    std::int32_t GetInt(const DataAccessField*) override { return 0; }
    bool GetBool(const DataAccessField*) override { return false; }
    XDate GetDate(const DataAccessField*) override { return {}; }
    XTime GetTime(const DataAccessField*) override { return {}; }
    QByteArray GetBytes(const DataAccessField*) override { return {}; }
};

// The export text is trimmed with every TAB taken out; the text value has CR and LF as blanks besides.
// The string forms and the views the row loop uses give the same bytes.
TEST(ValueText, ExportTextAndTextValueRules)
{
    const struct
    {
        const char* raw;
        const char* exportText;
        const char* textValue;
    } cases[] = {
        {"plain", "plain", "plain"},
        {"", "", ""},
        {"  a\tb  ", "ab", "ab"},
        {"\t x \t", "x", "x"},
        {"a\r\nb", "a\r\nb", "a  b"},
        {" \r\n\t\v\f ", "", ""},
        {"x\t\ty\n", "xy", "xy"},
        {"\r\tO'Neil\tA\n", "O'NeilA", "O'NeilA"},
        {"a\vb\fc", "a\vb\fc", "a\vb\fc"},
        {"\xA0x\xA0", "\xA0x\xA0", "\xA0x\xA0"}, // a no-break space is no blank
    };
    RecordingLog log;
    OneText access(log);
    for (const auto& c : cases) {
        access.text = c.raw;
        // A fresh buffer for the view forms, which may return a view into it.
        std::string scratch;
        // The string form and the view form must give the same bytes.
        EXPECT_EQ(access.GetExportText(nullptr).Std(), c.exportText) << c.raw;
        EXPECT_EQ(access.ExportTextView(nullptr, scratch), c.exportText) << c.raw;
        EXPECT_EQ(access.TextValue(nullptr).Std(), c.textValue) << c.raw;
        EXPECT_EQ(access.MemoValue(nullptr).Std(), c.textValue) << c.raw;
        EXPECT_EQ(access.TextValueView(nullptr, scratch), c.textValue) << c.raw;
        // The prefix checks that AppendTextValue appends to the array rather than replacing its
        // contents.
        QByteArray out("before|");
        access.AppendTextValue(nullptr, out);
        EXPECT_EQ(out.toStdString(), std::string("before|") + c.textValue) << c.raw;
    }
}

// With no query opened, a null field gives empty, zero, false or null results rather than failing.
TEST(ValueText, NoneFieldGivesEmptyResults)
{
    RecordingLog log;
    ODBCDataAccess access(log);
    EXPECT_EQ(access.GetText(nullptr).Std(), "");
    EXPECT_EQ(access.GetExportText(nullptr).Std(), "");
    EXPECT_EQ(access.GetInt(nullptr), 0);
    EXPECT_FALSE(access.GetBool(nullptr));
    EXPECT_TRUE(access.GetDate(nullptr).IsNull());
    EXPECT_TRUE(access.GetTime(nullptr).IsNull());
    EXPECT_TRUE(access.GetBytes(nullptr).isEmpty());
    EXPECT_EQ(access.DateValue(nullptr).Std(), "");
    EXPECT_EQ(access.GetRecordCount(), 0);
    EXPECT_FALSE(access.GetFirstRecord());
    access.CloseQuery(); // without a record set it only empties the description
}

} // namespace
