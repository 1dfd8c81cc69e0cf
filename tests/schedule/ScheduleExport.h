#pragma once

// The export the tests of this suite read: `run --all` of the program on the sample database for the
// main school, two runs for schools whose start and end dates leave no calendar day, and one for a
// school whose identifier holds quotes. See CMakeLists.txt for how one
// export serves every test.
#include "SqliteReader.h"

#include <QByteArray>
#include <QDate>
#include <QString>
#include <QStringList>

#include <functional>
#include <string>
#include <vector>

struct sqlite3;

struct ScheduleExport
{
    QString root;          // holds both runs
    QString folder;        // the main school's export folder
    QString noDatesFolder;    // the export folder of a school without semesters
    QString equalDatesFolder; // the main school again, in a copy of the sample where its current
                              // semesters start and end today
    QString quotedSchoolFolder; // the main school's current year again, in a copy of the sample
                                // where that school's identifier is kQuotedSchool
    int exitCode = -1;
    int noDatesExitCode = -1;
    int equalDatesExitCode = -1;
    int quotedSchoolExitCode = -1;
    QByteArray out;        // standard output of the main run

    // The lines of a table file, each split at TAB.
    std::vector<QStringList> Table(const QString& fileName, const QString& exportFolder = QString()) const;
    QByteArray File(const QString& relativePath) const;
    bool Exists(const QString& relativePath) const;
    // The texts of the entries of the main run's log file (copied into the export folder).
    QStringList LogTexts() const;
};

// Runs the four exports into `root` (emptied first). The main run finds the photo "100034.jpg" already
// in its folder, with content that is no image.
ScheduleExport RunScheduleExport(const QString& root);
// The export of this process: the one the fixture's setup test prepared, or one run now.
const ScheduleExport& SharedExport();

// The school and the content the runs export.
inline constexpr const char* kSchool = "12";
inline constexpr const char* kSchoolWithoutSemesters = "99";
inline constexpr const char* kQuotedSchool = "12' OR '1'='1";
inline const QByteArray kExistingPhoto = "kept from an earlier export";
SqliteReader& SampleDb();
// A copy of the sample database in the folder, with an odbc.ini whose DSN "ArdentisSample" names it;
// `change` alters the copy and says whether it did. Returns the odbc.ini's path.
QString AlteredSample(const QString& folder, const std::function<bool(sqlite3*)>& change);
// A date of the table SampleEdgeCase, by name.
QDate EdgeDate(const char* name);
// The export's date format, mm/dd/yyyy.
QString ExportDate(const QDate& date);
