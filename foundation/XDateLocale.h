#pragma once

#include <array>
#include <string>

// The month and weekday names that date formatting writes and date parsing reads back (at most 19
// bytes each), and the two-digit-year window.
//
// The names are always the English ones of the C locale, whatever LANG or LC_ALL say: they go into
// files that this program and the destination application read back (SchoolConfig.xml's update
// date, the banners), so a name must read the same under every locale. The tables are built once,
// on first use, from the clock's current year, and are only read afterwards. Tests may install their
// own.
class XDateLocale
{
public:
    static constexpr std::size_t MaxNameBytes = 19;

    // months: January first; weekdays: Monday first. currentYear fixes the two-digit-year window.
    XDateLocale(const std::array<std::string, 12>& months, const std::array<std::string, 7>& weekdays,
                int currentYear);

    // The tables in use; Standard() on first call unless others were installed.
    static const XDateLocale& Current();
    static void Install(const XDateLocale& tables);
    // English names, window from the clock's current year: the program's tables.
    static XDateLocale Standard();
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
