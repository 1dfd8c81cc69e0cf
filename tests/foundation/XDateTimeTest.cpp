/*
 * Tests XDateTime, a date paired with a time of day. It covers formatting in a date pass and then
 * a time pass, parsing by pattern and by ISO form, automation dates, spans that carry over
 * midnight, ordering and a single clock reading. At builds each value from its parts with FromYMD
 * and FromHMS. The last test feeds long, repeated and random patterns and texts to Parse, ParseIso
 * and Format, and checks only that a parsed time stays within one day.
 */
#include "DateFixture.h"

#include "foundation/XDateTime.h"

#include <random>
#include <string>

namespace {

using XDateTimeTest = EnglishDates;

XDateTime At(int y, int mo, int d, int h, int mi, int s = 0, int ms = 0)
{
    return XDateTime(XDate::FromYMD(y, mo, d), XTime::FromHMS(h, mi, s, ms));
}

TEST_F(XDateTimeTest, FormatRunsTheDatePassThenTheTimePass)
{
    const XDateTime value = At(2009, 1, 15, 9, 5, 7, 8);
    EXPECT_EQ(value.Format("YYYY-MM-DD HH:NN:SS.LLL"), "2009-01-15 9:05:07.008");
    EXPECT_EQ(value.Format("YYYYMMDDHHNNSS"), "20090115090507");
    EXPECT_EQ(value.Format("DDDD, MMMM D YYYY HH:NN AA"), "Thursday, January 15 2009 9:05 AM");
    // If either part is null the whole text is empty, whatever the pattern.
    EXPECT_EQ(XDateTime(XDate::FromYMD(2009, 1, 15)).Format("YYYY"), "");
    EXPECT_EQ(XDateTime(XDate(), XTime(0)).Format("HH"), "");

    // A doubled time letter inside a written name is a time token to the second pass.
    XDateLocale::Install(XDateLocale(
        {"January", "February", "March", "April", "May", "June", "July", "August", "September", "October",
         "November", "December"},
        {"Sonnabend", "Sonnabend", "Sonnabend", "Sonnabend", "Sonnabend", "Sonnabend", "Sonnabend"}, 2026));
    // The date pass writes "Sonnabend"; the time pass then reads its "nn" as minutes and writes
    // 05.
    EXPECT_EQ(value.Format("DDDD HH"), "So05abend 09");
}

TEST_F(XDateTimeTest, ParseNeedsTheDateAsWideAsItsPattern)
{
    XDateTime value;
    EXPECT_TRUE(value.Parse("dd-mmm-yyyy hh:nn:ss", "05-Jan-2009 10:20:30"));
    EXPECT_EQ(value, At(2009, 1, 5, 10, 20, 30));
    // A day one digit narrower than its dd still parses, but the hour comes out 0 while the
    // minutes and seconds are kept. A failed parse leaves the value null.
    EXPECT_TRUE(value.Parse("dd-mmm-yyyy hh:nn:ss", "5-Jan-2009 10:20:30"));
    EXPECT_EQ(value, At(2009, 1, 5, 0, 20, 30));
    EXPECT_FALSE(value.Parse("dd-mmm-yyyy hh:nn:ss", "nothing"));
    EXPECT_TRUE(value.IsNull());
}

TEST_F(XDateTimeTest, ParseIso)
{
    XDateTime value;
    EXPECT_TRUE(value.ParseIso("2009-01-15 10:20:30.456"));
    EXPECT_EQ(value, At(2009, 1, 15, 10, 20, 30, 456));
    EXPECT_TRUE(value.ParseIso("2009-01-15T10:20"));
    EXPECT_EQ(value, At(2009, 1, 15, 10, 20));
    // A date alone returns false yet keeps the date, with a null time.
    EXPECT_FALSE(value.ParseIso("2009-01-15"));
    EXPECT_EQ(value, XDateTime(XDate::FromYMD(2009, 1, 15)));
}

TEST_F(XDateTimeTest, AutomationDates)
{
    EXPECT_TRUE(XDateTime::FromAutomationDate(0.0).IsNull());
    EXPECT_EQ(XDateTime::FromAutomationDate(39828.5), At(2009, 1, 15, 12, 0));
    // A fraction within a millisecond of the next day rounds up to midnight of that day.
    EXPECT_EQ(XDateTime::FromAutomationDate(39828.99999999999), At(2009, 1, 16, 0, 0));
    EXPECT_EQ(At(2009, 1, 15, 12, 0).ToAutomationDate(), 39828.5);
    // Before the base day the fraction still adds time to the whole day: -1.25 is 29 December 1899
    // at 06:00, and a round trip through ToAutomationDate keeps it.
    EXPECT_EQ(XDateTime::FromAutomationDate(XDateTime::FromAutomationDate(-1.25).ToAutomationDate()),
              At(1899, 12, 29, 6, 0));
}

TEST_F(XDateTimeTest, SpansCarryIntoTheDate)
{
    enum Op { Add, Subtract };
    const struct {
        XDateTime start;
        Op op;
        int days, hours, minutes, seconds, ms;
        XDateTime expected;
    } cases[] = {
        {At(2009, 1, 15, 12, 0), Add, 0, 12, 0, 0, 0, At(2009, 1, 16, 0, 0)},
        {At(2009, 1, 15, 0, 30), Subtract, 0, 1, 0, 0, 0, At(2009, 1, 14, 23, 30)},
        {At(2009, 1, 15, 23, 0), Add, 1, 25, 0, 0, 0, At(2009, 1, 18, 0, 0)},
        {At(2009, 1, 15, 1, 0), Subtract, 1, 49, 0, 0, 0, At(2009, 1, 12, 0, 0)},
        {At(2009, 1, 15, 10, 0), Subtract, 0, 0, 0, 0, 0, At(2009, 1, 15, 10, 0)},
        {At(2009, 1, 15, 10, 0), Add, 0, 0, 0, 0, 86400000, At(2009, 1, 16, 10, 0)},
        {XDateTime(XDate::FromYMD(2009, 1, 15)), Add, 0, 0, 90, 0, 0, At(2009, 1, 15, 1, 30)},
        {XDateTime(XDate::FromYMD(2009, 1, 15)), Subtract, 0, 0, 0, 0, 1, At(2009, 1, 14, 23, 59, 59, 999)},
        {At(2009, 12, 31, 23, 59, 59, 999), Add, 0, 0, 0, 0, 1, At(2010, 1, 1, 0, 0)},
    };
    // Spans carry across the date both ways: 23:00 plus one day and 25 hours is 00:00 on 18
    // January. A date with a null time acts as midnight, so taking 1 ms gives 23:59:59.999 of the
    // day before.
    for (const auto& c : cases) {
        XDateTime value = c.start;
        if (c.op == Add)
            value.AddSpan(c.days, c.hours, c.minutes, c.seconds, c.ms);
        else
            value.SubtractSpan(c.days, c.hours, c.minutes, c.seconds, c.ms);
        EXPECT_EQ(value, c.expected) << c.start.Format("YYYY-MM-DD HH:NN:SS.LLL").Data() << " gave "
                                     << value.Format("YYYY-MM-DD HH:NN:SS.LLL").Data();
    }
}

TEST_F(XDateTimeTest, ComparesDateThenTime)
{
    EXPECT_GT(At(2009, 1, 15, 0, 0), At(2009, 1, 14, 23, 59));
    EXPECT_GT(At(2009, 1, 15, 0, 1), At(2009, 1, 15, 0, 0));
    // A null time sorts below midnight, and a null date sorts below day 0 whatever its time.
    EXPECT_GT(At(2009, 1, 15, 0, 0), XDateTime(XDate::FromYMD(2009, 1, 15)));
    EXPECT_GT(XDateTime(XDate::FromYMD(1600, 1, 1)), XDateTime(XDate(), XTime(1)));
}

TEST_F(XDateTimeTest, NowIsOneClockReading)
{
    // 3723004 ms into the day is 1 h (3600000) + 2 min (120000) + 3 s (3000) + 4 ms, so Now builds
    // both parts from the one fixed reading.
    Clock::ScopedFixed fixed({2009, 1, 15, 3723004});
    EXPECT_EQ(XDateTime::Now(), At(2009, 1, 15, 1, 2, 3, 4));
}

// Patterns and texts of any length and content parse to null or format as far as defined; run under
// the sanitizers this shows that nothing reads or writes outside its buffers.
TEST_F(XDateTimeTest, HostileInputNeverBreaks)
{
    const std::string longDigits(5000, '7');
    const std::string hostile[] = {
        std::string(40, 'Y') + std::string(40, 'M') + std::string(40, 'D'),
        "YYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYMMMDD-" + longDigits,
        longDigits,
        std::string(3000, 'M'),
        std::string(30, 'H') + ":" + std::string(30, 'N') + std::string(30, 'A') + std::string(30, 'L'),
        std::string("\xff\xfe\x80\x01", 4) + std::string(1, '\0') + "ZZ",
        std::string(100, 'a') + std::string(100, 'P'),
        "",
    };
    for (const std::string& pattern : hostile) {
        for (const std::string& text : hostile) {
            XDateTime value;
            value.Parse(pattern, text);
            value.ParseIso(text);
            const XTime& time = value.Time();
            // Parse may fail or leave parts null, but any time it does set must lie in [0,
            // 86400000) ms.
            EXPECT_TRUE(time.IsNull() || (time.Milliseconds() >= 0 && time.Milliseconds() < 86400000));
            At(2009, 1, 15, 21, 5, 7).Format(pattern);
        }
    }

    std::mt19937 random(20090115);
    const std::string alphabet = "YMDWHNSLAaymdwhnsl0123456789-: /.,\xe9";
    // A fixed seed makes the 2000 random rounds repeat exactly, so the pattern printed on failure
    // can be replayed.
    for (int round = 0; round < 2000; ++round) {
        std::string pattern, text;
        const int patternLength = int(random() % 60), textLength = int(random() % 60);
        for (int i = 0; i < patternLength; ++i)
            pattern += alphabet[random() % alphabet.size()];
        for (int i = 0; i < textLength; ++i)
            text += alphabet[random() % alphabet.size()];
        XDateTime value;
        value.Parse(pattern, text);
        const XTime& time = value.Time();
        ASSERT_TRUE(time.IsNull() || (time.Milliseconds() >= 0 && time.Milliseconds() < 86400000)) << pattern;
        At(2009, 1, 15, 21, 5, 7).Format(pattern);
    }
}

} // namespace
