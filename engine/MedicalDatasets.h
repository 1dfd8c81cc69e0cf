#pragma once

#include "engine/Dataset.h"

// The students' health records, conduct records and grades with their comments.
namespace medical {
extern const dataset::Dataset Conditions;
extern const dataset::Dataset Immunization;
extern const dataset::Dataset OfficeVisits;
extern const dataset::Dataset ConductIncident;
extern const dataset::Dataset ConductOutcome;
extern const dataset::Dataset Grades;
extern const dataset::Dataset CannedComments;
extern const dataset::Dataset GradeComments;
} // namespace medical
