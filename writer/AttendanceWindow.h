#pragma once

#include "foundation/XDate.h"

// Source queries of an attendance load are cut into date windows of at most seven days, from the
// update date up to today (or the school's end date). One call computes the next window
// [windowStart, windowEnd] and moves updateDate on to its end, so consecutive windows share their
// boundary day. Returns true for the last window.
//
// A null school end date puts no upper bound on the windows other than today. Without a school
// start date and without an update date there is nothing to start the windows from: the load is
// then one window without a lower bound, up to today (or the school's end date).
bool NextAttendanceWindow(XDate& updateDate, XDate& windowStart, XDate& windowEnd, const XDate& schoolStart,
                          const XDate& schoolEnd, bool extendLastWindow);
