/*
 * Checks XTime under the EnglishDates fixture: formatting and parsing against tables of patterns,
 * the difference of two times across midnight, conversion from the fraction of an automation date,
 * Now taken from the fixed clock, and null sorting before midnight.
 */
#include "DateFixture.h"

#include "foundation/XTime.h"

namespace {

using XTimeTest = EnglishDates;

// As the table shows, HH before ':' or a space gives the bare hour ("9:05", "9 h") and elsewhere
// two digits ("09", "0905", "09x"). AA switches to a 12-hour clock (21 gives 9 PM, 0 gives 12 AM,
// 12 gives 12 PM). Lowercase hh and mixed-case aA keep 24 hours. Single letters, LL, LLLL and HHH
// come through as text.
TEST_F(XTimeTest, FormatTable)
{
    const struct {
        XTime time;
        const char* pattern;
        const char* expected;
    } cases[] = {
        {XTime::FromHMS(9, 5, 7, 8), "HH:NN", "9:05"},
        {XTime::FromHMS(9, 5, 7, 8), "HHNNSS", "090507"},
        {XTime::FromHMS(9, 5, 7, 8), "HH", "09"},
        {XTime::FromHMS(9, 5, 7, 8), "HHNN", "0905"},
        {XTime::FromHMS(9, 5, 7, 8), "HH h", "9 h"},
        {XTime::FromHMS(9, 5, 7, 8), "HHx", "09x"},
        {XTime::FromHMS(9, 5, 7, 8), "hh:nn:ss.lll", "9:05:07.008"},
        {XTime::FromHMS(9, 5, 7, 8), "H:N:S:L:LL:LLLL:HHH", "H:N:S:L:LL:LLLL:HHH"},
        {XTime::FromHMS(21, 5, 7), "HH:NN:SS AA", "9:05:07 PM"},
        {XTime::FromHMS(21, 5, 7), "hh:nn aa", "21:05 PM"},
        {XTime::FromHMS(0, 30, 0), "HH:NN AA", "12:30 AM"},
        {XTime::FromHMS(12, 0, 0), "HH:NN AA", "12:00 PM"},
        {XTime::FromHMS(11, 59, 59), "HH:NN AA", "11:59 AM"},
        {XTime::FromHMS(13, 0, 0), "HH aA", "13 PM"},
        {XTime::FromHMS(23, 59, 59, 999), "HHNNSSLLL", "235959999"},
    };
    // The pattern is streamed so that a failing row can be told apart from the others.
    for (const auto& c : cases)
        EXPECT_EQ(c.time.Format(c.pattern), c.expected) << c.pattern;
    // A default XTime is null and formats as an empty string, whatever the pattern.
    EXPECT_EQ(XTime().Format("HH:NN"), "");
}

// AA matches am or pm in any case and may be left out entirely ("9:05" is read as 9:05). A partial
// "P" or an unknown word fails. Fields missing at the end are zero ("7" gives 7:00:00), and hour
// 24 is refused.
TEST_F(XTimeTest, ParseTable)
{
    const struct {
        const char* pattern;
        const char* text;
        bool ok;
        XTime expected;
    } cases[] = {
        {"HH:NN AA", "9:05 PM", true, XTime::FromHMS(21, 5, 0)},
        {"HH:NN AA", "12:10 AM", true, XTime::FromHMS(0, 10, 0)},
        {"HH:NN AA", "12:10 pm", true, XTime::FromHMS(12, 10, 0)},
        {"HH:NN AA", "9:05", true, XTime::FromHMS(9, 5, 0)},
        {"HH:NN AA", "9:05 XY", false, XTime()},
        {"HH:NN AA", "9:05 P", false, XTime()},
        {"HH:NN:SS.LLL", "10:20:30.456", true, XTime::FromHMS(10, 20, 30, 456)},
        {"HHNNSS", "093005", true, XTime::FromHMS(9, 30, 5)},
        {"HH:NN:SS", "7", true, XTime::FromHMS(7, 0, 0)},
        {"HH:NN", "xx:10", false, XTime()},
        {"HH:NN", "", false, XTime()},
        {"HH:NN", "24:00", false, XTime()},
    };
    for (const auto& c : cases) {
        // Each case starts from a non-null time, so a success must overwrite every field and a
        // failure must reset it to null rather than leave 1:02:03.
        XTime time = XTime::FromHMS(1, 2, 3);
        EXPECT_EQ(time.Parse(c.pattern, c.text), c.ok) << c.pattern << " / " << c.text;
        EXPECT_EQ(time, c.expected) << c.pattern << " / " << c.text << " gave " << time.Format("HH:NN:SS.LLL").Data();
    }
}

// Difference is the receiver minus the argument, wrapped into one day. For example, 0:10 minus
// 23:50 gives 0:20. A null time counts as midnight on either side.
TEST_F(XTimeTest, DifferenceWrapsAroundMidnight)
{
    EXPECT_EQ(XTime::FromHMS(0, 10, 0).Difference(XTime::FromHMS(23, 50, 0)), XTime::FromHMS(0, 20, 0));
    EXPECT_EQ(XTime::FromHMS(10, 0, 0).Difference(XTime::FromHMS(9, 0, 0)), XTime::FromHMS(1, 0, 0));
    EXPECT_EQ(XTime::FromHMS(10, 0, 0).Difference(XTime()), XTime::FromHMS(10, 0, 0));
    EXPECT_EQ(XTime().Difference(XTime::FromHMS(23, 0, 0)), XTime::FromHMS(1, 0, 0));
}

TEST_F(XTimeTest, AutomationFractions)
{
    // A zero stamp gives null, not midnight.
    EXPECT_TRUE(XTime::FromAutomationDate(0.0).IsNull());
    EXPECT_EQ(XTime::FromAutomationDate(39828.5), XTime::FromHMS(12, 0, 0));
    // For a negative stamp, the fraction is taken by magnitude: .25 of a day is 6:00.
    EXPECT_EQ(XTime::FromAutomationDate(-1.25), XTime::FromHMS(6, 0, 0));
    // Whole seconds stored as binary fractions must not lose a millisecond.
    for (int second = 0; second < 86400; second += 7) {
        // Most of these fractions are not exact in binary, for example 1/86400, so the conversion
        // must round to the nearest millisecond rather than truncate.
        const double stamp = 39828.0 + second / 86400.0;
        ASSERT_EQ(XTime::FromAutomationDate(stamp), XTime(second * 1000)) << second;
    }
}

TEST_F(XTimeTest, NowComesFromTheClock)
{
    Clock::ScopedFixed fixed({2009, 1, 15, 12345678});
    // The clock's last field is milliseconds since midnight: 12345678 ms is 3:25:45.678.
    EXPECT_EQ(XTime::Now(), XTime(12345678));
}

TEST_F(XTimeTest, NullSortsFirst)
{
    // A null time sorts before XTime(0), which is midnight in milliseconds.
    EXPECT_LT(XTime(), XTime(0));
    EXPECT_LT(XTime(0), XTime(1));
}

} // namespace
