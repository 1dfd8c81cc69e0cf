#pragma once

#include "app/BridgeTaskBase.h"
#include "dataaccess/ODBCDataAccess.h"
#include "engine/Dataset.h"
#include "engine/EngineTypes.h"
#include "engine/LookupTable.h"
#include "writer/PDEWriter.h"
#include "writer/AttendanceQuery.h"

#include <array>
#include <deque>
#include <string_view>
#include <vector>

struct ExportStep;
class PhotoTally;

// The export engine: the task object that knows the source system's schema. It answers the host's
// connection, school and teacher queries, and runs an export: school year and dates, the lookup
// tables, then every dataset of the full export in its fixed order.
//
// It owns the two layers it drives: the source-database access (ODBCDataAccess) and the import-file
// writer (PDEWriter), which reads the rows of the current query through this object as its
// RecordSource (and the attendance cache as its AttendanceQuery). Datasets are declarative
// (engine/Dataset.h); RunDataset interprets one, DescribeDataset serves routines with their own loop.
//
// Adding a dataset family: write engine/<Family>Datasets.h/.cpp with `extern const dataset::Dataset`
// definitions (see StudentDatasets.cpp), declare any value function of its own below as a member
// `void F(const ExportColumn&, QByteArray& out)`, and put the datasets into the full-export order
// (ExportOrder.cpp). Routines that need their own loop are members listed there the same way.
class ExpEngine : public BridgeTaskBase, private AttendanceQuery
{
public:
    explicit ExpEngine(QObject* parent = nullptr);
    ~ExpEngine() override;

    // ---- Host queries ------------------------------------------------------------------------
    bool ValidateConnection(const QString& dsn, const QString& user, const QString& password) override;
    bool ValidateSchool(const QString& dsn, const QString& user, const QString& password,
                        const QString& school) override;
    bool LoadSchoolList(HostList& list, const QString& dsn, const QString& user, const QString& password) override;
    // The teacher list ("teacher" is the only key this bridge lists).
    bool LoadBridgeList(HostList& list, const QString& key, const ParamValues& values) override;
    // The identifier of the school year containing today; empty when none or on failure.
    QString GetCurrentSchoolYear(const QString& school, const QString& dsn, const QString& user,
                                 const QString& password);
    // The same, but a failing connection or query raises instead of answering empty, so that the
    // export run can tell a database fault from a database without a current year.
    QString QueryCurrentSchoolYear(const QString& dsn, const QString& user, const QString& password);
    // Whether Building_SchoolLevel has the school, as the school test asks; raises when the
    // database cannot answer.
    bool QuerySchoolExists(const QString& dsn, const QString& user, const QString& password, const QString& school);
    // Checks every table, function and column that the run's context, the lookup tables, the full
    // export and the attendance update read, as their descriptions name them (SchemaCheck.cpp);
    // nothing is written.
    bool CheckSchema(const QString& dsn, const QString& user, const QString& password, const ParamValues& values,
                     QString& message) override;

    // ---- The export run ----------------------------------------------------------------------
    // ExportRun; a run that fails drops every file it staged before its error goes on.
    bool RunExport(const ParamValues& values, int mode) override;
    XDate ReadUpdateDate(const QString& folder) override;
    XDateTime ReadUpdateDateTime(const QString& folder) override;
    // From the first day of the school's earliest semester of the year to the last day of its
    // latest one; dates stay as they are when the school has no semester this year.
    void DetermineSchoolStartEndDates(XDate& start, XDate& end);
    void LoadLookupTables();

    // ---- Dataset machinery -------------------------------------------------------------------
    // Describes the dataset's query, writes its rows into its table file, ends it. Returns the
    // number of lines written.
    int RunDataset(const dataset::Dataset& definition);
    // Begins the dataset and describes its query (tables, columns, conditions, distinct, order by
    // the row key when there is one), for routines that walk the rows themselves. Returns the query
    // field of every column in order: nullptr for literal columns and columns left out.
    std::vector<const ODBCField*> DescribeDataset(const dataset::Dataset& definition);
    // DescribeDataset without beginning a table of the writer, for queries whose columns are all
    // hidden (the run's context).
    std::vector<const ODBCField*> DescribeQuery(const dataset::Dataset& definition);
    // Reads one code table into its lookup table.
    void LoadLookup(const dataset::Lookup& definition);
    // Begins the lookup table's routine and describes its query; returns its key and text fields.
    std::pair<const ODBCField*, const ODBCField*> DescribeLookup(const dataset::Lookup& definition);
    static const std::vector<dataset::Lookup>& LookupDefinitions();

    // The parts of a routine, for routines with a loop of their own. EndDataset logs what the code
    // page conversion changed in the dataset.
    void BeginDataset(const QString& title, const QString& fileName);
    void EndDataset();
    // The field of "alias.Column" for a condition, not selected; raises for an unknown alias.
    const ODBCField* ConditionField(const char* reference);
    // Whether the database has the column, asked and reported as for a selected column: a missing
    // required column raises "Required Field does not exist : ...", a missing optional one is logged.
    bool HasColumn(const ODBCTable* table, std::string_view column, bool required);
    void AddConditions(const std::vector<dataset::Condition>& conditions);
    const ODBCField* SlotField(Slot slot) const { return slots_[std::size_t(slot)]; }
    const ODBCField* RowKeyField() const { return rowKey_; }

    // ---- Value functions -----------------------------------------------------------------------
    void TextValue(const ExportColumn& column, QByteArray& out);
    void MemoValue(const ExportColumn& column, QByteArray& out);
    void DateValue(const ExportColumn& column, QByteArray& out);
    void TimeValue(const ExportColumn& column, QByteArray& out);
    void SexValue(const ExportColumn& column, QByteArray& out);
    // The phone, then " ext " and the extension slot's text when that is not empty.
    void WorkPhoneValue(const ExportColumn& column, QByteArray& out);
    // Unit number, street number and street name, each part kept even when empty.
    void StreetLineValue(const ExportColumn& column, QByteArray& out);
    // The locker combination the cycle number picks (1 to 5); 0 falls back to this column.
    void GetCombo(const ExportColumn& column, QByteArray& out);
    // The column's fixed text on every row.
    void ConstantValue(const ExportColumn& column, QByteArray& out);
    template <Lut L>
    void LookupValue(const ExportColumn& column, QByteArray& out)
    {
        AppendLookup(L, column, out);
    }
    // Custody text ("No" when not found) and the has-custody flag derived from it.
    void CustodyValue(const ExportColumn& column, QByteArray& out);
    void HasCustodyValue(const ExportColumn& column, QByteArray& out);

    // Value functions and routines of the other dataset families, defined in their own files.
    // ContactDatasets.cpp
    void SiblingRefValue(const ExportColumn& column, QByteArray& out);
    void SiblingInfoValue(const ExportColumn& column, QByteArray& out);
    // MedicalDatasets.cpp
    void ContextValue(const ExportColumn& column, QByteArray& out);
    void VictimKeyValue(const ExportColumn& column, QByteArray& out);
    void PerpetratorKeyValue(const ExportColumn& column, QByteArray& out);
    void ScaleKeyValue(const ExportColumn& column, QByteArray& out);
    void CommentKeyValue(const ExportColumn& column, QByteArray& out);
    // ScheduleDatasets.cpp, Calendar.cpp, SectionSchedule.cpp, PhotoDatasets.cpp
    void SpecialDayKeyValue(const ExportColumn& column, QByteArray& out);
    void TimeOrderValue(const ExportColumn& column, QByteArray& out);
    void WithdrawOrDropDateValue(const ExportColumn& column, QByteArray& out);
    void Calendar();
    // The query of one calendar day: DetermineCycleDay(day, school year, school) and its CycleDay and
    // SpecialCycleDayType_ID fields, the day written as a date literal of the given dialect (the
    // connection's). Described inside the calendar's query mode (engine/CalendarQueryMode.h).
    std::pair<const ODBCField*, const ODBCField*> DescribeCalendarDay(const XDate& day, int dialect);
    void SectionSchedule();
    void StudentPhotos();
    void StaffPhotos();
    // AttendanceDatasets.cpp
    void AbsenceCodeValue(const ExportColumn& column, QByteArray& out);
    void TardyCodeValue(const ExportColumn& column, QByteArray& out);
    void EarlyDismissalCodeValue(const ExportColumn& column, QByteArray& out);
    void StudentAbsense();
    void StudentLateArrival();
    void StudentEarlyDismissal();
    void StudentPeriodAbsense();
    void CreateStudentDailyAttendanceFromDB();
    void CreateStudentPeriodAttendanceFromDB();
    void StartAttTable(const QString& cacheTable, bool applyOverlap, bool extendEnd);
    void LoadAttendance(const dataset::Dataset& definition, const QString& cacheTable);
    bool ExportAttendanceFromDB(const QString& table, bool keyFilter);

    // Keeps a row whose key is a student enrolled in the school today.
    bool IsIncludedStudent();
    // The text of the entry with this key in the lookup table; empty when absent.
    XString LookupByKey(Lut table, const XString& key) const;
    const LookupTable& Lookups(Lut table) const { return lookups_[std::size_t(table)]; }

    // ---- Context the routines read -----------------------------------------------------------
    // Set by the export run (and by the teacher list) before any routine builds a query.
    void SetSchoolContext(const QString& school, const QString& schoolYear)
    {
        school_ = school;
        schoolYear_ = schoolYear;
    }
    const QString& SchoolId() const { return school_; }
    const QString& SchoolYearId() const { return schoolYear_; }
    const XDate& SchoolStartDate() const { return schoolStart_; }
    const XDate& SchoolEndDate() const { return schoolEnd_; }
    const XDate& InactiveCutoff() const { return inactiveCutoff_; }
    bool FilterConduct() const { return filterConduct_; }
    bool FilterHealthHistory() const { return filterHealthHistory_; }
    bool FilterHealthConditions() const { return filterHealthConditions_; }
    // Conditions of export steps.
    bool HealthHistoryWanted() const { return !filterHealthHistory_; }
    bool HealthConditionsWanted() const { return !filterHealthConditions_; }

    ODBCDataAccess& Db() { return db_; }
    PDEWriter& Writer() { return writer_; }

    // The datasets of the run whose values the conversion into the files' code page changed, in the
    // order they ran: values with characters the code page lacks, and NUL characters removed.
    const std::vector<RunReport::TextChanges>& CodePageChanges() const { return report_.textChanges; }

private:
    // AttendanceQuery: the writer walks the current query through these, and the attendance
    // cache cuts it into date windows (AttendanceDatasets.cpp).
    bool OpenQuery() override;
    void MoveFirst() override;
    void MoveNext() override;
    bool AtEnd() const override;
    QString QueryText() const override;
    void FilterAttendance(const XDate& from, const XDate& to) override;
    void ClearAttendanceFilter() override;

    // The connection string of the engine's own database type (MSSQL), whichever dialect the
    // previous connection chose.
    const ODBCTable* tableFor(std::string_view alias) const;
    XString ConnectionString(const QString& dsn, const QString& user, const QString& password);
    void AppendLookup(Lut table, const ExportColumn& column, QByteArray& out);
    XString CustodyText(const ExportColumn& column);
    void ExportRun(const ParamValues& values, int mode);
    void ConfigureWriter(const ParamValues& values);
    void LogTextChanges(const QString& title);
    void RunFullExport();
    void RunAttendanceUpdate();
    // Runs one step of an export, recorded as a new entry of `entries` when it has a dataset.
    void RunStep(const ExportStep& step, std::vector<RunReport::Dataset>& entries);
    // What the routine of the running step wrote, for its report entry (none outside a step).
    void ReportRows(std::int64_t rows);
    void ReportPhotos(const PhotoTally& tally);
    void LogSettings();
    void EndOfRun();

    struct Binding
    {
        ExpEngine* engine;
        ColumnValue value;
    };
    struct FilterBinding
    {
        ExpEngine* engine;
        RowTest test;
    };
    // What the writer calls: the binding's member operation on its engine.
    static void CallValue(void* context, const ExportColumn& column, QByteArray& out);
    static bool CallFilter(void* context);

    ODBCDataAccess db_;
    PDEWriter writer_;

    QString dsn_;
    QString user_;
    QString password_;
    QString school_;
    QString schoolYear_;
    XDate schoolStart_;
    XDate schoolEnd_;
    XDate inactiveCutoff_;
    bool filterConduct_ = false;
    bool filterHealthHistory_ = false;
    bool filterHealthConditions_ = false;
    QString overlapInDays_; // of the update window, kept from the last run's state
    // Set when the attendance cache was damaged and rebuilt in this run: the loads start at the
    // school start date, as on a first run, whatever the state file says.
    bool attendanceFromSchoolStart_ = false;
    // Set when this run's update file was written: its moment is the update moment to store.
    bool attendanceExported_ = false;
    XDateTime attendanceExportedAt_;

    std::array<LookupTable, std::size_t(Lut::Count)> lookups_;

    // State of the dataset being described and written; replaced by the next one.
    std::vector<std::pair<XString, const ODBCTable*>> tablesByAlias_;
    std::deque<ODBCField> conditionFields_;
    std::vector<std::string_view> selected_; // "alias.Column" of every selected column
    std::deque<Binding> bindings_;
    FilterBinding filter_{this, nullptr};
    std::array<const ODBCField*, std::size_t(Slot::Count)> slots_{};
    const ODBCField* rowKey_ = nullptr;
    bool atEnd_ = true;

    bool comboZeroLogged_ = false;
    // The report entry of the export step that is running; null between steps.
    RunReport::Dataset* step_ = nullptr;
    std::string keyScratch_; // the value functions' lookup keys, kept from row to row
};

// Names the definitions use for the shared value functions and the row filter.
namespace dataset {
inline constexpr ColumnValue Text = &ExpEngine::TextValue;
inline constexpr ColumnValue Memo = &ExpEngine::MemoValue;
inline constexpr ColumnValue Date = &ExpEngine::DateValue;
inline constexpr ColumnValue Time = &ExpEngine::TimeValue;
inline constexpr ColumnValue Sex = &ExpEngine::SexValue;
inline constexpr ColumnValue WorkPhone = &ExpEngine::WorkPhoneValue;
inline constexpr ColumnValue StreetLine = &ExpEngine::StreetLineValue;
inline constexpr ColumnValue Combo = &ExpEngine::GetCombo;
inline constexpr ColumnValue Const = &ExpEngine::ConstantValue;
inline constexpr ColumnValue CustodyText = &ExpEngine::CustodyValue;
inline constexpr ColumnValue HasCustody = &ExpEngine::HasCustodyValue;
template <Lut L>
inline constexpr ColumnValue LookupOf = &ExpEngine::LookupValue<L>;
inline constexpr RowTest IncludedStudents = &ExpEngine::IsIncludedStudent;

// The header names of an address file (student or contact; home, mailing or work).
struct AddressHeaders
{
    const char* line1;
    const char* line2;
    const char* city;
    const char* state;
    const char* phone;
    const char* phoneField; // the phone's custom field: name and label
    const char* phoneLabel;
};

// The columns every address file writes from the address aliased "A": the first line made of the
// unit, street number and street name, the second line, city, state and the phone.
inline std::vector<Column> AddressColumns(const AddressHeaders& headers)
{
    return {
        Col(headers.line1, "A.UnitNumber", StreetLine),
        Hidden("A.StreetNumber", Slot::StreetNumber),
        Hidden("A.StreetName", Slot::StreetName),
        Col(headers.line2, "A.Address2", Text),
        Col(headers.city, "A.City", Text),
        Col(headers.state, "A.State_ID", LookupOf<Lut::State>),
        Col(headers.phone, "A.PhoneNumber", Text)
            .Custom(headers.phoneField, headers.phoneLabel, "#customcomfield", "phone"),
    };
}

// "AND" field ">=" the school start date, only while the conduct filter is on.
inline Condition SinceSchoolStart(const char* field)
{
    Condition c{Condition::Kind::SchoolStart, "AND", field, ">="};
    c.when = &ExpEngine::FilterConduct;
    return c;
}
} // namespace dataset
