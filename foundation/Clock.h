#pragma once

#include <cstdint>

// The local wall clock that XDate::Today, XTime::Now and XDateTime::Now ask. The program reads the
// system clock; tests fix it so that "today" is a known date.
struct LocalClockReading
{
    int year = 1600;
    int month = 1; // 1-12
    int day = 1;   // 1-31
    std::int32_t millisecondOfDay = 0;
};

namespace Clock {

// The current local date and time of day: the fixed reading when one is set, else the system clock.
LocalClockReading Now();

// Makes Now() return the given reading until UseSystemClock() is called.
void SetFixed(const LocalClockReading& reading);
void UseSystemClock();

// Fixes the clock for the lifetime of the object and restores the system clock afterwards.
class ScopedFixed
{
public:
    explicit ScopedFixed(const LocalClockReading& reading) { SetFixed(reading); }
    ~ScopedFixed() { UseSystemClock(); }
    ScopedFixed(const ScopedFixed&) = delete;
    ScopedFixed& operator=(const ScopedFixed&) = delete;
};

} // namespace Clock
