#pragma once

#include "foundation/XString.h"

#include <compare>
#include <cstdint>
#include <string_view>

// A calendar date as a day number: days since 1 January 1600 (day 0) in the Gregorian calendar;
// -1 is the null date. The null date sorts below every date.
//
// Patterns (Format/Parse) use this library's own language, not the framework's: runs of D, M, W and Y
// in either case ("mm" is the month). See Format and Parse.
class XDate
{
public:
    static constexpr std::int32_t NullDay = -1;
    // Day number of 30 December 1899, day 0 of OLE Automation dates.
    static constexpr std::int32_t AutomationEpoch = 109571;

    XDate() = default;
    explicit XDate(std::int32_t dayNumber) : day_(dayNumber) {}
    static XDate FromYMD(int year, int month, int day);
    static XDate FromAutomationDate(double automationDate);
    static XDate Today();

    bool IsNull() const { return day_ == NullDay; }
    std::int32_t DayNumber() const { return day_; }
    void SetDayNumber(std::int32_t dayNumber) { day_ = dayNumber; }

    // Null when year < 1600, month < 1 or day < 1. Days past a month's end run on into the next month,
    // months 13 and 14 are January and February of the next year.
    void SetYMD(int year, int month, int day);
    // Of a non-null date.
    void GetYMD(int& year, int& month, int& day) const;
    int Year() const;
    int Month() const;
    int Day() const;
    // 0 (Monday) to 6 (Sunday).
    int DayOfWeek() const;

    // Adds n days in place; a null date counts from day 0 (1 January 1600).
    void AddDays(std::int32_t n);
    XDate operator+(std::int32_t n) const { return XDate(day_ + n); }
    XDate operator-(std::int32_t n) const { return XDate(day_ - n); }

    // x = 0.0 gives the null date; otherwise trunc(x) days after 30 December 1899.
    void SetFromAutomationDate(double automationDate);
    // 0.0 for the null date.
    double ToAutomationDate() const;

    // Writes the date through the pattern; the null date gives empty text. Runs (either case):
    //   D: day, DD: two-digit day, DDD: weekday's first 3 characters, DDDD+: full weekday name
    //   M: month, MM: two-digit month, MMM: month's first 3 characters, MMMM+: full month name
    //   W/WW/WWW: weekday's first 1/2/3 characters, WWWW+: full weekday name
    //   Y: last digit of the year, YY: last two digits, YYYY: the year; YYY and YYYYY+ stay as they are.
    // Every other character is copied.
    XString Format(std::string_view pattern) const;
    // Format("YYYY-MM-DD").
    XString ToText() const { return Format("YYYY-MM-DD"); }

    // Reads text through the pattern by pairing letter runs of the pattern with digit or letter runs
    // of the text (YYYY, YY, MMM, MM, DD; a month name is matched on its first three letters).
    // True when year, month and day were all found (the date may still be null for a year before
    // 1600); otherwise false and the date is null. Input of any length and content is safe.
    bool Parse(std::string_view pattern, std::string_view text);
    // Parse("YYYY-MM-DD", text).
    bool FromText(std::string_view text) { return Parse("YYYY-MM-DD", text); }

    friend bool operator==(const XDate& a, const XDate& b) { return a.day_ == b.day_; }
    friend std::strong_ordering operator<=>(const XDate& a, const XDate& b);

private:
    std::int32_t day_ = NullDay;
};
