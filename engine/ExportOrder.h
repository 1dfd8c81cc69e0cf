#pragma once

#include "engine/Dataset.h"

#include <vector>

class ExpEngine;

// One step of an export: a declarative dataset, written by RunDataset, or, when a routine is given,
// the routine with a loop of its own, which reads what its dataset describes (none for the exports
// from the attendance cache, which read no source). Skipped when its condition is given and false:
// leftOutBy names the school setting that, "true", leaves the step out.
struct ExportStep
{
    const dataset::Dataset* dataset = nullptr;
    void (ExpEngine::*routine)() = nullptr;
    bool (ExpEngine::*runIf)() const = nullptr;
    const char* leftOutBy = nullptr;
};

// The datasets of a full export in the order they run, which is also the order the main export
// file lists them in.
const std::vector<ExportStep>& FullExportOrder();
// The attendance routines of an update export, in order.
const std::vector<ExportStep>& AttendanceUpdateOrder();
// The queries every run makes before its datasets: the school, the current school year, the school's
// semesters of that year.
const std::vector<const dataset::Dataset*>& RunContextQueries();
