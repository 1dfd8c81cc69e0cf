/*
 * Pairs an XDate and an XTime and converts them to and from OLE Automation doubles, patterns and
 * spans. Each operation runs on the date part, then the time part. Format feeds the date pass's
 * output to the time pass, and the span methods fold the whole days from the time arithmetic into
 * the date.
 */
#include "foundation/XDateTime.h"

#include "foundation/Clock.h"

#include <cmath>

namespace {

constexpr std::int64_t MsPerDay = XTime::MillisecondsPerDay;

std::int64_t SpanMilliseconds(std::int32_t hours, std::int32_t minutes, std::int32_t seconds,
                              std::int32_t milliseconds)
{
    return std::int64_t(hours) * 3600000 + std::int64_t(minutes) * 60000 + std::int64_t(seconds) * 1000
           + milliseconds;
}

} // namespace

XDateTime XDateTime::FromAutomationDate(double automationDate)
{
    XDateTime value;
    value.SetFromAutomationDate(automationDate);
    return value;
}

XDateTime XDateTime::Now()
{
    const LocalClockReading now = Clock::Now();
    return XDateTime(XDate::FromYMD(now.year, now.month, now.day), XTime(now.millisecondOfDay));
}

void XDateTime::SetFromAutomationDate(double automationDate)
{
    date_.SetFromAutomationDate(automationDate);
    time_.SetFromAutomationDate(automationDate);
    if (date_.IsNull() || !std::isfinite(automationDate))
        return;
    // The magnitude of the fraction is used, matching ToAutomationDate, which writes a negative
    // day's time as the day minus the fraction. A fraction that rounds to a full day, as
    // 0.9999999999 does (86,399,999.99 ms rounds to 86,400,000), becomes midnight of the next day.
    const double fraction = std::fabs(automationDate - std::trunc(automationDate));
    if (std::round(fraction * double(MsPerDay)) >= double(MsPerDay)) {
        date_.AddDays(1);
        time_ = XTime(0);
    }
}

double XDateTime::ToAutomationDate() const
{
    if (date_.IsNull())
        return 0.0;
    const double day = date_.ToAutomationDate();
    const double fraction = time_.IsNull() ? 0.0 : double(time_.Milliseconds()) / double(MsPerDay);
    // For day -1 at 06:00 this gives -1.25, not -0.75.
    return day < 0 ? day - fraction : day + fraction;
}

XString XDateTime::Format(std::string_view pattern) const
{
    if (date_.IsNull() || time_.IsNull())
        return XString();
    const XString datePass = date_.Format(pattern);
    return time_.Format(datePass.View());
}

bool XDateTime::Parse(std::string_view pattern, std::string_view text)
{
    date_.Parse(pattern, text);
    time_.Parse(pattern, text);
    return !IsNull();
}

bool XDateTime::ParseIso(std::string_view text)
{
    date_.Parse("YYYY-MM-DD", text);
    // The date pattern and one separator take 11 characters, so a time needs at least one more;
    // the date parsed above stays either way.
    if (text.size() <= 11) {
        time_ = XTime();
        return false;
    }
    return time_.Parse("HH:NN:SS.LLL", text.substr(11));
}

void XDateTime::AddSpan(std::int32_t days, std::int32_t hours, std::int32_t minutes, std::int32_t seconds,
                        std::int32_t milliseconds)
{
    std::int64_t t = SpanMilliseconds(hours, minutes, seconds, milliseconds);
    // Integer division truncates toward zero, so the remainder keeps the span's sign and the loops
    // below settle it: 90 minutes back from 01:00 gives -1,800,000 ms, which becomes 23:30 one day
    // earlier.
    std::int64_t dayCount = t / MsPerDay;
    t -= dayCount * MsPerDay;
    std::int64_t time = (time_.IsNull() ? 0 : time_.Milliseconds()) + t;
    while (time >= MsPerDay) {
        time -= MsPerDay;
        ++dayCount;
    }
    while (time < 0) { // a negative span component
        time += MsPerDay;
        --dayCount;
    }
    time_ = XTime(std::int32_t(time));
    date_.AddDays(std::int32_t(days + dayCount));
}

void XDateTime::SubtractSpan(std::int32_t days, std::int32_t hours, std::int32_t minutes, std::int32_t seconds,
                             std::int32_t milliseconds)
{
    std::int64_t t = SpanMilliseconds(hours, minutes, seconds, milliseconds);
    std::int64_t dayCount = t / MsPerDay;
    t -= dayCount * MsPerDay;
    // A day is borrowed up front and counted in dayCount so that subtracting the remainder keeps
    // time non-negative; the first loop gives it back when it is not needed, as for 10:00 minus 2
    // hours (115,200,000 becomes 28,800,000, dayCount back to 0).
    std::int64_t time = (time_.IsNull() ? 0 : time_.Milliseconds()) + MsPerDay;
    ++dayCount;
    time -= t;
    while (time > MsPerDay - 1) {
        time -= MsPerDay;
        --dayCount;
    }
    while (time < 0) { // a negative span component
        time += MsPerDay;
        ++dayCount;
    }
    time_ = XTime(std::int32_t(time));
    date_.AddDays(-std::int32_t(days + dayCount));
}
