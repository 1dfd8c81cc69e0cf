#pragma once

#include "foundation/XDate.h"
#include "foundation/XDateTime.h"
#include "foundation/XString.h"
#include "writer/SchoolConfigEntryList.h"

#include <QString>

// The school configuration state: what the last export of an export folder used (source system,
// school, district, year, connection and file settings, bridge version) and the moment from which
// the next update exports changes, kept in "SchoolConfig.xml" in that folder.
//
// Every read treats a missing, unreadable, cut-off or foreign file as "no value" (a null date or
// date-time, empty text, an empty path) and writes no message: a first run simply has no state.
namespace SchoolConfig {

inline constexpr const char* FileName = "SchoolConfig.xml";

// folder + "SchoolConfig.xml"; folder may end with a separator or not.
QString FilePath(const QString& folder);

// The last "UpdateDate" element's value read with "dd-mmm-yyyy"; null when missing or unparsable.
XDate ReadUpdateDate(const QString& folder);
// The last "UpdateDateTime" element's value read with "dd-mmm-yyyy hh:nn:ss"; null when missing or
// unparsable.
XDateTime ReadUpdateDateTime(const QString& folder);
// The first "OverlapInDays" element's value, or empty text.
XString ReadOverlapInDays(const QString& folder);
// The last "GlobalFolder" element's value, or an empty path.
QString ReadGlobalFolder(const QString& folder);

// Empties entries, then adds every known element whose first attribute has its expected name (a
// later element replaces an earlier one of the same name); anything else in the file is ignored.
void ReadEntries(const QString& folder, SchoolConfigEntryList& entries);

// Writes the file from entries, replacing an earlier one atomically: the text goes to a temporary
// file in the same folder, is synced to disk and then takes the file's name, so a failed or
// interrupted save leaves the previous state whole. Creates the folder when missing. Raises
// XException naming the file when any step fails (a full disk at the write, the sync or the rename).
void WriteEntries(const QString& folder, const SchoolConfigEntryList& entries);

} // namespace SchoolConfig
