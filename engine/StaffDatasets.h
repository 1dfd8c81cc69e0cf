#pragma once

#include "engine/Dataset.h"

// The staff of the selected school: person data, departments and positions.
namespace staff {
extern const dataset::Dataset Faculty;
extern const dataset::Dataset Department;
extern const dataset::Dataset FacultyType;
} // namespace staff
