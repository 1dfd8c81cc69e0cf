/*
 * Checks the XDate calendar, which numbers days from 1 January 1600 as day 0. It covers conversion
 * from year, month and day, day arithmetic and ordering, pattern formatting and parsing, the
 * two-digit year window and automation dates. Each case builds its date with Make, which hands the
 * three parts of a Ymd to FromYMD. The naming and parsing tests run in the EnglishDates fixture,
 * and two of them install a locale of their own.
 */
#include "DateFixture.h"

#include "foundation/XDate.h"

#include <QtGlobal>

#include <string>

namespace {

using XDateTest = EnglishDates;

struct Ymd {
    int year, month, day;
};

XDate Make(Ymd d)
{
    return XDate::FromYMD(d.year, d.month, d.day);
}

TEST_F(XDateTest, DayNumbersCountFromFirstJanuary1600)
{
    const struct {
        Ymd date;
        std::int32_t day;
    } cases[] = {
        {{1600, 1, 1}, 0},      {{1600, 1, 31}, 30},    {{1600, 2, 1}, 31},  {{1600, 3, 1}, 60},
        {{1601, 1, 1}, 366},    {{1899, 12, 30}, 109571}, {{2009, 1, 15}, 149399},
        {{2000, 3, 1}, 146157},
    };
    // Each row is checked both ways, and the parts are packed as yyyymmdd so one comparison shows
    // the whole date. 1600 is a leap year, so 1 March 1600 is 31 + 29 = day 60, and 2000-03-01 is
    // one 400-year cycle of 146097 days plus 60.
    for (const auto& c : cases) {
        const XDate date = Make(c.date);
        EXPECT_EQ(date.DayNumber(), c.day) << c.date.year << "-" << c.date.month << "-" << c.date.day;
        int y, m, d;
        date.GetYMD(y, m, d);
        EXPECT_EQ(y * 10000 + m * 100 + d, c.date.year * 10000 + c.date.month * 100 + c.date.day);
    }
    // DayOfWeek counts from Monday as 0.
    EXPECT_EQ(Make({2009, 1, 15}).DayOfWeek(), 3); // Thursday
    EXPECT_EQ(XDate(0).DayOfWeek(), 5);            // 1 January 1600 was a Saturday
}

TEST_F(XDateTest, GetYMDInvertsSetYMDForEveryDayOfFourCenturies)
{
    // Four 400-year cycles plus ten days meet every leap rule more than once, and ASSERT stops at
    // the first bad day instead of reporting thousands.
    for (std::int32_t day = 0; day < 4 * 146097 + 10; ++day) {
        int y, m, d;
        XDate(day).GetYMD(y, m, d);
        ASSERT_EQ(XDate::FromYMD(y, m, d).DayNumber(), day);
        ASSERT_TRUE(m >= 1 && m <= 12 && d >= 1 && d <= 31);
    }
}

TEST_F(XDateTest, OutOfRangePartsGiveNullOrRunOn)
{
    // Years before 1600 and months or days below 1 give null, but overflow rolls forward: month 14
    // of 2009 is February 2010, and its day 29 runs on to 1 March since 2010 is not a leap year.
    EXPECT_TRUE(Make({1599, 12, 31}).IsNull());
    EXPECT_TRUE(Make({2009, 0, 1}).IsNull());
    EXPECT_TRUE(Make({2009, 1, 0}).IsNull());
    EXPECT_TRUE(Make({2009, -3, 1}).IsNull());
    EXPECT_EQ(Make({2009, 1, 32}), Make({2009, 2, 1}));
    EXPECT_EQ(Make({2009, 13, 1}), Make({2010, 1, 1}));
    EXPECT_EQ(Make({2009, 14, 29}), Make({2010, 3, 1}));
}

TEST_F(XDateTest, AddDaysAndComparisons)
{
    // A default-made date is null, yet adding 31 days lands on day 31, 1 February 1600.
    XDate date;
    date.AddDays(31);
    EXPECT_EQ(date, Make({1600, 2, 1}));
    date = Make({2008, 12, 31}) + 15;
    EXPECT_EQ(date, Make({2009, 1, 15}));
    EXPECT_EQ(date - 15, Make({2008, 12, 31}));

    // Null sorts below every real date, day 0 included, and equals only another null date.
    const XDate null;
    EXPECT_LT(null, XDate(0));
    EXPECT_GT(XDate(0), null);
    EXPECT_EQ(null, XDate());
    EXPECT_NE(null, XDate(0));
    EXPECT_GE(Make({2009, 1, 15}), Make({2009, 1, 15}));
    EXPECT_LT(Make({2009, 1, 14}), Make({2009, 1, 15}));
}

TEST_F(XDateTest, FormatTable)
{
    const struct {
        Ymd date;
        const char* pattern;
        const char* expected;
    } cases[] = {
        {{2009, 1, 15}, "DDDD", "Thursday"},
        {{2009, 1, 15}, "WWWW", "Thursday"},
        {{2009, 1, 15}, "ddddd", "Thursday"},
        {{2009, 1, 15}, "DDD", "Thu"},
        {{2009, 1, 15}, "WWW", "Thu"},
        {{2009, 1, 15}, "WW", "Th"},
        {{2009, 1, 15}, "W", "T"},
        {{2009, 1, 15}, "Y", "9"},
        {{2009, 1, 15}, "YY", "09"},
        {{2009, 1, 15}, "YYY", "YYY"},
        {{2009, 1, 15}, "YYYY", "2009"},
        {{2009, 1, 15}, "yyyyy", "yyyyy"},
        {{2009, 1, 15}, "MMMM", "January"},
        {{2009, 1, 15}, "mmmmmm", "January"},
        {{2009, 1, 15}, "mm/dd/yyyy", "01/15/2009"},
        {{2009, 7, 4}, "MMM DD, YYYY", "Jul 04, 2009"},
        {{2009, 7, 4}, "D.M.YY", "4.7.09"},
        {{2009, 7, 4}, "Week: HH:NN", "Seek: HH:NN"},
        {{2009, 7, 4}, "", ""},
    };
    // Lowercase acts like uppercase, and runs longer than a token, such as YYY or five y's, stay
    // literal. In "Week: HH:NN" only W is a date token, written as the first letter of Saturday;
    // the time letters are left as they are.
    for (const auto& c : cases)
        EXPECT_EQ(Make(c.date).Format(c.pattern), c.expected) << c.pattern;
    EXPECT_EQ(XDate().Format("YYYY-MM-DD"), "");
    EXPECT_EQ(Make({2009, 1, 15}).ToText(), "2009-01-15");
}

TEST_F(XDateTest, ShortLocaleNamesAreWrittenWhole)
{
    XDateLocale::Install(XDateLocale({"Ja", "Fe", "Mr", "Ap", "Mj", "Jn", "Jl", "Au", "Se", "Ok", "No", "De"},
                                     {"Mo", "Di", "Mi", "Do", "Fr", "Sa", "So"}, 2026));
    // Two-letter names are written whole by DDD and MMM, and W still takes one letter; weekdays
    // run from Monday, so Thursday is "Do".
    EXPECT_EQ(XDate::FromYMD(2009, 1, 15).Format("DDD MMM MMMM W"), "Do Ja Ja D");
}

TEST_F(XDateTest, LongLocaleNamesAreCutWithoutSplittingCharacters)
{
    XDateLocale::Install(XDateLocale({"Aaaaaaaaaaaaaaaaaaaaaaaaa", "\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9"
                                      "\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9", "c", "d", "e", "f", "g", "h", "i", "j", "k", "l"},
                                     {"a", "b", "c", "d", "e", "f", "g"}, 2026));
    // Full names stop at 19 bytes. February's name is ten repeats of one two-byte sequence, so a
    // cut at 19 would split the tenth, and the result is 18 bytes.
    EXPECT_EQ(XDate::FromYMD(2009, 1, 15).Format("MMMM"), std::string(19, 'A').replace(1, 18, 18, 'a'));
    EXPECT_EQ(XDate::FromYMD(2009, 2, 15).Format("MMMM").Length(), 18u);
    EXPECT_EQ(XDate::FromYMD(2009, 2, 15).Format("MMM"), "\xc3\xa9\xc3\xa9\xc3\xa9");
}

TEST_F(XDateTest, ParseTable)
{
    const struct {
        const char* pattern;
        const char* text;
        bool ok;
        Ymd expected; // year 0: null date
    } cases[] = {
        {"DD-MMM-YYYY", "05-Xyz-2009", true, {2009, 12, 5}},
        {"DD-MMM-YYYY", "05-jan-2009", true, {2009, 1, 5}},
        {"DD-MMM-YYYY", "05-January-2009", true, {2009, 1, 5}},
        {"DDMMMYYYY", "15JAN2009", true, {2009, 1, 15}},
        {"YYYYMMDD", "20090115", true, {2009, 1, 15}},
        {"MMM DD, YYYY", "Jul 4, 2009", true, {2009, 7, 4}},
        {"YYYY-MM-DD", "2009-1-5", true, {2009, 1, 5}},
        {"YYYY-MM-DD", "2009-01", false, {0, 0, 0}},
        {"YYYY-MM-DD", "1599-01-01", true, {0, 0, 0}},
        {"YYYY-MM-DD", "09-01-15", false, {0, 0, 0}},
        {"DD/MM/YY", "01/02/09", true, {2009, 2, 1}},
        {"DD/MM/YY", "01/02/47", true, {1947, 2, 1}},
        {"DD/MM/YY", "01/02/46", true, {2046, 2, 1}},
        {"YYYY-MM-DD", "", false, {0, 0, 0}},
        {"", "2009-01-15", false, {0, 0, 0}},
        {"D-M-Y", "5-1-9", false, {0, 0, 0}},
    };
    for (const auto& c : cases) {
        // Starting from a non-null date shows that a failed or out-of-range parse clears it; a
        // 1599 text parses but still yields null, as years before 1600 do in FromYMD. The
        // two-digit rows agree with the 2026 window below.
        XDate date = XDate::FromYMD(2000, 1, 1);
        EXPECT_EQ(date.Parse(c.pattern, c.text), c.ok) << c.pattern << " / " << c.text;
        const XDate expected = c.expected.year ? Make(c.expected) : XDate();
        EXPECT_EQ(date, expected) << c.pattern << " / " << c.text << " gave " << date.ToText().Data();
    }
}

TEST_F(XDateTest, TwoDigitYearWindowFollowsTheCurrentYear)
{
    const XDateLocale in2026 = XDateLocale::English(2026);
    // The window runs 20 years ahead of the given year and 79 back: in 2026, 46 is 2046 and 47 is
    // 1947.
    EXPECT_EQ(in2026.ExpandTwoDigitYear(47), 1947);
    EXPECT_EQ(in2026.ExpandTwoDigitYear(46), 2046);
    EXPECT_EQ(in2026.ExpandTwoDigitYear(0), 2000);
    const XDateLocale in2000 = XDateLocale::English(2000);
    EXPECT_EQ(in2000.ExpandTwoDigitYear(21), 1921);
    EXPECT_EQ(in2000.ExpandTwoDigitYear(20), 2020);
}

TEST_F(XDateTest, AutomationDates)
{
    // Day 0 of automation dates is 30 December 1899, day number 109571, so 39828 is 2009-01-15.
    // The fraction is dropped, 0.0 gives null, and -1.25 keeps one whole day back.
    EXPECT_TRUE(XDate::FromAutomationDate(0.0).IsNull());
    EXPECT_EQ(XDate::FromAutomationDate(39828.5), Make({2009, 1, 15}));
    EXPECT_EQ(XDate::FromAutomationDate(1.0), Make({1899, 12, 31}));
    EXPECT_EQ(XDate::FromAutomationDate(-1.25), Make({1899, 12, 29}));
    EXPECT_EQ(Make({2009, 1, 15}).ToAutomationDate(), 39828.0);
    EXPECT_EQ(XDate().ToAutomationDate(), 0.0);
}

TEST_F(XDateTest, TodayComesFromTheClock)
{
    Clock::ScopedFixed fixed({2009, 1, 15, 0});
    EXPECT_EQ(XDate::Today(), Make({2009, 1, 15}));
}

// The names go into files that are read back, so the user's locale must not change them.
TEST(XDateLocaleStandard, NamesAreEnglishUnderAnyLocale)
{
    // The names are built while both variables point at other languages, and the variables are
    // cleared before the checks.
    qputenv("LC_ALL", "de_DE.UTF-8");
    qputenv("LANG", "fr_FR.UTF-8");
    const XDateLocale standard = XDateLocale::Standard();
    qunsetenv("LC_ALL");
    qunsetenv("LANG");
    EXPECT_EQ(standard.MonthName(3), "March");
    EXPECT_EQ(standard.MonthName(12), "December");
    EXPECT_EQ(standard.WeekdayName(6), "Sunday");
}

} // namespace
