/*
 * Calls NextAttendanceWindow again and again from one stored update date until it reports the last
 * window, collecting each start and end and checking that every call moves the update date to that
 * window's end. Each case sets the school start, the school end and whether the last window is
 * extended, with today held at 2026-03-12.
 */
#include "AttendanceTestSupport.h"

#include "writer/AttendanceWindow.h"

namespace {

struct WindowCase
{
    const char* name;
    const char* update; // "" for null
    const char* schoolStart;
    const char* schoolEnd;
    bool extend;
    std::vector<std::pair<const char*, const char*>> windows; // start ("" null), end
};

class WindowTest : public ::testing::TestWithParam<WindowCase>
{
    Clock::ScopedFixed clock_{LocalClockReading{2026, 3, 12, 0}}; // a Thursday
};

// An empty string stands for a null date, both for inputs and for the expected window starts.
XDate Parsed(const char* iso)
{
    return *iso ? Day(iso) : XDate();
}

} // namespace

TEST_P(WindowTest, CutsTheLoadIntoWindowsOfSevenDaysSharingTheirBoundaryDay)
{
    const WindowCase& c = GetParam();
    XDate update = Parsed(c.update);
    std::vector<std::pair<XDate, XDate>> windows;
    bool last = false;
    // The cap of 100 windows means a run that never reports its last window ends in a failed
    // comparison instead of looping forever.
    while (!last && windows.size() < 100) {
        XDate start;
        XDate end;
        last = NextAttendanceWindow(update, start, end, Parsed(c.schoolStart), Parsed(c.schoolEnd), c.extend);
        windows.emplace_back(start, end);
        EXPECT_EQ(update, end) << "the update date moves to the window's end";
    }
    std::vector<std::pair<XDate, XDate>> expected;
    for (const auto& [start, end] : c.windows)
        expected.emplace_back(Parsed(start), Parsed(end));
    EXPECT_EQ(windows, expected);
}

// In the first case, the null update date begins at the school start. The window 02-20 to 02-26
// spans seven days counted inclusively, the next one begins on 02-26, and the last one, from
// 03-10, stops at today, 03-12.
INSTANTIATE_TEST_SUITE_P(
    Cases, WindowTest,
    ::testing::Values(
        WindowCase{"FirstRunFromSchoolStart", "", "2026-02-20", "2026-06-30", false,
                   {{"2026-02-20", "2026-02-26"}, {"2026-02-26", "2026-03-04"}, {"2026-03-04", "2026-03-10"},
                    {"2026-03-10", "2026-03-12"}}},
        WindowCase{"UpdateDateBeforeSchoolStart", "2025-01-01", "2026-03-05", "2026-06-30", false,
                   {{"2026-03-05", "2026-03-11"}, {"2026-03-11", "2026-03-12"}}},
        WindowCase{"UpdateDateAfterToday", "2026-03-20", "2026-02-20", "2026-06-30", false,
                   {{"2026-03-12", "2026-03-12"}}},
        WindowCase{"TodayAfterSchoolEnd", "2026-02-20", "2025-09-01", "2026-02-27", false,
                   {{"2026-02-20", "2026-02-26"}, {"2026-02-26", "2026-02-27"}}},
        WindowCase{"ExtendedLastWindow", "2026-03-09", "2025-09-01", "2026-06-30", true,
                   {{"2026-03-09", "2026-03-13"}}},
        WindowCase{"NoSchoolEndMeansNoBoundButToday", "2026-03-09", "2025-09-01", "", false,
                   {{"2026-03-09", "2026-03-12"}}},
        WindowCase{"NoSchoolStartNoUpdateDate", "", "", "2026-06-30", false, {{"", "2026-03-12"}}},
        WindowCase{"DayZeroStart", "1600-01-01", "1600-01-01", "2026-06-30", false, {{"", "2026-03-12"}}}),
    [](const auto& info) { return std::string(info.param.name); });
