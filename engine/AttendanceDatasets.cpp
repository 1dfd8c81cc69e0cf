/*
 * Describes the attendance datasets: the codes and reasons tables, three daily sources built from
 * one template, and period absences. It also supplies the ExpEngine routines that load those
 * sources into the attendance cache and export the cache's changed rows to the update file. Each
 * load first runs StartAttTable, which opens the cache, creates the table when needed and works
 * out the update date, moving it back by the overlap. The load then describes the dataset, sets
 * the change-date field and passes the rows through the student filter into WriteAttendanceTable.
 * Each export writes one file section per header name and calls BeginExport before reading, so the
 * rows' marks stay pending until the update file is complete.
 */
#include "engine/AttendanceDatasets.h"

#include "engine/ExpEngine.h"
#include "foundation/XException.h"
#include "foundation/XTime.h"
#include "writer/AttendanceCache.h"
#include "writer/SchoolConfig.h"

using namespace dataset;

namespace {

// Column value functions written by the ExpEngine members below; each appends the column's code,
// or an "Unresolved" text when the code is empty.
constexpr ColumnValue AbsenceCode = &ExpEngine::AbsenceCodeValue;
constexpr ColumnValue TardyCode = &ExpEngine::TardyCodeValue;
constexpr ColumnValue EarlyDismissalCode = &ExpEngine::EarlyDismissalCodeValue;

// The position of AttDate in every source routine's columns: the query's change-date field.
constexpr std::size_t DateColumn = 1;

// Every source routine reads the records ("ATT") of students ("STU") enrolled in the school today
// ("ENR").
std::vector<Condition> EnrolledInTheSchool()
{
    // Shared by every daily source and by PeriodAbsences; each call builds a new vector of
    // conditions.
    return {
        WhereFields("", "ATT.Student_Id", "=", "STU.ID"),
        Join("ENR.Student_ID", "STU.ID"),
        School("ENR.Building_SchoolLevel_ID"),
        ActiveToday("ENR"),
    };
}

// A daily source table: the same columns over its own date column and code text.
Dataset DailySource(const char* table, const char* dateColumn, ColumnValue code, const char* absent, const char* tardy)
{
    // AttDate stays second so that DateColumn (1) finds the change-date field. AttTimeFrameRef is
    // always "Day", and the absent and tardy texts become constant flag columns.
    return Dataset{
        .title = "Student Daily Attendance",
        .file = "StudentDailyAtt.pef",
        .tables = {{table, "ATT"}, {"StudentEnrollment", "ENR"}, {"Student", "STU"}},
        .columns = {
            Key("AttStdRef", "ATT.Student_Id", Text),
            Col("AttDate", dateColumn, Date).Required(),
            Constant("AttTimeFrameRef", "ATT.Student_Id", Const, "Day").Required(),
            Constant("AttAbs", "ATT.Student_Id", Const, absent).Required(),
            Constant("AttTardy", "ATT.Student_Id", Const, tardy).Required(),
            Col("AttAttCodeRef", "ATT.AbsenteeReason_Id", code).Required(),
            Col("AttAttReasonRef", "ATT.AttendanceHowExcused_ID", Text).Required(),
        },
        .conditions = EnrolledInTheSchool(),
        .filter = IncludedStudents,
    };
}


} // namespace

namespace attendance {

// Codes of the school and codes that belong to no school (no parentheses: the OR stands last).
const Dataset Codes{
    .title = "Attendance Codes",
    .file = "AttCodes.pef",
    .tables = {{"AbsenteeReason", "C"}},
    .columns = {
        Col("AttCodeKey", "C.ID", Text).Required(),
        Col("AttCodeCode", "C.Text", Text),
        Col("AttCodeExcused", "C.IsExcused", Text),
    },
    .conditions = {
        School("C.Building_SchoolLevel_ID"),
        Where("OR", "C.Building_SchoolLevel_ID", "IS", "NULL"),
    },
};

// Unlike Codes, Reasons sets no conditions and no filter.
const Dataset Reasons{
    .title = "Attendance Reasons",
    .file = "ReasonCodes.pef",
    .tables = {{"AttendanceHowExcused", "C"}},
    .columns = {
        Col("AttReasonKey", "C.ID", Text).Required(),
        Col("AttReasonName", "C.Text", Text),
    },
};

// The flags differ per source: Absences writes AttAbs "1" and AttTardy "0", LateArrivals "0" and
// "1", and EarlyDismissals "0" and "0". Late arrivals and early dismissals take their AttDate from
// TimeIn and TimeOut.
const Dataset Absences = DailySource("Student_Absense", "ATT.DateAbsent", AbsenceCode, "1", "0");
const Dataset LateArrivals = DailySource("Student_LateArrival", "ATT.TimeIn", TardyCode, "0", "1");
const Dataset EarlyDismissals = DailySource("Student_EarlyDismissal", "ATT.TimeOut", EarlyDismissalCode, "0", "0");

// Built without DailySource: it has a section column instead of the constant columns, but AttDate
// is still at position 1, so LoadAttendance's DateColumn still applies.
const Dataset PeriodAbsences{
    .title = "Student Period Attendance",
    .file = "StudentPeriodAtt.pef",
    .tables = {{"Student_Period_Absense", "ATT"}, {"StudentEnrollment", "ENR"}, {"Student", "STU"}},
    .columns = {
        Key("AttStdRef", "ATT.Student_Id", Text),
        Col("AttDate", "ATT.DateAbsent", Date).Required(),
        Col("AttSecRef", "ATT.Sch_CourseSchedule_Id", Text).Required(),
        Col("AttAttCodeRef", "ATT.AbsenteeReason_Id", AbsenceCode).Required(),
    },
    .conditions = EnrolledInTheSchool(),
    .filter = IncludedStudents,
};

} // namespace attendance

// ---- Value functions ---------------------------------------------------------------------------

namespace {

// The code is the text value trimmed once more, which changes nothing: a text value is trimmed.
void AppendCodeOr(std::string_view code, const char* unresolved, QByteArray& out)
{
    // An empty code, for example an absence whose reason has no text, writes "Unresolved Abs" in
    // its place.
    if (code.empty())
        out.append(unresolved);
    else
        out.append(code.data(), qsizetype(code.size()));
}

} // namespace

void ExpEngine::AbsenceCodeValue(const ExportColumn& column, QByteArray& out)
{
    // The view is appended at once, before keyScratch_ can be used again by another read.
    AppendCodeOr(db_.TextValueView(column.field, keyScratch_), "Unresolved Abs", out);
}

void ExpEngine::TardyCodeValue(const ExportColumn& column, QByteArray& out)
{
    AppendCodeOr(db_.TextValueView(column.field, keyScratch_), "Unresolved Tardy", out);
}

void ExpEngine::EarlyDismissalCodeValue(const ExportColumn& column, QByteArray& out)
{
    AppendCodeOr(db_.TextValueView(column.field, keyScratch_), "Unresolved ED", out);
}

// ---- Source routines ---------------------------------------------------------------------------

void ExpEngine::StartAttTable(const QString& cacheTable, bool applyOverlap, bool extendEnd)
{
    const QString method = QStringLiteral("ExpEngine::StartAttTable");
    const std::string datePattern = writer_.Pragmas().dateFormat.toStdString();
    AttendanceCache& cache = writer_.Attendance();
    cache.SetImportFolder(writer_.ImportFolder());
    cache.SetCurrentTable(cacheTable, extendEnd);
    writeTaskLog(8, QStringLiteral("Start Attendance Table at: ") + XTime::Now().Format("HH:NN:SS").ToLatin1QString(),
                 method);

    // Without its cache an update would store nothing and export nothing, yet look like a run that
    // found no changes.
    if (!cache.SetAttendanceDatabase(pdeFolder_) || !cache.IsOpen())
        raiseTaskError(3, QStringLiteral("Attendance: the attendance cache could not be opened in ") + pdeFolder_, method);
    // A non-empty name means the old cache was unreadable. Setting attendanceFromSchoolStart_
    // makes the update date null below, so the whole school year is loaded again.
    const QString setAside = cache.TakeSetAsideFile();
    if (!setAside.isEmpty()) {
        const QString message = QStringLiteral("The attendance cache could not be read and was set aside as ") +
                                setAside + QStringLiteral("; it is rebuilt from the school start date.");
        writeTaskLog(3, message, method);
        emit writeWarning(QStringLiteral("attendance"), message);
        attendanceFromSchoolStart_ = true;
    }
    // A new or rebuilt cache may lack the table; the load needs it to exist.
    if (!cache.CacheTableExists(cacheTable))
        cache.CreateCacheTable(cacheTable);

    // A null date when rebuilding; otherwise the stored date of the last update.
    updateDate_ = attendanceFromSchoolStart_ ? XDate() : SchoolConfig::ReadUpdateDate(pdeFolder_);
    writeTaskLog(8,
                 QStringLiteral("StartAttTable: After: Update Date is: ") + updateDate_.Format(datePattern).ToLatin1QString(),
                 method);
    if (applyOverlap) {
        QString overlap = SchoolConfig::ReadOverlapInDays(pdeFolder_).ToLatin1QString();
        // When the setting is empty, an update date of the 20th moves back 14 days to the 6th. A
        // text that is not a number gives toInt 0, so the date does not move.
        if (overlap.isEmpty())
            overlap = QStringLiteral("14");
        // A null date, or one with day number 0, stays as it is, so a full reload is not shifted.
        if (!updateDate_.IsNull() && updateDate_.DayNumber() != 0)
            updateDate_.AddDays(-overlap.toInt());
        // The daily routines load one table one after another: only the first may blank it.
        cache.BlankOncePerRun(cacheTable, updateDate_);
    }
    writeTaskLog(8,
                 QStringLiteral("StartAttTable: Before StartTable: Update Date is: ") +
                     updateDate_.Format(datePattern).ToLatin1QString(),
                 method);
}

void ExpEngine::LoadAttendance(const dataset::Dataset& definition, const QString& cacheTable)
{
    StartAttTable(cacheTable, true, false);
    const std::vector<const ODBCField*> fields = DescribeDataset(definition);
    // The change-date field is the AttDate column's field; fields.at throws std::out_of_range when
    // a definition has fewer than two columns.
    db_.SetChangeDateField(fields.at(DateColumn));
    // Must be set before the load, since the RowFilter built below calls into filter_ for each
    // row.
    filter_.test = definition.filter;

    AttendanceLoad load;
    load.query = this;
    load.columns = &writer_.Columns();
    load.header = &writer_.CurrentHeader();
    load.datePattern = writer_.Pragmas().dateFormat.toStdString();
    load.updateDate = updateDate_;
    load.schoolStart = schoolStart_;
    load.schoolEnd = schoolEnd_;
    load.filter = RowFilter(CallFilter, &filter_);
    // The load reads rows on or after updateDate and within the school's start and end dates, and
    // returns how many windows and rows it wrote.
    const AttendanceCache::LoadCount count = writer_.Attendance().WriteAttendanceTable(load);
    EndDataset();
    // step_ may be null; counts are recorded only when a step is being tracked.
    if (step_) {
        step_->windows = count.windows;
        step_->rows = count.rows;
    }
}

void ExpEngine::StudentAbsense()
{
    // All three daily routines fill the Daily table; BlankOncePerRun in StartAttTable lets only
    // the first of them blank it.
    LoadAttendance(attendance::Absences, QString::fromLatin1(AttendanceTable::Daily));
}

void ExpEngine::StudentLateArrival()
{
    LoadAttendance(attendance::LateArrivals, QString::fromLatin1(AttendanceTable::Daily));
}

void ExpEngine::StudentEarlyDismissal()
{
    LoadAttendance(attendance::EarlyDismissals, QString::fromLatin1(AttendanceTable::Daily));
}

void ExpEngine::StudentPeriodAbsense()
{
    LoadAttendance(attendance::PeriodAbsences, QString::fromLatin1(AttendanceTable::Period));
}

// ---- Exports from the cache --------------------------------------------------------------------

void ExpEngine::CreateStudentDailyAttendanceFromDB()
{
    // keyFilter false: every changed row is written, whatever the included-students lookup holds.
    ExportAttendanceFromDB(QString::fromLatin1(AttendanceTable::Daily), false);
}

void ExpEngine::CreateStudentPeriodAttendanceFromDB()
{
    ExportAttendanceFromDB(QString::fromLatin1(AttendanceTable::Period), false);
}

bool ExpEngine::ExportAttendanceFromDB(const QString& table, bool keyFilter)
{
    // Any table name other than Daily is treated as the period table.
    const bool daily = table == QLatin1String(AttendanceTable::Daily);
    const QString method = daily ? QStringLiteral("CreateStudentDailyAttendanceFromDB")
                                 : QStringLiteral("CreateStudentPeriodAttendanceFromDB");
    AttendanceCache& cache = writer_.Attendance();
    if (!cache.CacheTableExists(table)) {
        PutJobText(daily ? QStringLiteral("Daily Attendance Table does not exist, skipping")
                         : QStringLiteral("Period Attendance Table does not exist, skipping"));
        return false;
    }
    writeTaskLog(7, daily ? QStringLiteral("Exporting Daily Attendance from DB")
                          : QStringLiteral("Exporting Period Attendance from DB"),
                 method);
    QStringList& names = daily ? cache.DailyHeaders() : cache.PeriodHeaders();
    // A period table with no header names still gets one section, under AttPerRef.
    if (!daily && names.isEmpty()) {
        names.append(QStringLiteral("AttPerRef"));
        writeTaskLog(8,
                     QStringLiteral("CreateStudentPeriodAttendanceFromDB: Either no data returned or No Period "
                                    "Timeframe header set, assuming AttPerRef"),
                     method);
    }
    DelimitedTextFile* out = writer_.UpdateFile();
    if (!out)
        XException::Raise(0, "%s: no update file is open.", method.toLatin1().constData());

    // Every mark stays pending until the update file is complete (see RunAttendanceUpdate).
    cache.BeginExport();
    const QString title = daily ? QStringLiteral("Cached Daily Attendance") : QStringLiteral("Cached Period Attendance");
    const QString file = daily ? QStringLiteral("StudentDailyAtt.pef") : QStringLiteral("StudentPeriodAtt.pef");
    const std::string datePattern = writer_.Pragmas().dateFormat.toStdString();
    const LookupTable& included = lookups_[std::size_t(Lut::IncludedStudents)];
    // The loop runs over a copy, so changes to the cache's header list during an export do not
    // affect it.
    const QStringList headerNames = names;
    for (const QString& name : headerNames) {
        writer_.BeginTable(title, file);
        writer_.ClearExportColumns();
        // These ten header fields match, in order, the key, the date and the eight fields written
        // for each row below. The third header is the loop's name, and row.value fills that
        // column.
        for (const QString& field : {QStringLiteral("AttStdRef"), QStringLiteral("AttDate"), name,
                                     QStringLiteral("AttAttCodeRef"), QStringLiteral("AttAttReasonRef"),
                                     QStringLiteral("AttExcused"), QStringLiteral("AttAbs"), QStringLiteral("AttTardy"),
                                     QStringLiteral("AttTruant"), QStringLiteral("AttDiscipline")})
            writer_.AddHeaderField(field);
        writer_.WriteSectionHead(*out);

        AttendanceCache::ExportResult result;
        QString lastUpdate;
        try {
            std::function<bool(const XString&)> keep;
            if (keyFilter)
                keep = [&included](const XString& key) { return included.Contains(key.View()); };
            result = cache.ExportChangedRows(
                table, name, keep,
                [&](const CachedAttendanceRow& row) {
                    XDate date;
                    date.FromText(row.attdate.View());
                    out->WriteField(row.stdkey.View());
                    out->WriteField(date.Format(datePattern).View());
                    for (const XString* field : {&row.value, &row.newcode, &row.reason, &row.excused, &row.absent,
                                                 &row.tardy, &row.truant, &row.discipline})
                        out->WriteField(field->View());
                    out->EndLine();
                },
                lastUpdate);
            // The totals before and after filtering are logged only when a key filter was used.
            if (keyFilter) {
                writeTaskLog(8, QStringLiteral("Students: Total: %1").arg(result.total), method);
                writeTaskLog(8, QStringLiteral("Students: Total After Filter: %1").arg(result.written), method);
            }
        } catch (const XException& error) {
            // Rows the cache could not give would never be exported once the update date moved on:
            // the run fails, its marks go back and the update date stays.
            writeTaskLog(9, QStringLiteral("Update Query: ") + lastUpdate, method);
            raiseTaskError(3,
                           method + QStringLiteral(": the attendance cache could not be read: ") +
                               QString::fromLocal8Bit(error.what()),
                           method);
        }
        // A failed mark is logged only for period exports, and it does not stop the run.
        if (!daily && result.markFailed)
            writeTaskLog(7, method + QStringLiteral(" At least 1 update failed."), method);
        writeTaskLog(8, QStringLiteral("Attendance Query: Wrote%1 records.").arg(result.written), method);
        report_.attendanceExports.push_back({title, name, result.written});
        PDEWriter::WriteSectionEnd(*out);
        // Each section moves the update date and time to now, so after the loop they reflect when
        // the last section finished.
        updateDate_ = XDate::Today();
        updateDateTime_ = XDateTime::Now();
        writer_.ClearExportColumns();
        // Resets the query state so the next section or dataset starts fresh.
        db_.ResetQuery();
        writeTaskLog(8, QStringLiteral("Finished ") + title + QStringLiteral(" table/query."), method);
    }
    return true;
}
