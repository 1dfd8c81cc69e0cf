#pragma once

#include <array>
#include <string>

// What date formatting and parsing take from the user's surroundings: the full month and weekday
// names of the locale (narrow UTF-8, at most 19 bytes each) and the two-digit-year window.
//
// The tables are built once, on first use, from the system locale (English names under the C/POSIX
// locale) and the clock's current year, and are only read afterwards. Tests may install their own.
class XDateLocale
{
public:
    static constexpr std::size_t MaxNameBytes = 19;

    // months: January first; weekdays: Monday first. currentYear fixes the two-digit-year window.
    XDateLocale(const std::array<std::string, 12>& months, const std::array<std::string, 7>& weekdays,
                int currentYear);

    // The tables in use; built from the system on first call unless others were installed.
    static const XDateLocale& Current();
    static void Install(const XDateLocale& tables);
    // Names of the system locale, window from the clock's current year.
    static XDateLocale FromSystem();
    // English names (as under the C locale) with the given year's window.
    static XDateLocale English(int currentYear);

    const std::string& MonthName(int month) const { return months_[month - 1]; }     // 1-12
    const std::string& WeekdayName(int dayOfWeek) const { return weekdays_[dayOfWeek]; } // 0 = Monday

    // The window runs from 79 years back to 20 years ahead of the current year: with Y0 = year - 80,
    // values above Y0 mod 100 fall in Y0's century, the others in the next one.
    int ExpandTwoDigitYear(int value) const;

private:
    std::array<std::string, 12> months_;
    std::array<std::string, 7> weekdays_;
    int century_;
    int pivot_;
};
