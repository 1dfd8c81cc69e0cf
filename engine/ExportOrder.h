#pragma once

#include "engine/Dataset.h"

#include <vector>

class ExpEngine;

// One step of an export: a declarative dataset, or a routine with a loop of its own; skipped when
// its condition is given and false.
struct ExportStep
{
    const dataset::Dataset* dataset = nullptr;
    void (ExpEngine::*routine)() = nullptr;
    bool (ExpEngine::*runIf)() const = nullptr;
};

// The datasets of a full export in the order they run, which is also the order the main export
// file lists them in.
const std::vector<ExportStep>& FullExportOrder();
// The attendance routines of an update export, in order.
const std::vector<ExportStep>& AttendanceUpdateOrder();
