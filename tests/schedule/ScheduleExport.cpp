/*
 * Runs the exporter program four times against a sample database and gives tests a read-only view
 * of what it wrote. RunScheduleExport clears a root folder, runs the main export and then three
 * exports against altered copies of the database: one for a school without semesters, one for
 * semesters that start and end today, and one for a school identifier with quotes in it. It writes
 * a marker holding the four exit codes last of all. SharedExport builds one ScheduleExport per
 * process, loading a prepared root when its marker exists and otherwise running everything in a
 * temporary directory. Table, File, Exists and LogTexts read the main export folder, while
 * SampleDb, EdgeDate and ExportDate compute expected values from the unaltered sample.
 */
#include "ScheduleExport.h"

#include "tests/support/ProgramRun.h"
#include "tests/support/SampleDatabase.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sqlite3.h>

#include <memory>
#include <stdexcept>

namespace {

// "s3cret!Pw" over the default password alphabet; the sample's driver ignores it.
const QString kEncodedPassword = QStringLiteral("733363726574215077");
const QString kDoneMarker = QStringLiteral("exports.done");

// Exports into root/name and logs into root/logs-name under a home folder inside root, with a
// 300000 ms (five minute) limit, and returns the exit code. The raw output is copied only when out
// is non-null. A non-empty odbcIni goes to the host environment so the run reads an altered
// database copy.
int runExport(const QString& root, const QString& name, const QString& school, QByteArray* out,
              const QString& odbcIni = QString())
{
    const QString folder = root + u'/' + name;
    const program::Result result = program::Run(
        {"run", "--all", "--path=" + folder, "--logpath=" + root + "/logs-" + name, "--dsn=ArdentisSample",
         "--user=reader", "--pwdencode=" + kEncodedPassword, "--school=" + school},
        root, program::HostEnvironment(root + QStringLiteral("/home"), odbcIni), {.timeoutMs = 300000});
    if (out)
        *out = result.rawOut;
    return result.exitCode;
}

// Fills in only the folder paths and leaves the exit codes and output at their defaults.
// RunScheduleExport and load both start from it, so a fresh run and a loaded one agree on the
// layout.
ScheduleExport describe(const QString& root)
{
    ScheduleExport e;
    e.root = root;
    e.folder = root + QStringLiteral("/export");
    e.noDatesFolder = root + QStringLiteral("/export-no-dates");
    e.equalDatesFolder = root + QStringLiteral("/export-equal-dates");
    e.quotedSchoolFolder = root + QStringLiteral("/export-quoted-school");
    return e;
}

QByteArray readAll(const QString& path)
{
    return program::ReadFile(path);
}

// Throws if the file can't be opened or if fewer bytes are written than given, so a setup step
// can't fail silently.
void writeAll(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        throw std::runtime_error("cannot write " + path.toStdString());
}

// The marker holds four space-separated codes in the order main, no-dates, equal-dates,
// quoted-school, matching how RunScheduleExport writes them. Any other count leaves every exit
// code at its default.
ScheduleExport load(const QString& root)
{
    ScheduleExport e = describe(root);
    const QList<QByteArray> codes = readAll(root + u'/' + kDoneMarker).split(' ');
    if (codes.size() == 4) {
        e.exitCode = codes[0].toInt();
        e.noDatesExitCode = codes[1].toInt();
        e.equalDatesExitCode = codes[2].toInt();
        e.quotedSchoolExitCode = codes[3].toInt();
    }
    e.out = readAll(root + QStringLiteral("/stdout.txt"));
    return e;
}

} // namespace

// Each altered run gets its own database copy and its own odbc.ini, so changes never reach the
// shared sample that SampleDb reads. Any failure throws instead of letting a run read an unchanged
// database.
QString AlteredSample(const QString& folder, const std::function<bool(sqlite3*)>& change)
{
    QDir().mkpath(folder);
    const QString database = folder + QStringLiteral("/sample.db");
    if (!sample::CopyDatabase(database))
        throw std::runtime_error("cannot copy the sample database to " + database.toStdString());
    sqlite3* db = nullptr;
    // The change runs only if the open succeeded. The handle is closed either way, because
    // sqlite3_open can hand back a handle even when it fails, and closing a null handle does
    // nothing.
    const bool changed = sqlite3_open(database.toUtf8().constData(), &db) == SQLITE_OK && change(db);
    sqlite3_close(db);
    if (!changed)
        throw std::runtime_error("cannot change " + database.toStdString());

    // The returned path is what runExport passes as odbcIni.
    const QString iniPath = folder + QStringLiteral("/odbc.ini");
    writeAll(iniPath, sample::OdbcIniFor(database));
    return iniPath;
}

namespace {

// A copy of the sample changed by the statements.
QString alteredSample(const QString& folder, const std::string& statements)
{
    // Succeeds only if every statement ran and the most recently completed INSERT, UPDATE or
    // DELETE changed at least one row. For quotedSchool that is its final one-row INSERT. For
    // equalDates, an UPDATE that matches no semester throws.
    return AlteredSample(folder, [&](sqlite3* db) {
        return sqlite3_exec(db, statements.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK && sqlite3_changes(db) > 0;
    });
}

// The main school's current semesters start and end today.
std::string equalDates()
{
    // Uses the local date in ISO form, the same form SQLite's date('now', 'localtime') gives.
    // Semesters starting and ending on this day yield no calendar days.
    const std::string today = QDate::currentDate().toString(Qt::ISODate).toStdString();
    return "UPDATE Semester SET StartDate = '" + today + "', EndDate = '" + today +
           "' WHERE Building_SchoolLevel_ID = 12 AND SchoolYear_ID = 3";
}

// A school the database knows, without semesters.
std::string schoolWithoutSemesters()
{
    // Adds only the school row, so the export finds no semesters for this school and its dates are
    // null.
    return "INSERT INTO Building_SchoolLevel (ID, Building_ID, Text) VALUES (" + std::string(kSchoolWithoutSemesters) +
           ", 12, 'School without semesters')";
}

// The main school's current semesters and calendar days belong to the school kQuotedSchool, which
// the database knows (its school identifiers become text for that).
std::string quotedSchool()
{
    std::string literal = "'";
    // Doubles each single quote to build a SQL string literal; a'b becomes 'a''b'.
    for (const char c : std::string(kQuotedSchool))
        literal += c == '\'' ? std::string("''") : std::string(1, c);
    literal += "'";
    return "UPDATE Sch_CalendarDay SET Building_SchoolLevel_ID = " + literal +
           " WHERE Building_SchoolLevel_ID = 12 AND SchoolYear_ID = 3; "
           "UPDATE Semester SET Building_SchoolLevel_ID = " + literal +
           " WHERE Building_SchoolLevel_ID = 12 AND SchoolYear_ID = 3; "
           "CREATE TABLE Levels AS SELECT * FROM Building_SchoolLevel; DROP TABLE Building_SchoolLevel; "
           "CREATE TABLE Building_SchoolLevel (ID VARCHAR(50), Building_ID INTEGER, Text VARCHAR(100)); "
           "INSERT INTO Building_SchoolLevel SELECT * FROM Levels; DROP TABLE Levels; "
           "INSERT INTO Building_SchoolLevel VALUES (" + literal + ", 12, 'Quoted school')";
}

} // namespace

std::vector<QStringList> ScheduleExport::Table(const QString& fileName, const QString& exportFolder) const
{
    // An empty exportFolder means the main export folder.
    const QString base = exportFolder.isEmpty() ? folder : exportFolder;
    const QByteArray bytes = readAll(base + u'/' + fileName);
    std::vector<QStringList> lines;
    // Splits on LF and skips empty pieces, so the final line break adds no empty line. Each line
    // must end in CR, which is chopped before the tabs are split; "a\tb\r\n" gives ["a", "b"].
    for (const QByteArray& line : bytes.split('\n')) {
        if (line.isEmpty())
            continue;
        EXPECT_TRUE(line.endsWith('\r')) << fileName.toStdString() << ": line without CR LF";
        lines.push_back(QString::fromUtf8(line.chopped(1)).split(u'\t'));
    }
    return lines;
}

QByteArray ScheduleExport::File(const QString& relativePath) const
{
    return readAll(folder + u'/' + relativePath);
}

bool ScheduleExport::Exists(const QString& relativePath) const
{
    return QFileInfo::exists(folder + u'/' + relativePath);
}

// Returns the message part of each log line, such as "Finished Calendar table/query." for the
// example below. The pattern requires a prefix up to the first colon, an hh:mm:ss time, a
// 13-character level field and one word ending in a colon. If the folder holds zero or several
// .log files, the result is empty.
QStringList ScheduleExport::LogTexts() const
{
    // "Ardentis:15:40:21: Debug         PDEWriter::EndTable: Finished Calendar table/query."
    static const QRegularExpression entry(QStringLiteral("^[^:]*:\\d\\d:\\d\\d:\\d\\d: .{13} \\S*: (.*)$"));
    const QStringList logs = QDir(folder).entryList({QStringLiteral("*.log")}, QDir::Files);
    QStringList texts;
    if (logs.size() != 1)
        return texts;
    for (const QByteArray& line : readAll(folder + u'/' + logs.front()).split('\n')) {
        // A trailing CR is removed first so the $ anchor can match.
        const QRegularExpressionMatch match = entry.match(QString::fromUtf8(line.endsWith('\r') ? line.chopped(1) : line));
        if (match.hasMatch())
            texts.append(match.captured(1));
    }
    return texts;
}

// Removing the root first means no stale files or marker survive from an earlier run. The photo is
// written into the export folder before the exporter starts, so the export meets an existing
// student photo.
ScheduleExport RunScheduleExport(const QString& root)
{
    QDir(root).removeRecursively();
    ScheduleExport e = describe(root);
    const QString studentPhotos = e.folder + QStringLiteral("/Extracted Photos/Students");
    if (!QDir().mkpath(studentPhotos))
        throw std::runtime_error("cannot create " + studentPhotos.toStdString());
    writeAll(studentPhotos + QStringLiteral("/100034.jpg"), kExistingPhoto);

    e.exitCode = runExport(root, QStringLiteral("export"), QString::fromLatin1(kSchool), &e.out);
    writeAll(root + QStringLiteral("/stdout.txt"), e.out);
    e.noDatesExitCode = runExport(root, QStringLiteral("export-no-dates"), QString::fromLatin1(kSchoolWithoutSemesters),
                                  nullptr, alteredSample(root + QStringLiteral("/no-dates-sample"), schoolWithoutSemesters()));
    e.equalDatesExitCode = runExport(root, QStringLiteral("export-equal-dates"), QString::fromLatin1(kSchool), nullptr,
                                     alteredSample(root + QStringLiteral("/equal-dates-sample"), equalDates()));
    e.quotedSchoolExitCode = runExport(root, QStringLiteral("export-quoted-school"), QString::fromLatin1(kQuotedSchool),
                                       nullptr, alteredSample(root + QStringLiteral("/quoted-school-sample"), quotedSchool()));
    // Written after all four runs, so a marker only exists once they have all finished;
    // SharedExport relies on this before loading.
    writeAll(root + u'/' + kDoneMarker, QByteArray::number(e.exitCode) + ' ' + QByteArray::number(e.noDatesExitCode) +
                                            ' ' + QByteArray::number(e.equalDatesExitCode) + ' ' +
                                            QByteArray::number(e.quotedSchoolExitCode));
    return e;
}

const ScheduleExport& SharedExport()
{
    // Function-local static, so it is built once, on first use, and every later test reuses it.
    // The prepared folder is the one ExportSetup fills.
    static const ScheduleExport shared = [] {
        const QString prepared = QStringLiteral(SCHEDULE_EXPORT_DIR);
        if (QFileInfo::exists(prepared + u'/' + kDoneMarker))
            return load(prepared);
        // Static so the temporary directory lasts until the program exits, rather than being
        // deleted when this lambda returns.
        static QTemporaryDir own;
        return RunScheduleExport(own.path() + QStringLiteral("/run"));
    }();
    return shared;
}

// Opens the unaltered fixture database once per process.
SqliteReader& SampleDb()
{
    static SqliteReader reader(SAMPLEDB_FIXTURE_DIR "/sample.db");
    return reader;
}

QDate EdgeDate(const char* name)
{
    // Looks up the named edge case's CaseDate. Text that isn't an ISO date gives a null QDate.
    const std::string text = SampleDb().value("SELECT CaseDate FROM SampleEdgeCase WHERE Name = '" + std::string(name) + "'");
    return QDate::fromString(QString::fromStdString(text), Qt::ISODate);
}

QString ExportDate(const QDate& date)
{
    // Month and day take two digits each and the year takes four, separated by slashes, as the
    // export writes its dates.
    return date.toString(QStringLiteral("MM/dd/yyyy"));
}

// The fixture's setup: prepares the export every other test of the run reads.
TEST(ExportSetup, RunsTheExports)
{
    // Writes into SCHEDULE_EXPORT_DIR, the folder SharedExport checks, so later runs load these
    // results instead of exporting again.
    const ScheduleExport e = RunScheduleExport(QStringLiteral(SCHEDULE_EXPORT_DIR));
    EXPECT_EQ(e.exitCode, 0) << e.out.right(3000).constData();
    // The other runs' results belong to the tests that read them.
}
