#include "writer/AttendanceWindow.h"

namespace {

constexpr std::int32_t WindowDays = 6; // a window spans seven days, its boundary days included

bool IsDayZero(const XDate& date)
{
    return date.DayNumber() == 0;
}

} // namespace

bool NextAttendanceWindow(XDate& updateDate, XDate& windowStart, XDate& windowEnd, const XDate& schoolStart,
                          const XDate& schoolEnd, bool extendLastWindow)
{
    XDate last = XDate::Today();
    // A null end date would pull "today" down to nothing: it means the year has no known end.
    if (!schoolEnd.IsNull() && last > schoolEnd)
        last = schoolEnd;
    if (last < schoolStart)
        last = schoolStart;

    if (updateDate.IsNull() || updateDate < schoolStart)
        updateDate = schoolStart;

    if (updateDate.IsNull()) {
        // Counting seven-day windows up from day 0 would take tens of thousands of queries.
        windowStart = XDate();
        if (extendLastWindow)
            last.AddDays(1);
        windowEnd = last;
        updateDate = windowEnd;
        return true;
    }

    if (IsDayZero(schoolStart) && IsDayZero(updateDate)) {
        updateDate = last;
        windowStart = XDate();
    } else {
        windowStart = updateDate > last ? last : updateDate;
    }

    if (last > updateDate + WindowDays) {
        windowEnd = updateDate + WindowDays;
        updateDate = windowEnd;
        return false;
    }
    if (extendLastWindow)
        last.AddDays(1);
    windowEnd = last;
    updateDate = windowEnd;
    return true;
}
