#pragma once

#include "foundation/XString.h"

#include <vector>

// The days of a section's day list ("1, 3,5"), one per comma-separated piece, each trimmed. A
// trailing comma adds no day; an empty piece between commas, or before a leading comma, is an
// empty day; an empty list has no days.
std::vector<XString> SplitDayList(const XString& dayList);
