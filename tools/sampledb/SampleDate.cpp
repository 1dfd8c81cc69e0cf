/*
 * Converts between a count of days since 1970-01-01 and year, month and day using integer
 * arithmetic over 400-year eras. Parsing, weekday and text formatting are all built on those two
 * conversions. Parsing rejects impossible dates by round-tripping them: 2023-02-30 becomes March 2
 * and fails the comparison. today reads the local calendar date.
 */
#include "SampleDate.h"

#include <chrono>
#include <cstdio>

namespace sampledb {

// Howard Hinnant's days_from_civil and civil_from_days, valid for the proleptic Gregorian calendar.
SampleDate SampleDate::fromCivil(int year, int month, int day)
{
    // Years start in March, so the leap day falls last; 2000-03-01 gives era 5, yoe 0, doy 0 and
    // days 11017.
    year -= month <= 2;
    // Floor division, so negative years fall into the right era.
    const int era = (year >= 0 ? year : year - 399) / 400;
    const int yoe = year - era * 400;
    const int doy = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const int doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return {era * 146097 + doe - 719468};
}

void SampleDate::toCivil(int& year, int& month, int& day) const
{
    // 719468 is the day number of 1970-01-01 counted from 0000-03-01.
    const int z = days + 719468;
    const int era = (z >= 0 ? z : z - 146096) / 146097;
    const int doe = z - era * 146097;
    // Removes the leap days from doe before dividing, which keeps yoe in 0..399.
    const int yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const int doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const int mp = (5 * doy + 2) / 153;
    day = doy - (153 * mp + 2) / 5 + 1;
    month = mp < 10 ? mp + 3 : mp - 9;
    year = yoe + era * 400 + (month <= 2);
}

std::optional<SampleDate> SampleDate::parse(std::string_view text)
{
    int year = 0, month = 0, day = 0;
    char tail = 0;
    // Three conversions and length 10 mean nothing follows the day; with a fourth field, %c would
    // return 4.
    if (text.size() != 10 || std::sscanf(std::string(text).c_str(), "%4d-%2d-%2d%c", &year, &month, &day, &tail) != 3)
        return std::nullopt;
    if (month < 1 || month > 12 || day < 1 || day > 31)
        return std::nullopt;
    const SampleDate date = fromCivil(year, month, day);
    int y = 0, m = 0, d = 0;
    date.toCivil(y, m, d);
    // Catches days past a month's end that the range check above lets through.
    if (y != year || m != month || d != day)
        return std::nullopt;
    return date;
}

SampleDate SampleDate::today()
{
    const auto now = std::chrono::system_clock::now();
    const std::time_t t = std::chrono::system_clock::to_time_t(now);
    std::tm local{};
    localtime_r(&t, &local);
    return fromCivil(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday);
}

// days % 7 is negative before 1970: days -1 gives (-1 + 7 + 3) % 7 = 2, a Wednesday.
int SampleDate::weekday() const
{
    // 1970-01-01 was a Thursday (3 when Monday is 0).
    return ((days % 7) + 7 + 3) % 7;
}

std::string SampleDate::iso() const
{
    int y = 0, m = 0, d = 0;
    toCivil(y, m, d);
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02d", y, m, d);
    return buffer;
}

std::string SampleDate::at(int hour, int minute, int second) const
{
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, " %02d:%02d:%02d", hour, minute, second);
    return iso() + buffer;
}

std::string timeOfDay(int hour, int minute, int second)
{
    // Yields "1900-01-01 HH:MM:SS".
    return SampleDate::fromCivil(1900, 1, 1).at(hour, minute, second);
}

} // namespace sampledb
