/*
 * Describes the export files for students' health records, conduct incidents and outcomes, grades
 * and grade comments as Dataset values. Each value lists the tables with their aliases, the
 * columns with the function that writes each value, the join and scope conditions, and the
 * included-students filter; CannedComments alone has no conditions or filter. The value functions
 * at the end are ExpEngine members. For the current database row, each appends one column's text
 * to the output. Some read a field as a flag and write a fixed phrase or the row key; others put a
 * prefix before an id.
 */
#include "engine/MedicalDatasets.h"

#include "engine/ExpEngine.h"

using namespace dataset;

namespace {

// Each constant takes the address of an ExpEngine value function defined at the end of this file.
// The dataset tables can then pass it in the same argument slot as Text, Date or Memo.
constexpr ColumnValue Context = &ExpEngine::ContextValue;
// VictimKey and PerpetratorKey both read the same Offender flag, so on every line one of the two
// columns gets the student's key and the other stays empty.
constexpr ColumnValue VictimKey = &ExpEngine::VictimKeyValue;
constexpr ColumnValue PerpetratorKey = &ExpEngine::PerpetratorKeyValue;
constexpr ColumnValue ScaleKey = &ExpEngine::ScaleKeyValue;
// CommentKey serves both the catalogue file and the grade comment file, so that the keys the two
// files write match.
constexpr ColumnValue CommentKey = &ExpEngine::CommentKeyValue;

// Every column of these files is required: a column the database lacks ends the export rather than
// writing health, conduct or grade records with a part missing.
Column Req(const char* header, const char* source, ColumnValue value)
{
    // Every Req column in this file goes through here, so all of them get Required alike. Key and
    // HiddenKey columns are built without it.
    return Col(header, source, value).Required();
}

// Each use in this file names a key column of the row as its source (M.student_id, I.ID, M.ID) and
// a fixed text such as ALERT, IMMUN or TREAT.
Column ReqConstant(const char* header, const char* source, const char* text)
{
    // The fixed text goes through the Const value function instead of a read of the source field.
    return Constant(header, source, Const, text).Required();
}

} // namespace

namespace medical {

// MedConditStdRef is the row's key, taken from the health record's student id. The condition type
// is written through the Medical Conditions code table, loaded with lowercase id as its key
// column, instead of as the stored id.
const Dataset Conditions{
    .title = "Student Medical Conditions",
    .file = "StuMedCond.pef",
    .tables = {{"Student", "S"}, {"StudentEnrollment", "E"}, {"Med_HealthInformation", "M"}},
    .columns = {
        Key("MedConditStdRef", "M.student_id", Text),
        Req("MedConditTypeRef", "M.med_condition_id", LookupOf<Lut::MedicalConditions>),
        Req("MedConditNote", "M.text", Memo),
        ReqConstant("MedConditSeverity", "M.student_id", "ALERT"),
    },
    .conditions = {
        Join("S.ID", "E.Student_ID"),
        Join("S.ID", "M.Student_ID"),
        School("E.Building_SchoolLevel_ID"),
        ActiveToday("E"),
    },
    .filter = IncludedStudents,
};

// Immunization and office visits share the MedHist column names and differ in MedHistTypeCategory:
// IMMUN here, TREAT for visits. Each writes its record's own ID as MedHistKey and the student id
// as the row's key.
const Dataset Immunization{
    .title = "Student Immunization",
    .file = "StudentMedImmun.pef",
    .tables = {{"Student", "S"}, {"StudentEnrollment", "E"}, {"Med_Immunization", "I"}},
    .columns = {
        Req("MedHistKey", "I.ID", Text),
        Key("MedHistStdRef", "I.Student_Id", Text),
        Req("MedHistTypeRef", "I.Med_Imm_Type_Id", LookupOf<Lut::MedicalImmunizationType>),
        Req("MedHistDate", "I.DateGiven", Date),
        ReqConstant("MedHistTypeCategory", "I.ID", "IMMUN"),
        Req("MedHistNote", "I.Note", Memo),
    },
    .conditions = {
        Join("S.ID", "E.Student_ID"),
        Join("S.ID", "I.Student_ID"),
        School("E.Building_SchoolLevel_ID"),
        ActiveToday("E"),
    },
    .filter = IncludedStudents,
};

// TimeIn holds the moment the student came in; the destination application keeps the day only.
const Dataset OfficeVisits{
    .title = "Student Medical Office Visits",
    .file = "StuHlthOfficeVisit.pef",
    .tables = {{"Student", "S"}, {"StudentEnrollment", "E"}, {"Med_UnscheduledVisits", "M"}},
    .columns = {
        Req("MedHistKey", "M.ID", Text),
        Key("MedHistStdRef", "M.Student_Id", Text),
        Req("MedHistTypeRef", "M.Med_Care_Type_Id", LookupOf<Lut::MedicalCareType>),
        Req("MedHistDateTime", "M.TimeIn", Date),
        ReqConstant("MedHistTypeCategory", "M.ID", "TREAT"),
        Req("MedHistNote", "M.Symptoms", Memo),
    },
    .conditions = {
        Join("S.ID", "E.Student_ID"),
        Join("S.ID", "M.Student_ID"),
        School("E.Building_SchoolLevel_ID"),
        ActiveToday("E"),
    },
    .filter = IncludedStudents,
};

// One line per offense of a student's part in an incident: the detail's key repeats for each
// offense. The student is the perpetrator when the detail marks it the offender, else the victim.
const Dataset ConductIncident{
    .title = "Student Conduct Incident",
    .file = "StudentCndIncident.pef",
    .tables = {{"Student", "S"},
               {"StudentEnrollment", "E"},
               {"Student_Discipline", "D"},
               {"Student_DisciplineDetail", "DT"},
               {"Student_DisciplineOffense", "O"}},
    .columns = {
        Req("CndInKey", "DT.ID", Text),
        HiddenKey("S.ID"),
        Req("CndInDate", "D.IncidentDate", Date),
        Req("CndInTypeRef", "O.DisciplineType_ID", LookupOf<Lut::DisciplineType>),
        Req("CndInNote", "D.Description", Memo),
        Req("CndInRoomRef", "D.OffenseLocationType_Id", LookupOf<Lut::OffenseLocation>),
        Req("CndInReferrerStaffRef", "D.Faculty_Id", Text),
        Req("CndInWeaponCode", "D.WeaponType_ID", LookupOf<Lut::WeaponType>),
        Req("CndInContext", "D.DuringSchoolHours", Context),
        Req("CndInVictimStdRef", "DT.Offender", VictimKey),
        Req("CndInPerpStdRef", "DT.Offender", PerpetratorKey),
        Req("CndInReferralDate", "DT.SeenDate", Date),
        Req("CndInParentsNotified", "DT.ParentsNotified", Text)
            .Custom("ParentsNotified", "Parents Notified", "#customcndinfield", "noformat"),
        Req("CndInCounselorContacted", "DT.CounselorContacted", Text)
            .Custom("CounselorContacted", "Counselor Contacted", "#customcndinfield", "noformat"),
        Req("CndInParentsContacted", "DT.ParentContacted", Text)
            .Custom("ParentsContacted", "Parents Contacted", "#customcndinfield", "noformat"),
        Req("CndInClassroomDetention", "DT.ClassroomDetention", Text)
            .Custom("ClassroomDetention", "Classroom Detention", "#customcndinfield", "noformat"),
        Req("CndInWarningGiven", "DT.WarningGiven", Text)
            .Custom("WarningGiven", "Warning Given", "#customcndinfield", "noformat"),
    },
    .conditions = {
        Join("S.ID", "E.Student_ID"),
        Join("S.Person_ID", "DT.Person_ID"),
        Join("DT.Student_Discipline_ID", "D.ID"),
        Join("DT.Student_Discipline_ID", "O.Student_Discipline_ID"),
        School("E.Building_SchoolLevel_ID"),
        ActiveToday("E"),
        SinceSchoolStart("D.IncidentDate"),
    },
    .filter = IncludedStudents,
};

// One line per date entry of a disposition given for a student's part in an incident; the
// incident reference is the detail key that the incident file writes as its key.
const Dataset ConductOutcome{
    .title = "Student Conduct Outcome",
    .file = "StudentCndOutcome.pef",
    .tables = {{"Student", "S"},
               {"StudentEnrollment", "E"},
               {"Student_Discipline", "DI"},
               {"Student_DisciplineDetail", "DT"},
               {"Student_DisciplineDisposition", "DP"},
               {"Student_DisciplineDispositions", "SD"},
               {"Student_DisciplineDates", "D"}},
    .columns = {
        Req("CndOutKey", "SD.Student_DisciplineDisposition_ID", Text),
        Req("CndOutInRef", "SD.Student_DisciplineDetail_ID", Text),
        Key("CndOutTargetStdRef", "S.ID", Text),
        Req("CndOutTypeRef", "DP.DispositionType_ID", LookupOf<Lut::ConductOutcomeType>),
        Req("CndOutDuration", "DP.Duration", Text),
        Req("CndOutDemerits", "DP.DispositionPoints", Text),
        Req("CndOutStartDate", "D.AssignedDate", Date),
        Req("CndOutActualStartDate", "D.ServedDate", Date),
        Req("CndOutEndTime", "D.AssignedEndTime", Time),
    },
    .conditions = {
        Join("S.ID", "E.Student_ID"),
        Join("S.Person_ID", "DT.Person_ID"),
        Join("DT.ID", "SD.Student_DisciplineDetail_ID"),
        Join("SD.Student_DisciplineDisposition_ID", "DP.ID"),
        Join("DP.ID", "D.Student_DisciplineDisposition_ID"),
        Join("DT.Student_Discipline_ID", "DI.ID"),
        School("E.Building_SchoolLevel_ID"),
        ActiveToday("E"),
        SinceSchoolStart("DI.IncidentDate"),
    },
    .filter = IncludedStudents,
};

// Grades of this year's sections of this school; the section and grading-period keys are those of
// the schedule files.
const Dataset Grades{
    .title = "Student Grades",
    .file = "StudentGrades.pef",
    .tables = {{"Student", "S"},
               {"StudentEnrollment", "E"},
               {"Grade_StudentCourseGrade", "G"},
               {"CourseSchedule", "C"},
               {"Sch_MasterSchedule", "M"}},
    .columns = {
        Key("GrdStdRef", "G.Student_ID", Text),
        Req("GrdSecRef", "G.Sch_CourseSchedule_ID", Text),
        Req("GrdBinRef", "G.Grade_GradingInterval_ID", Text),
        Req("GrdScore", "G.Score", Text).Custom("Score", "%", "#customgradefield", "numeric"),
        Req("GrdScale", "G.AlphaGradingScaleScore_ID", ScaleKey).Custom("Scale", "<->", "#customgradefield", "letter"),
    },
    .conditions = {
        Join("S.ID", "E.Student_ID"),
        Join("S.ID", "G.Student_ID"),
        Join("G.Sch_CourseSchedule_ID", "C.ID"),
        Join("C.Sch_MasterSchedule_ID", "M.ID"),
        School("E.Building_SchoolLevel_ID"),
        School("M.Building_SchoolLevel_ID"),
        SchoolYear("M.SchoolYear_ID"),
        ActiveToday("E"),
    },
    .filter = IncludedStudents,
};

// The whole comment catalogue, whatever the school: grade comments refer to it by key.
const Dataset CannedComments{
    .title = "Canned Comments",
    .file = "GradeComments.pef",
    .tables = {{"Grade_Comment", "C"}},
    .columns = {
        Req("GrdScoreKey", "C.ID", CommentKey),
        Req("GrdScoreName", "C.Text", Text),
    },
};

// A grade's comment is stored as text; it reaches the catalogue key through the catalogue entries
// with the same text, so a text found in no entry gives no line and one found in two gives two.
const Dataset GradeComments{
    .title = "Student Grade Comments",
    .file = "StudentGrades2.pef",
    .tables = {{"Student", "S"},
               {"StudentEnrollment", "E"},
               {"Grade_StudentCourseGrade", "G"},
               {"Grade_StudentCourseGradeComment", "CG"},
               {"CourseSchedule", "C"},
               {"Sch_MasterSchedule", "M"},
               {"Grade_Comment", "COM"}},
    .columns = {
        Key("GrdStdRef", "G.Student_ID", Text),
        Req("GrdSecRef", "G.Sch_CourseSchedule_ID", Text),
        Req("GrdBinRef", "G.Grade_GradingInterval_ID", Text),
        Req("GrdComment", "COM.ID", CommentKey).Custom("Comment", "Cmt", "#customgradefield", "noformat"),
    },
    .conditions = {
        Join("S.ID", "E.Student_ID"),
        Join("S.ID", "G.Student_ID"),
        Join("G.Sch_CourseSchedule_ID", "C.ID"),
        Join("C.Sch_MasterSchedule_ID", "M.ID"),
        Join("G.ID", "CG.Grade_StudentCourseGrade_ID"),
        Join("CG.Comment", "COM.Text"),
        School("E.Building_SchoolLevel_ID"),
        School("M.Building_SchoolLevel_ID"),
        SchoolYear("M.SchoolYear_ID"),
        ActiveToday("E"),
    },
    .filter = IncludedStudents,
};

} // namespace medical

namespace {

// QByteArray::append takes a pointer and a length, not a string_view. This passes both, so a view
// that does not end in a null character is copied correctly, and any null bytes inside it are
// copied too.
void appendView(QByteArray& out, std::string_view text)
{
    // The view's unsigned size is cast to Qt's signed qsizetype for append.
    out.append(text.data(), qsizetype(text.size()));
}

} // namespace

// The source in ConductIncident is D.DuringSchoolHours, so every incident line gets one of two
// fixed phrases and never the raw flag value.
void ExpEngine::ContextValue(const ExportColumn& column, QByteArray& out)
{
    out.append(Db().GetBool(column.field) ? "During School Hrs" : "Not During School Hrs");
}

// The source is the detail's Offender flag. When it is false, the student on this row is the
// victim, and the row key is written. In ConductIncident that key is the hidden S.ID.
// PerpetratorKeyValue writes on the opposite value.
void ExpEngine::VictimKeyValue(const ExportColumn& column, QByteArray& out)
{
    // ExportTextView is given keyScratch_ and may return a view into that buffer. The view is
    // appended at once, before another call reuses the scratch.
    if (!Db().GetBool(column.field))
        appendView(out, Db().ExportTextView(RowKeyField(), keyScratch_));
}

// This mirrors VictimKeyValue: when Offender is true, the row key goes into the perpetrator column
// and the victim column stays empty.
void ExpEngine::PerpetratorKeyValue(const ExportColumn& column, QByteArray& out)
{
    if (Db().GetBool(column.field))
        appendView(out, Db().ExportTextView(RowKeyField(), keyScratch_));
}

// Builds the grade's scale reference from G.AlphaGradingScaleScore_ID. For example, a stored 7 is
// written as AGS_7.
void ExpEngine::ScaleKeyValue(const ExportColumn& column, QByteArray& out)
{
    // The view may point into keyScratch_, so it is used only before the next call that takes the
    // scratch.
    const std::string_view scale = Db().TextValueView(column.field, keyScratch_);
    // An empty scale id writes nothing at all, not a bare AGS_, which leaves GrdScale empty for a
    // grade without a letter scale.
    if (!scale.empty()) {
        out.append("AGS_");
        appendView(out, scale);
    }
}

// Canned comment keys carry the prefix even for an empty ID, so that the key still names a comment.
void ExpEngine::CommentKeyValue(const ExportColumn& column, QByteArray& out)
{
    // CannedComments passes C.ID and GradeComments passes COM.ID, both Grade_Comment ids. A grade
    // comment's key therefore equals the key of its catalogue line: id 12 gives GS_12 in both
    // files.
    out.append("GS_");
    // AppendTextValue writes the id straight into out after the prefix, with no scratch buffer or
    // view in between.
    Db().AppendTextValue(column.field, out);
}
