#pragma once

#include <QString>

class AttendanceCache;
class FileSetCommit;
class TaskLog;

// The update history of an import folder: the update files "Update <YYYYMMDDHHNNSS>.PDU" that every
// update export adds, the school configuration state, the attendance cache and the attendance work
// folders. Nothing of it is removed in an ordinary run; a changed configuration removes all of it
// with the run that then exports from the beginning of the school year, once that run succeeds.
namespace UpdateFiles {

// Takes out of the import folder, through history (FileSetCommit::SetAside): every file matching
// "*.pdu" (letter case ignored; subfolders are not searched), SchoolConfig.xml, the folders PAT and
// DAT with their content, every file or folder whose name begins with AATP or AATD, and the
// attendance cache file (closed first) with its journals. They are deleted when the run's files go in
// place and come back when the run fails. Then, when the global folder exists and its cache opens,
// drops that cache's tables (when due) in the run's transaction, which the cache holds until the run
// commits; that cache stays open for the rest of the run. Each step logs its line at level 8.
// A failure ends the cleanup: it is logged at level 2 and raised as XException whose text begins
// "Error: Failed while trying to remove PDU Files." and ends "Exiting Extractor."; what was moved
// aside before comes back when the run is abandoned.
void DeleteUpdateFiles(const QString& folder, const QString& globalFolder, AttendanceCache& cache,
                       FileSetCommit& history, TaskLog& log);

} // namespace UpdateFiles
