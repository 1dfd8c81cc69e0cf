// A full export of the sample school run as the host runs it: the protocol frame, the files, and the
// edge-case records of the student datasets. One export is shared by the tests that only read it.
#include "EngineCliHarness.h"

#include "SampleIds.h"

#include <QDate>
#include <QDirIterator>

#include <map>
#include <memory>

using namespace enginecli;
namespace ids = sampledb::ids;

namespace {

// Progress titles of the lookup tables, in the order the protocol must show them directly after
// the two start lines.
const QStringList LookupTitles{
    "Included Students LUT", "Diploma Type LUT", "Grade Level LUT", "Room Numbers LUT", "Ethnicity LUT",
    "Salutation LUT", "Language LUT", "State LUT", "Relationship LUT", "Department LUT", "Faculty Type LUT",
    "Medical Conditions LUT", "Medical Condition Type LUT", "Medical Care Type LUT",
    "Medical Immunization Type LUT", "Weapon Type LUT", "Conduct Outcome Type LUT",
    "Special Cycle Day to Rotation Day LUT", "Offense Locaton LUT", "Discipline Type LUT", "Custody LUT"};

// The student datasets, expected as a consecutive run of progress lines and as sections of the
// main file, in this order.
const QStringList StudentTitles{"Student Demographics",    "Student Home Address", "Student Mailing Address",
                                "Student Work Address",    "Student Lockers",      "Student Lockers 2"};

// The 33 fields of a Students.pef line; column() turns a name into its index in a split row.
const QStringList DemographicsHeader{
    "StdKey",         "StdNum",         "StdStateId",      "StdFirstName",  "StdMiddleName", "StdLastName",
    "StdSex",         "StdBirthDate",   "StdEthnicity",    "StdBusIn",      "StdIsESE",      "StdEnterDate",
    "StdLeaveDate",   "StdDiplomaType", "StdGradeLevel",   "StdHRRoomNum",  "StdCounselorRef", "StdEmail",
    "StdCellPhone",   "StdPager",       "StdEmployer",     "StdArrivedInUS", "StdBirthOrigin", "StdSalutation",
    "StdNickname",    "StdLanguage",    "StdSecLanguage",  "StdWorkPhone",  "StdFaxNumber",  "StdHeight",
    "StdWeight",      "StdHair",        "StdEyes"};

// Position of a field in DemographicsHeader, e.g. "StdLeaveDate" is 12.
int column(const char* name)
{
    return int(DemographicsHeader.indexOf(QString::fromLatin1(name)));
}

// Builds the protocol line expected for each title, e.g. "inc_progress\tReading Student
// Lockers...".
QStringList readingLines(const QStringList& titles)
{
    QStringList lines;
    for (const QString& title : titles)
        lines.append("inc_progress\tReading " + title + "...");
    return lines;
}

// Rows of a table file by their first field (the student key).
std::multimap<int, QList<QByteArray>> rowsByKey(const QString& path)
{
    // A multimap, because a student with two enrolments has two rows under the same key; a first
    // field that is not a number maps to key 0.
    std::multimap<int, QList<QByteArray>> rows;
    for (auto& row : TableRows(path))
        rows.emplace(row.first().toInt(), row);
    return rows;
}

QList<QByteArray> onlyRow(const std::multimap<int, QList<QByteArray>>& rows, int key)
{
    // Records a failure when the key has zero or several rows, yet still returns the first row, or
    // an empty list when there is none, so the test goes on.
    EXPECT_EQ(rows.count(key), 1u) << "student " << key;
    const auto it = rows.find(key);
    return it == rows.end() ? QList<QByteArray>() : it->second;
}

class SampleExport : public ::testing::Test
{
protected:
    // Runs the export once for the whole suite. Its output goes to the "export" subfolder, which
    // is marked with an earlier successful run first, while the temporary directory is the working
    // directory and home.
    static void SetUpTestSuite()
    {
        dir_ = new QTemporaryDir;
        folder_ = dir_->path() + "/export";
        MarkPreviousRunSucceeded(folder_);
        result_ = new Result(RunProgram(
            RunArguments(folder_, {"--demo", "--inactivedate", "03/14/2024", "--filterconduct", "TRUE"}), dir_->path()));
    }
    // The result is deleted before the directory; deleting the QTemporaryDir removes the export
    // folder and its files.
    static void TearDownTestSuite()
    {
        delete result_;
        delete dir_;
    }
    static QString file(const QString& name) { return folder_ + "/" + name; }
    // Expects exactly one log file in the export folder. With none, it returns an empty array, so
    // the callers' contains checks fail instead of reading a missing file.
    static QByteArray log()
    {
        const QStringList logs = QDir(folder_).entryList({"*.log"}, QDir::Files);
        EXPECT_EQ(logs.size(), 1);
        return logs.isEmpty() ? QByteArray() : ReadFile(file(logs.first()));
    }

    // Static, so every SampleExport test reads the same single run; they are created in
    // SetUpTestSuite and freed in TearDownTestSuite.
    static QTemporaryDir* dir_;
    static QString folder_;
    static Result* result_;
};

QTemporaryDir* SampleExport::dir_ = nullptr;
QString SampleExport::folder_;
Result* SampleExport::result_ = nullptr;

} // namespace

TEST_F(SampleExport, ProtocolFrameOfADemoRun)
{
    ASSERT_EQ(result_->exitCode, 0);
    const QStringList lines = result_->protocol();
    ASSERT_GE(lines.size(), 5);
    // The fixed start lines come first and the lookup tables are read next, before any dataset.
    EXPECT_EQ(lines.mid(0, 2), (QStringList{"inc_progress\tStarting Execution...", "start_progress\t62"}));
    EXPECT_EQ(lines.mid(2, LookupTitles.size()), readingLines(LookupTitles));
    // The last three lines close the protocol; the loop below checks the lines between the
    // lookups' start and these three.
    EXPECT_EQ(lines.mid(lines.size() - 3), (QStringList{"inc_progress\tExport complete.", "end_progress", "bridge_complete"}));
    // Every line in between is a progress step, and the student datasets run in a row, in order.
    for (const QString& line : lines.mid(2, lines.size() - 5))
        EXPECT_TRUE(line.startsWith("inc_progress\tReading ")) << line.toStdString();
    const QStringList students = readingLines(StudentTitles);
    // indexOf gives -1 when the first student title is missing, which the ASSERT stops before
    // mid() is called with it.
    const qsizetype first = lines.indexOf(students.first());
    ASSERT_GE(first, 0);
    EXPECT_EQ(lines.mid(first, students.size()), students);

    // The status line must end with two "Succeeded" fields and CR LF.
    EXPECT_TRUE(ReadFile(file("Data ExtractorStatus.tmp")).endsWith("\tSucceeded\tSucceeded\r\n"));
    EXPECT_FALSE(QDir(folder_).entryList({"*.log"}, QDir::Files).isEmpty()) << "log file copied into the folder";
    EXPECT_TRUE(QFile::exists(file("SchoolConfig.xml")));
}

TEST_F(SampleExport, MainFileListsEachStudentDatasetWithItsHeaderAndInclude)
{
    // The main file is split at CR LF, so each entry is one line without its terminator.
    const QStringList lines = QString::fromUtf8(ReadFile(file("Ardentis.PDE"))).split("\r\n");
    const struct
    {
        const char* title;
        const char* file;
        const char* header;
    } expected[] = {
        {"Student Demographics", "Students.pef", nullptr},
        {"Student Home Address", "StudentPhysAddr.pef", "StdKey\tStdAddress1\tStdAddress2\tStdCity\tStdState\tStdHomePhone"},
        {"Student Mailing Address", "StudentMailAddr.pef",
         "StdKey\tStdMailAddress1\tStdMailAddress2\tStdMailCity\tStdMailState\tStdPhone"},
        {"Student Work Address", "StudentWorkAddr.pef",
         "StdKey\tStdWorkAddress1\tStdWorkAddress2\tStdWorkCity\tStdWorkState\tStdWorkPhone2"},
        {"Student Lockers", "StudentLockers.pef", "StdKey\tStdLocker\tStdCombo"},
        {"Student Lockers 2", "StudentLockers1.pef", "StdKey\tStdLocker\tStdCombo"},
    };
    // Each title must be found after the previous one, so the sections appear in the order of
    // expected.
    qsizetype previous = -1;
    for (const auto& e : expected) {
        const qsizetype at = lines.indexOf(QStringLiteral("// ") + e.title);
        ASSERT_GT(at, previous) << e.title;
        previous = at;
        // A null header stands for the full demographics header, joined with TABs.
        const QString header = e.header ? QString::fromLatin1(e.header) : DemographicsHeader.join('\t');
        // Each section is the title comment, the header line, the include line, a line holding
        // "*", and an empty line.
        EXPECT_EQ(lines.mid(at + 1, 4),
                  (QStringList{header, QStringLiteral("#include \"%1\"").arg(e.file), "*", ""}));
    }
    // Lookup tables are read, never listed.
    for (const QString& line : lines)
        EXPECT_FALSE(line.contains("LUT")) << line.toStdString();
    // Custom field declarations the main file must contain as whole lines, including one with
    // empty name and label.
    for (const char* declaration :
         {"#customschoolfield \"DiplomaType\" \"Diploma Type\" \"noformat\"", "#customcomfield \"\" \"\" \"phone\"",
          "#custombasicfield \"SecLanguage\" \"Sec Language\" \"noformat\"",
          "#customcomfield \"HomePhone\" \"Home Phone\" \"phone\"",
          "#customcomfield \"WorkPhone2\" \"Work Phone\" \"phone\""})
        EXPECT_TRUE(lines.contains(QString::fromLatin1(declaration))) << declaration;
}

TEST_F(SampleExport, EveryLineHasTheFieldsOfItsHeader)
{
    const struct
    {
        const char* file;
        int fields;
    } tables[] = {{"Students.pef", 33},       {"StudentPhysAddr.pef", 6}, {"StudentMailAddr.pef", 6},
                  {"StudentWorkAddr.pef", 6}, {"StudentLockers.pef", 3},  {"StudentLockers1.pef", 3}};
    for (const auto& table : tables) {
        const QByteArray bytes = ReadFile(file(table.file));
        EXPECT_FALSE(bytes.isEmpty()) << table.file;
        // Each "\r\n" holds one '\n', so the counts match only when every line feed follows a CR;
        // a bare LF inside a value makes them differ.
        EXPECT_EQ(bytes.count("\r\n"), bytes.count('\n')) << table.file << ": a line break inside a value";
        // Every split line must have as many fields as the header; a TAB inside a value would add
        // one.
        for (const auto& row : TableRows(file(table.file)))
            EXPECT_EQ(row.size(), table.fields) << table.file << " " << row.join('\t').toStdString();
    }
}

TEST_F(SampleExport, StudentsAreThoseEnrolledInTheSchoolToday)
{
    // Counts lines per student: enrolments that ended yesterday or start tomorrow, or belong to
    // another school, give none; two enrolments give two lines.
    const auto rows = rowsByKey(file("Students.pef"));
    const struct
    {
        int student;
        std::size_t lines;
    } cases[] = {
        {ids::studentEnrolmentEndedYesterday, 0}, {ids::studentEnrolmentEndsToday, 1},
        {ids::studentComplete, 1},                {ids::studentEnrolmentStartsTomorrow, 0},
        {ids::studentOtherSchoolOnly, 0},         {ids::studentTwoEnrolments, 2},
    };
    for (const auto& c : cases)
        EXPECT_EQ(rows.count(c.student), c.lines) << "student " << c.student;

    // The leave date is written as MM/dd/yyyy, so an enrolment ending today shows today's date; an
    // open enrolment leaves it empty.
    const QByteArray today = QDate::currentDate().toString("MM/dd/yyyy").toLatin1();
    EXPECT_EQ(onlyRow(rows, ids::studentEnrolmentEndsToday)[column("StdLeaveDate")], today);
    EXPECT_EQ(onlyRow(rows, ids::studentComplete)[column("StdLeaveDate")], "");
}

TEST_F(SampleExport, DemographicsValues)
{
    const auto rows = rowsByKey(file("Students.pef"));
    const QList<QByteArray> control = onlyRow(rows, ids::studentControlCharacters);
    // The expected values hold no TAB, CR or LF, and the double quotes stay in the text.
    EXPECT_EQ(control[column("StdFirstName")], "Tabbed");
    EXPECT_EQ(control[column("StdMiddleName")], "Line Break");
    EXPECT_EQ(control[column("StdLastName")], "\"Quoted\" Name");
    EXPECT_EQ(control[column("StdNickname")], "Carriage  Return");

    const QList<QByteArray> nulls = onlyRow(rows, ids::studentNullDates);
    // Null dates become empty fields, not a placeholder date.
    EXPECT_EQ(nulls[column("StdBirthDate")], "");
    EXPECT_EQ(nulls[column("StdArrivedInUS")], "");

    // A work phone with an extension ends in " ext " and the number; one without has no "ext" at
    // all.
    EXPECT_TRUE(onlyRow(rows, ids::studentComplete)[column("StdWorkPhone")].endsWith(" ext 12"));
    const QByteArray noExtension = onlyRow(rows, ids::studentWorkPhoneNoExtension)[column("StdWorkPhone")];
    EXPECT_FALSE(noExtension.isEmpty());
    EXPECT_FALSE(noExtension.contains("ext"));

    // Codes become their texts; a homeroom in another school's building is no room of this school.
    const QList<QByteArray> complete = onlyRow(rows, ids::studentComplete);
    for (const char* name : {"StdEthnicity", "StdGradeLevel", "StdHRRoomNum", "StdLanguage", "StdDiplomaType"})
        EXPECT_FALSE(complete[column(name)].isEmpty()) << name;
    // The sex field holds a text, not the stored code.
    EXPECT_TRUE(complete[column("StdSex")] == "Male" || complete[column("StdSex")] == "Female");
    EXPECT_EQ(onlyRow(rows, ids::studentHomeroomOtherSchool)[column("StdHRRoomNum")], "");
}

TEST_F(SampleExport, HomeAddressStreetLineAndEndedLink)
{
    const auto rows = rowsByKey(file("StudentPhysAddr.pef"));
    // The link that ended yesterday is gone; the empty unit number leaves the leading blank.
    EXPECT_EQ(onlyRow(rows, ids::studentComplete)[1], " 42 Main Street");
    EXPECT_EQ(rows.count(ids::studentEnrolmentEndedYesterday), 0u);
}

TEST_F(SampleExport, BuildingLockerCombinationByCycleNumber)
{
    const auto rows = rowsByKey(file("StudentLockers1.pef"));
    // Index 2 is StdCombo; a cycle with no combination gives an empty field, and a student with
    // only a non-primary padlock gets no line.
    EXPECT_EQ(onlyRow(rows, ids::studentLockerCycle0)[2], "C1-14");
    EXPECT_EQ(onlyRow(rows, ids::studentLockerCycle3)[2], "C3-15");
    EXPECT_EQ(onlyRow(rows, ids::studentLockerCycle7)[2], "");
    EXPECT_EQ(rows.count(ids::studentNonPrimaryPadlock), 0u);

    // The shared log must hold this message exactly once.
    EXPECT_EQ(log().count("Cycle Number returned 0: 0"), 1);
}

TEST_F(SampleExport, SettingsDumpShowsTheSchoolContext)
{
    // The school runs from its earliest semester's first day to its latest semester's last day.
    QByteArray start;
    QByteArray end;
    {
        sqlite3* db = nullptr;
        // Reads the expected school dates from the fixture database itself, read-only, rather than
        // fixing them in the test.
        ASSERT_EQ(sqlite3_open_v2(SAMPLEDB_FIXTURE_DIR "/sample.db", &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
        sqlite3_stmt* statement = nullptr;
        ASSERT_EQ(sqlite3_prepare_v2(db, "SELECT Name, CaseDate FROM SampleEdgeCase WHERE Name LIKE 'school.%'", -1,
                                     &statement, nullptr),
                  SQLITE_OK);
        while (sqlite3_step(statement) == SQLITE_ROW) {
            const QByteArray name = reinterpret_cast<const char*>(sqlite3_column_text(statement, 0));
            const QDate date = QDate::fromString(reinterpret_cast<const char*>(sqlite3_column_text(statement, 1)),
                                                 "yyyy-MM-dd");
            (name == "school.start" ? start : end) = date.toString("MM/dd/yyyy").toLatin1();
        }
        sqlite3_finalize(statement);
        sqlite3_close(db);
    }
    ASSERT_FALSE(start.isEmpty());
    ASSERT_FALSE(end.isEmpty());
    const QByteArray text = log();
    // Each setting is a CR LF line of the log; the --inactivedate value appears there in
    // year-month-day order.
    for (const QByteArray& line : {QByteArray("MSSQL DSN: ArdentisSample\r\n"), QByteArray("School Id: 12\r\n"),
                                   "School Start Date: " + start + "\r\n", "School End Date: " + end + "\r\n",
                                   QByteArray("Filter Conduct: No\r\n"), QByteArray("Inactive Cutoff: 2024-03-14\r\n")})
        EXPECT_TRUE(text.contains(line)) << line.toStdString();
}

namespace {

class AlteredRun : public ::testing::Test
{
protected:
    // Unlike SampleExport, each test gets a fresh temporary directory and its own runs, so altered
    // databases and failed runs affect no other test.
    void SetUp() override
    {
        folder_ = dir_.path() + "/export";
        MarkPreviousRunSucceeded(folder_);
    }
    QString file(const QString& name) const { return folder_ + "/" + name; }

    QTemporaryDir dir_;
    QString folder_;
};

} // namespace

TEST_F(AlteredRun, MissingOptionalColumnLeavesOutColumnHeaderAndCustomField)
{
    // Height is optional, so dropping it must not fail the run.
    const QString dsn = AlteredSample(dir_.path(), "ALTER TABLE Person DROP COLUMN Height;");
    const Result result = RunProgram(RunArguments(folder_, {"--demo"}, dsn), dir_.path());
    ASSERT_EQ(result.exitCode, 0);
    const QByteArray main = ReadFile(file("Ardentis.PDE"));
    QStringList header = DemographicsHeader;
    header.removeAll("StdHeight");
    // The demographics section's header loses only StdHeight, its custom field declaration is gone
    // too, and each line has 32 fields instead of 33.
    EXPECT_TRUE(main.contains("// Student Demographics\r\n" + header.join('\t').toLatin1() + "\r\n"));
    EXPECT_FALSE(main.contains("\"Height\""));
    for (const auto& row : TableRows(file("Students.pef")))
        EXPECT_EQ(row.size(), 32);
}

TEST_F(AlteredRun, MissingRequiredTableStopsTheRunWithoutMainFile)
{
    // A first run with the same settings leaves the state the failing run must not touch.
    const QString dsn = AlteredSample(dir_.path(), "SELECT 1;");
    ASSERT_EQ(RunProgram(RunArguments(folder_, {"--demo"}, dsn), dir_.path()).exitCode, 0);
    const QByteArray previousState = ReadFile(file("SchoolConfig.xml"));
    ASSERT_FALSE(previousState.isEmpty());
    // The main file and logs of the first run are removed, so the checks below see only what the
    // failing run leaves.
    QFile::remove(file("Ardentis.PDE"));
    for (const QString& log : QDir(folder_).entryList({"*.log"}, QDir::Files))
        QFile::remove(file(log));

    // Alters the copy in place; the private odbc.ini already points "AlteredSample" at it.
    AlterDatabase(CopyPath(dir_.path()), "DROP TABLE StudentLocker;");
    const Result result = RunProgram(RunArguments(folder_, {"--demo"}, dsn), dir_.path());
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_FALSE(result.has("end_progress"));
    EXPECT_FALSE(result.has("bridge_complete"));
    EXPECT_FALSE(QFile::exists(file("Ardentis.PDE")));
    EXPECT_TRUE(QFile::exists(file("Students.pef"))) << "tables written before the failure stay";
    EXPECT_TRUE(ReadFile(file("Data ExtractorStatus.tmp")).endsWith("\tFailed\tFailed on extraction.\r\n"));
    // The failing run must leave SchoolConfig.xml byte for byte as the first run wrote it.
    EXPECT_EQ(ReadFile(file("SchoolConfig.xml")), previousState);
    const QStringList logs = QDir(folder_).entryList({"*.log"}, QDir::Files);
    ASSERT_EQ(logs.size(), 1);
    EXPECT_TRUE(ReadFile(file(logs.first())).contains("Table does not exist : StudentLocker"));
}

TEST_F(AlteredRun, FailingRunsEndWithExitCodeOne)
{
    const struct
    {
        const char* name;
        QString dsn;
    } cases[] = {
        {"unknown DSN", "NoSuchDsn"},
        // The active-today test names a column the database no longer has: the statement is rejected.
        {"rejected query", AlteredSample(dir_.path(), "ALTER TABLE StudentEnrollment RENAME COLUMN EndDate TO Ended;")},
    };
    for (const auto& c : cases) {
        // Both cases share one folder; since neither run succeeds, neither leaves a main file or
        // SchoolConfig.xml for the other, and each run rewrites the status file.
        const Result result = RunProgram(RunArguments(folder_, {"--all"}, c.dsn), dir_.path());
        EXPECT_EQ(result.exitCode, 1) << c.name;
        EXPECT_FALSE(result.has("bridge_complete")) << c.name;
        EXPECT_FALSE(QFile::exists(file("Ardentis.PDE"))) << c.name;
        EXPECT_FALSE(QFile::exists(file("SchoolConfig.xml"))) << c.name;
        EXPECT_TRUE(ReadFile(file("Data ExtractorStatus.tmp")).endsWith("\tFailed\tFailed on extraction.\r\n"))
            << c.name;
    }
}

TEST_F(AlteredRun, RunAllWritesTheFullExportAndTheUpdateFile)
{
    const Result result = RunProgram(
        RunArguments(folder_, {"--all", "--filterconduct", "true", "--inactivedate", "someday"}), dir_.path());
    ASSERT_EQ(result.exitCode, 0);
    // Without an earlier update the attendance window starts on 3 September of the school year.
    const QDate today = QDate::currentDate();
    // The window starts in the current year from September on and in the previous year before it.
    const QDate last(today.month() >= 9 ? today.year() : today.year() - 1, 9, 3);
    // The day count is the window length divided by 6, at least 1. If today is 45 days after the
    // start, days is 7 and start_progress is 62 + 21 + 1 + 7 + 1 = 92; under 6 days gives 0,
    // raised to 1.
    const int days = std::max<qint64>(1, last.daysTo(today) / 6);
    const QStringList lines = result.protocol();
    ASSERT_GE(lines.size(), 5);
    EXPECT_EQ(lines.mid(0, 2), (QStringList{"inc_progress\tStarting Execution...",
                                            QStringLiteral("start_progress\t%1").arg(62 + days * 3 + 1 + days + 1)}));
    EXPECT_EQ(lines.mid(lines.size() - 3), (QStringList{"inc_progress\tExport complete.", "end_progress", "bridge_complete"}));
    EXPECT_TRUE(QFile::exists(file("Ardentis.PDE")));
    // The attendance update is written as exactly one file matching "Update *.PDU".
    EXPECT_EQ(QDir(folder_).entryList({"Update *.PDU"}, QDir::Files).size(), 1);
    const QStringList logs = QDir(folder_).entryList({"*.log"}, QDir::Files);
    ASSERT_EQ(logs.size(), 1);
    const QByteArray log = ReadFile(file(logs.first()));
    EXPECT_TRUE(log.contains("Filter Conduct: Yes\r\n"));
    // "someday" is no date, so the cutoff line is written with an empty value and the run still
    // succeeds.
    EXPECT_TRUE(log.contains("Inactive Cutoff: \r\n"));
}

TEST_F(AlteredRun, HealthFiltersLeaveOutTheirDatasets)
{
    const Result result = RunProgram(
        RunArguments(folder_, {"--demo", "--filterhealthhist", "true", "--filterhealthcond", "true"}), dir_.path());
    ASSERT_EQ(result.exitCode, 0);
    const QByteArray main = ReadFile(file("Ardentis.PDE"));
    // Each filtered dataset is neither written as a file nor included in the main file, while the
    // other datasets still are.
    for (const char* table : {"StuMedCond.pef", "StudentMedImmun.pef", "StuHlthOfficeVisit.pef"}) {
        EXPECT_FALSE(QFile::exists(file(table))) << table;
        EXPECT_FALSE(main.contains(table)) << table;
    }
    EXPECT_TRUE(main.contains("#include \"Students.pef\""));
}

TEST_F(AlteredRun, AttendanceUpdateAloneWritesOnlyTheUpdateFile)
{
    // --att alone ends the protocol normally but writes neither the main file nor any table file,
    // only the update file.
    const Result result = RunProgram(RunArguments(folder_, {"--att"}), dir_.path());
    ASSERT_EQ(result.exitCode, 0);
    EXPECT_TRUE(result.has("bridge_complete"));
    EXPECT_FALSE(QFile::exists(file("Ardentis.PDE")));
    EXPECT_TRUE(QDir(folder_).entryList({"*.pef"}, QDir::Files).isEmpty());
    EXPECT_EQ(QDir(folder_).entryList({"Update *.PDU"}, QDir::Files).size(), 1);
}

// A school identifier holding quotes, in a database that knows it, reaches the SQL as a value.
TEST_F(AlteredRun, SchoolIdentifierCannotWidenTheExport)
{
    // Rebuilds Building_SchoolLevel with a text ID, keeping the existing rows, and adds a school
    // whose ID is the literal text 12' OR '1'='1 ('' is an escaped quote in SQL).
    const QString dsn = AlteredSample(
        dir_.path(), "CREATE TABLE Levels AS SELECT * FROM Building_SchoolLevel; DROP TABLE Building_SchoolLevel; "
                     "CREATE TABLE Building_SchoolLevel (ID VARCHAR(50), Building_ID INTEGER, Text VARCHAR(100)); "
                     "INSERT INTO Building_SchoolLevel SELECT * FROM Levels; DROP TABLE Levels; "
                     "INSERT INTO Building_SchoolLevel VALUES ('12'' OR ''1''=''1', 12, 'Quoted school');");
    const Result result =
        RunProgram(RunArguments(folder_, {"--demo", "--school", "12' OR '1'='1"}, dsn), dir_.path());
    EXPECT_EQ(result.exitCode, 0);
    // The run succeeds and the student files exist but are empty: the whole text is compared as
    // one school ID, so no student of school 12 or of any other school is written.
    for (const char* table : {"Students.pef", "StudentPhysAddr.pef", "StudentLockers.pef", "StudentLockers1.pef"}) {
        EXPECT_TRUE(QFile::exists(file(table))) << table;
        EXPECT_TRUE(ReadFile(file(table)).isEmpty()) << table;
    }
}
