#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace sampledb {

// A calendar date as days since 1970-01-01, with the text forms the sample database stores.
struct SampleDate {
    int days = 0;

    static SampleDate fromCivil(int year, int month, int day);
    static std::optional<SampleDate> parse(std::string_view isoDate); // "YYYY-MM-DD"
    static SampleDate today();

    void toCivil(int& year, int& month, int& day) const;
    int weekday() const; // 0 = Monday ... 6 = Sunday
    SampleDate mondayOnOrBefore() const { return {days - weekday()}; }
    std::string iso() const;                                    // "YYYY-MM-DD"
    std::string at(int hour, int minute, int second = 0) const; // "YYYY-MM-DD HH:MM:SS"

    SampleDate operator+(int n) const { return {days + n}; }
    SampleDate operator-(int n) const { return {days - n}; }
    int operator-(SampleDate other) const { return days - other.days; }
    auto operator<=>(const SampleDate&) const = default;
};

// A time of day on SQL Server's zero date, as time-of-day columns hold it.
std::string timeOfDay(int hour, int minute, int second = 0);

} // namespace sampledb
