#include "engine/ExportOrder.h"

#include "engine/ExpEngine.h"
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
        {&students::Demographics},
        {&students::HomeAddress},
        {&students::MailingAddress},
        {&students::WorkAddress},
        {&students::Lockers},
        {&students::Lockers2},
    };
    return order;
}

const std::vector<ExportStep>& AttendanceUpdateOrder()
{
    static const std::vector<ExportStep> order = {};
    return order;
}
