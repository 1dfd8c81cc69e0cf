// The generator: same options, same content; the schema the extractor reads; the edge-case records on
// their dates; and realistic proportions in the generated bulk.
#include "SampleIds.h"
#include "SqliteReader.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cctype>
#include <filesystem>
#include <set>
#include <unistd.h>
#include <string>

namespace {

namespace fs = std::filesystem;
namespace ids = sampledb::ids;

// Every generation passes this date as --today, so the edge-case dates below are fixed, with
// yesterday and tomorrow on either side of it.
constexpr const char* today = "2024-03-14"; // a Thursday
constexpr const char* yesterday = "2024-03-13";
constexpr const char* tomorrow = "2024-03-15";

// Runs the generator binary through the shell with single-quoted paths. std::system returns
// non-zero when the command cannot run or the generator fails, and that throws so the setup fails
// loudly.
fs::path generate(const fs::path& folder, const std::string& name, int students, int seed)
{
    const fs::path out = folder / name;
    const std::string command = std::string("'") + SAMPLEDB_GENERATOR + "' --out '" + out.string() + "' --students "
                                + std::to_string(students) + " --seed " + std::to_string(seed) + " --today " + today;
    if (std::system(command.c_str()) != 0)
        throw std::runtime_error("generator failed: " + command);
    return out;
}

// The databases are built once per test suite and shared by every test through static members.
class GeneratorTest : public ::testing::Test {
protected:
    // Runs once before the suite's first test; a generator failure throws out of this setup.
    static void SetUpTestSuite()
    {
        // The process id in the folder name keeps concurrent test processes from sharing files.
        folder_ = fs::temp_directory_path() / ("sampledb-test-" + std::to_string(::getpid()));
        fs::create_directories(folder_);
        // first_ and again_ use the same student count and seed, so they must match; otherSeed_
        // changes only the seed.
        first_ = generate(folder_, "first.db", 40, 7);
        again_ = generate(folder_, "again.db", 40, 7);
        otherSeed_ = generate(folder_, "other.db", 40, 8);
    }
    // Removes every generated file, including proportions.db made by the bulk test.
    static void TearDownTestSuite() { fs::remove_all(folder_); }

    static inline fs::path folder_, first_, again_, otherSeed_;
};

std::vector<std::string> tables(const SqliteReader& db)
{
    std::vector<std::string> names;
    // Lists user tables by name, leaving out SQLite's own tables, whose names start with 'sqlite'.
    for (const auto& row : db.rows("SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite%' "
                                   "ORDER BY name"))
        names.push_back(row[0]);
    return names;
}

// Rows of table t present in one database and missing from the other, both ways.
long long differingRows(const SqliteReader& db, const std::string& t)
{
    // Both EXCEPT queries compare whole rows and need the other database attached as 'other'.
    // EXCEPT drops duplicates, which is why row counts are compared separately. For example, main
    // {a, b} and other {a, c} give 1 + 1 = 2.
    return std::stoll(db.value("SELECT (SELECT count(*) FROM (SELECT * FROM main.\"" + t + "\" EXCEPT SELECT * FROM other.\""
                               + t + "\")) + (SELECT count(*) FROM (SELECT * FROM other.\"" + t
                               + "\" EXCEPT SELECT * FROM main.\"" + t + "\"))"));
}

TEST_F(GeneratorTest, SameSeedGivesSameContentAndAnotherSeedDoesNot)
{
    SqliteReader db(first_.string());
    // Attaching again_ as 'other' lets a single query see both files.
    db.rows("ATTACH DATABASE '" + again_.string() + "' AS other");
    const auto names = tables(db);
    // More than 60 tables shows the schema was generated, so the per-table checks below have
    // something to compare.
    ASSERT_GT(names.size(), 60u);
    for (const auto& t : names) {
        // Each table must have the same row count in both files.
        EXPECT_EQ(db.value("SELECT count(*) FROM main.\"" + t + "\""), db.value("SELECT count(*) FROM other.\"" + t + "\""))
            << t;
        // Equal counts plus no differing rows mean the tables hold the same rows.
        EXPECT_EQ(differingRows(db, t), 0) << t;
    }
    db.rows("DETACH DATABASE other");
    // Re-attaching under the same alias points differingRows at the other-seed database.
    db.rows("ATTACH DATABASE '" + otherSeed_.string() + "' AS other");
    // Only Person is required to differ; other tables may match across seeds.
    EXPECT_GT(differingRows(db, "Person"), 0);
}

TEST_F(GeneratorTest, SchemaHasEveryColumnTheExtractorReads)
{
    // These are the table and column names the extractor reads. Each must exist; extra columns or
    // tables are allowed.
    const std::vector<std::pair<std::string, std::vector<std::string>>> expected{
        {"Building", {"ID", "Text"}},
        {"Building_SchoolLevel", {"ID", "Building_ID"}},
        {"SchoolYear", {"ID", "Text", "StartDate", "EndDate"}},
        {"Semester", {"ID", "Text", "StartDate", "EndDate", "Building_SchoolLevel_ID", "SchoolYear_ID"}},
        {"StudentEnrollment", {"Student_ID", "Building_SchoolLevel_ID", "StartDate", "EndDate", "DiplomaType_ID",
                               "Grade_ID", "HomeroomBuilding_Room_ID", "CounselorFaculty_ID"}},
        {"Student", {"ID", "Person_ID", "StudentID", "UniversalStudentID", "BusNumber", "isSpecialEd"}},
        {"Person", {"ID", "FirstName", "MiddleName", "LastName", "isMale", "DOB", "Ethnicity_ID", "Email", "CellPhone",
                    "Pager", "EmployerName", "DateArrivedInUSA", "OriginOfBirth", "Salutation_ID", "Nickname",
                    "PrimaryLanguage_ID", "SecondaryLanguage_ID", "WorkPhoneNumber", "WorkPhoneNumberExtension",
                    "FaxNumber", "Height", "Weight", "Hair", "Eyes", "MailingAddress_ID", "WorkAddress_ID", "Active",
                    "Photo_ID"}},
        {"Person_HomeInfo", {"Person_ID", "Address_ID", "StartDate", "EndDate"}},
        {"Address", {"ID", "UnitNumber", "StreetNumber", "StreetName", "Address2", "City", "State_ID", "PhoneNumber"}},
        {"StudentLocker", {"Student_ID", "Locker_ID", "StartDate", "EndDate"}},
        {"Locker", {"ID", "Number", "Combination"}},
        {"BuildingLocker", {"ID", "Building_ID", "Name", "CycleNumber", "Combination1", "Combination2", "Combination3",
                            "Combination4", "Combination5"}},
        {"StudentLockerPadlock", {"Student_ID", "BuildingLocker_ID", "IsPrimary"}},
        {"DiplomaType", {"ID", "Text"}}, {"Grade", {"ID", "Text"}}, {"Ethnicity", {"ID", "Text"}},
        {"Simplex_Salutation", {"ID", "Text"}}, {"Language", {"ID", "Text"}}, {"State", {"ID", "Text"}},
        {"Relationship", {"ID", "Text", "AssumeStepSiblings"}}, {"Department", {"ID", "Text"}},
        {"FacultyType", {"ID", "Text"}}, {"Med_Condition", {"id", "Text"}}, {"Med_Condition_Type", {"id", "Text"}},
        {"Med_Care_Type", {"id", "Text"}}, {"Med_Immunization_Type", {"id", "Text"}}, {"WeaponType", {"id", "Text"}},
        {"DispositionType", {"id", "Text"}}, {"OffenseLocationType", {"ID", "Text"}}, {"DisciplineType", {"ID", "Text"}},
        {"Custody", {"ID", "Text"}},
        {"Building_Room", {"ID", "Room", "Building_SchoolLevel_ID"}},
        {"Med_HealthInformation", {"student_id", "med_condition_id", "text"}},
        {"Med_Immunization", {"ID", "Student_Id", "Med_Imm_Type_Id", "DateGiven", "Note"}},
        {"Med_UnscheduledVisits", {"ID", "Student_Id", "Med_Care_Type_Id", "TimeIn", "Symptoms"}},
        {"Student_Discipline", {"ID", "IncidentDate", "Description", "OffenseLocationType_Id", "Faculty_Id",
                                "WeaponType_ID", "DuringSchoolHours"}},
        {"Student_DisciplineDetail", {"ID", "Student_Discipline_ID", "Person_ID", "Offender", "SeenDate",
                                      "ParentsNotified", "CounselorContacted", "ParentContacted", "ClassroomDetention",
                                      "WarningGiven"}},
        {"Student_DisciplineOffense", {"Student_Discipline_ID", "DisciplineType_ID"}},
        {"Student_DisciplineDisposition", {"ID", "DispositionType_ID", "Duration", "DispositionPoints"}},
        {"Student_DisciplineDispositions", {"Student_DisciplineDetail_ID", "Student_DisciplineDisposition_ID"}},
        {"Student_DisciplineDates", {"Student_DisciplineDisposition_ID", "AssignedDate", "ServedDate", "AssignedEndTime"}},
        {"Grade_StudentCourseGrade", {"ID", "Student_ID", "Sch_CourseSchedule_ID", "Grade_GradingInterval_ID", "Score",
                                      "AlphaGradingScaleScore_ID"}},
        {"CourseSchedule", {"ID", "Sch_MasterSchedule_ID", "Sch_Course_ID", "Sch_Period_ID", "Building_Room_ID",
                            "OfferedCycleDays", "SectionNumber"}},
        {"Sch_MasterSchedule", {"ID", "Building_SchoolLevel_ID", "SchoolYear_ID"}},
        {"Grade_Comment", {"ID", "Text"}},
        {"Grade_StudentCourseGradeComment", {"Grade_StudentCourseGrade_ID", "Comment"}},
        {"Grade_GradingInterval", {"ID", "DisplayText", "Name", "StartDate", "EndDate", "Building_SchoolLevel_ID",
                                   "SchoolYear_ID"}},
        {"Sch_Period", {"ID", "Name", "startTime", "endTime", "Building_SchoolLevel_ID", "SchoolYear_ID"}},
        {"SpecialCycleDayType", {"ID", "CycleDayType", "Building_SchoolLevel_ID", "SchoolYear_ID"}},
        {"SpecialCycleDayPeriod", {"SpecialCycleDayType_ID", "CycleDay", "Sch_Period_ID", "NewPeriodName", "StartTime",
                                   "EndTime"}},
        {"Sch_Course", {"ID", "Name"}},
        {"CycleDayLookup", {"CycleDayInteger", "CycleDayString"}},
        {"Sch_CourseSchedule_Semester", {"Sch_CourseSchedule_ID", "Semester_ID"}},
        {"Sch_StudentSchedule", {"Student_ID", "sch_course_id", "Master_Schedule_ID", "WithdrawDate", "DropDate"}},
        {"Sch_FacultySchedule", {"Faculty_ID", "Sch_CourseSchedule_ID"}},
        {"Faculty", {"ID", "Person_ID"}},
        {"FacultyBuildingSchoolLevel", {"Faculty_ID", "Building_SchoolLevel_ID", "StartDate", "EndDate"}},
        {"Faculty_Department", {"Faculty_ID", "Department_ID", "StartDate", "EndDate"}},
        {"Faculty_FacultyType", {"Faculty_ID", "FacultyType_ID", "StartDate", "EndDate"}},
        {"AbsenteeReason", {"ID", "Text", "IsExcused", "Building_SchoolLevel_ID"}},
        {"AttendanceHowExcused", {"ID", "Text"}},
        {"Student_Absense", {"Student_Id", "DateAbsent", "AbsenteeReason_Id", "AttendanceHowExcused_ID"}},
        {"Student_LateArrival", {"Student_Id", "TimeIn", "AbsenteeReason_Id", "AttendanceHowExcused_ID"}},
        {"Student_EarlyDismissal", {"Student_Id", "TimeOut", "AbsenteeReason_Id", "AttendanceHowExcused_ID"}},
        {"Student_Period_Absense", {"Student_Id", "DateAbsent", "Sch_CourseSchedule_Id", "AbsenteeReason_Id"}},
        {"Photo", {"ID", "Img_Data"}},
        {"Person_Relationships", {"Person1_ID", "Person2_ID", "Relationship_ID", "Custody_ID", "IsPickup", "Note",
                                  "StartDate", "EndDate"}},
        {"Med_Physician", {"ID", "FirstName", "MiddleName", "LastName", "Address1", "Address2", "City", "State", "Zip",
                           "Phone"}},
        {"Med_Physician_Link", {"Student_Id", "Physician_ID"}},
        {"Sch_CalendarDay", {"CalendarDate", "SchoolYear_ID", "Building_SchoolLevel_ID", "CycleDay",
                             "SpecialCycleDayType_ID"}},
    };
    // Only the seed-7 database is inspected; the seed does not enter the schema check.
    SqliteReader db(first_.string());
    for (const auto& [table, columns] : expected) {
        std::set<std::string> present;
        for (const auto& row : db.rows("SELECT upper(name) FROM pragma_table_info('" + table + "')"))
            present.insert(row[0]);
        EXPECT_FALSE(present.empty()) << "missing table " << table;
        // Both sides are upper-cased because SQLite column names are case-insensitive and the list
        // mixes 'id' with 'ID'.
        for (std::string column : columns) {
            for (auto& c : column)
                c = char(std::toupper(static_cast<unsigned char>(c)));
            // The failure names the table and the missing column.
            EXPECT_TRUE(present.count(column)) << table << "." << column;
        }
    }
}

// Each query returns one text (NULL as "<null>", rows joined by "|"); the expectations follow from the
// edge-case ids and the generation date 2024-03-14.
TEST_F(GeneratorTest, EdgeCaseRecordsHoldWhatTheirIdsPromise)
{
    // In the active-today case, student 1 ended yesterday, 4 starts tomorrow and 5 is enrolled at
    // school 14. Only 2, 3 and 6 remain, and 6 appears twice because two of its enrollments are
    // active today at school 12. The following cases pin those dates and that school directly, so
    // a failure here can be traced to one record.
    const std::vector<std::pair<std::string, std::string>> cases{
        // The active-today test as the extractor writes it, with the school id as a quoted literal.
        {std::string("SELECT group_concat(Student_ID, '|') FROM (SELECT e.Student_ID FROM StudentEnrollment e "
                     "WHERE e.Building_SchoolLevel_ID = '12' AND e.StartDate <= '")
             + today + "' AND (e.EndDate >= '" + today + "' OR e.EndDate IS NULL) AND e.Student_ID <= 6 ORDER BY 1)",
         "2|3|6|6"},
        {std::string("SELECT group_concat(ID, '|') FROM SchoolYear WHERE StartDate <= '") + today + "' AND EndDate >= '"
             + today + "'",
         "3"},
        {"SELECT EndDate FROM StudentEnrollment WHERE Student_ID = 1", yesterday},
        {"SELECT StartDate FROM StudentEnrollment WHERE Student_ID = 4", tomorrow},
        {"SELECT group_concat(Building_SchoolLevel_ID, '|') FROM StudentEnrollment WHERE Student_ID = 5", "14"},
        {"SELECT quote(UnitNumber) || ' ' || StreetNumber FROM Address a, Person_HomeInfo h WHERE h.Address_ID = a.ID "
         "AND h.Person_ID = 3 AND h.EndDate IS NULL",
         "'' 42"},
        {"SELECT p1.WorkPhoneNumberExtension || '|' || quote(p2.WorkPhoneNumberExtension) FROM Person p1, Person p2 "
         "WHERE p1.ID = 3 AND p2.ID = 11",
         "12|NULL"},
        {"SELECT group_concat(CycleNumber, '|') FROM (SELECT b.CycleNumber FROM BuildingLocker b, StudentLockerPadlock p "
         "WHERE p.BuildingLocker_ID = b.ID AND p.Student_ID IN (14, 15, 16) AND p.IsPrimary = 1 ORDER BY p.Student_ID)",
         "0|3|7"},
        {"SELECT IsPrimary FROM StudentLockerPadlock WHERE Student_ID = 17", "0"},
        {"SELECT group_concat(AssumeStepSiblings, '|') FROM (SELECT r.AssumeStepSiblings FROM Person_Relationships pr, "
         "Relationship r WHERE pr.Relationship_ID = r.ID AND pr.Person1_ID IN (23, 25) ORDER BY pr.Person1_ID)",
         "true|false"},
        {"SELECT group_concat(quote(Active), '|') FROM (SELECT Active FROM Person WHERE ID IN (105, 106) ORDER BY ID)",
         "'False'|NULL"},
        {"SELECT EndDate FROM Person_Relationships WHERE Person2_ID = 107", yesterday},
        {"SELECT group_concat(coalesce(c.Text, '<none>'), '|') FROM (SELECT Custody_ID FROM Person_Relationships "
         "WHERE Person1_ID = 28 ORDER BY Person2_ID) r LEFT JOIN Custody c ON c.ID = r.Custody_ID",
         "<none>|Joint|Visitation|No Rights"},
        {"SELECT count(*) FROM Med_Physician_Link WHERE Student_Id = 29", "2"},
        {"SELECT (SELECT IncidentDate FROM Student_Discipline WHERE ID = 1) < (SELECT min(StartDate) FROM Semester "
         "WHERE Building_SchoolLevel_ID = 12 AND SchoolYear_ID = 3)",
         "1"},
        {"SELECT (SELECT IncidentDate FROM Student_Discipline WHERE ID = 2) = (SELECT min(StartDate) FROM Semester "
         "WHERE Building_SchoolLevel_ID = 12 AND SchoolYear_ID = 3)",
         "1"},
        {"SELECT group_concat(Offender, '|') FROM (SELECT Offender FROM Student_DisciplineDetail WHERE ID IN (1, 2) "
         "ORDER BY ID)",
         "1|0"},
        {"SELECT substr(TimeIn, 11) FROM Med_UnscheduledVisits WHERE ID = 1", " 10:35:00"},
        {"SELECT quote(AlphaGradingScaleScore_ID) FROM Grade_StudentCourseGrade WHERE ID = 1", "NULL"},
        {"SELECT count(*) FROM Grade_Comment WHERE ID = ''", "1"},
        {"SELECT (SELECT count(*) FROM Grade_Comment c, Grade_StudentCourseGradeComment g WHERE g.Comment = c.Text "
         "AND g.ID = 1) || '|' || (SELECT count(*) FROM Grade_Comment c, Grade_StudentCourseGradeComment g "
         "WHERE g.Comment = c.Text AND g.ID = 2)",
         "0|2"},
        {"SELECT group_concat(CycleDayString, '|') FROM (SELECT d.CycleDayString FROM CourseSchedule s, CycleDayLookup d "
         "WHERE s.OfferedCycleDays = d.CycleDayInteger AND s.ID <= 5 ORDER BY s.ID)",
         "1,3|1, 3,5|1,3,||,2"},
        {"SELECT group_concat(quote(WithdrawDate) || ' ' || quote(DropDate), '|') FROM (SELECT * FROM "
         "Sch_StudentSchedule WHERE ID <= 3 ORDER BY ID)",
         "'2024-03-13' NULL|'2024-03-14' NULL|NULL '2024-03-04'"},
        {"SELECT group_concat(quote(StudentID), '|') FROM (SELECT StudentID FROM Student WHERE ID IN (32, 37) ORDER BY ID)",
         "''|'../x'"},
        {"SELECT group_concat(CASE WHEN h.Img_Data IS NULL THEN '<null>' ELSE hex(substr(h.Img_Data, 1, 2)) END, '|') FROM (SELECT h.Img_Data FROM "
         "Student s, Person p, Photo h WHERE s.Person_ID = p.ID AND p.Photo_ID = h.ID AND s.ID IN (3, 33, 34, 35, 36) "
         "ORDER BY s.ID) h",
         "8950|424D|FFD8|<null>|7468"},
        {"SELECT (SELECT DateAbsent FROM Student_Absense WHERE ID = 1) = (SELECT substr(TimeIn, 1, 10) FROM "
         "Student_LateArrival WHERE ID = 1)",
         "1"},
        {"SELECT quote(AbsenteeReason_Id) FROM Student_Absense WHERE ID = 2", "NULL"},
        {"SELECT count(*) FROM Faculty_Department WHERE Faculty_ID = 2", "0"},
        {"SELECT quote(MiddleName) FROM Person p, Faculty f WHERE f.Person_ID = p.ID AND f.ID = 4", "''"},
        {"SELECT EndDate FROM FacultyBuildingSchoolLevel WHERE Faculty_ID = 1", yesterday},
        {"SELECT count(*) FROM SpecialCycleDayPeriod WHERE SpecialCycleDayType_ID = 2", "0"},
        {"SELECT group_concat(quote(Building_SchoolLevel_ID), '|') FROM AbsenteeReason WHERE ID IN (1, 9)", "NULL|14"},
    };
    // Every case reads the seed-7, 40-student database from SetUpTestSuite. The discipline cases
    // place incident 1 before the first semester of school 12, year 3, and incident 2 on its first
    // day.
    SqliteReader db(first_.string());
    // quote() tells an empty string from NULL. "'' 42" is an empty unit number; "12|NULL" is one
    // extension that is set and one that is NULL.
    for (const auto& [sql, expected] : cases) {
        // A query that throws is recorded as a failure, and the remaining cases still run.
        try {
            // In the cycle-day case, group_concat joins five strings with '|': '1,3', '1, 3,5',
            // '1,3,', an empty string and ',2'. A NULL would have been skipped rather than shown
            // as empty.
            EXPECT_EQ(db.value(sql), expected) << sql;
        } catch (const std::exception& error) {
            // Only the error text is reported for a throwing query.
            ADD_FAILURE() << error.what();
        }
    }
}

TEST_F(GeneratorTest, BulkDataHasRealisticProportions)
{
    // This is a separate, larger run of 1000 students with seed 3, written into the suite's folder
    // so TearDownTestSuite removes it.
    const fs::path path = generate(folder_, "proportions.db", 1000, 3);
    SqliteReader db(path.string());
    // Multiplying by 1.0 makes SQLite divide as real numbers; integer division would turn 1.85
    // into 1.
    auto ratio = [&](const std::string& numerator, const std::string& denominator) {
        return std::stod(db.value("SELECT 1.0 * (" + numerator + ") / (" + denominator + ")"));
    };
    // Bulk students are those with ids from 1000, and there must be exactly as many as --students
    // asked for.
    const std::string bulkStudents = "SELECT count(*) FROM Student WHERE ID >= 1000";
    EXPECT_EQ(db.value(bulkStudents), "1000");
    // Contacts per bulk student through relationship types 1 and 2. For example, 1850 links for
    // 1000 students gives 1.85, inside (1.5, 2.2).
    const double contacts = ratio("SELECT count(*) FROM Person_Relationships r, Student s WHERE r.Person1_ID = "
                                  "s.Person_ID AND s.ID >= 1000 AND r.Relationship_ID IN (1, 2)",
                                  bulkStudents);
    EXPECT_GT(contacts, 1.5);
    EXPECT_LT(contacts, 2.2);
    // Schedule rows per bulk student must fall between 6 and 8, both ends included.
    const double sections = ratio("SELECT count(*) FROM Sch_StudentSchedule WHERE Student_ID >= 1000", bulkStudents);
    EXPECT_GE(sections, 6.0);
    EXPECT_LE(sections, 8.0);
    // Students per bulk teacher: 1000 students and 55 teachers give about 18.2, inside (15, 21).
    const double teachers = ratio(bulkStudents, "SELECT count(*) FROM Faculty WHERE ID >= 1000");
    EXPECT_GT(teachers, 15.0);
    EXPECT_LT(teachers, 21.0);
    // Whole-day absences on about 5% of the students' school days up to today.
    const double absences = ratio(
        "SELECT count(*) FROM Student_Absense WHERE Student_Id >= 1000",
        "SELECT count(*) FROM StudentEnrollment e, Sch_CalendarDay d WHERE e.Student_ID >= 1000 AND "
        "d.Building_SchoolLevel_ID = e.Building_SchoolLevel_ID AND d.SchoolYear_ID = 3 AND d.CycleDay <> '' AND "
        "d.CalendarDate >= e.StartDate AND d.CalendarDate <= coalesce(e.EndDate, '2024-03-14') AND "
        "d.CalendarDate <= '2024-03-14'");
    // The denominator counts only days with a non-empty CycleDay, so holidays and weekends drop
    // out. Each enrollment is clipped to its own dates and to 2024-03-14, the generation date. For
    // example, 500 absences over 10000 student-days gives 0.05.
    EXPECT_GT(absences, 0.04);
    EXPECT_LT(absences, 0.06);
    // More than 80% of bulk students must have a photo.
    EXPECT_GT(ratio("SELECT count(*) FROM Person p, Student s WHERE s.Person_ID = p.ID AND p.Photo_ID IS NOT NULL "
                    "AND s.ID >= 1000",
                    bulkStudents),
              0.8);
    // Enrollments must spread over more than two schools.
    EXPECT_GT(std::stoi(db.value("SELECT count(DISTINCT Building_SchoolLevel_ID) FROM StudentEnrollment")), 2);
}

} // namespace
