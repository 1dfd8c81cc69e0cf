#pragma once

#include "foundation/Clock.h"
#include "foundation/XDateLocale.h"
#include "foundation/XDateTime.h"

#include <ostream>

#include <gtest/gtest.h>

// English name tables and the two-digit-year window of 2026, whatever the date;
// the standard tables and the system clock come back afterwards.
class EnglishDates : public ::testing::Test
{
protected:
    void SetUp() override { XDateLocale::Install(XDateLocale::English(2026)); }
    void TearDown() override
    {
        Clock::UseSystemClock();
        XDateLocale::Install(XDateLocale::Standard());
    }
};

// Readable values in failure messages.
inline void PrintTo(const XDate& date, std::ostream* out)
{
    *out << (date.IsNull() ? XString("null date") : date.ToText());
}

inline void PrintTo(const XTime& time, std::ostream* out)
{
    *out << (time.IsNull() ? XString("null time") : time.Format("HHNNSS.LLL"));
}

inline void PrintTo(const XDateTime& value, std::ostream* out)
{
    PrintTo(value.Date(), out);
    *out << " ";
    PrintTo(value.Time(), out);
}
