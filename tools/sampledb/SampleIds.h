#pragma once

// Fixed ids of the sample database: the schools and years, and the purpose-made edge-case records.
// Generated (bulk) rows start at id 1000 in every table, so every id below 1000 is one of these.
// Dates that move with the generation date (--today) are listed in the table SampleEdgeCase of the
// database itself, by the names in README.md.

namespace sampledb::ids {

// Schools (Building_SchoolLevel.ID; each school's Building.ID is the same number).
inline constexpr int mainSchool = 12;   // the school that tests export
inline constexpr int otherSchool = 14;  // a second school: records here must not leak into exports of 12
inline constexpr int thirdSchool = 15;

// School years (SchoolYear.ID); only the current one contains today.
inline constexpr int previousYear = 2;
inline constexpr int currentYear = 3;
inline constexpr int nextYear = 4;

// Students. Student.ID == the student's Person.ID for every edge-case student.
inline constexpr int studentEnrolmentEndedYesterday = 1;
inline constexpr int studentEnrolmentEndsToday = 2;
inline constexpr int studentComplete = 3;   // no end date; addresses, lockers, grades, schedule edge rows
inline constexpr int studentEnrolmentStartsTomorrow = 4;
inline constexpr int studentOtherSchoolOnly = 5;
inline constexpr int studentTwoEnrolments = 6;     // two active enrolment rows in the main school
inline constexpr int studentControlCharacters = 7; // tab, line break, double quotes in names
inline constexpr int studentONeilNonAscii = 8;     // O'Neil, non-ASCII first and middle names
inline constexpr int studentLongTexts = 9;         // 300-character last name, 2000-character nickname
inline constexpr int studentNullDates = 10;        // DOB, DateArrivedInUSA null; most optional fields null
inline constexpr int studentWorkPhoneNoExtension = 11;
inline constexpr int studentLockerCycle0 = 14;
inline constexpr int studentLockerCycle3 = 15;
inline constexpr int studentLockerCycle7 = 16;
inline constexpr int studentNonPrimaryPadlock = 17;
inline constexpr int studentWithSiblings = 20;       // siblings 21 (this school) and 22 (other school)
inline constexpr int siblingInThisSchool = 21;
inline constexpr int siblingInOtherSchool = 22;
inline constexpr int stepSiblingTrueA = 23;          // 23 and 24 share mother 103 (AssumeStepSiblings 'true')
inline constexpr int stepSiblingTrueB = 24;
inline constexpr int stepSiblingFalseA = 25;         // 25 and 26 share mother 104 (AssumeStepSiblings 'false')
inline constexpr int stepSiblingFalseB = 26;
inline constexpr int studentContactEdgeCases = 27;   // contacts 105, 106, 107
inline constexpr int studentCustodyCases = 28;       // contacts 108 to 111
inline constexpr int studentTwoDoctors = 29;         // physicians 1 and 2
inline constexpr int studentOffender = 30;           // incidents 1 and 2, office visit 1
inline constexpr int studentVictim = 31;             // victim in incident 1
inline constexpr int studentPhotoById = 32;          // empty student number, PNG photo
inline constexpr int studentPhotoBmp = 33;
inline constexpr int studentPhotoJpeg = 34;
inline constexpr int studentPhotoNull = 35;          // Photo row with a null Img_Data
inline constexpr int studentPhotoGarbage = 36;       // Img_Data that is no image
inline constexpr int studentPhotoDotDot = 37;        // student number "../x"
inline constexpr int studentAbsentAndLate = 38;      // absence 1 and late arrival 1 on the same day
inline constexpr int studentUnresolvedCodes = 39;    // attendance rows without a reason code
inline constexpr int studentHomeroomOtherSchool = 40;
// Names with characters of Windows-1252 (é, ß, ñ, curly quotes), with best fits only (Ł, ő), and with
// none at all (a CJK character, an emoji outside the Basic Multilingual Plane).
inline constexpr int studentWesternNames = 41;
inline constexpr int studentCentralEuropeanNames = 42;
inline constexpr int studentUnmappableNames = 43;

// Contact persons (Person.ID).
inline constexpr int motherStepTrue = 103;
inline constexpr int motherStepFalse = 104;
inline constexpr int contactInactive = 105;          // Active 'False'
inline constexpr int contactActiveNull = 106;        // Active null
inline constexpr int contactEndedYesterday = 107;    // relationship EndDate yesterday
inline constexpr int contactCustodyNull = 108;
inline constexpr int contactCustodyJoint = 109;
inline constexpr int contactCustodyVisitation = 110;
inline constexpr int contactCustodyNoRights = 111;

// Relationship types (Relationship.ID).
inline constexpr int relationshipMother = 1;         // AssumeStepSiblings 'true'
inline constexpr int relationshipFather = 2;         // 'true'
inline constexpr int relationshipGuardian = 3;       // 'false'
inline constexpr int relationshipSibling = 4;        // 'false'
inline constexpr int relationshipGrandparent = 5;    // 'false'
inline constexpr int relationshipFosterMother = 6;   // 'false'

// Custody (Custody.ID).
inline constexpr int custodyFull = 1;
inline constexpr int custodyJoint = 2;
inline constexpr int custodyVisitation = 3;
inline constexpr int custodyNoRights = 4;

// Staff (Faculty.ID; their Person.ID is 200 + the faculty id).
inline constexpr int facultyLinkEndedYesterday = 1;
inline constexpr int facultyWithoutDepartment = 2;
inline constexpr int facultyDepartmentEndedYesterday = 3; // also has one active department
inline constexpr int facultyEmptyMiddleName = 4;
inline constexpr int facultyTwoLinks = 5;                 // two active links to the main school
inline constexpr int facultyPersonOffset = 200;

// Physicians (Med_Physician.ID).
inline constexpr int physicianA = 1;
inline constexpr int physicianB = 2;

// Conduct.
inline constexpr int incidentDayBeforeStart = 1;     // Student_Discipline.ID; two offenses (1, 2)
inline constexpr int incidentOnStart = 2;            // one offense (3)
inline constexpr int detailOffender = 1;             // Student_DisciplineDetail: 30 in incident 1, Offender 1
inline constexpr int detailVictim = 2;               // 31 in incident 1, Offender 0
inline constexpr int detailOffenderOnStart = 3;      // 30 in incident 2, Offender 1
inline constexpr int dispositionOfOffender = 1;      // Student_DisciplineDisposition of detail 1, date row 1
inline constexpr int officeVisitWithTime = 1;        // Med_UnscheduledVisits.ID, TimeIn with a time of day

// Grades.
inline constexpr int gradeWithoutAlphaScale = 1;     // Grade_StudentCourseGrade.ID of student 3
inline constexpr int gradeCommentNoMatch = 1;        // Grade_StudentCourseGradeComment.ID
inline constexpr int gradeCommentTwoMatches = 2;
inline constexpr const char* cannedCommentEmptyId = "";
inline constexpr const char* cannedCommentTwiceText = "Excellent work"; // Grade_Comment ids "EX" and "EX2"

// Timetable of the main school, current year.
inline constexpr int masterScheduleMainCurrent = 1;  // Sch_MasterSchedule.ID
inline constexpr int sectionDays13 = 1;              // CourseSchedule.ID, day list "1,3"
inline constexpr int sectionDays1Space35 = 2;        // "1, 3,5"
inline constexpr int sectionDays13Trailing = 3;      // "1,3,"
inline constexpr int sectionDaysEmpty = 4;           // ""
inline constexpr int sectionDaysLeadingComma = 5;    // ",2"
inline constexpr int scheduleWithdrawnYesterday = 1; // Sch_StudentSchedule.ID, all of student 3
inline constexpr int scheduleWithdrawnToday = 2;
inline constexpr int scheduleDropDateOnly = 3;
inline constexpr int specialDayWithRotation = 1;     // SpecialCycleDayType.ID ("Early Release")
inline constexpr int specialDayNoRotation = 2;       // "Assembly Schedule": no SpecialCycleDayPeriod rows

// Attendance.
inline constexpr int absenceSameDayAsLate = 1;       // Student_Absense.ID
inline constexpr int lateSameDayAsAbsence = 1;       // Student_LateArrival.ID
inline constexpr int absenceUnresolved = 2;          // Student_Absense.ID, null reason
inline constexpr int lateUnresolved = 2;             // Student_LateArrival.ID, null reason
inline constexpr int earlyDismissalUnresolved = 1;   // Student_EarlyDismissal.ID, null reason
inline constexpr int periodAbsenceUnresolved = 1;    // Student_Period_Absense.ID, null reason
inline constexpr int attendanceCodeWithoutSchool = 1; // AbsenteeReason.ID with a null school
inline constexpr int attendanceCodeOtherSchool = 9;   // AbsenteeReason.ID of school 14

inline constexpr int firstBulkId = 1000;

} // namespace sampledb::ids
