#include "engine/ExpEngine.h"

#include "dataaccess/SqlLiteral.h"
#include "engine/ExportOrder.h"
#include "engine/PhotoResult.h"
#include "foundation/CodePage.h"
#include "foundation/Termination.h"
#include "foundation/XException.h"
#include "writer/SchoolConfig.h"

#include <QElapsedTimer>

namespace {

QString param(const ParamValues& values, const char* key)
{
    return values.value(QString::fromLatin1(key));
}

bool switchedOn(const ParamValues& values, const char* key)
{
    return param(values, key) == QLatin1String("true");
}

} // namespace

ExpEngine::ExpEngine(QObject* parent) : BridgeTaskBase(parent), db_(*this), writer_(*this)
{
    progressSetup_ = 2;
    progressLookupTables_ = 20;
    progressImport_ = 38;
    progressPeriodAttendance_ = 1;
    progressDailyAttendance_ = 3;

    writer_.Pragmas().gradesDontCreateSections = true;
    writer_.Pragmas().minimumVersion = PragmaSettings::PackVersion(7, 5, 0);

    db_.SetSchemaCheck(true);
    db_.SetTimeouts(100, 100);
    db_.SetOpenTableAttempts(1);
}

ExpEngine::~ExpEngine() = default;

XDate ExpEngine::ReadUpdateDate(const QString& folder)
{
    return SchoolConfig::ReadUpdateDate(folder);
}

XDateTime ExpEngine::ReadUpdateDateTime(const QString& folder)
{
    return SchoolConfig::ReadUpdateDateTime(folder);
}

bool ExpEngine::RunExport(const ParamValues& values, int mode)
{
    report_.codePage = QString::fromStdString(FileCodePage().Name());
    try {
        ExportRun(values, mode);
    } catch (...) {
        // Nothing of a run that fails goes in place: the previous export, update files and state stay.
        writer_.AbandonRun();
        throw;
    }
    return true;
}

void ExpEngine::ExportRun(const ParamValues& values, int mode)
{
    dsn_ = param(values, "dsn");
    user_ = param(values, "user");
    password_ = param(values, "pwd");
    school_ = param(values, "school");
    inactiveCutoff_ = XDate();
    inactiveCutoff_.Parse(writer_.Pragmas().dateFormat.toStdString(), param(values, "inactivedate").toStdString());
    attendanceExported_ = false;

    // A school the database does not know would read as changed settings, and the writer would throw
    // the update history of the folder's school away: the run checks it first, as the school test does.
    bool knownSchool = false;
    try {
        knownSchool = QuerySchoolExists(dsn_, user_, password_, school_);
    } catch (const XException& error) {
        raiseTaskError(3, QStringLiteral("Could not check the school: ") + QString::fromUtf8(error.what()));
    }
    if (!knownSchool)
        raiseTaskError(3, QStringLiteral("School Not Valid. The database has no school \"%1\"; nothing was exported.")
                              .arg(school_));

    // An empty year would read as a changed configuration, and the writer would throw the update
    // history away; a year that could not be read must therefore end the run before the writer starts.
    try {
        schoolYear_ = QueryCurrentSchoolYear(dsn_, user_, password_);
    } catch (const XException& error) {
        writeTaskLog(7, QStringLiteral("GetCurrentSchoolYear - Unknown Exception Occured"));
        raiseTaskError(3, QStringLiteral("Could not determine the current school year: ") + QString::fromUtf8(error.what()));
    }

    filterConduct_ = switchedOn(values, "filterconduct");
    filterHealthHistory_ = switchedOn(values, "filterhealthhist");
    filterHealthConditions_ = switchedOn(values, "filterhealthcond");

    // Read before the writer may remove the state of a changed configuration.
    overlapInDays_ = SchoolConfig::ReadOverlapInDays(pdeFolder_).ToQString();

    db_.SetDataSource(XString(dsn_));
    const XString connection = ConnectionString(dsn_, user_, password_);
    ConfigureWriter(values);
    Termination::StopIfRequested();
    db_.StartExtraction(connection, false, switchedOn(values, "logSchema"), [this] {
        // A changed configuration drops the update history: the attendance window starts over.
        if (writer_.StartWriter()) {
            updateDate_ = XDate();
            updateDateTime_ = XDateTime();
        }
    });

    DetermineSchoolStartEndDates(schoolStart_, schoolEnd_);
    LogSettings();
    LoadLookupTables();

    if (mode & 1)
        RunFullExport();
    if (mode & 2)
        RunAttendanceUpdate();

    EndOfRun();
}

void ExpEngine::ConfigureWriter(const ParamValues& values)
{
    writer_.SetImportFolder(pdeFolder_);
    writer_.SetIdentity(WriterIdentity{param(values, "appTitle_"), param(values, "appType_"),
                                       param(values, "appVersion_"), param(values, "appBuildDate_"),
                                       param(values, "appAlias_"), param(values, "appShortName_")});
    RunConfiguration& configuration = writer_.Configuration();
    configuration.district = param(values, "district");
    configuration.schoolNumber = school_;
    configuration.schoolYear = schoolYear_;
    configuration.dsn = dsn_;
    // Dates in the table files use exactly the patterns the main file declares.
    db_.SetExportFormats(XString(writer_.Pragmas().dateFormat), XString(writer_.Pragmas().timeFormat));
}

void ExpEngine::LogSettings()
{
    const XString dateFormat(writer_.Pragmas().dateFormat);
    const auto yesNo = [](bool on) { return on ? QStringLiteral("Yes") : QStringLiteral("No"); };
    writeTaskLog(7, QStringLiteral("MSSQL DSN: ") + dsn_);
    writeTaskLog(7, QStringLiteral("School Id: ") + school_);
    writeTaskLog(7, QStringLiteral("School Start Date: ") + schoolStart_.Format(dateFormat.View()).ToQString());
    writeTaskLog(7, QStringLiteral("School End Date: ") + schoolEnd_.Format(dateFormat.View()).ToQString());
    writeTaskLog(7, QStringLiteral("Filter Conduct: ") + yesNo(filterConduct_));
    writeTaskLog(7, QStringLiteral("Inactive Cutoff: ") + inactiveCutoff_.Format("YYYY-MM-DD").ToQString());
}

void ExpEngine::RunFullExport()
{
    report_.fullExport = true;
    writer_.StartImport();
    for (const ExportStep& step : FullExportOrder()) {
        Termination::StopIfRequested();
        RunStep(step, report_.datasets);
    }
    writer_.FinishImport();
}

void ExpEngine::RunAttendanceUpdate()
{
    report_.attendanceUpdate = true;
    writer_.StartUpdate(std::make_unique<DelimitedTextFile>('\t'));
    for (const ExportStep& step : AttendanceUpdateOrder()) {
        Termination::StopIfRequested();
        RunStep(step, report_.attendanceLoads);
    }
    const QString updateFile = writer_.UpdateFileName();
    writer_.FinishUpdate();
    report_.updateFile = updateFile;
    // The update moment the next run starts from is this update's own (its pragma's).
    attendanceExported_ = true;
    attendanceExportedAt_ = writer_.ExportDateTime();
}

void ExpEngine::RunStep(const ExportStep& step, std::vector<RunReport::Dataset>& entries)
{
    RunReport::Dataset* entry = nullptr;
    if (step.dataset) {
        entry = &entries.emplace_back();
        entry->title = QString::fromLatin1(step.dataset->title);
        entry->file = QString::fromLatin1(step.dataset->file);
        entry->source = QString::fromLatin1(step.dataset->tables.front().name);
    }
    if (step.runIf && !(this->*step.runIf)()) {
        if (entry)
            entry->skipped = QStringLiteral("left out by %1=true").arg(QLatin1String(step.leftOutBy));
        return;
    }
    QElapsedTimer timer;
    timer.start();
    step_ = entry;
    try {
        if (step.routine)
            (this->*step.routine)();
        else
            entry->rows = RunDataset(*step.dataset);
    } catch (...) {
        if (entry)
            entry->failed = true;
        step_ = nullptr;
        throw;
    }
    step_ = nullptr;
    if (entry)
        entry->seconds = double(timer.nsecsElapsed()) / 1e9;
}

void ExpEngine::ReportRows(std::int64_t rows)
{
    if (step_)
        step_->rows = rows;
}

void ExpEngine::ReportPhotos(const PhotoTally& tally)
{
    if (!step_)
        return;
    RunReport::Photos photos;
    photos.written = tally.Number(PhotoResult::Written);
    photos.kept = tally.Number(PhotoResult::Exists);
    photos.skipped = tally.Skipped();
    photos.skippedText = tally.SkippedText();
    step_->rows = photos.written;
    step_->photos = photos;
}

void ExpEngine::EndOfRun()
{
    // Only an export from the attendance cache moves the update moment on. A run without one (a
    // full export alone) keeps the moment it read, or none after a configuration change, so the
    // next update still covers every change since the last one.
    EndOfRunSteps steps;
    steps.saveSchoolConfig = [this] {
        if (attendanceExported_)
            writer_.SaveSchoolConfig(XDate(), attendanceExportedAt_, overlapInDays_);
        else
            writer_.SaveSchoolConfig(updateDate_, updateDateTime_, overlapInDays_, PDEWriter::UpdateMoment::AsRead);
        // Rows count as exported only once the update file that carries them is in place; the
        // run's files, update file and state go in place together.
        writer_.CommitRun();
    };
    steps.clearHeaders = [this] { writer_.ClearRunData(); };
    steps.firstEndSignal = [this] { emit writeProgress(QStringLiteral("end_progress")); };
    steps.secondEndSignal = [this] { emit writeProgress(QStringLiteral("bridge_complete")); };
    db_.EndExtraction(steps);
}

XString ExpEngine::ConnectionString(const QString& dsn, const QString& user, const QString& password)
{
    db_.SetDatabaseType(DatabaseType::MSSQL);
    return db_.BuildConnectionString(XString(dsn), XString(user), XString(password));
}

// ---- AttendanceQuery ------------------------------------------------------------------------------

bool ExpEngine::OpenQuery()
{
    atEnd_ = true;
    return db_.OpenTable(writer_.CurrentHeader().title);
}

void ExpEngine::MoveFirst()
{
    atEnd_ = !db_.GetFirstRecord();
}

void ExpEngine::MoveNext()
{
    atEnd_ = !db_.GetNextRecord();
}

bool ExpEngine::AtEnd() const
{
    return atEnd_;
}

void ExpEngine::FilterAttendance(const XDate& from, const XDate& to)
{
    db_.FilterAttendance(from, to);
}

void ExpEngine::ClearAttendanceFilter()
{
    db_.ClearAttendanceFilter();
}

QString ExpEngine::QueryText() const
{
    // A statement the database refused never became the current result; its text is rebuilt from
    // the description, which only logs and leaves the description as it is.
    XString sql = db_.CurrentSql();
    if (sql.IsEmpty())
        sql = const_cast<ODBCDataAccess&>(db_).BuildQuery();
    return sql.ToQString();
}
