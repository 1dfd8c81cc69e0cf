/*
 * Generates a synthetic school database: GeneratorContext holds one Inserter per table, a seeded
 * rng, the generation date and three school years laid out around it. The constructor places the
 * years and computes day lists for the previous and current year; writeFixedData then writes code
 * tables, school years, courses, and for each school its rooms, staff, semesters, timetables and
 * calendar, filling the schools vector that later code reads through school(). Helpers such as
 * typicalPerson, insertPerson, insertAddress, enrol, scheduleStudent, gradesFor and attendanceFor
 * build individual records for other writers. Every random value comes from the one rng in call
 * order, so the same seed and the same sequence of calls give the same data.
 */
#include "GeneratorContext.h"

#include "SampleIds.h"

#include <algorithm>
#include <stdexcept>
#include <utility>

namespace sampledb {

namespace {

// Pools for rng.pick; some names hold non-ASCII letters or an apostrophe, so ordinary records also
// carry them.
const std::array maleNames{"James", "Liam", "Noah", "Oliver", "Elijah", "Lucas", "Mason", "Ethan", "Aiden",
                           "Mateo", "Daniel", "Henry", "Jackson", "Samuel", "David", "Joseph", "Carter", "Owen",
                           "Wyatt", "John", "Jack", "Luke", "Jayden", "Dylan", "Levi", "Isaac", "Gabriel",
                           "Anthony", "Julian", "Andrés", "Björn", "Kwame"};
const std::array femaleNames{"Olivia", "Emma", "Charlotte", "Amelia", "Ava", "Sophia", "Isabella", "Mia",
                             "Evelyn", "Harper", "Luna", "Camila", "Gianna", "Elizabeth", "Eleanor", "Ella",
                             "Abigail", "Sofia", "Avery", "Scarlett", "Emily", "Aria", "Penelope", "Chloe",
                             "Layla", "Mila", "Nora", "Hazel", "Zoë", "Renée", "Aisha", "Mei"};
const std::array lastNames{"Smith", "Johnson", "Williams", "Brown", "Jones", "Garcia", "Miller", "Davis",
                           "Rodriguez", "Martinez", "Hernandez", "Lopez", "Gonzalez", "Wilson", "Anderson",
                           "Thomas", "Taylor", "Moore", "Jackson", "Martin", "Lee", "Perez", "Thompson", "White",
                           "Harris", "Sanchez", "Clark", "Ramirez", "Lewis", "Robinson", "Walker", "Young",
                           "Allen", "King", "Wright", "Scott", "Torres", "Nguyen", "Hill", "Flores", "Green",
                           "Adams", "Nelson", "Baker", "Hall", "Rivera", "Campbell", "Mitchell", "Carter",
                           "Roberts", "Müller", "Núñez", "Kowalski", "O'Brien", "Schäfer", "Okafor"};
const std::array streets{"Main Street", "Oak Avenue", "Maple Drive", "Cedar Lane", "Elm Street", "Park Road",
                         "Washington Avenue", "Lake Shore Drive", "Hillside Terrace", "River Road", "Birch Way",
                         "Sunset Boulevard", "Church Street", "Mill Lane", "Orchard Court"};
const std::array cities{"Springfield", "Riverton", "Fairview", "Lakewood", "Greenville", "Milton", "Clayton"};
const std::array states{"NY", "NJ", "CT", "PA", "MA"};
const std::array hairColours{"Brown", "Black", "Blond", "Red", "Auburn"};
const std::array eyeColours{"Brown", "Blue", "Green", "Hazel", "Grey"};
const std::array employers{"Riverton Hospital", "City of Springfield", "Acme Logistics", "Fairview Bank",
                           "Self-employed", "Lakewood Public Library", "Greenville Foods"};
const std::array courseNames{"Algebra I", "Geometry", "Algebra II", "Pre-Calculus", "Calculus", "Statistics",
                             "English 9", "English 10", "American Literature", "British Literature", "Biology",
                             "Chemistry", "Physics", "Earth Science", "World History", "US History",
                             "Government", "Economics", "Spanish I", "Spanish II", "French I", "Mandarin I",
                             "Art", "Music", "Band", "Physical Education", "Health", "Computer Science",
                             "Reading", "Mathematics", "Science", "Social Studies"};

// Returns count decimal digits, each drawn with rng.below(10); count 0 gives an empty string.
std::string digits(Rng& rng, int count)
{
    std::string text;
    for (int i = 0; i < count; ++i)
        text += char('0' + rng.below(10));
    return text;
}

// Always in the form "(555) ddd-dddd".
std::string phone(Rng& rng)
{
    return "(555) " + digits(rng, 3) + "-" + digits(rng, 4);
}

// Writes a two-column code table of id and Text; the id column name varies because some tables use
// "id" and others "ID".
void insertCodes(Database& db, const char* table, const char* idColumn,
                 std::initializer_list<std::pair<int, const char*>> rows)
{
    Inserter insert(db, table, {idColumn, "Text"});
    for (const auto& [id, text] : rows)
        insert({id, text});
}

// Uses only the calendar year of the first day: a year starting in year Y gives "Y-(Y+1)".
std::string schoolYearText(const YearFrame& year)
{
    int y = 0, m = 0, d = 0;
    year.firstDay.toCivil(y, m, d);
    return std::to_string(y) + "-" + std::to_string(y + 1);
}

// Returns one DayInfo per date from firstDay through lastDay inclusive, so index i is the date
// firstDay + i, which dayInfo and writeCalendar rely on.
std::vector<DayInfo> computeDays(const YearFrame& year)
{
    std::vector<DayInfo> result;
    int rotation = 0;
    for (SampleDate date = year.firstDay; date <= year.lastDay(); date = date + 1) {
        // Week number counts from the year's first day, e.g. day offset 15 is in week 2.
        const int week = (date - year.firstDay) / 7;
        const int weekday = date.weekday();
        DayInfo info;
        const bool weekend = weekday >= 5;
        // Weekends and holidays are tested before special days, so a special week that fell on a
        // break week would be a day without school.
        const bool holiday = (week == calendar::holidayWeek && weekday == 0) || week == calendar::winterBreakWeek
                             || week == calendar::springBreakWeek;
        if (weekend || holiday) {
            info.kind = DayInfo::Kind::NoSchool;
        } else if ((week == calendar::specialWeek || week == calendar::secondSpecialWeek) && weekday == 2) {
            info.kind = DayInfo::Kind::Special;
            info.specialSlot = 0;
        } else if (week == calendar::specialNoRotationWeek && weekday == 4) {
            info.kind = DayInfo::Kind::Special;
            info.specialSlot = 1;
        } else {
            info.kind = DayInfo::Kind::School;
            // Only ordinary school days advance the rotation counter, so special days and holidays
            // do not use a rotation day; the numbers run 1 to rotationLength and then start over.
            info.rotationDay = rotation % calendar::rotationLength + 1;
            ++rotation;
        }
        result.push_back(info);
    }
    return result;
}

} // namespace

// Each Inserter is bound to one table and a column list; every row written through it is
// positional and must follow that order.
GeneratorContext::GeneratorContext(Database& database, const GeneratorOptions& opts)
    : db(database), options(opts), rng(opts.seed), today(opts.today),
      room(db, "Building_Room", {"ID", "Room", "Building_SchoolLevel_ID"}),
      photo(db, "Photo", {"ID", "Img_Data"}),
      address(db, "Address", {"ID", "UnitNumber", "StreetNumber", "StreetName", "Address2", "City", "State_ID",
                               "Zip", "PhoneNumber"}),
      person(db, "Person",
             {"ID", "FirstName", "MiddleName", "LastName", "isMale", "DOB", "Ethnicity_ID", "Email", "CellPhone",
              "Pager", "EmployerName", "DateArrivedInUSA", "OriginOfBirth", "Salutation_ID", "Nickname",
              "PrimaryLanguage_ID", "SecondaryLanguage_ID", "WorkPhoneNumber", "WorkPhoneNumberExtension",
              "FaxNumber", "Height", "Weight", "Hair", "Eyes", "MailingAddress_ID", "WorkAddress_ID", "Active",
              "Photo_ID"}),
      homeInfoRow(db, "Person_HomeInfo", {"ID", "Person_ID", "Address_ID", "StartDate", "EndDate"}),
      relationshipRow(db, "Person_Relationships",
                      {"ID", "Person1_ID", "Person2_ID", "Relationship_ID", "Custody_ID", "IsPickup", "Note",
                       "StartDate", "EndDate"}),
      student(db, "Student", {"ID", "Person_ID", "StudentID", "UniversalStudentID", "BusNumber", "isSpecialEd"}),
      enrolment(db, "StudentEnrollment",
                {"ID", "Student_ID", "Building_SchoolLevel_ID", "SchoolYear_ID", "StartDate", "EndDate",
                 "DiplomaType_ID", "Grade_ID", "HomeroomBuilding_Room_ID", "CounselorFaculty_ID"}),
      locker(db, "Locker", {"ID", "Number", "Combination"}),
      studentLocker(db, "StudentLocker", {"ID", "Student_ID", "Locker_ID", "StartDate", "EndDate"}),
      buildingLocker(db, "BuildingLocker",
                     {"ID", "Building_ID", "Name", "CycleNumber", "Combination1", "Combination2", "Combination3",
                      "Combination4", "Combination5"}),
      padlock(db, "StudentLockerPadlock", {"ID", "Student_ID", "BuildingLocker_ID", "IsPrimary"}),
      health(db, "Med_HealthInformation", {"id", "student_id", "med_condition_id", "text"}),
      immunization(db, "Med_Immunization", {"ID", "Student_Id", "Med_Imm_Type_Id", "DateGiven", "Note"}),
      visit(db, "Med_UnscheduledVisits", {"ID", "Student_Id", "Med_Care_Type_Id", "TimeIn", "Symptoms"}),
      physician(db, "Med_Physician",
                {"ID", "FirstName", "MiddleName", "LastName", "Address1", "Address2", "City", "State", "Zip",
                 "Phone"}),
      physicianLink(db, "Med_Physician_Link", {"ID", "Student_Id", "Physician_ID"}),
      discipline(db, "Student_Discipline",
                 {"ID", "IncidentDate", "Description", "OffenseLocationType_Id", "Faculty_Id", "WeaponType_ID",
                  "DuringSchoolHours"}),
      detail(db, "Student_DisciplineDetail",
             {"ID", "Student_Discipline_ID", "Person_ID", "Offender", "SeenDate", "ParentsNotified",
              "CounselorContacted", "ParentContacted", "ClassroomDetention", "WarningGiven"}),
      offense(db, "Student_DisciplineOffense", {"ID", "Student_Discipline_ID", "DisciplineType_ID"}),
      disposition(db, "Student_DisciplineDisposition", {"ID", "DispositionType_ID", "Duration", "DispositionPoints"}),
      dispositionLink(db, "Student_DisciplineDispositions",
                      {"ID", "Student_DisciplineDetail_ID", "Student_DisciplineDisposition_ID"}),
      disciplineDate(db, "Student_DisciplineDates",
                     {"ID", "Student_DisciplineDisposition_ID", "AssignedDate", "ServedDate", "AssignedEndTime"}),
      period(db, "Sch_Period", {"ID", "Name", "startTime", "endTime", "Building_SchoolLevel_ID", "SchoolYear_ID"}),
      specialType(db, "SpecialCycleDayType", {"ID", "CycleDayType", "Building_SchoolLevel_ID", "SchoolYear_ID"}),
      specialPeriod(db, "SpecialCycleDayPeriod",
                    {"ID", "SpecialCycleDayType_ID", "CycleDay", "Sch_Period_ID", "NewPeriodName", "StartTime",
                     "EndTime"}),
      calendarDay(db, "Sch_CalendarDay",
                  {"CalendarDate", "SchoolYear_ID", "Building_SchoolLevel_ID", "CycleDay", "SpecialCycleDayType_ID"}),
      masterSchedule(db, "Sch_MasterSchedule", {"ID", "Building_SchoolLevel_ID", "SchoolYear_ID"}),
      course(db, "Sch_Course", {"ID", "Name"}),
      section(db, "CourseSchedule",
              {"ID", "Sch_MasterSchedule_ID", "Sch_Course_ID", "Sch_Period_ID", "Building_Room_ID",
               "OfferedCycleDays", "SectionNumber"}),
      sectionSemester(db, "Sch_CourseSchedule_Semester", {"ID", "Sch_CourseSchedule_ID", "Semester_ID"}),
      studentSchedule(db, "Sch_StudentSchedule",
                      {"ID", "Student_ID", "sch_course_id", "Master_Schedule_ID", "WithdrawDate", "DropDate"}),
      facultySchedule(db, "Sch_FacultySchedule", {"ID", "Faculty_ID", "Sch_CourseSchedule_ID"}),
      gradingInterval(db, "Grade_GradingInterval",
                      {"ID", "DisplayText", "Name", "StartDate", "EndDate", "Building_SchoolLevel_ID",
                       "SchoolYear_ID"}),
      grade(db, "Grade_StudentCourseGrade",
            {"ID", "Student_ID", "Sch_CourseSchedule_ID", "Grade_GradingInterval_ID", "Score",
             "AlphaGradingScaleScore_ID"}),
      gradeComment(db, "Grade_StudentCourseGradeComment", {"ID", "Grade_StudentCourseGrade_ID", "Comment"}),
      faculty(db, "Faculty", {"ID", "Person_ID"}),
      facultyLink(db, "FacultyBuildingSchoolLevel",
                  {"ID", "Faculty_ID", "Building_SchoolLevel_ID", "StartDate", "EndDate"}),
      facultyDepartment(db, "Faculty_Department", {"ID", "Faculty_ID", "Department_ID", "StartDate", "EndDate"}),
      facultyType(db, "Faculty_FacultyType", {"ID", "Faculty_ID", "FacultyType_ID", "StartDate", "EndDate"}),
      absence(db, "Student_Absense",
              {"ID", "Student_Id", "DateAbsent", "AbsenteeReason_Id", "AttendanceHowExcused_ID"}),
      late(db, "Student_LateArrival", {"ID", "Student_Id", "TimeIn", "AbsenteeReason_Id", "AttendanceHowExcused_ID"}),
      early(db, "Student_EarlyDismissal",
            {"ID", "Student_Id", "TimeOut", "AbsenteeReason_Id", "AttendanceHowExcused_ID"}),
      periodAbsence(db, "Student_Period_Absense",
                    {"ID", "Student_Id", "DateAbsent", "Sch_CourseSchedule_Id", "AbsenteeReason_Id"}),
      sampleEdgeCase(db, "SampleEdgeCase", {"Name", "TableName", "RecordID", "CaseDate", "Note"})
{
    // Today always lies in week 32 of the current year's 36 school weeks, whatever the date: attendance
    // covers most of a year, the year's last weeks are still ahead, and every test date has a school year.
    currentYear.id = ids::currentYear;
    // Moves back to the Monday on or before today and then a fixed number of whole weeks, so
    // firstDay is always a Monday.
    currentYear.firstDay = today.mondayOnOrBefore() - calendar::weeksBeforeToday * 7;
    previousYear.id = ids::previousYear;
    // The other two years lie 52 weeks away, so they also start on a Monday; only the previous and
    // current years get day lists.
    previousYear.firstDay = currentYear.firstDay - 52 * 7;
    nextYear.id = ids::nextYear;
    nextYear.firstDay = currentYear.firstDay + 52 * 7;
    previousDays = computeDays(previousYear);
    currentDays = computeDays(currentYear);
}

// Searches the schools vector, which is empty until writeFixedData fills it, and throws
// std::logic_error for an unknown id.
SchoolData& GeneratorContext::school(int id)
{
    for (auto& s : schools)
        if (s.info.id == id)
            return s;
    throw std::logic_error("no school " + std::to_string(id));
}

const std::vector<DayInfo>& GeneratorContext::days(const YearFrame& year) const
{
    // Any year whose id is not the current year's gets the previous year's list, the next year
    // included.
    return year.id == ids::currentYear ? currentDays : previousDays;
}

DayInfo GeneratorContext::dayInfo(const YearFrame& year, SampleDate date) const
{
    const auto& all = days(year);
    // Day offset from the year's first day; dates before it or past the list's end give a
    // value-initialised DayInfo instead of reading out of range.
    const int index = date - year.firstDay;
    if (index < 0 || index >= int(all.size()))
        return {};
    return all[index];
}

// Order matters: code tables and school years first, then the course list that sections pick from,
// then for each school its rooms, then staff, since the timetable needs teachers and the calendar
// needs the special day types.
void GeneratorContext::writeFixedData()
{
    insertCodes(db, "DiplomaType", "ID", {{1, "Standard Diploma"}, {2, "Advanced Diploma"}, {3, "Certificate"}});
    insertCodes(db, "Grade", "ID",
                {{1, "K"}, {2, "01"}, {3, "02"}, {4, "03"}, {5, "04"}, {6, "05"}, {7, "06"}, {8, "07"},
                 {9, "08"}, {10, "09"}, {11, "10"}, {12, "11"}, {13, "12"}});
    insertCodes(db, "Ethnicity", "ID",
                {{1, "White"}, {2, "Black or African American"}, {3, "Hispanic or Latino"}, {4, "Asian"},
                 {5, "American Indian or Alaska Native"}, {6, "Two or More Races"}});
    insertCodes(db, "Simplex_Salutation", "ID", {{1, "Mr."}, {2, "Ms."}, {3, "Mrs."}, {4, "Dr."}});
    insertCodes(db, "Language", "ID",
                {{1, "English"}, {2, "Spanish"}, {3, "French"}, {4, "Mandarin"}, {5, "Arabic"}, {6, "Polish"}});
    {
        Inserter insert(db, "State", {"ID", "Text"});
        for (auto [id, text] : std::initializer_list<std::pair<const char*, const char*>>{
                 {"NY", "New York"}, {"NJ", "New Jersey"}, {"CT", "Connecticut"}, {"PA", "Pennsylvania"},
                 {"MA", "Massachusetts"}})
            insert({id, text});
    }
    {
        Inserter insert(db, "Relationship", {"ID", "Text", "AssumeStepSiblings"});
        // AssumeStepSiblings is "true" only for Mother and Father among these relationships.
        insert({ids::relationshipMother, "Mother", "true"});
        insert({ids::relationshipFather, "Father", "true"});
        insert({ids::relationshipGuardian, "Guardian", "false"});
        insert({ids::relationshipSibling, "Sibling", "false"});
        insert({ids::relationshipGrandparent, "Grandparent", "false"});
        insert({ids::relationshipFosterMother, "Foster Mother", "false"});
    }
    insertCodes(db, "Department", "ID",
                {{1, "Mathematics"}, {2, "English"}, {3, "Science"}, {4, "Social Studies"}, {5, "Arts"},
                 {6, "Physical Education"}, {7, "World Languages"}, {8, "Guidance"}});
    insertCodes(db, "FacultyType", "ID", {{1, "Teacher"}, {2, "Counselor"}, {3, "Administrator"}, {4, "Aide"}});
    insertCodes(db, "Med_Condition", "id",
                {{1, "Asthma"}, {2, "Peanut Allergy"}, {3, "Diabetes Type 1"}, {4, "Epilepsy"}, {5, "ADHD"},
                 {6, "Bee Sting Allergy"}});
    insertCodes(db, "Med_Condition_Type", "id", {{1, "Chronic"}, {2, "Allergy"}});
    insertCodes(db, "Med_Care_Type", "id",
                {{1, "Headache"}, {2, "Stomach Ache"}, {3, "Injury"}, {4, "Medication"}, {5, "Fever"}});
    insertCodes(db, "Med_Immunization_Type", "id",
                {{1, "MMR"}, {2, "DTaP"}, {3, "Polio"}, {4, "Hepatitis B"}, {5, "Varicella"}, {6, "Tdap"}});
    insertCodes(db, "WeaponType", "id", {{1, "Knife"}, {2, "Blunt Object"}, {3, "Other"}});
    insertCodes(db, "DispositionType", "id",
                {{1, "Detention"}, {2, "In-School Suspension"}, {3, "Out-of-School Suspension"},
                 {4, "Parent Conference"}});
    insertCodes(db, "OffenseLocationType", "ID",
                {{1, "Classroom"}, {2, "Hallway"}, {3, "Cafeteria"}, {4, "School Bus"}, {5, "Gymnasium"}});
    insertCodes(db, "DisciplineType", "ID",
                {{1, "Disruption"}, {2, "Fighting"}, {3, "Bullying"}, {4, "Tardiness"}, {5, "Dress Code"}});
    insertCodes(db, "Custody", "ID",
                {{ids::custodyFull, "Full"}, {ids::custodyJoint, "Joint"}, {ids::custodyVisitation, "Visitation"},
                 {ids::custodyNoRights, "No Rights"}});
    {
        Inserter insert(db, "CycleDayLookup", {"CycleDayInteger", "CycleDayString"});
        // Ids 2 to 6 hold the irregular lists that the edge-case sections use (spaces, a trailing
        // comma, empty, a leading comma); ids 1, 7 and 8 are the lists ordinary sections get.
        for (auto [id, text] : std::initializer_list<std::pair<int, const char*>>{
                 {1, "1,2,3,4,5,6"}, {2, "1,3"}, {3, "1, 3,5"}, {4, "1,3,"}, {5, ""}, {6, ",2"}, {7, "1,3,5"},
                 {8, "2,4,6"}})
            insert({id, text});
    }
    {
        Inserter insert(db, "Grade_Comment", {"ID", "Text"});
        // The same text appears under two codes, so a match on text is ambiguous for that comment.
        for (auto [id, text] : std::initializer_list<std::pair<const char*, const char*>>{
                 {"EX", ids::cannedCommentTwiceText}, {"EX2", ids::cannedCommentTwiceText},
                 {"GP", "Good progress"}, {"NI", "Needs improvement"}, {"MH", "Missing homework"},
                 {"PA", "A pleasure to have in class"}, {"TW", "Tests well"}, {"PC", "Participates in class"},
                 {ids::cannedCommentEmptyId, "See teacher's note"}})
            insert({id, text});
    }
    {
        // Codes with a null school apply everywhere; the others belong to one school, and
        // attendanceFor picks from the set of the student's school.
        Inserter insert(db, "AbsenteeReason", {"ID", "Text", "IsExcused", "Building_SchoolLevel_ID"});
        insert({ids::attendanceCodeWithoutSchool, "Excused", 1, nullptr});
        insert({2, "Unexcused", 0, nullptr});
        insert({3, "Illness", 1, ids::mainSchool});
        insert({4, "Tardy", 0, ids::mainSchool});
        insert({5, "Tardy Excused", 1, ids::mainSchool});
        insert({6, "Early Dismissal", 1, ids::mainSchool});
        insert({7, "Medical Appointment", 1, ids::mainSchool});
        insert({8, "Truant", 0, ids::mainSchool});
        insert({ids::attendanceCodeOtherSchool, "Field Trip", 1, ids::otherSchool});
        insert({10, "Illness", 1, ids::otherSchool});
        insert({11, "Tardy", 0, ids::otherSchool});
        insert({12, "Illness", 1, ids::thirdSchool});
        insert({13, "Tardy", 0, ids::thirdSchool});
    }
    insertCodes(db, "AttendanceHowExcused", "ID",
                {{1, "Parent Note"}, {2, "Phone Call"}, {3, "Doctor Note"}, {4, "Administrator"}});

    {
        Inserter insert(db, "SchoolYear", {"ID", "Text", "StartDate", "EndDate"});
        // One row per year with its year-start and year-end dates.
        for (const YearFrame* year : {&previousYear, &currentYear, &nextYear})
            insert({year->id, schoolYearText(*year), year->yearStart().iso(), year->yearEnd().iso()});
    }
    // Course ids are appended in name order, so courses[i] is courseNames[i]; the edge-case
    // sections use the first five.
    for (std::size_t i = 0; i < courseNames.size(); ++i) {
        courses.push_back(courseId());
        course({courses.back(), courseNames[i]});
    }

    for (const SchoolInfo& info : {SchoolInfo{ids::mainSchool, "Ardentis High School", 10, 13, 70},
                                   SchoolInfo{ids::otherSchool, "Ardentis Middle School", 7, 9, 20},
                                   SchoolInfo{ids::thirdSchool, "Riverside Elementary School", 1, 6, 10}})
        schools.emplace_back().info = info;
    Inserter buildingRow(db, "Building", {"ID", "Text"});
    Inserter schoolLevel(db, "Building_SchoolLevel", {"ID", "Building_ID", "Text"});
    Inserter semester(db, "Semester",
                      {"ID", "Text", "StartDate", "EndDate", "Building_SchoolLevel_ID", "SchoolYear_ID"});
    for (auto& s : schools) {
        // Integer division, e.g. 1000 students at share 70 give 700.
        s.expectedStudents = options.students * s.info.share / 100;
        buildingRow({s.info.id, s.info.name});
        schoolLevel({s.info.id, s.info.id, s.info.name});
        const char prefix = s.info.id == ids::mainSchool ? 'H' : s.info.id == ids::otherSchool ? 'M' : 'E';
        // At least 12 rooms; with 700 expected students: 700 * 7 / 25 = 196, / 6 = 32, + 6 gives
        // 38. Room r is named prefix + (101 + (r / 20) * 100 + r % 20): r = 0 is "H101", r = 19
        // "H120", r = 20 "H201".
        const int roomCount = std::max(12, s.expectedStudents * 7 / 25 / 6 + 6);
        for (int r = 0; r < roomCount; ++r) {
            s.rooms.push_back(roomId());
            room({s.rooms.back(), std::string(1, prefix) + std::to_string(101 + (r / 20) * 100 + r % 20), s.info.id});
        }
        writeStaff(s);
        // Only the previous and current years get semesters, a timetable and a calendar; the next
        // year has a SchoolYear row only.
        for (auto [year, data] : {std::pair{&previousYear, &s.previous}, std::pair{&currentYear, &s.current}}) {
            for (int t = 0; t < 2; ++t) {
                data->semesters[t] = semesterId();
                semester({data->semesters[t], t == 0 ? "Semester 1" : "Semester 2", year->semesterStart(t).iso(),
                          year->semesterEnd(t).iso(), s.info.id, year->id});
            }
            const bool current = year == &currentYear;
            // The current year gets at least 16 sections, e.g. 700 students give (4900 + 24) / 25
            // = 196; the previous year gets 8.
            writeYearTimetable(s, *year, *data, current ? std::max(16, (s.expectedStudents * 7 + 24) / 25) : 8);
            writeCalendar(s.info.id, *year, *data);
        }
    }
}

void GeneratorContext::writeStaff(SchoolData& s)
{
    // One staff member per 20 expected students, rounded up, with at least 2; e.g. 700 gives 35.
    const int count = std::max(2, (s.expectedStudents + 19) / 20);
    for (int i = 0; i < count; ++i) {
        const bool male = rng.percent(45);
        // The person id comes from personId(), separate from the faculty id allocated below.
        PersonRow row = typicalPerson(personId(), male, rng.between(25, 64));
        row.salutation = male ? 1 : rng.between(2, 3);
        row.photo = rng.percent(90) ? Value(insertPhoto(rng.percent(50) ? 1 : 0)) : Value();
        insertPerson(row);
        const long long id = facultyId();
        faculty({id, row.id});
        // The link starts a whole number of 365-day steps, 0 to 12, before the year start.
        const std::string since = (currentYear.yearStart() - 365 * rng.between(0, 12)).iso();
        facultyLink({facultyLinkId(), id, s.info.id, since, nullptr});
        // Members 9, 19, 29 and so on are counselors in department 8 with type 2; member 0 is type
        // 3 but still goes to the teachers list, so teachers is never empty.
        const bool counselor = i % 10 == 9;
        facultyDepartment({facultyDepartmentId(), id, counselor ? 8 : rng.between(1, 7), since, nullptr});
        facultyType({facultyTypeId(), id, counselor ? 2 : (i == 0 ? 3 : 1), since, nullptr});
        (counselor ? s.counselors : s.teachers).push_back(id);
    }
}

void GeneratorContext::writeYearTimetable(SchoolData& s, const YearFrame& year, SchoolYearData& data,
                                          int sectionCount)
{
    const bool mainCurrent = s.info.id == ids::mainSchool && year.id == ids::currentYear;
    // The main school's current year uses fixed ids from the ids namespace so edge cases can refer
    // to them; all others come from counters.
    data.masterSchedule = mainCurrent ? ids::masterScheduleMainCurrent : masterScheduleId();
    masterSchedule({data.masterSchedule, s.info.id, year.id});

    for (int p = 0; p < 8; ++p) {
        data.periods.push_back(periodId());
        // Eight 50-minute periods every 55 minutes from 8:00; period 8 starts at 480 + 385 = 865
        // minutes, 14:25, and ends 15:15.
        const int start = 8 * 60 + p * 55;
        period({data.periods.back(), "Period " + std::to_string(p + 1), timeOfDay(start / 60, start % 60),
                timeOfDay((start + 50) / 60, (start + 50) % 60), s.info.id, year.id});
    }
    for (int slot = 0; slot < 2; ++slot) {
        // Slot 0 is the type with rotation entries and slot 1 the one that lacks them in the main
        // school's current year.
        data.specialTypes[slot] = mainCurrent ? (slot == 0 ? ids::specialDayWithRotation : ids::specialDayNoRotation)
                                              : specialTypeId();
        specialType({data.specialTypes[slot], slot == 0 ? "Early Release" : "Assembly Schedule", s.info.id, year.id});
        if (mainCurrent && slot == 1)
            continue; // the special day whose type has no rotation entry
        for (int p = 0; p < 8; ++p) {
            // Slot 0 runs 30-minute periods every 35 minutes under CycleDay "2" (the last 12:05 to
            // 12:35); slot 1 runs 40-minute periods every 45 minutes under CycleDay "4"; each row
            // renames its period "01" to "08".
            const int start = 8 * 60 + p * (slot == 0 ? 35 : 45);
            const int length = slot == 0 ? 30 : 40;
            specialPeriod({specialPeriodId(), data.specialTypes[slot], slot == 0 ? "2" : "4", data.periods[p],
                           "0" + std::to_string(p + 1), timeOfDay(start / 60, start % 60),
                           timeOfDay((start + length) / 60, (start + length) % 60)});
        }
    }
    static constexpr std::array quarterNames{"Quarter 1", "Quarter 2", "Quarter 3", "Quarter 4"};
    for (int q = 0; q < 4; ++q) {
        data.gradingIntervals[q] = gradingIntervalId();
        gradingInterval({data.gradingIntervals[q], "Q" + std::to_string(q + 1), quarterNames[q],
                         year.quarterStart(q).iso(), year.quarterEnd(q).iso(), s.info.id, year.id});
    }

    // Sections are dealt round-robin over the eight periods; scheduleStudent reads them per period
    // from sectionsByPeriod.
    data.sectionsByPeriod.assign(8, {});
    const auto& teachers = s.teachers;
    for (int i = 0; i < sectionCount; ++i) {
        const int p = i % 8;
        const long long id = sectionId();
        // Day list 1 for about 70 percent of sections, otherwise list 7 or 8 with even odds.
        const int dayList = rng.percent(70) ? 1 : rng.percent(50) ? 7 : 8;
        section({id, data.masterSchedule, rng.pick(courses), data.periods[p], rng.pick(s.rooms), dayList,
                 std::to_string(1 + i / 8)});
        const int semesters = rng.below(10); // 0-7: the whole year, 8: first semester, 9: second
        for (int t = 0; t < 2; ++t)
            if (semesters < 8 || semesters - 8 == t)
                sectionSemester({sectionSemesterId(), id, data.semesters[t]});
        // Teachers are assigned in turn by index, wrapping around the list.
        facultySchedule({facultyScheduleId(), teachers[i % teachers.size()], id});
        data.sectionsByPeriod[p].push_back(id);
    }
}

// Writes one calendar row per day of the year's list, so the calendar covers the same dates as
// computeDays.
void GeneratorContext::writeCalendar(int schoolId, const YearFrame& year, const SchoolYearData& data)
{
    const auto& all = days(year);
    for (std::size_t i = 0; i < all.size(); ++i) {
        const DayInfo& day = all[i];
        const std::string date = (year.firstDay + int(i)).iso();
        switch (day.kind) {
        // No-school days have an empty CycleDay, school days their rotation number, and special
        // days "0" plus the special type of their slot.
        case DayInfo::Kind::NoSchool: calendarDay({date, year.id, schoolId, "", nullptr}); break;
        case DayInfo::Kind::School:
            calendarDay({date, year.id, schoolId, std::to_string(day.rotationDay), nullptr});
            break;
        case DayInfo::Kind::Special:
            calendarDay({date, year.id, schoolId, "0", data.specialTypes[day.specialSlot]});
            break;
        }
    }
}

// Draws from the shared rng in a fixed sequence; adding, removing or reordering a draw changes
// every record generated after it for the same seed.
GeneratorContext::PersonRow GeneratorContext::typicalPerson(long long id, bool male, int ageYears)
{
    PersonRow row;
    row.id = id;
    row.firstName = male ? rng.pick(maleNames) : rng.pick(femaleNames);
    row.middleName = rng.percent(60) ? Value(male ? rng.pick(maleNames) : rng.pick(femaleNames)) : Value();
    row.lastName = rng.pick(lastNames);
    row.isMale = male ? 1 : 0;
    // Age in 365-day years plus 0 to 364 extra days before today.
    row.dob = (today - ageYears * 365 - rng.below(365)).iso();
    row.ethnicity = rng.between(1, 6);
    if (rng.percent(60))
        row.email = std::string(row.firstName.text.substr(0, 1)) + "." + std::to_string(id) + "@example.org";
    if (rng.percent(50))
        row.cellPhone = phone(rng);
    if (rng.percent(5))
        row.pager = phone(rng);
    // Employer, and below the work phone, are only drawn for adults, so a person under 18 has
    // neither.
    if (ageYears >= 18 && rng.percent(70))
        row.employer = rng.pick(employers);
    if (rng.percent(10)) {
        row.arrivedInUsa = (today - rng.between(200, 4000)).iso();
        row.originOfBirth = rng.pick(std::array{"Mexico", "Poland", "China", "Nigeria", "Germany", "Brazil"});
    }
    row.salutation = male ? 1 : 2;
    if (rng.percent(10))
        row.nickname = male ? "Buddy" : "Sunny";
    row.language = rng.percent(85) ? 1 : rng.between(2, 6);
    if (rng.percent(15))
        row.secondLanguage = rng.between(1, 6);
    if (ageYears >= 18 && rng.percent(60)) {
        row.workPhone = phone(rng);
        if (rng.percent(40))
            row.workPhoneExtension = std::to_string(rng.between(10, 999));
    }
    if (rng.percent(5))
        row.fax = phone(rng);
    // Height is feet 4 to 6 and inches 0 to 11, like 5'7", and weight 70 to 230 lb.
    row.height = std::to_string(rng.between(4, 6)) + "'" + std::to_string(rng.between(0, 11)) + "\"";
    row.weight = std::to_string(rng.between(70, 230)) + " lb";
    row.hair = rng.pick(hairColours);
    row.eyes = rng.pick(eyeColours);
    row.active = "True";
    return row;
}

void GeneratorContext::insertPerson(const PersonRow& r)
{
    // The field order here must match the column list of the person Inserter.
    person({r.id, r.firstName, r.middleName, r.lastName, r.isMale, r.dob, r.ethnicity, r.email, r.cellPhone,
            r.pager, r.employer, r.arrivedInUsa, r.originOfBirth, r.salutation, r.nickname, r.language,
            r.secondLanguage, r.workPhone, r.workPhoneExtension, r.fax, r.height, r.weight, r.hair, r.eyes,
            r.mailingAddress, r.workAddress, r.active, r.photo});
}

long long GeneratorContext::insertAddress(bool withUnit)
{
    const long long id = addressId();
    // With a unit the number looks like "Apt 12C" (1 to 30 and a letter A to D); without one it is
    // an empty string, not null. About 5 percent get "Building B" as a second line.
    address({id, withUnit ? Value("Apt " + std::to_string(rng.between(1, 30)) + char('A' + rng.below(4))) : Value(""),
             std::to_string(rng.between(1, 9999)), rng.pick(streets), rng.percent(5) ? Value("Building B") : Value(),
             rng.pick(cities), rng.pick(states), digits(rng, 5), phone(rng)});
    return id;
}

long long GeneratorContext::insertPhoto(int format)
{
    const long long id = photoId();
    // The turn counter advances on every call whatever the format, and selects which pooled image
    // of that format is used.
    const std::size_t turn = std::size_t(photoFormatTurn++);
    // Format 1 picks JPEG, 2 BMP and any other value PNG; the row gets the address of bytes held
    // by the pool.
    const PhotoPool::Bytes& bytes = format == 1 ? photos.jpeg(turn) : format == 2 ? photos.bmp(turn) : photos.png(turn);
    photo({id, &bytes});
    return id;
}

void GeneratorContext::insertStudent(long long studentIdValue, long long personIdValue, std::string number)
{
    // UniversalStudentID adds 900000000 to the id, e.g. 3 gives "US900000003"; about 80 percent
    // get a bus number 1 to 40 and 12 percent are special education.
    student({studentIdValue, personIdValue, std::move(number), "US" + std::to_string(900000000 + studentIdValue),
             rng.percent(80) ? Value(std::to_string(rng.between(1, 40))) : Value(), rng.percent(12) ? 1 : 0});
}

long long GeneratorContext::enrol(long long studentIdValue, int schoolId, Value start, Value end)
{
    const SchoolData& s = school(schoolId);
    const long long id = enrolmentId();
    // The grade id is drawn between the school's low and high grade inclusive; the enrolment is
    // always in the current school year.
    const int gradeId = rng.between(s.info.lowGrade, s.info.highGrade);
    // Only main-school enrolments get a diploma type (1 for about 90 percent, else 2); the
    // counselor is null when the school has none.
    enrolment({id, studentIdValue, schoolId, ids::currentYear, std::move(start), std::move(end),
               schoolId == ids::mainSchool ? Value(rng.percent(90) ? 1 : 2) : Value(), gradeId, rng.pick(s.rooms),
               s.counselors.empty() ? Value() : Value(rng.pick(s.counselors))});
    return id;
}

void GeneratorContext::homeInfo(long long personIdValue, long long addressIdValue, Value start, Value end)
{
    homeInfoRow({homeInfoId(), personIdValue, addressIdValue, std::move(start), std::move(end)});
}

void GeneratorContext::relate(long long person1, long long person2, int relationshipId, Value custody,
                              Value start, Value end)
{
    // The parameter relationshipId hides the member, so this-> is needed to allocate the row id;
    // siblings get IsPickup 0, everyone else 1, and about 10 percent get a note.
    relationshipRow({this->relationshipId(), person1, person2, relationshipId, std::move(custody),
                     relationshipId == ids::relationshipSibling ? 0 : 1,
                     rng.percent(10) ? Value("Call the cell phone first") : Value(), std::move(start),
                     std::move(end)});
}

void GeneratorContext::edgeCase(const std::string& name, const std::string& table, const Value& id,
                                const Value& date, const std::string& note)
{
    // Integer ids are turned into text so RecordID always holds text; null and text values pass
    // through unchanged.
    Value idText = id.kind == Value::Kind::Integer ? Value(std::to_string(id.integer)) : id;
    sampleEdgeCase({name, table, idText, date, note});
}

std::vector<long long> GeneratorContext::scheduleStudent(long long studentIdValue, const SchoolData& s)
{
    // Shuffles the eight period indexes by swapping from the end, then takes the first six to
    // eight, so a student gets at most one section per period.
    std::array<int, 8> order{0, 1, 2, 3, 4, 5, 6, 7};
    for (int i = 7; i > 0; --i)
        std::swap(order[i], order[rng.below(i + 1)]);
    const int count = rng.between(6, 8);
    std::vector<long long> chosen;
    for (int i = 0; i < count; ++i) {
        const auto& candidates = s.current.sectionsByPeriod[order[i]];
        // A period without sections is skipped, so the count taken can fall below six.
        if (candidates.empty())
            continue;
        const long long sectionIdValue = rng.pick(candidates);
        const bool withdrawn = rng.percent(3);
        Value withdraw, drop;
        // About 3 percent are withdrawn with the same withdraw and drop date, from 5 days after
        // the first day to 5 days before the week of today's start; withdrawn sections are left
        // out of the returned list.
        if (withdrawn) {
            const SampleDate when = currentYear.firstDay + rng.between(5, calendar::weeksBeforeToday * 7 - 5);
            withdraw = when.iso();
            drop = when.iso();
        }
        studentSchedule({studentScheduleId(), studentIdValue, sectionIdValue, s.current.masterSchedule, withdraw, drop});
        if (!withdrawn)
            chosen.push_back(sectionIdValue);
    }
    return chosen;
}

void GeneratorContext::gradesFor(long long studentIdValue, long long sectionIdValue, const SchoolYearData& year)
{
    static constexpr std::array cannedTexts{ids::cannedCommentTwiceText, "Good progress", "Needs improvement",
                                            "Missing homework", "A pleasure to have in class", "Tests well",
                                            "Participates in class"};
    for (int q = 0; q < 4; ++q) {
        // Writes one grade per quarter that has started by today, judged by the current year's
        // quarter dates even when year is another year's data.
        if (currentYear.quarterStart(q) > today)
            break;
        const long long id = gradeId();
        const int score = rng.between(110, 200);
        // Scores 110 to 200 are halved to 55.0 to 100.0; e.g. 170 gives 85.0 and scale id 2, since
        // 170 is below 180 but at least 160.
        const int alpha = score >= 180 ? 1 : score >= 160 ? 2 : score >= 140 ? 3 : score >= 130 ? 4 : 5;
        grade({id, studentIdValue, sectionIdValue, year.gradingIntervals[q], score / 2.0, alpha});
        if (rng.percent(15))
            gradeComment({gradeCommentId(), id,
                          rng.percent(10) ? Value("Talk to me after class") : Value(rng.pick(cannedTexts))});
    }
}

void GeneratorContext::attendanceFor(long long studentIdValue, const SchoolData& s,
                                     const std::vector<long long>& sections, SampleDate from, SampleDate until)
{
    const bool main = s.info.id == ids::mainSchool;
    // The main school uses its own reason codes; other schools use only codes 1 and 2, which
    // belong to no school.
    const std::array<int, 5> absenceCodes = main ? std::array{1, 2, 3, 7, 8} : std::array{1, 2, 1, 2, 1};
    const int lateCode = main ? 4 : s.info.id == ids::otherSchool ? 11 : 13;
    const int illness = s.info.id == ids::otherSchool ? 10 : 12;
    // Clamps the range to the current year's first day and to today, so no record lies in the
    // future.
    from = std::max(from, currentYear.firstDay);
    until = std::min(until, today);
    for (SampleDate date = from; date <= until; date = date + 1) {
        // Special days are not skipped, only days without school.
        if (dayInfo(currentYear, date).kind == DayInfo::Kind::NoSchool)
            continue;
        // One draw out of 1000 per school day: below 50 an absence (5 percent), 50 to 69 a late
        // arrival, 70 to 79 an early dismissal, and 80 to 109 a period absence when the student
        // has sections.
        const int roll = rng.below(1000);
        if (roll < 50) {
            // About 3 percent of each kind have a null reason; outside the main school an absence
            // is the school's illness code or code 1 with even odds.
            const Value code = rng.percent(3) ? Value() : Value(main ? rng.pick(absenceCodes) : rng.percent(50) ? illness : 1);
            absence({absenceId(), studentIdValue, date.iso(), code, rng.percent(60) ? Value(rng.between(1, 4)) : Value()});
        } else if (roll < 70) {
            const Value code = rng.percent(3) ? Value() : Value(main && rng.percent(40) ? 5 : lateCode);
            // Late arrivals fall between 8:05 and 8:59; the main school uses code 5 for about 40
            // percent of them.
            late({lateId(), studentIdValue, date.at(8, rng.between(5, 59)), code, rng.percent(30) ? Value(1) : Value()});
        } else if (roll < 80) {
            const Value code = rng.percent(3) ? Value() : Value(main ? rng.between(6, 7) : 1);
            // Early dismissals fall between 10:00 and 14:59.
            early({earlyId(), studentIdValue, date.at(rng.between(10, 14), rng.between(0, 59)), code,
                   rng.percent(50) ? Value(rng.between(1, 3)) : Value()});
        } else if (roll < 110 && !sections.empty()) {
            const Value code = rng.percent(3) ? Value() : Value(main ? rng.pick(std::array{2, 3, 8}) : 2);
            // The period absence names one of the student's active sections at random.
            periodAbsence({periodAbsenceId(), studentIdValue, date.iso(), rng.pick(sections), code});
        }
    }
}

} // namespace sampledb
