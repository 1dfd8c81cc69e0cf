#pragma once

#include "PhotoPool.h"
#include "SampleDate.h"
#include "SampleGenerator.h"
#include "SqliteDb.h"

#include <array>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace sampledb {

// Deterministic random numbers: std::mt19937_64 is fully specified; the distributions of the standard
// library are not, so the ranges are taken by hand.
class Rng {
public:
    explicit Rng(std::uint64_t seed) : engine_(seed) {}
    int below(int n) { return n <= 1 ? 0 : static_cast<int>(engine_() % static_cast<std::uint64_t>(n)); }
    int between(int low, int high) { return low + below(high - low + 1); }
    bool percent(int p) { return below(100) < p; }
    template <typename T> const T& pick(const std::vector<T>& items) { return items[below(int(items.size()))]; }
    template <typename T, std::size_t N> const T& pick(const std::array<T, N>& items) { return items[below(int(N))]; }

private:
    std::mt19937_64 engine_;
};

// One school year's dates. Semester 1 starts on a Monday; each semester runs 18 weeks, each quarter 9.
struct YearFrame {
    int id = 0;
    SampleDate firstDay;      // first day of semester 1
    SampleDate yearStart() const { return firstDay - 14; }
    SampleDate yearEnd() const { return semesterEnd(1) + 30; }
    SampleDate semesterStart(int s) const { return firstDay + s * 18 * 7; }
    SampleDate semesterEnd(int s) const { return firstDay + (s + 1) * 18 * 7 - 3; }
    SampleDate quarterStart(int q) const { return firstDay + q * 9 * 7; }
    SampleDate quarterEnd(int q) const { return firstDay + (q + 1) * 9 * 7 - 3; }
    SampleDate lastDay() const { return semesterEnd(1); }
};

// What a calendar date is for a school: no school, an ordinary day with its rotation day, or a special day.
struct DayInfo {
    enum class Kind { NoSchool, School, Special } kind = Kind::NoSchool;
    int rotationDay = 0;
    int specialSlot = 0; // 0: early release (has rotation periods), 1: assembly (has none)
};

// Fixed calendar positions within a year, as weeks and weekdays after its first day.
namespace calendar {
inline constexpr int holidayWeek = 8;               // Monday off
inline constexpr int winterBreakWeek = 16;
inline constexpr int springBreakWeek = 26;
inline constexpr int specialWeek = 5;               // Wednesday: early release
inline constexpr int specialNoRotationWeek = 12;    // Friday: assembly schedule
inline constexpr int secondSpecialWeek = 30;        // Wednesday: early release
inline constexpr int weeksBeforeToday = 32;         // today lies in week 32 of the current year
inline constexpr int rotationLength = 6;
} // namespace calendar

struct SchoolInfo {
    int id = 0;
    std::string name;
    int lowGrade = 0, highGrade = 0; // Grade.ID range
    int share = 0;                   // percent of the students
};

struct SchoolYearData {
    long long masterSchedule = 0;
    std::vector<long long> periods;                 // Sch_Period ids, in bell order
    std::array<long long, 2> specialTypes{};
    std::array<long long, 4> gradingIntervals{};
    std::array<long long, 2> semesters{};
    std::vector<std::vector<long long>> sectionsByPeriod;
};

struct SchoolData {
    SchoolInfo info;
    std::vector<long long> rooms;
    std::vector<long long> teachers;  // Faculty ids
    std::vector<long long> counselors;
    SchoolYearData current, previous;
    int expectedStudents = 0;
};

// The generator's state: the open database, one prepared insert per table, the id counters and the
// calendar. Fixed data, edge cases and bulk data are written by the three write functions in turn.
class GeneratorContext {
public:
    GeneratorContext(Database& db, const GeneratorOptions& options);

    void writeFixedData();  // code tables, schools, years, calendars, timetables, staff
    void writeEdgeCases();  // the purpose-made records of SampleIds.h
    void writeBulkData();   // generated students, families, staff and their records

    // Row helpers shared by edge cases and bulk data.
    struct PersonRow {
        long long id = 0;
        Value firstName, middleName, lastName, isMale, dob, ethnicity, email, cellPhone, pager, employer,
            arrivedInUsa, originOfBirth, salutation, nickname, language, secondLanguage, workPhone,
            workPhoneExtension, fax, height, weight, hair, eyes, mailingAddress, workAddress, active, photo;
    };
    PersonRow typicalPerson(long long id, bool male, int ageYears);
    void insertPerson(const PersonRow& row);
    long long insertAddress(bool withUnit);
    long long insertPhoto(int format); // 0 PNG, 1 JPEG, 2 BMP
    void insertStudent(long long studentId, long long personId, std::string number);
    long long enrol(long long studentId, int school, Value start, Value end);
    void homeInfo(long long personId, long long addressId, Value start, Value end);
    void relate(long long person1, long long person2, int relationship, Value custody, Value start, Value end);
    void edgeCase(const std::string& name, const std::string& table, const Value& id, const Value& date,
                  const std::string& note);
    std::vector<long long> scheduleStudent(long long studentId, const SchoolData& school);
    void gradesFor(long long studentId, long long section, const SchoolYearData& year);
    void attendanceFor(long long studentId, const SchoolData& school, const std::vector<long long>& sections,
                       SampleDate from, SampleDate until);
    void writeYearTimetable(SchoolData& school, const YearFrame& year, SchoolYearData& data, int sectionCount);
    void writeCalendar(int schoolId, const YearFrame& year, const SchoolYearData& data);
    void writeStaff(SchoolData& school);

    SchoolData& school(int id);
    const std::vector<DayInfo>& days(const YearFrame& year) const;
    DayInfo dayInfo(const YearFrame& year, SampleDate date) const;

    Database& db;
    GeneratorOptions options;
    Rng rng;
    PhotoPool photos;
    SampleDate today;
    YearFrame previousYear, currentYear, nextYear;
    std::vector<SchoolData> schools;
    std::vector<DayInfo> previousDays, currentDays; // index: date - firstDay, up to the last day

    struct Counter {
        long long next = 1000;
        long long operator()() { return next++; }
    };
    Counter personId, studentId, addressId, photoId, enrolmentId, homeInfoId, relationshipId, lockerId,
        studentLockerId, buildingLockerId, padlockId, healthId, immunizationId, visitId, physicianId,
        physicianLinkId, disciplineId, detailId, offenseId, dispositionId, dispositionLinkId, disciplineDateId,
        periodId, specialTypeId, specialPeriodId, masterScheduleId, courseId, sectionId, sectionSemesterId,
        studentScheduleId, facultyScheduleId, gradingIntervalId, gradeId, gradeCommentId, facultyId,
        facultyLinkId, facultyDepartmentId, facultyTypeId, absenceId, lateId, earlyId, periodAbsenceId, roomId,
        semesterId;
    std::vector<long long> courses;
    std::vector<long long> physicians;
    long long photoFormatTurn = 0;

    Inserter room, photo, address,
        person, homeInfoRow, relationshipRow, student, enrolment, locker, studentLocker, buildingLocker, padlock,
        health, immunization, visit, physician, physicianLink, discipline, detail, offense, disposition,
        dispositionLink, disciplineDate, period, specialType, specialPeriod, calendarDay, masterSchedule, course,
        section, sectionSemester, studentSchedule, facultySchedule, gradingInterval, grade, gradeComment, faculty,
        facultyLink, facultyDepartment, facultyType, absence, late, early, periodAbsence, sampleEdgeCase;
};

} // namespace sampledb
