#include "writer/UpdateFiles.h"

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

void DeleteUpdateFiles(const QString& folder, const QString& globalFolder, AttendanceCache& cache, TaskLog& log)
{
    const auto step = [&log](const char* text) { log.writeTaskLog(8, QString::fromLatin1(text), QString::fromLatin1(Method)); };
    try {
        const QString importFolder = AsFolder(folder);
        step("DeleteUpdateFiles: Assigned import folder");

        for (const QString& name : Matching(importFolder, QStringLiteral("*.pdu"), QDir::Files | QDir::Hidden))
            Spec(importFolder + name).Delete();
        step("Deleted pdu files");

        XPathSpec configFile = Spec(importFolder);
        configFile.Append(SchoolConfig::FileName);
        step("Changed FileName to SchoolConfig");
        configFile.Delete();
        step("Deleted SchoolConfig");

        XPathSpec pat;
        configFile.Parent(pat);
        step("Got Parent Folder");
        pat.Append("PAT");
        pat.MakeFolder();
        step("Appended PAT");
        if (pat.Exists()) {
            step("Found PAT Folder");
            pat.Delete();
            step("Deleted PAT Folder");
        }

        XPathSpec dat = Spec(importFolder);
        step("Reset PDE Folder");
        dat.Append("DAT");
        dat.MakeFolder();
        step("Appended DAT Folder");
        if (dat.Exists()) {
            step("Found DAT Folder");
            dat.Delete();
            step("Deleted DAT Folder");
        }

        // Names beginning with "." are not listed; files and folders alike are removed.
        for (const char* pattern : {"AATP*", "AATD*"}) {
            const QStringList entries = Matching(importFolder, QString::fromLatin1(pattern), QDir::Files | QDir::Dirs);
            step(pattern[3] == 'P' ? "Assigned AATP Iterator" : "Assigned AATD Iterator");
            for (const QString& name : entries) {
                step("Iterating AATP Folder");
                Spec(importFolder + name).Delete();
                step("Deleted AATP Folder");
            }
        }

        cache.SetImportFolder(importFolder);
        cache.DeleteAttendanceDatabase();

        if (!globalFolder.isEmpty() && QFileInfo(globalFolder).isDir() && cache.SetAttendanceDatabase(globalFolder)) {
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
