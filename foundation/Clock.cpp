/*
 * Gives the local date and millisecond of day: Now returns the reading stored by SetFixed while
 * one is set, and otherwise asks the system clock. The stored reading lives in a function-local
 * static optional that UseSystemClock clears.
 */
#include "foundation/Clock.h"

#include <chrono>
#include <ctime>
#include <optional>

namespace {

std::optional<LocalClockReading>& FixedReading()
{
    static std::optional<LocalClockReading> reading;
    return reading;
}

LocalClockReading SystemReading()
{
    using namespace std::chrono;
    const auto now = system_clock::now();
    const std::time_t seconds = system_clock::to_time_t(now);
    const auto millis = duration_cast<milliseconds>(now.time_since_epoch()).count() % 1000;
    std::tm local{};
#if defined(_WIN32)
    localtime_s(&local, &seconds);
#else
    localtime_r(&seconds, &local);
#endif
    LocalClockReading reading;
    reading.year = local.tm_year + 1900;
    reading.month = local.tm_mon + 1;
    reading.day = local.tm_mday;
    // A leap second (tm_sec 60) is folded into the last second of the day's minute.
    const int second = local.tm_sec > 59 ? 59 : local.tm_sec;
    // For 13:05:42.250 local time: ((13*60+5)*60+42)*1000+250 = 47142250.
    reading.millisecondOfDay = std::int32_t(((local.tm_hour * 60 + local.tm_min) * 60 + second) * 1000
                                            + (millis < 0 ? 0 : millis));
    return reading;
}

} // namespace

namespace Clock {

LocalClockReading Now()
{
    const auto& fixed = FixedReading();
    return fixed ? *fixed : SystemReading();
}

void SetFixed(const LocalClockReading& reading)
{
    FixedReading() = reading;
}

void UseSystemClock()
{
    FixedReading().reset();
}

} // namespace Clock
