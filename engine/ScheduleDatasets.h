#pragma once

#include "engine/Dataset.h"

// The frame of the school's timetable: the students' sections, terms, grading periods, rooms,
// periods, the rotation and bell definitions of ordinary and special days, the sections and their
// staff. Calendar and Section Schedule walk their rows themselves (ExpEngine::Calendar,
// ExpEngine::SectionSchedule); Section Schedule's query is described here all the same.
namespace schedule {
extern const dataset::Dataset StudentSchedule;
extern const dataset::Dataset Terms;
extern const dataset::Dataset GradingPeriods;
extern const dataset::Dataset Rooms;
extern const dataset::Dataset Periods;
extern const dataset::Dataset Tumbles;
extern const dataset::Dataset SpecialDayTumbles;
extern const dataset::Dataset BellSchedule;
extern const dataset::Dataset SpecialDayBellSchedule;
extern const dataset::Dataset Sections;
extern const dataset::Dataset SectionScheduleQuery;
// What the calendar reads: the database's function DetermineCycleDay, called once per school day.
extern const dataset::Dataset CalendarDays; // columns: D.CycleDay, D.SpecialCycleDayType_ID
extern const dataset::Dataset SectionStaff;

// Ordinary school days share one rotation and one bell schedule under this key; special days are
// keyed "SD" followed by their type's identifier.
inline constexpr const char* OrdinaryDayKey = "SD0";
} // namespace schedule
