/*
 * Builds a time of day in milliseconds from parts, from the clock or from an OLE Automation date,
 * subtracts times modulo a day, and writes or reads text through a letter pattern. Format and
 * Parse share one pattern grammar: RunLength measures a run of one letter in either case, and each
 * run either becomes a field or is copied or skipped. Parse keeps every field in 64 bits, capped
 * by FieldCap, and checks the range only after the walk.
 */
#include "foundation/XTime.h"

#include "foundation/Clock.h"

#include <cmath>
#include <cstdio>

namespace {

char Upper(char c)
{
    return (c >= 'a' && c <= 'z') ? char(c - 'a' + 'A') : c;
}

bool IsLetter(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

// Needs at < pattern.size(); over "hhN" at 0 it returns 2.
std::size_t RunLength(std::string_view pattern, std::size_t at)
{
    const char letter = Upper(pattern[at]);
    std::size_t end = at;
    while (end < pattern.size() && Upper(pattern[end]) == letter)
        ++end;
    return end - at;
}

void AppendPadded(XString& out, const char* format, int value)
{
    // Sixteen bytes hold any int under "%02d" or "%03d": at most eleven characters and the zero.
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, format, value);
    out.Append(buffer);
}

// Large enough for any sensible field, small enough that no run of digits overflows.
constexpr std::int64_t FieldCap = 1000000000;

} // namespace

XTime XTime::FromHMS(int hour, int minute, int second, int millisecond)
{
    // Parts are summed without normalising: FromHMS(0, 90, 0) gives 5,400,000, the same as 01:30.
    return XTime(std::int32_t(hour * 3600000 + minute * 60000 + second * 1000 + millisecond));
}

XTime XTime::FromAutomationDate(double automationDate)
{
    XTime time;
    time.SetFromAutomationDate(automationDate);
    return time;
}

XTime XTime::Now()
{
    return XTime(Clock::Now().millisecondOfDay);
}

void XTime::SetFromAutomationDate(double automationDate)
{
    if (automationDate == 0.0 || !std::isfinite(automationDate)) {
        ms_ = NullTime;
        return;
    }
    // Truncating would turn 10:20:30, stored as a binary fraction just below it, into 10:20:29.999.
    const double fraction = std::fabs(automationDate - std::trunc(automationDate));
    const double ms = std::round(fraction * MillisecondsPerDay);
    // A fraction such as 0.9999999999 rounds to 86,400,000, which would be midnight of the next
    // day, so it is held at 86,399,999.
    ms_ = ms >= MillisecondsPerDay ? MillisecondsPerDay - 1 : std::int32_t(ms);
}

XTime XTime::Difference(const XTime& other) const
{
    if (other.IsNull())
        return *this;
    const std::int32_t self = IsNull() ? 0 : ms_;
    // The remainder keeps the sign of the dividend: 1,000 minus 5,000 gives -4,000, and adding a
    // day makes it 86,396,000.
    std::int32_t diff = (self - other.ms_) % MillisecondsPerDay;
    if (diff < 0)
        diff += MillisecondsPerDay;
    return XTime(diff);
}

XString XTime::Format(std::string_view pattern) const
{
    XString out;
    if (IsNull())
        return out;
    // Only capital "AA" switches to 12-hour form, while runs match either case, so "aa" still
    // writes AM/PM beside a 24-hour hour.
    const bool twelveHour = pattern.find("AA") != std::string_view::npos;
    int hour = Hour();
    if (twelveHour) {
        if (hour == 0)
            hour = 12;
        else if (hour > 12)
            hour -= 12;
    }

    std::size_t i = 0;
    while (i < pattern.size()) {
        const char letter = Upper(pattern[i]);
        if (letter != 'A' && letter != 'H' && letter != 'N' && letter != 'S' && letter != 'L') {
            out.Append(pattern[i++]);
            continue;
        }
        const std::size_t run = RunLength(pattern, i);
        const std::size_t next = i + run;
        const std::size_t wanted = letter == 'L' ? 3 : 2;
        // A run of the wrong length, such as "HHH" or a single "N", is copied as it stands.
        if (run != wanted) {
            out.Append(pattern.data() + i, run);
        } else if (letter == 'A') {
            // This uses the 24-hour Hour(), because hour may already be converted: at 12:30 the
            // result is PM.
            out.Append(Hour() > 11 ? "PM" : "AM");
        } else if (letter == 'H') {
            const bool pad = next == pattern.size() || IsLetter(pattern[next]);
            AppendPadded(out, pad ? "%02d" : "%d", hour);
        } else if (letter == 'N') {
            AppendPadded(out, "%02d", Minute());
        } else if (letter == 'S') {
            AppendPadded(out, "%02d", Second());
        } else {
            AppendPadded(out, "%03d", Millisecond());
        }
        i = next;
    }
    return out;
}

bool XTime::Parse(std::string_view pattern, std::string_view text)
{
    std::int64_t hour = -1, minute = -1, second = -1, millisecond = -1;
    bool reachedMark = false;
    bool hasMark = false;
    bool pm = false;

    std::size_t i = 0, j = 0;
    while (j < text.size() && i < pattern.size()) {
        const char letter = Upper(pattern[i]);
        if (letter == 'A') {
            reachedMark = true;
            const std::size_t run = RunLength(pattern, i);
            char taken[2] = {};
            std::size_t count = 0;
            // A character other than A, M or P is not consumed, so every later pass sees it again.
            // The mark must therefore start right at j: "AA" over " PM" reads nothing.
            for (std::size_t k = 0; k < run && j < text.size(); ++k) {
                const char c = Upper(text[j]);
                if (c != 'A' && c != 'M' && c != 'P')
                    continue;
                if (count < 2)
                    taken[count] = c;
                ++count;
                ++j;
            }
            if (count == 2) {
                hasMark = true;
                // Only the first letter decides the half: "PM" and "PP" read as PM, while "AM" and
                // "MP" read as AM.
                pm = taken[0] == 'P';
            }
            i += run;
        } else if (letter == 'H' || letter == 'N' || letter == 'S' || letter == 'L') {
            const std::size_t run = RunLength(pattern, i);
            std::int64_t value = 0;
            std::size_t digits = 0;
            for (std::size_t k = 0; k < run && j < text.size() && IsDigit(text[j]); ++k, ++j) {
                // With the cap, a long digit run such as "HHHHHHHHHHHHHHHHHHHH" over twenty nines
                // stays at 1,000,000,000, and the later total fits in 64 bits.
                value = std::min(value * 10 + (text[j] - '0'), FieldCap);
                ++digits;
            }
            if (letter == 'H') {
                // An H run that reads no digits leaves the hour missing. An empty N, S or L run
                // sets its field to 0.
                if (digits > 0)
                    hour = value;
            } else {
                (letter == 'N' ? minute : letter == 'S' ? second : millisecond) = value;
            }
            i += run;
        } else {
            // The character is skipped whether or not it matches the pattern character.
            ++i;
            ++j;
        }
    }

    if (reachedMark && !hasMark) {
        ms_ = NullTime;
        return false;
    }
    if (hasMark) {
        // 12 AM becomes 0 and 1 PM becomes 13. A PM hour of 12 or more is kept as read.
        if (pm && hour >= 0 && hour < 12)
            hour += 12;
        else if (!pm && hour == 12)
            hour = 0;
    }
    if (hour < 0) {
        ms_ = NullTime;
        return false;
    }
    const std::int64_t total = hour * 3600000 + std::max<std::int64_t>(minute, 0) * 60000
                               + std::max<std::int64_t>(second, 0) * 1000 + std::max<std::int64_t>(millisecond, 0);
    if (total >= MillisecondsPerDay) {
        ms_ = NullTime;
        return false;
    }
    ms_ = std::int32_t(total);
    return true;
}
