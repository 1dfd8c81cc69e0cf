#pragma once

#include "engine/Dataset.h"

// Attendance: the two code lists of the full export, and the four source routines of the update export,
// which load their rows into the attendance cache instead of writing a table file.
namespace attendance {
extern const dataset::Dataset Codes;
extern const dataset::Dataset Reasons;

extern const dataset::Dataset Absences;
extern const dataset::Dataset LateArrivals;
extern const dataset::Dataset EarlyDismissals;
extern const dataset::Dataset PeriodAbsences;
} // namespace attendance
