#pragma once

#include <QString>

class AttendanceCache;
class TaskLog;

// The update history of an import folder: the update files "Update <YYYYMMDDHHNNSS>.PDU" that every
// update export adds, the school configuration state, the attendance cache and the attendance work
// folders. Nothing of it is removed in an ordinary run; a changed configuration removes all of it,
// so that the next update export starts again from the beginning of the school year.
namespace UpdateFiles {

// Removes from the import folder: every file matching "*.pdu" (letter case ignored; subfolders are
// not searched), SchoolConfig.xml, the folders PAT and DAT with their content, every file or folder
// whose name begins with AATP or AATD, and the attendance cache file. Then, when the global folder
// exists and its cache opens, drops that cache's tables (when due); that cache stays open for the
// rest of the run. Each step logs its line at level 8.
// A failure ends the cleanup: it is logged at level 2 and raised as XException whose text begins
// "Error: Failed while trying to remove PDU Files." and ends "Exiting Extractor."; what was deleted
// before stays deleted.
void DeleteUpdateFiles(const QString& folder, const QString& globalFolder, AttendanceCache& cache, TaskLog& log);

} // namespace UpdateFiles
