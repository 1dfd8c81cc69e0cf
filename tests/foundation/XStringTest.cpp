/*
 * Tests XException, raised with a code and a printf-style message cut to 1024 characters. It also
 * tests XString, a byte string with an explicit length, for number conversion, in-place edits,
 * byte-wise and ASCII case-free comparison, digit tests, and conversion to and from Qt and wide
 * strings.
 */
#include "foundation/XException.h"
#include "foundation/XString.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(XException, CarriesMessageAndCode)
{
    try {
        XException::Raise(53, "Could not open file ( %d ): %s", 2, "/tmp/x");
        FAIL() << "no exception";
    } catch (const XException& e) {
        EXPECT_STREQ(e.what(), "Could not open file ( 2 ): /tmp/x");
        EXPECT_EQ(e.Code(), 53);
    }
}

TEST(XException, FormattedMessageIsCutTo1024Characters)
{
    const std::string longText(1100, 'x');
    try {
        XException::Raise(0, "%s", longText.c_str());
        FAIL() << "no exception";
    } catch (const std::exception& e) {
        EXPECT_EQ(std::string(e.what()), std::string(1024, 'x'));
    }
}

TEST(XString, NumbersAsText)
{
    EXPECT_EQ(XString::FromInt(-2147483647 - 1), "-2147483648");
    // 2^53 + 1 cannot be held exactly by a double, so this shows the 64-bit value is written
    // without passing through one.
    EXPECT_EQ(XString::FromInt64(9007199254740993LL), "9007199254740993");
    // With no decimals, 2.5 is written as 2, not 3.
    EXPECT_EQ(XString::FromDouble(2.5, 0), "2");
    EXPECT_EQ(XString::FromDouble(3.14159, 2), "3.14");
    EXPECT_EQ(XString::FromFloat(1.5f, 3), "1.500");
}

TEST(XString, LengthIsExplicitAndTerminated)
{
    // The embedded zero byte counts toward the length, and another zero byte still follows the
    // last one.
    const XString s("a\0b", 3);
    EXPECT_EQ(s.Length(), 3u);
    EXPECT_EQ(s.Data()[3], '\0');
    XString t("abc");
    // Truncating to more than the length changes nothing.
    t.Truncate(10);
    EXPECT_EQ(t, "abc");
    t.Truncate(1);
    EXPECT_EQ(t, "a");
    EXPECT_EQ(t.Data()[1], '\0');
}

TEST(XString, InPlaceEdits)
{
    struct Case {
        const char* input;
        void (*edit)(XString&);
        const char* expected;
    };
    // Trim strips space, tab, line feed, vertical tab, form feed and carriage return at both ends.
    // DeleteRange drops bytes valued 0 to 31 inclusive. Removing "ab" from "xaabbx" leaves "xabx",
    // which still holds "ab", so the result "xx" shows RemoveText goes on over the joined text.
    // UpperCase changes only a to z.
    const Case cases[] = {
        {" \t\n\v\f\rab c\r\n ", [](XString& s) { s.Trim(); }, "ab c"},
        {" \t ", [](XString& s) { s.Trim(); }, ""},
        {"a-b_c-d", [](XString& s) { s.DeleteChars("-_"); }, "abcd"},
        {"a\x01\x1f" "b\xe9", [](XString& s) { s.DeleteRange(0, 31); }, "ab\xe9"},
        {"a\\b\\c", [](XString& s) { s.Replace('\\', '/'); }, "a/b/c"},
        {"xaabbx", [](XString& s) { s.RemoveText("ab"); }, "xx"},
        {"abc", [](XString& s) { s.RemoveText(""); }, "abc"},
        {"azAZ09\xe9", [](XString& s) { s.UpperCase(); }, "AZAZ09\xe9"},
        {"ab", [](XString& s) { s.Append("cd").Append('e') += XString("f"); }, "abcdef"},
    };
    for (const Case& c : cases) {
        XString s(c.input);
        c.edit(s);
        EXPECT_EQ(s, c.expected) << "input: " << c.input;
    }
}

TEST(XString, Comparisons)
{
    EXPECT_LT(XString("abc").Compare("abd"), 0);
    EXPECT_GT(XString("abc").Compare("ab"), 0);
    EXPECT_EQ(XString("abc").Compare("abc"), 0);
    EXPECT_GT(XString("\xe9").Compare("a"), 0); // bytes compare unsigned
    EXPECT_EQ(XString("Hello").CompareNoCase("hELLO"), 0);
    EXPECT_LT(XString("apple").CompareNoCase("BANANA"), 0);
    EXPECT_NE(XString("\xe9").CompareNoCase("\xc9"), 0); // only a to z fold
}

TEST(XString, DigitsAndNumbers)
{
    const struct {
        const char* text;
        bool digits;
        bool number;
    } cases[] = {
        {"", true, true},      {"0123", true, true}, {"12.5", false, true},
        {".5", false, true},   {"1.2.3", false, false}, {"-1", false, false},
        {"12a", false, false}, {" 1", false, false},
    };
    // An empty string passes both tests. IsNumber allows one dot, with or without digits before
    // it, but no sign or space.
    for (const auto& c : cases) {
        EXPECT_EQ(XString(c.text).IsDigits(), c.digits) << c.text;
        EXPECT_EQ(XString(c.text).IsNumber(), c.number) << c.text;
    }
}

TEST(XString, MeetsTheFrameworkStrings)
{
    const XString s(QString::fromUtf8("Zo\xc3\xab"));
    EXPECT_EQ(s, "Zo\xc3\xab");
    EXPECT_EQ(s.ToQString(), QString::fromUtf8("Zo\xc3\xab"));
    // A QByteArray with a zero byte keeps its full length of 3.
    EXPECT_EQ(XString(QByteArray("a\0b", 3)).Length(), 3u);
    EXPECT_EQ(XString("abc").ToQByteArray(), QByteArray("abc"));
    // 8-bit file text: every byte, even one that is no UTF-8, goes back out unchanged.
    const XString bytes("D\xe9" "c\xff");
    EXPECT_EQ(bytes.ToLatin1QString(), QString::fromLatin1("D\xe9" "c\xff"));
    EXPECT_EQ(bytes.ToLatin1QString().toLatin1(), QByteArray("D\xe9" "c\xff"));
}

TEST(XString, WideTextRoundTrip)
{
    const XString s("Plain ASCII");
    EXPECT_EQ(s.ToWide(), L"Plain ASCII");
    EXPECT_EQ(XString::FromWide(L"Plain ASCII"), s);
}

} // namespace
