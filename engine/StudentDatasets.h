/*
 * Declares the six student datasets that StudentDatasets.cpp defines.
 */
#pragma once

#include "engine/Dataset.h"

namespace students {
extern const dataset::Dataset Demographics;
extern const dataset::Dataset HomeAddress;
extern const dataset::Dataset MailingAddress;
extern const dataset::Dataset WorkAddress;
extern const dataset::Dataset Lockers;
extern const dataset::Dataset Lockers2;
} // namespace students
