// Opening the cache file. SQLite opens any file lazily, so a file that is not a database, or whose
// first page is damaged, shows only at its first read; left as it is, every later statement fails,
// each failure is logged and swallowed, and update after update stores and exports nothing. Such a
// file is set aside under a new name (never deleted: it may be the only copy of the history) and a
// new cache is created in its place.
#include "writer/AttendanceCache.h"

#include "foundation/TaskLog.h"
#include "foundation/XDateTime.h"
#include "foundation/XException.h"
#include "foundation/XPathSpec.h"
#include "writer/AttendanceCacheSql.h"

#include <QFile>
#include <QFileInfo>

#include <utility>

namespace {

constexpr int OpenFlags = sqlite::Database::OpenReadWrite | sqlite::Database::OpenCreate;

// SQLITE_CORRUPT and SQLITE_NOTADB: the file's content is damaged. Every other failure (a busy or
// unreadable file) says nothing about the content, and the file is left alone.
bool IsDamage(const sqlite::SqlError& error)
{
    const int primary = error.ResultCode() & 0xff;
    return primary == 11 || primary == 26;
}

// Renames file to a free name "<file>.damaged-YYYYMMDDHHNNSS" (with "-2", "-3"... when taken); a
// journal of the file moves along, so that it is never played into the new cache. The new name,
// or empty text when the file could not be renamed.
QString SetAside(const QString& file)
{
    const QString stamp = QString::fromLatin1(XDateTime::Now().Format("YYYYMMDDHHNNSS").Std());
    QString target = file + QStringLiteral(".damaged-") + stamp;
    for (int n = 2; QFile::exists(target); ++n)
        target = file + QStringLiteral(".damaged-") + stamp + QLatin1Char('-') + QString::number(n);
    if (!QFile::rename(file, target))
        return QString();
    for (const char* suffix : {"-journal", "-wal", "-shm"}) {
        const QString journal = file + QLatin1String(suffix);
        if (QFile::exists(journal))
            QFile::rename(journal, target + QLatin1String(suffix));
    }
    return target;
}

} // namespace

void AttendanceCache::OpenCacheFile(const std::string& path)
{
    db_.Open(path, {}, OpenFlags);
    try {
        sqlite::Query schema(db_, "SELECT count(*) FROM sqlite_master");
        schema.Step();
        return;
    } catch (const sqlite::SqlError& error) {
        db_.Close();
        if (!IsDamage(error))
            throw;
        Log(3, QStringLiteral("Attendance: the cache cannot be read: ") + QString::fromLocal8Bit(error.what()),
            "SetAttendanceDatabase");
    }
    const QString file = QFile::decodeName(QByteArray::fromStdString(path));
    const QString aside = SetAside(file);
    if (aside.isEmpty())
        XException::Raise(0, "Attendance: the damaged cache %s could not be set aside.", path.c_str());
    Log(3, QStringLiteral("Attendance: the damaged cache was set aside as ") + aside + QStringLiteral("; a new one is built."),
        "SetAttendanceDatabase");
    db_.Open(path, {}, OpenFlags);
    setAside_ = aside;
}

QString AttendanceCache::TakeSetAsideFile()
{
    return std::exchange(setAside_, QString());
}

void AttendanceCache::SetImportFolder(const QString& folder)
{
    importFolder_ = folder;
    if (!importFolder_.isEmpty() && !importFolder_.endsWith(QLatin1Char('/')) &&
        !importFolder_.endsWith(QLatin1Char('\\')))
        importFolder_ += QLatin1Char('/');
}

QString AttendanceCache::DatabasePath() const
{
    return db_.IsOpen() ? QFile::decodeName(QByteArray::fromStdString(db_.FileName())) : QString();
}

bool AttendanceCache::SetAttendanceDatabase(const QString& folder)
{
    const char* method = "SetAttendanceDatabase";
    QString base = folder;
    if (base.isEmpty() || !QFileInfo(base).isDir()) {
        Log(8, QStringLiteral("Folder does not exist") + folder + QStringLiteral(" trying: ") + importFolder_, method);
        base = importFolder_;
    }
    if (!base.endsWith(QLatin1Char('/')))
        base += QLatin1Char('/');
    XPathSpec cacheFolder(QFile::encodeName(base + QStringLiteral("Attendance/")).toStdString());
    cacheFolder.Create();
    XPathSpec cacheFile = cacheFolder;
    cacheFile.Append("Attendance.db");

    if (db_.IsOpen())
        return true;
    try {
        OpenCacheFile(cacheFile.Path());
    } catch (const XException& error) {
        Log(8, QStringLiteral("Set Database: ") + QString::fromLocal8Bit(error.what()), method);
        Log(8, QStringLiteral("Tried to set: ") + folder + QStringLiteral(" tried: ") + cachesql::ToQString(cacheFile.Path()),
            method);
        return false;
    }
    return true;
}

void AttendanceCache::CloseAttendanceDatabase() noexcept
{
    AbandonExport();
    FinalizeStatements();
    try {
        db_.Close();
    } catch (...) {
        // Closing releases the file whatever SQLite reports.
    }
}
