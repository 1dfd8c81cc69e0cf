/*
 * Writes the fixed set of awkward records that exports and tests must handle, on top of the bulk
 * data, and registers the date-dependent ones in the SampleEdgeCase table so tests can look them
 * up by name. Every record goes through GeneratorContext's table writers and helpers, with ids
 * taken mostly from the ids namespace rather than from counters, so tests can name them. The
 * function needs writeFixedData to have run first: it reads the main school's periods, rooms,
 * semesters, grading intervals, teachers and master schedule, and uses the current year's day list
 * to find recent school days. Students are created by small lambdas that build a typical person,
 * let the caller override fields, insert the person and student rows under one shared id, and
 * usually enrol them.
 */
#include "GeneratorContext.h"
#include "SampleIds.h"

#include <functional>

namespace sampledb {

namespace {

using namespace ids;

// Builds a six-digit student number by offsetting the id, e.g. id 3 gives "100003" and id 41 gives
// "100041".
std::string studentNumber(int id)
{
    return std::to_string(100000 + id);
}

} // namespace

void GeneratorContext::writeEdgeCases()
{
    // These dates all derive from the generation date, so the edge cases move with --today; since
    // is 900 days before the current year's start and serves as an open-ended start date for links
    // and relationships.
    const SampleDate yesterday = today - 1;
    const SampleDate firstDay = currentYear.firstDay;
    const std::string since = (currentYear.yearStart() - 900).iso();
    SchoolData& main = school(mainSchool);

    // The last two school days before today carry the attendance edge cases.
    SampleDate lastSchoolDay = today - 1;
    // Steps back one day at a time until dayInfo reports an ordinary school day, skipping
    // weekends, holidays and special days.
    while (dayInfo(currentYear, lastSchoolDay).kind != DayInfo::Kind::School)
        lastSchoolDay = lastSchoolDay - 1;
    // Starts one day before lastSchoolDay, so the two found days are always different.
    SampleDate schoolDayBefore = lastSchoolDay - 1;
    while (dayInfo(currentYear, schoolDayBefore).kind != DayInfo::Kind::School)
        schoolDayBefore = schoolDayBefore - 1;

    // Uses the same value as person id and student id, makes every student 15 years old, and runs
    // adjust before the insert so the lambda's fields replace the random ones.
    auto addStudent = [&](int id, bool male, std::string number, const std::function<void(PersonRow&)>& adjust) {
        PersonRow row = typicalPerson(id, male, 15);
        adjust(row);
        insertPerson(row);
        insertStudent(id, id, std::move(number));
    };
    // A student enrolled at the main school from its first day, without an end.
    auto enrolledStudent = [&](int id, bool male, std::string number, const std::function<void(PersonRow&)>& adjust) {
        addStudent(id, male, std::move(number), adjust);
        // A null end date leaves the enrolment open.
        enrol(id, mainSchool, firstDay.iso(), nullptr);
    };
    // Sex comes from parity (even ids are male), the number from studentNumber, and adjust does
    // nothing, so only the random typical fields apply.
    auto plainStudent = [&](int id, int schoolId) {
        addStudent(id, id % 2 == 0, studentNumber(id), [](PersonRow&) {});
        enrol(id, schoolId, firstDay.iso(), nullptr);
    };

    // Enrolment dates.
    addStudent(studentEnrolmentEndedYesterday, true, studentNumber(1), [](PersonRow&) {});
    // The enrolment ends exactly on yesterday, so a check of enrolment on today must exclude this
    // student.
    enrol(studentEnrolmentEndedYesterday, mainSchool, firstDay.iso(), yesterday.iso());
    addStudent(studentEnrolmentEndsToday, false, studentNumber(2), [](PersonRow&) {});
    // The end date equals today, the boundary where an inclusive check still counts the student as
    // enrolled.
    enrol(studentEnrolmentEndsToday, mainSchool, firstDay.iso(), today.iso());
    addStudent(studentEnrolmentStartsTomorrow, true, studentNumber(4), [](PersonRow&) {});
    // Starts the day after today and has no end, so the student is not yet enrolled on the
    // generation date.
    enrol(studentEnrolmentStartsTomorrow, mainSchool, (today + 1).iso(), nullptr);
    plainStudent(studentOtherSchoolOnly, otherSchool);
    // Two open enrolments at the main school for one student, the second starting a week after the
    // first day.
    enrolledStudent(studentTwoEnrolments, false, studentNumber(6), [](PersonRow&) {});
    enrol(studentTwoEnrolments, mainSchool, (firstDay + 7).iso(), nullptr);

    // The complete student: three addresses (home with an empty unit number), a work phone with an
    // extension, a locker, the schedule and grade edge rows, and a PNG photo named by the student number.
    const long long home = addressId();
    // The unit number is an empty string, not null, while Address2 is null; both cases reach the
    // Address row.
    address({home, "", "42", "Main Street", nullptr, "Springfield", "NY", "12345", "(555) 010-0003"});
    // insertAddress(false) also writes an empty unit number; this address becomes a home that
    // ended yesterday.
    const long long oldHome = insertAddress(false);
    const long long mailing = addressId();
    address({mailing, "Apt 5", "7", "Post Office Road", "PO Box 77", "Springfield", "NY", "12345", "(555) 010-1003"});
    const long long work = addressId();
    address({work, "Suite 200", "1", "Commerce Plaza", nullptr, "Riverton", "NJ", "07001", "(555) 010-2003"});
    enrolledStudent(studentComplete, false, studentNumber(3), [&](PersonRow& row) {
        row.firstName = "Clara";
        row.middleName = "Jane";
        row.lastName = "Complete";
        row.workPhone = "(555) 010-0033";
        row.workPhoneExtension = "12";
        row.mailingAddress = mailing;
        row.workAddress = work;
        // Format 0 selects the PNG pool in insertPhoto.
        row.photo = insertPhoto(0);
    });
    homeInfo(studentComplete, home, since, nullptr);
    // A second home-info row that ended yesterday, so only the first should count as the current
    // home.
    homeInfo(studentComplete, oldHome, since, yesterday.iso());
    const long long lockerId3 = lockerId();
    locker({lockerId3, "L-0003", "12-34-56"});
    studentLocker({studentLockerId(), studentComplete, lockerId3, firstDay.iso(), nullptr});

    // Sections with unusual day lists, all in the main school's current master schedule.
    for (int i = 0; i < 5; ++i) {
        const int id = sectionDays13 + i;
        section({id, masterScheduleMainCurrent, courses[i], main.current.periods[i], main.rooms[0], 2 + i,
                 "E" + std::to_string(id)});
        sectionSemester({sectionSemesterId(), id, main.current.semesters[0]});
        facultySchedule({facultyScheduleId(), facultyEmptyMiddleName, id});
    }
    // Columns are ID, student, section, master schedule, WithdrawDate and DropDate: this row has
    // WithdrawDate yesterday and no DropDate.
    studentSchedule({scheduleWithdrawnYesterday, studentComplete, sectionDays1Space35, masterScheduleMainCurrent,
                     yesterday.iso(), nullptr});
    studentSchedule({scheduleWithdrawnToday, studentComplete, sectionDays13Trailing, masterScheduleMainCurrent,
                     today.iso(), nullptr});
    // The opposite case: WithdrawDate null and only a DropDate ten days ago.
    studentSchedule({scheduleDropDateOnly, studentComplete, sectionDays13, masterScheduleMainCurrent, nullptr,
                     (today - 10).iso()});
    // Score 88.5 with a null alphabetic scale id.
    grade({gradeWithoutAlphaScale, studentComplete, sectionDays13, main.current.gradingIntervals[0], 88.5, nullptr});
    gradeComment({gradeCommentNoMatch, gradeWithoutAlphaScale, "Matches no canned comment"});
    // cannedCommentTwiceText is stored in Grade_Comment under two codes, so a lookup of this text
    // finds two canned comments.
    gradeComment({gradeCommentTwoMatches, gradeWithoutAlphaScale, cannedCommentTwiceText});
    // A grade in last year's sections, which no export of the current year shows.
    grade({gradeId(), studentComplete, main.previous.sectionsByPeriod[0][0], main.previous.gradingIntervals[0], 75.0, 3});

    // Names and person fields.
    enrolledStudent(studentControlCharacters, true, studentNumber(7), [](PersonRow& row) {
        // Tab, line feed, embedded double quotes and CR LF, to exercise quoting and escaping in
        // text output.
        row.firstName = "Tab\tbed";
        row.middleName = "Line\nBreak";
        row.lastName = "\"Quoted\" Name";
        row.nickname = "Carriage\r\nReturn";
    });
    enrolledStudent(studentONeilNonAscii, false, studentNumber(8), [](PersonRow& row) {
        row.firstName = "Zoë";
        row.middleName = "Łucja-Ærøskøbing";
        row.lastName = "O'Neil";
        row.nickname = "Zo'";
    });
    // Appends the 16-character chunk 19 times (304 characters), then cuts to exactly 300.
    enrolledStudent(studentLongTexts, true, studentNumber(9), [](PersonRow& row) {
        std::string longName;
        while (longName.size() < 300)
            longName += "Verylonglastname";
        row.lastName = longName.substr(0, 300);
        std::string longNickname;
        // Appends the 27-character sentence 75 times (2025 characters), then cuts to exactly 2000.
        while (longNickname.size() < 2000)
            longNickname += "A very long nickname text. ";
        row.nickname = longNickname.substr(0, 2000);
    });
    enrolledStudent(studentNullDates, false, studentNumber(10), [](PersonRow& row) {
        const Value keepFirst = row.firstName, keepLast = row.lastName;
        // Resets the row to a default PersonRow, so every field except id and the two names, DOB
        // included, loses the value typicalPerson drew.
        row = PersonRow{};
        row.id = studentNullDates;
        row.firstName = keepFirst;
        row.lastName = keepLast;
    });
    enrolledStudent(studentWorkPhoneNoExtension, true, studentNumber(11), [](PersonRow& row) {
        // typicalPerson sets no work phone for a 15-year-old, so these two fields come only from
        // this lambda.
        row.workPhone = "(555) 010-0011";
        row.workPhoneExtension = Value();
    });

    // Building lockers: cycle numbers 0, 3 and 7, and a padlock that is not the primary one.
    for (auto [id, cycle, primary] : {std::tuple{studentLockerCycle0, 0, 1}, std::tuple{studentLockerCycle3, 3, 1},
                                      std::tuple{studentLockerCycle7, 7, 1}, std::tuple{studentNonPrimaryPadlock, 1, 0}}) {
        plainStudent(id, mainSchool);
        const long long lockerIdValue = buildingLockerId();
        const std::string n = std::to_string(id);
        // The locker name and its five combinations carry the student id, e.g. "B-" + id and "C1-"
        // + id.
        buildingLocker({lockerIdValue, mainSchool, "B-" + n, cycle, "C1-" + n, "C2-" + n, "C3-" + n, "C4-" + n,
                        "C5-" + n});
        padlock({padlockId(), id, lockerIdValue, primary});
    }

    // Siblings: one in this school, one in another school.
    plainStudent(studentWithSiblings, mainSchool);
    plainStudent(siblingInThisSchool, mainSchool);
    plainStudent(siblingInOtherSchool, otherSchool);
    for (int sibling : {siblingInThisSchool, siblingInOtherSchool}) {
        // Each sibling link is written in both directions with null custody; relate gives sibling
        // rows IsPickup 0.
        relate(studentWithSiblings, sibling, relationshipSibling, nullptr, since, nullptr);
        relate(sibling, studentWithSiblings, relationshipSibling, nullptr, since, nullptr);
    }

    // Two pairs of students sharing a mother: through a relationship that assumes step-siblings and
    // through one that does not.
    auto contact = [&](int id, bool male, Value active) {
        PersonRow row = typicalPerson(id, male, 40);
        row.active = std::move(active);
        const long long contactHome = insertAddress(rng.percent(50));
        row.mailingAddress = contactHome;
        row.workAddress = insertAddress(true);
        insertPerson(row);
        homeInfo(id, contactHome, since, nullptr);
    };
    // Mother has AssumeStepSiblings "true" and Foster Mother "false" in the Relationship table,
    // which gives the two pairs different step-sibling behaviour.
    contact(motherStepTrue, false, "True");
    contact(motherStepFalse, false, "True");
    for (auto [child, mother, type] : {std::tuple{stepSiblingTrueA, motherStepTrue, relationshipMother},
                                       std::tuple{stepSiblingTrueB, motherStepTrue, relationshipMother},
                                       std::tuple{stepSiblingFalseA, motherStepFalse, relationshipFosterMother},
                                       std::tuple{stepSiblingFalseB, motherStepFalse, relationshipFosterMother}}) {
        plainStudent(child, mainSchool);
        relate(child, mother, type, custodyFull, since, nullptr);
    }

    // Contacts: inactive, Active null, a relationship that ended yesterday, and the custody texts.
    plainStudent(studentContactEdgeCases, mainSchool);
    contact(contactInactive, false, "False");
    contact(contactActiveNull, true, Value());
    contact(contactEndedYesterday, true, "True");
    relate(studentContactEdgeCases, contactInactive, relationshipGuardian, custodyFull, since, nullptr);
    relate(studentContactEdgeCases, contactActiveNull, relationshipGrandparent, custodyJoint, since, nullptr);
    // The father link ends yesterday, so it is no longer current on today.
    relate(studentContactEdgeCases, contactEndedYesterday, relationshipFather, custodyFull, since, yesterday.iso());
    plainStudent(studentCustodyCases, mainSchool);
    // Each tuple is (contact id, custody, relationship); the first has null custody and the others
    // the three custody codes other than Full. Contact sex follows id parity, odd ids male.
    for (auto [id, custody, type] : {std::tuple{contactCustodyNull, Value(), relationshipMother},
                                     std::tuple{contactCustodyJoint, Value(custodyJoint), relationshipFather},
                                     std::tuple{contactCustodyVisitation, Value(custodyVisitation), relationshipGuardian},
                                     std::tuple{contactCustodyNoRights, Value(custodyNoRights), relationshipGrandparent}}) {
        contact(id, id % 2 == 1, "True");
        relate(studentCustodyCases, id, type, custody, since, nullptr);
    }

    // Two doctors.
    plainStudent(studentTwoDoctors, mainSchool);
    physician({physicianA, "Gregory", "H", "House", "221 Baker Street", "Suite 1", "Springfield", "NY", "12345",
               "(555) 010-9001"});
    // The second doctor has a null middle name and a null second address line.
    physician({physicianB, "Meredith", nullptr, "Grey", "1 Hospital Way", nullptr, "Riverton", "NJ", "07001",
               "(555) 010-9002"});
    physicianLink({physicianLinkId(), studentTwoDoctors, physicianA});
    physicianLink({physicianLinkId(), studentTwoDoctors, physicianB});

    // Conduct: an incident the day before school starts (two offenses, an offender and a victim) and one
    // on the first day; an office visit with a time of day.
    plainStudent(studentOffender, mainSchool);
    plainStudent(studentVictim, mainSchool);
    // The first teacher of the main school; writeStaff always files staff member 0 as a teacher,
    // so this list is not empty.
    const long long referrer = main.teachers.front();
    // Location 2 and a null weapon type; the last field marks the first incident as during school
    // hours and the second as not.
    discipline({incidentDayBeforeStart, (firstDay - 1).iso(), "Pushed a classmate in the hallway.\nWitnessed by staff.",
                2, referrer, nullptr, 1});
    discipline({incidentOnStart, firstDay.iso(), "Left class without permission.", 1, referrer, nullptr, 0});
    // Offense ids 1 to 3 are fixed here, not drawn from a counter: the first incident gets types 1
    // and 2, the second type 1.
    offense({1, incidentDayBeforeStart, 1});
    offense({2, incidentDayBeforeStart, 2});
    offense({3, incidentOnStart, 1});
    // Columns after the person are Offender, SeenDate, ParentsNotified, CounselorContacted,
    // ParentContacted, ClassroomDetention and WarningGiven; Person_ID works with a student id
    // because addStudent gives person and student the same id.
    detail({detailOffender, incidentDayBeforeStart, studentOffender, 1, (firstDay - 1).iso(), 1, 0, 1, 0, 1});
    detail({detailVictim, incidentDayBeforeStart, studentVictim, 0, (firstDay - 1).iso(), 1, 1, 1, 0, 0});
    detail({detailOffenderOnStart, incidentOnStart, studentOffender, 1, firstDay.iso(), 0, 0, 0, 1, 1});
    // Disposition type 1 with duration 1 and 2 points, linked only to the offender's first detail.
    disposition({dispositionOfOffender, 1, 1, 2});
    dispositionLink({1, detailOffender, dispositionOfOffender});
    // Assigned the day after the first day, served the day after that, with an end time of 15:30.
    disciplineDate({1, dispositionOfOffender, (firstDay + 1).iso(), (firstDay + 2).iso(), timeOfDay(15, 30)});
    // Care type 1 with TimeIn at 10:35 on the last school day before today.
    visit({officeVisitWithTime, studentOffender, 1, lastSchoolDay.at(10, 35), "Headache after lunch"});

    // Photos: by student id when the number is empty, BMP, JPEG, null data, undecodable data, and a
    // student number that tries to leave the photo folder.
    addStudent(studentPhotoById, true, "", [&](PersonRow& row) { row.photo = insertPhoto(0); });
    addStudent(studentPhotoBmp, false, studentNumber(33), [&](PersonRow& row) { row.photo = insertPhoto(2); });
    addStudent(studentPhotoJpeg, true, studentNumber(34), [&](PersonRow& row) { row.photo = insertPhoto(1); });
    addStudent(studentPhotoNull, false, studentNumber(35), [&](PersonRow& row) {
        row.photo = photoId();
        // A photo row whose image data is null.
        photo({row.photo.integer, nullptr});
    });
    addStudent(studentPhotoGarbage, true, studentNumber(36), [&](PersonRow& row) {
        row.photo = photoId();
        // A photo row whose bytes come from the pool's undecodable sample.
        photo({row.photo.integer, &photos.garbage()});
    });
    addStudent(studentPhotoDotDot, false, "../x", [&](PersonRow& row) { row.photo = insertPhoto(0); });
    // Enrols every id from studentPhotoById through studentPhotoDotDot, so that range must hold
    // exactly the six photo students above.
    for (int id = studentPhotoById; id <= studentPhotoDotDot; ++id)
        enrol(id, mainSchool, firstDay.iso(), nullptr);

    // Attendance: an absence and a late arrival on one day, and records without a reason code.
    plainStudent(studentAbsentAndLate, mainSchool);
    // Reason 3 and how-excused 1 on the same day as the late arrival at 9:15 with reason 4.
    absence({absenceSameDayAsLate, studentAbsentAndLate, lastSchoolDay.iso(), 3, 1});
    late({lateSameDayAsAbsence, studentAbsentAndLate, lastSchoolDay.at(9, 15), 4, nullptr});
    plainStudent(studentUnresolvedCodes, mainSchool);
    // An open schedule row in sectionDays13, so the period absence below refers to a section the
    // student takes.
    studentSchedule({studentScheduleId(), studentUnresolvedCodes, sectionDays13, masterScheduleMainCurrent, nullptr,
                     nullptr});
    // Null reason code and null how-excused on every record of this student.
    absence({absenceUnresolved, studentUnresolvedCodes, lastSchoolDay.iso(), nullptr, nullptr});
    late({lateUnresolved, studentUnresolvedCodes, schoolDayBefore.at(8, 20), nullptr, nullptr});
    early({earlyDismissalUnresolved, studentUnresolvedCodes, schoolDayBefore.at(13, 0), nullptr, nullptr});
    periodAbsence({periodAbsenceUnresolved, studentUnresolvedCodes, lastSchoolDay.iso(), sectionDays13, nullptr});

    // A homeroom in another school's building.
    addStudent(studentHomeroomOtherSchool, true, studentNumber(40), [](PersonRow&) {});
    // Written directly instead of through enrol so that the homeroom can be a room of the other
    // school; diploma type 1, Grade_ID 11, no counselor.
    enrolment({enrolmentId(), studentHomeroomOtherSchool, mainSchool, ids::currentYear, firstDay.iso(), nullptr, 1, 11,
               school(otherSchool).rooms.front(), nullptr});

    // Staff.
    auto addFaculty = [&](int id, const std::function<void(PersonRow&)>& adjust) {
        PersonRow row = typicalPerson(facultyPersonOffset + id, id % 2 == 1, 40);
        row.photo = insertPhoto(1);
        adjust(row);
        insertPerson(row);
        faculty({id, row.id});
        facultyType({facultyTypeId(), id, 1, since, nullptr});
    };
    addFaculty(facultyLinkEndedYesterday, [](PersonRow&) {});
    // The only building link of this faculty member ended yesterday.
    facultyLink({facultyLinkId(), facultyLinkEndedYesterday, mainSchool, since, yesterday.iso()});
    facultyDepartment({facultyDepartmentId(), facultyLinkEndedYesterday, 1, since, nullptr});
    addFaculty(facultyWithoutDepartment, [](PersonRow&) {});
    facultyLink({facultyLinkId(), facultyWithoutDepartment, mainSchool, since, nullptr});
    addFaculty(facultyDepartmentEndedYesterday, [](PersonRow&) {});
    facultyLink({facultyLinkId(), facultyDepartmentEndedYesterday, mainSchool, since, nullptr});
    // One department ended yesterday and another is still open, so only department 3 is current.
    facultyDepartment({facultyDepartmentId(), facultyDepartmentEndedYesterday, 1, since, yesterday.iso()});
    facultyDepartment({facultyDepartmentId(), facultyDepartmentEndedYesterday, 3, since, nullptr});
    addFaculty(facultyEmptyMiddleName, [](PersonRow& row) { row.middleName = ""; });
    facultyLink({facultyLinkId(), facultyEmptyMiddleName, mainSchool, since, nullptr});
    facultyDepartment({facultyDepartmentId(), facultyEmptyMiddleName, 2, since, nullptr});
    addFaculty(facultyTwoLinks, [](PersonRow&) {});
    facultyLink({facultyLinkId(), facultyTwoLinks, mainSchool, since, nullptr});
    // A second open link to the same school, starting on the first day.
    facultyLink({facultyLinkId(), facultyTwoLinks, mainSchool, firstDay.iso(), nullptr});
    facultyDepartment({facultyDepartmentId(), facultyTwoLinks, 4, since, nullptr});

    // The dates that move with the generation date, for tests to look up.
    auto calendarDate = [&](int week, int weekday) { return (firstDay + week * 7 + weekday).iso(); };
    // Arguments are name, table, record id (null when the case is not one record), date and note.
    edgeCase("date.today", "", nullptr, today.iso(), "the generation date (--today)");
    edgeCase("school.start", "Semester", nullptr, firstDay.iso(), "first day of the main school's current year");
    edgeCase("school.end", "Semester", nullptr, currentYear.lastDay().iso(), "last day of the current year");
    edgeCase("calendar.school_day", "Sch_CalendarDay", nullptr, firstDay.iso(), "ordinary day, rotation day 1");
    // computeDays marks weekday 2 of specialWeek as special slot 0, whose type in the main
    // school's current year has periods under CycleDay "2".
    edgeCase("calendar.special_day", "SpecialCycleDayType", specialDayWithRotation,
             calendarDate(calendar::specialWeek, 2), "special day whose type has rotation entries (CycleDay 2)");
    // Names for the files' code page: what Windows-1252 holds, what it only has best fits for, what
    // it lacks entirely. Last, so that the generated names of every other record stay as they were.
    enrolledStudent(studentWesternNames, false, studentNumber(41), [](PersonRow& row) {
        row.firstName = "Renée";
        row.middleName = "Strauß";
        row.lastName = "Muñoz";
        row.nickname = "\u201CRennie\u201D";
    });
    enrolledStudent(studentCentralEuropeanNames, true, studentNumber(42), [](PersonRow& row) {
        row.firstName = "Łukasz";
        row.lastName = "Kővári";
    });
    enrolledStudent(studentUnmappableNames, true, studentNumber(43), [](PersonRow& row) {
        row.firstName = "李";
        row.lastName = "Li";
        row.nickname = "Sunny \U0001F600";
    });

    // Weekday 4 of specialNoRotationWeek is special slot 1, whose type writeYearTimetable gives no
    // period rows in the main school's current year.
    edgeCase("calendar.special_day_no_rotation", "SpecialCycleDayType", specialDayNoRotation,
             calendarDate(calendar::specialNoRotationWeek, 4), "special day whose type has no rotation entry");
    // Monday of holidayWeek, which computeDays marks as a day without school.
    edgeCase("calendar.holiday", "Sch_CalendarDay", nullptr, calendarDate(calendar::holidayWeek, 0),
             "weekday without school");
    edgeCase("calendar.weekend", "Sch_CalendarDay", nullptr, calendarDate(0, 5), "Saturday without school");
    edgeCase("attendance.absent_and_late", "Student_Absense", absenceSameDayAsLate, lastSchoolDay.iso(),
             "student 38: absence 1 and late arrival 1 on the last school day before today");
    edgeCase("attendance.unresolved_absence", "Student_Absense", absenceUnresolved, lastSchoolDay.iso(),
             "student 39, no reason code");
    edgeCase("attendance.unresolved_late", "Student_LateArrival", lateUnresolved, schoolDayBefore.iso(),
             "student 39, no reason code");
    edgeCase("attendance.unresolved_early_dismissal", "Student_EarlyDismissal", earlyDismissalUnresolved,
             schoolDayBefore.iso(), "student 39, no reason code");
    edgeCase("attendance.unresolved_period_absence", "Student_Period_Absense", periodAbsenceUnresolved,
             lastSchoolDay.iso(), "student 39, section 1, no reason code");
    edgeCase("conduct.incident_day_before_start", "Student_Discipline", incidentDayBeforeStart,
             (firstDay - 1).iso(), "offender 30 (detail 1), victim 31 (detail 2), offenses 1 and 2");
    edgeCase("conduct.incident_on_start", "Student_Discipline", incidentOnStart, firstDay.iso(),
             "offender 30 (detail 3), offense 3");
    edgeCase("health.office_visit_with_time", "Med_UnscheduledVisits", officeVisitWithTime, lastSchoolDay.iso(),
             "TimeIn at 10:35");
    // The recorded dates repeat the WithdrawDate or DropDate given to each schedule row above.
    edgeCase("schedule.withdrawn_yesterday", "Sch_StudentSchedule", scheduleWithdrawnYesterday, yesterday.iso(),
             "student 3, section 2");
    edgeCase("schedule.withdrawn_today", "Sch_StudentSchedule", scheduleWithdrawnToday, today.iso(),
             "student 3, section 3");
    edgeCase("schedule.drop_date_only", "Sch_StudentSchedule", scheduleDropDateOnly, (today - 10).iso(),
             "student 3, section 1, WithdrawDate null");
}

} // namespace sampledb
