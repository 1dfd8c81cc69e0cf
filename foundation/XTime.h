#pragma once

#include "foundation/XString.h"

#include <compare>
#include <cstdint>
#include <string_view>

// A time of day as milliseconds since midnight, 0 to 86,399,999; -1 is the null time, which sorts
// below every time.
class XTime
{
public:
    static constexpr std::int32_t NullTime = -1;
    static constexpr std::int32_t MillisecondsPerDay = 86400000;

    XTime() = default;
    explicit XTime(std::int32_t millisecondOfDay) : ms_(millisecondOfDay) {}
    static XTime FromHMS(int hour, int minute, int second, int millisecond = 0);
    static XTime FromAutomationDate(double automationDate);
    static XTime Now();

    bool IsNull() const { return ms_ == NullTime; }
    std::int32_t Milliseconds() const { return ms_; }
    void SetMilliseconds(std::int32_t millisecondOfDay) { ms_ = millisecondOfDay; }
    int Hour() const { return ms_ / 3600000; }
    int Minute() const { return ms_ / 60000 % 60; }
    int Second() const { return ms_ / 1000 % 60; }
    int Millisecond() const { return ms_ % 1000; }

    // x = 0.0 gives the null time; otherwise the fraction of x as a time of day, rounded to the
    // nearest millisecond (and kept below midnight). For a date before 30 December 1899 the fraction
    // still counts forward from midnight, as OLE Automation dates do (-1.25 is 06:00).
    void SetFromAutomationDate(double automationDate);

    // (this - other) wrapped into 0 to 86,399,999: a null other gives this time unchanged; a null
    // this counts as midnight.
    XTime Difference(const XTime& other) const;

    // Writes the time through the pattern; the null time gives empty text. Runs (either case):
    //   AA: "AM"/"PM"; HH: hour; NN, SS: two-digit minutes and seconds; LLL: three-digit milliseconds.
    // Runs of any other length and all other characters are copied. When the pattern holds capital
    // "AA" the hour is in 12-hour form. A one-digit hour gets its leading zero only when HH ends the
    // pattern or is followed by a letter: at 09:05:07 "HH:NN" writes 9:05, "HHNNSS" 090507.
    XString Format(std::string_view pattern) const;

    // Walks pattern and text together: an A run reads an AM/PM mark, an H/N/S/L run reads a digit per
    // letter, any other pattern character skips one text character. True when a time was set; a
    // walk that reaches an A run without reading a mark, or finds no hour, gives the null time, and
    // so does a reading beyond 23:59:59.999. Input of any length and content is safe.
    bool Parse(std::string_view pattern, std::string_view text);

    friend bool operator==(const XTime& a, const XTime& b) { return a.ms_ == b.ms_; }
    friend std::strong_ordering operator<=>(const XTime& a, const XTime& b) { return a.ms_ <=> b.ms_; }

private:
    std::int32_t ms_ = NullTime;
};
