#include "engine/ScheduleDatasets.h"

#include "engine/ExpEngine.h"

using namespace dataset;

namespace {

constexpr ColumnValue SpecialDayKey = &ExpEngine::SpecialDayKeyValue;
constexpr ColumnValue TimeOrder = &ExpEngine::TimeOrderValue;
constexpr ColumnValue WithdrawOrDropDate = &ExpEngine::WithdrawOrDropDateValue;

// Every column of these datasets is required: a timetable with a column missing would import
// as a different timetable, so a schema without it stops the run instead.
Column Req(const char* header, const char* source, ColumnValue value)
{
    return Col(header, source, value).Required();
}

Column ReqConstant(const char* header, const char* source, const char* text)
{
    return Constant(header, source, Const, text).Required();
}

} // namespace

// Only Student Schedule is ordered (by student); the structure files come as the database returns
// them, since the destination application keys every row itself.
namespace schedule {

// Sections of the current year that a student enrolled today still attends: a withdrawal dated
// today still counts, one dated yesterday does not.
const Dataset StudentSchedule{
    .title = "Student Schedule",
    .file = "StudentSched.pef",
    .tables = {{"Student", "S"}, {"StudentEnrollment", "E"}, {"Sch_StudentSchedule", "SSS"},
               {"Sch_MasterSchedule", "MS"}},
    .columns = {
        Key("StdKey", "S.id", Text),
        Req("StdSecRef", "SSS.sch_course_id", Text),
        Req("StdSecEndDate", "SSS.WithdrawDate", WithdrawOrDropDate),
        Hidden("SSS.DropDate", Slot::DropDate).Required(),
    },
    .conditions = {
        Join("S.ID", "E.Student_ID"),
        Join("S.ID", "SSS.Student_ID"),
        Join("SSS.Master_Schedule_ID", "MS.ID"),
        School("E.Building_SchoolLevel_ID"),
        School("MS.Building_SchoolLevel_ID"),
        SchoolYear("MS.SchoolYear_ID"),
        OnToday("AND", "E.StartDate", "<="),
        OnToday("AND", "E.EndDate", ">=", 1),
        Where("OR", "E.EndDate", "IS", "NULL", 0),
        OnToday("AND", "SSS.WithdrawDate", ">=", 1),
        Where("OR", "SSS.WithdrawDate", "IS", "NULL", 0),
    },
    .filter = IncludedStudents,
};

const Dataset Terms{
    .title = "Terms",
    .file = "Terms.pef",
    .tables = {{"Semester", "T"}},
    .columns = {
        Req("TermKey", "T.ID", Text),
        Req("TermName", "T.Text", Text),
        Req("TermStartDate", "T.StartDate", Date),
        Req("TermEndDate", "T.EndDate", Date),
    },
    .conditions = {School("T.Building_SchoolLevel_ID"), SchoolYear("T.SchoolYear_ID")},
};

const Dataset GradingPeriods{
    .title = "Grading Periods",
    .file = "Bins.pef",
    .tables = {{"Grade_GradingInterval", "B"}},
    .columns = {
        Req("BinKey", "B.ID", Text),
        Req("BinCode", "B.DisplayText", Text),
        Req("BinName", "B.Name", Text),
        Req("BinStartDate", "B.StartDate", Date),
        Req("BinEndDate", "B.EndDate", Date),
    },
    .conditions = {School("B.Building_SchoolLevel_ID"), SchoolYear("B.SchoolYear_ID")},
};

// Rooms belong to the building, not to a year: every room the school ever had is exported.
const Dataset Rooms{
    .title = "Rooms",
    .file = "Rooms.pef",
    .tables = {{"Building_Room", "R"}},
    .columns = {
        Req("RoomKey", "R.ID", Text),
        Req("RoomName", "R.Room", Text),
    },
    .conditions = {School("R.Building_SchoolLevel_ID")},
};

const Dataset Periods{
    .title = "Periods",
    .file = "Periods.pef",
    .tables = {{"Sch_Period", "P"}},
    .columns = {
        Req("PerKey", "P.ID", Text),
        Req("PerName", "P.Name", Text),
        Req("PerStartTime", "P.startTime", Time),
        Req("PerEndTime", "P.endTime", Time),
    },
    .conditions = {School("P.Building_SchoolLevel_ID"), SchoolYear("P.SchoolYear_ID")},
};

// The ordinary day's rotation: every period of the year, ordered within the day by start time.
const Dataset Tumbles{
    .title = "Tumbles",
    .file = "Tumbles2.pef",
    .tables = {{"Sch_Period", "P"}},
    .columns = {
        ReqConstant("TumKey", "P.ID", OrdinaryDayKey),
        Req("TumPerRef", "P.ID", Text),
        Req("TumPerOrder", "P.startTime", TimeOrder),
    },
    .conditions = {School("P.Building_SchoolLevel_ID"), SchoolYear("P.SchoolYear_ID")},
};

const Dataset SpecialDayTumbles{
    .title = "Tumbles (Special Days)",
    .file = "Tumbles.pef",
    .tables = {{"SpecialCycleDayPeriod", "T"}, {"SpecialCycleDayType", "TYP"}},
    .columns = {
        Req("TumKey", "T.SpecialCycleDayType_ID", SpecialDayKey),
        Req("TumName", "TYP.CycleDayType", Text),
        Req("TumPerRef", "T.Sch_Period_ID", Text),
        Req("TumPerOrder", "T.NewPeriodName", Text),
    },
    .conditions = {
        Join("T.SpecialCycleDayType_ID", "TYP.ID"),
        School("TYP.Building_SchoolLevel_ID"),
        SchoolYear("TYP.SchoolYear_ID"),
    },
};

const Dataset BellSchedule{
    .title = "Bell Schedule",
    .file = "BellSchedule2.pef",
    .tables = {{"Sch_Period", "P"}},
    .columns = {
        ReqConstant("BellKey", "P.ID", OrdinaryDayKey),
        Req("BellTimeStart", "P.startTime", Time),
        Req("BellTimeEnd", "P.endTime", Time),
        Req("BellTimeOrder", "P.startTime", TimeOrder),
    },
    .conditions = {School("P.Building_SchoolLevel_ID"), SchoolYear("P.SchoolYear_ID")},
};

const Dataset SpecialDayBellSchedule{
    .title = "Bell Schedule (Special Days)",
    .file = "BellSchedule.pef",
    .tables = {{"SpecialCycleDayPeriod", "B"}, {"SpecialCycleDayType", "TYP"}},
    .columns = {
        Req("BellKey", "B.SpecialCycleDayType_ID", SpecialDayKey),
        Req("BellName", "TYP.CycleDayType", Text),
        Req("BellPerRef", "B.Sch_Period_ID", Text),
        Req("BellTimeStart", "B.StartTime", Time),
        Req("BellTimeEnd", "B.EndTime", Time),
        Req("BellTimeOrder", "B.NewPeriodName", Text),
    },
    .conditions = {
        Join("B.SpecialCycleDayType_ID", "TYP.ID"),
        School("TYP.Building_SchoolLevel_ID"),
        SchoolYear("TYP.SchoolYear_ID"),
    },
};

const Dataset Sections{
    .title = "Sections",
    .file = "Sections.pef",
    .tables = {{"CourseSchedule", "CS"}, {"Sch_Course", "S"}, {"Sch_MasterSchedule", "MS"}},
    .columns = {
        Req("SecKey", "CS.id", Text),
        Req("SecName", "S.Name", Text),
    },
    .conditions = {
        Join("CS.Sch_Course_ID", "S.ID"),
        Join("CS.Sch_MasterSchedule_ID", "MS.ID"),
        School("MS.Building_SchoolLevel_ID"),
        SchoolYear("MS.SchoolYear_ID"),
    },
};

// The meetings of each section. The columns have no value function: ExpEngine::SectionSchedule
// reads them raw and writes one line per day of the section's day list.
// ExpEngine::Calendar calls the function for every day from the school's first to its last day and
// writes the lines itself (Calendar.cpp); its header is the routine's own.
const Dataset CalendarDays{
    .title = "Calendar",
    .file = "Calendar.pef",
    .tables = {{"DetermineCycleDay", "D", true}},
    .columns = {Hidden("D.CycleDay").Required(), Hidden("D.SpecialCycleDayType_ID").Required()},
};

const Dataset SectionScheduleQuery{
    .title = "Section Schedule",
    .file = "SectionSchedule.pef",
    .tables = {{"Sch_Course", "S"}, {"CourseSchedule", "CS"}, {"CycleDayLookup", "D"},
               {"Sch_CourseSchedule_Semester", "CT"}, {"Sch_MasterSchedule", "MS"}},
    .columns = {
        Req("SecKey", "CS.id", nullptr),
        Req("SecPerRef", "CS.Sch_Period_ID", nullptr),
        Req("SecRoomRef", "CS.Building_Room_ID", nullptr),
        Req("SecDayRef", "D.CycleDayString", nullptr),
        Req("SecNum", "CS.SectionNumber", nullptr),
        Req("SecTermRef", "CT.Semester_ID", nullptr),
    },
    .conditions = {
        Join("CS.sch_course_id", "S.ID"),
        Join("CS.OfferedCycleDays", "D.CycleDayInteger"),
        Join("CS.id", "CT.Sch_CourseSchedule_ID"),
        Join("MS.ID", "CS.Sch_MasterSchedule_ID"),
        School("MS.Building_SchoolLevel_ID"),
        SchoolYear("MS.SchoolYear_ID"),
    },
};

// Teaching assignments of staff linked to the school today, of every school year.
const Dataset SectionStaff{
    .title = "Section Staff",
    .file = "SectionStaff.pef",
    .tables = {{"FacultyBuildingSchoolLevel", "S"}, {"Sch_FacultySchedule", "SD"}},
    .columns = {
        Req("SecKey", "SD.Sch_CourseSchedule_ID", Text),
        Req("SecStaffRef", "SD.Faculty_ID", Text),
    },
    .conditions = {
        Join("S.Faculty_ID", "SD.Faculty_ID"),
        School("S.Building_SchoolLevel_ID"),
        ActiveToday("S"),
    },
};

} // namespace schedule

// ---- Value functions of the timetable files ------------------------------------------------------

namespace {

void append(QByteArray& out, const XString& text)
{
    out.append(text.Data(), qsizetype(text.Length()));
}

} // namespace

void ExpEngine::SpecialDayKeyValue(const ExportColumn& column, QByteArray& out)
{
    out.append("SD");
    db_.AppendTextValue(column.field, out);
}

void ExpEngine::TimeOrderValue(const ExportColumn& column, QByteArray& out)
{
    // Four digits sort the periods of a day by their start: 0830 before 1015.
    append(out, db_.GetTime(column.field).Format("hhnn"));
}

void ExpEngine::WithdrawOrDropDateValue(const ExportColumn& column, QByteArray& out)
{
    XString date = db_.DateValue(column.field);
    if (date.IsEmpty())
        date = db_.DateValue(SlotField(Slot::DropDate));
    append(out, date);
}
