// Fuzzes the date and time pattern language with arbitrary patterns and texts: the dates and times
// read from the state file, the database and the command line, and the values written through the
// export file's declared formats.
//
// Input: one selector byte, then the pattern, a line feed, and the text. The selector picks XDate,
// XTime or XDateTime, and whether the text is parsed or read as a raw value (a day number, a time
// of day, or an OLE Automation date as the database delivers it) that is then formatted.
//
// Checks: a successful parse gives a value in range; parsing what a fixed pattern wrote gives the
// value back; formatting never fails, whatever the value and the pattern.

#include "FuzzSupport.h"

#include "foundation/XDate.h"
#include "foundation/XDateTime.h"
#include "foundation/XTime.h"

#include <cmath>
#include <cstring>

namespace {

// The patterns the program itself writes and reads back: these must round-trip.
constexpr std::string_view DatePatterns[] = {"YYYY-MM-DD", "MM/DD/YYYY", "dd-mmm-yyyy", "YYYYMMDD", "DD.MM.YYYY"};
constexpr std::string_view TimePatterns[] = {"HH:NN:SS", "HHNNSS", "HH:NN:SS.LLL"};

template <class T>
T ReadRaw(std::string_view text)
{
    T value{};
    if (!text.empty())
        std::memcpy(&value, text.data(), std::min(sizeof value, text.size()));
    return value;
}

void CheckDate(const XDate& date, const std::string& what)
{
    if (date.IsNull())
        return;
    FUZZ_CHECK(date.DayNumber() >= 0, what);
    int year, month, day;
    date.GetYMD(year, month, day);
    FUZZ_CHECK(year >= 1600 && month >= 1 && month <= 12 && day >= 1 && day <= 31, what);
    FUZZ_CHECK(XDate::FromYMD(year, month, day) == date, what);
}

void CheckTime(const XTime& time, const std::string& what)
{
    if (!time.IsNull())
        FUZZ_CHECK(time.Milliseconds() >= 0 && time.Milliseconds() < XTime::MillisecondsPerDay, what);
}

void RoundTripDate(const XDate& date)
{
    if (date.IsNull() || date.Year() > 9999)
        return;
    for (std::string_view pattern : DatePatterns) {
        XDate read;
        const XString written = date.Format(pattern);
        FUZZ_CHECK(read.Parse(pattern, written.View()) && read == date,
                   std::string(pattern) + " wrote " + written.Std());
    }
}

void RoundTripTime(const XTime& time)
{
    if (time.IsNull())
        return;
    for (std::string_view pattern : TimePatterns) {
        XTime read;
        const XString written = time.Format(pattern);
        const XTime expected =
            pattern.find('L') == std::string_view::npos ? XTime::FromHMS(time.Hour(), time.Minute(), time.Second())
                                                        : time;
        FUZZ_CHECK(read.Parse(pattern, written.View()) && read == expected,
                   std::string(pattern) + " wrote " + written.Std());
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    const std::uint8_t selector = data[0];
    const std::string_view rest = fuzz::AsText(data + 1, size - 1);
    const std::size_t newline = rest.find('\n');
    const std::string_view pattern = rest.substr(0, newline);
    const std::string_view text = newline == std::string_view::npos ? std::string_view() : rest.substr(newline + 1);
    const std::string what = fuzz::Printable(pattern) + " / " + fuzz::Printable(text);

    switch (selector % 8) {
    case 0: {
        XDate date;
        const bool parsed = date.Parse(pattern, text);
        FUZZ_CHECK(parsed || date.IsNull(), what);
        CheckDate(date, what);
        date.Format(pattern);
        RoundTripDate(date);
        break;
    }
    case 1: {
        XTime time;
        time.Parse(pattern, text);
        CheckTime(time, what);
        time.Format(pattern);
        RoundTripTime(time);
        break;
    }
    case 2: {
        XDateTime dateTime;
        dateTime.Parse(pattern, text);
        CheckDate(dateTime.Date(), what);
        CheckTime(dateTime.Time(), what);
        dateTime.Format(pattern);
        break;
    }
    case 3: {
        XDateTime dateTime;
        dateTime.ParseIso(text);
        CheckDate(dateTime.Date(), what);
        CheckTime(dateTime.Time(), what);
        dateTime.Format(pattern);
        break;
    }
    case 4: {
        // Any day number a caller may hold, written through any pattern.
        const XDate date(ReadRaw<std::int32_t>(text));
        date.Format(pattern);
        date.ToAutomationDate();
        if (date.DayNumber() >= 0)
            RoundTripDate(date);
        break;
    }
    case 5: {
        const XTime time(ReadRaw<std::int32_t>(text) % XTime::MillisecondsPerDay);
        time.Format(pattern);
        RoundTripTime(time.Milliseconds() >= 0 ? time : XTime());
        break;
    }
    case 6: {
        // An OLE Automation date as the driver delivers it: any double, NaN and infinities included.
        const double value = ReadRaw<double>(text);
        const XDateTime dateTime = XDateTime::FromAutomationDate(value);
        CheckDate(dateTime.Date(), "automation date");
        CheckTime(dateTime.Time(), "automation date");
        CheckDate(XDate::FromAutomationDate(value), "automation date");
        CheckTime(XTime::FromAutomationDate(value), "automation date");
        dateTime.Format(pattern);
        dateTime.ToAutomationDate();
        break;
    }
    case 7: {
        // Date-time arithmetic with spans read from the text, as the update window uses it.
        XDateTime dateTime;
        dateTime.Parse(pattern, text);
        const auto span = ReadRaw<std::int16_t>(text);
        dateTime.AddSpan(span, span % 24, span % 60, span % 60, span);
        dateTime.SubtractSpan(span, 0, 0, 0, 0);
        CheckTime(dateTime.Time(), what);
        break;
    }
    }
    return 0;
}
