#pragma once

#include "foundation/XDate.h"
#include "writer/RecordSource.h"

// The query of an attendance source routine as the attendance cache loads it: the rows of a
// RecordSource, cut into date windows on the query's change-date field. The engine adapts the
// data-access layer to this.
class AttendanceQuery : public RecordSource
{
public:
    // Puts the range [from, to] on the change-date field, replacing an earlier range; a null end is
    // left out. Raises when the query has no change-date field.
    virtual void FilterAttendance(const XDate& from, const XDate& to) = 0;
    // Forgets the change-date field and its range.
    virtual void ClearAttendanceFilter() = 0;
};
