#pragma once

#include "foundation/XDate.h"
#include "foundation/XTime.h"

#include <compare>
#include <cstdint>
#include <string_view>

// A date followed by a time of day. Null when both parts are null; one built from a date alone has a
// null time. Compares by date first, then by time, null parts below every value.
class XDateTime
{
public:
    XDateTime() = default;
    explicit XDateTime(const XDate& date) : date_(date) {}
    XDateTime(const XDate& date, const XTime& time) : date_(date), time_(time) {}
    static XDateTime FromAutomationDate(double automationDate);
    // The local date and time of day to the millisecond, from one clock reading.
    static XDateTime Now();

    bool IsNull() const { return date_.IsNull() && time_.IsNull(); }
    const XDate& Date() const { return date_; }
    const XTime& Time() const { return time_; }
    XDate& Date() { return date_; }
    XTime& Time() { return time_; }

    // 0.0 gives both parts null. A time that rounds up to midnight moves to the next day.
    void SetFromAutomationDate(double automationDate);
    // 0.0 when the date is null.
    double ToAutomationDate() const;

    // The date pass over the pattern, then the time pass over its output, so a doubled A, H, N or S
    // (or tripled L) inside a written month or weekday name is replaced too. Empty when either part
    // is null.
    XString Format(std::string_view pattern) const;

    // The date parse and the time parse, each over the whole pattern and text (date letters count
    // as single characters for the time, so the time is found only when the date part of the text is
    // as wide as its pattern). True unless both parts came out null.
    bool Parse(std::string_view pattern, std::string_view text);

    // "YYYY-MM-DD" over the text, then "HH:NN:SS.LLL" over the text from its twelfth character on
    // (shorter texts give a null time). Returns the time parse's result.
    bool ParseIso(std::string_view text);

    // Moves forward or back by a span; the time of day stays within a day, carrying into the date.
    // A null time counts as midnight, a null date as 1 January 1600.
    void AddSpan(std::int32_t days, std::int32_t hours, std::int32_t minutes, std::int32_t seconds,
                 std::int32_t milliseconds);
    void SubtractSpan(std::int32_t days, std::int32_t hours, std::int32_t minutes, std::int32_t seconds,
                      std::int32_t milliseconds);

    friend bool operator==(const XDateTime& a, const XDateTime& b) = default;
    friend std::strong_ordering operator<=>(const XDateTime& a, const XDateTime& b)
    {
        if (auto order = a.date_ <=> b.date_; order != 0)
            return order;
        return a.time_ <=> b.time_;
    }

private:
    XDate date_;
    XTime time_;
};
