#include "writer/UpdateFiles.h"

#include "foundation/FileSetCommit.h"
#include "foundation/TaskLog.h"
#include "foundation/XException.h"
#include "foundation/XPathSpec.h"
#include "writer/AttendanceCache.h"
#include "writer/SchoolConfig.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace UpdateFiles {
namespace {

constexpr const char* Method = "DeleteUpdateFiles";

XPathSpec Spec(const QString& path)
{
    return XPathSpec(QFile::encodeName(path).toStdString());
}

QString AsFolder(QString folder)
{
    if (!folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    return folder;
}

// The entries of folder whose names match the wildcard pattern, letter case ignored, in name order.
QStringList Matching(const QString& folder, const QString& pattern, QDir::Filters kinds)
{
    QDir dir(folder);
    dir.setNameFilters({pattern});
    dir.setFilter(kinds | QDir::NoDotAndDotDot | QDir::System);
    dir.setSorting(QDir::Name);
    return dir.entryList();
}

} // namespace

void DeleteUpdateFiles(const QString& folder, const QString& globalFolder, AttendanceCache& cache,
                       FileSetCommit& history, TaskLog& log)
{
    const auto step = [&log](const char* text) { log.writeTaskLog(8, QString::fromLatin1(text), QString::fromLatin1(Method)); };
    try {
        const QString importFolder = AsFolder(folder);
        step("DeleteUpdateFiles: Assigned import folder");
        // The history is collected here and moved aside in one step below; it is deleted when the
        // run's files go in place, and comes back if the run fails.
        QStringList names;

        names += Matching(importFolder, QStringLiteral("*.pdu"), QDir::Files | QDir::Hidden);
        step("Deleted pdu files");

        XPathSpec configFile = Spec(importFolder);
        configFile.Append(SchoolConfig::FileName); // raises for a folder too long to hold it
        step("Changed FileName to SchoolConfig");
        names.append(QString::fromLatin1(SchoolConfig::FileName));
        step("Deleted SchoolConfig");

        step("Got Parent Folder");
        step("Appended PAT");
        if (QFileInfo(importFolder + QStringLiteral("PAT")).isDir()) {
            step("Found PAT Folder");
            names.append(QStringLiteral("PAT"));
            step("Deleted PAT Folder");
        }

        step("Reset PDE Folder");
        step("Appended DAT Folder");
        if (QFileInfo(importFolder + QStringLiteral("DAT")).isDir()) {
            step("Found DAT Folder");
            names.append(QStringLiteral("DAT"));
            step("Deleted DAT Folder");
        }

        // Names beginning with "." are not listed; files and folders alike are removed.
        for (const char* pattern : {"AATP*", "AATD*"}) {
            const QStringList entries = Matching(importFolder, QString::fromLatin1(pattern), QDir::Files | QDir::Dirs);
            step(pattern[3] == 'P' ? "Assigned AATP Iterator" : "Assigned AATD Iterator");
            for (const QString& name : entries) {
                step("Iterating AATP Folder");
                names.append(name);
                step("Deleted AATP Folder");
            }
        }

        // The cache goes with its journals, which would otherwise be played into the next cache of
        // its name; they are named even when absent, so that the run's new cache makes way for the
        // old one if the run fails.
        cache.SetImportFolder(importFolder);
        cache.CloseAttendanceDatabase();
        for (const char* suffix : {"", "-journal", "-wal", "-shm"})
            names.append(QStringLiteral("Attendance/Attendance.db") + QLatin1String(suffix));
        history.SetAside(names);

        if (!globalFolder.isEmpty() && QFileInfo(globalFolder).isDir() && cache.SetAttendanceDatabase(globalFolder)) {
            // Dropped in the run's transaction: the tables come back if the run fails.
            cache.HoldChangesUntilCommit();
            cache.DropCacheTable(QString::fromLatin1(AttendanceTable::Period));
            cache.DropCacheTable(QString::fromLatin1(AttendanceTable::Daily));
        }
    } catch (const XException& error) {
        log.raiseTaskError(2,
                           QStringLiteral("Error: Failed while trying to remove PDU Files.\n"
                                          " Please manually remove all .pdu files from the Import Directory, and try "
                                          "extracting again.\n") +
                               QString::fromLocal8Bit(error.what()) + QStringLiteral("\nExiting Extractor."),
                           QString::fromLatin1(Method));
    }
}

} // namespace UpdateFiles
