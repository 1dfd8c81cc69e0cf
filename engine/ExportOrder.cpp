#include "engine/ExportOrder.h"

#include "engine/AttendanceDatasets.h"
#include "engine/ContactDatasets.h"
#include "engine/ContextDatasets.h"
#include "engine/ExpEngine.h"
#include "engine/MedicalDatasets.h"
#include "engine/PhotoDatasets.h"
#include "engine/ScheduleDatasets.h"
#include "engine/StaffDatasets.h"
#include "engine/StudentDatasets.h"

// The full export, in this order: Student Sibling Contacts, Student Siblings, Student Demographics,
// Student Home Address, Student Mailing Address, Student Work Address, Student Lockers, Student
// Lockers 2, Student Contacts, Student Contact Home/Mailing/Work Address, Student Doctor, Student
// Schedule, Student Grades, Canned Comments, Student Grade Comments, Student Medical Conditions
// (unless health conditions are filtered), Student Immunization and Student Medical Office Visits
// (unless health history is filtered), Student Photos, Student Conduct Incident and Outcome,
// Calendar, Terms, Grading Periods, Rooms, Periods, Tumbles, Tumbles (Special Days), Bell Schedule,
// Bell Schedule (Special Days), Sections, Section Schedule, Section Staff, Faculty, Faculty
// Department, Faculty Type, Staff Photos, Attendance Codes, Attendance Reasons.
const std::vector<ExportStep>& FullExportOrder()
{
    static const std::vector<ExportStep> order = {
        {&contacts::SiblingContacts},
        {&contacts::Siblings},
        {&students::Demographics},
        {&students::HomeAddress},
        {&students::MailingAddress},
        {&students::WorkAddress},
        {&students::Lockers},
        {&students::Lockers2},
        {&contacts::Contacts},
        {&contacts::HomeAddress},
        {&contacts::MailingAddress},
        {&contacts::WorkAddress},
        {&contacts::Doctor},
        {&schedule::StudentSchedule},
        {&medical::Grades},
        {&medical::CannedComments},
        {&medical::GradeComments},
        {&medical::Conditions, nullptr, &ExpEngine::HealthConditionsWanted, "filterhealthcond"},
        {&medical::Immunization, nullptr, &ExpEngine::HealthHistoryWanted, "filterhealthhist"},
        {&medical::OfficeVisits, nullptr, &ExpEngine::HealthHistoryWanted, "filterhealthhist"},
        {&photos::Students, &ExpEngine::StudentPhotos},
        {&medical::ConductIncident},
        {&medical::ConductOutcome},
        {&schedule::CalendarDays, &ExpEngine::Calendar},
        {&schedule::Terms},
        {&schedule::GradingPeriods},
        {&schedule::Rooms},
        {&schedule::Periods},
        {&schedule::Tumbles},
        {&schedule::SpecialDayTumbles},
        {&schedule::BellSchedule},
        {&schedule::SpecialDayBellSchedule},
        {&schedule::Sections},
        {&schedule::SectionScheduleQuery, &ExpEngine::SectionSchedule},
        {&schedule::SectionStaff},
        {&staff::Faculty},
        {&staff::Department},
        {&staff::FacultyType},
        {&photos::Staff, &ExpEngine::StaffPhotos},
        {&attendance::Codes},
        {&attendance::Reasons},
    };
    return order;
}

const std::vector<ExportStep>& AttendanceUpdateOrder()
{
    static const std::vector<ExportStep> order = {
        {&attendance::Absences, &ExpEngine::StudentAbsense},
        {&attendance::LateArrivals, &ExpEngine::StudentLateArrival},
        {&attendance::EarlyDismissals, &ExpEngine::StudentEarlyDismissal},
        {&attendance::PeriodAbsences, &ExpEngine::StudentPeriodAbsense},
        {nullptr, &ExpEngine::CreateStudentDailyAttendanceFromDB},
        {nullptr, &ExpEngine::CreateStudentPeriodAttendanceFromDB},
    };
    return order;
}

const std::vector<const dataset::Dataset*>& RunContextQueries()
{
    static const std::vector<const dataset::Dataset*> queries = {&context::School, &context::SchoolYear,
                                                                 &context::Semesters};
    return queries;
}
