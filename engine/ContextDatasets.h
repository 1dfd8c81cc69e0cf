#pragma once

#include "engine/Dataset.h"

// The queries that set a run's context before any dataset: whether the school exists, the school year
// containing today, and the school's semesters of that year (its first and last day). Their columns
// are hidden: nothing of them is written, the engine reads them (HostQueries.cpp).
namespace context {
extern const dataset::Dataset School;     // columns: SL.ID
extern const dataset::Dataset SchoolYear; // columns: ID, Text, StartDate, EndDate
extern const dataset::Dataset Semesters;  // columns: T.StartDate, T.EndDate
} // namespace context
