-- The sample Ardentis SIS database: every table and column the extractor reads, in SQLite.
--
-- The real system runs on SQL Server; these declarations keep its semantics where the extractor's SQL
-- depends on them:
--   * DATETIME columns hold dates as 'YYYY-MM-DD' and date-times as 'YYYY-MM-DD HH:MM:SS', so that a
--     comparison with a date literal such as '2009-01-15' orders like SQL Server's datetime; times of
--     day are stored on SQL Server's zero date, '1900-01-01 HH:MM:SS'.
--   * BIT columns hold 0 and 1; the two flags that the SQL compares with text (Person.Active with 'True',
--     Relationship.AssumeStepSiblings with 'true') hold that text ('True'/'False', 'true'/'false').
--   * Ids are INTEGER, so that a quoted literal ('12') compares numerically through column affinity;
--     State and Grade_Comment use text keys.
--   * VARCHAR columns reach ODBC as character data, TEXT columns as long (memo) character data,
--     BLOB columns as binary data.
-- The declared type names matter: the SQLite ODBC driver derives the ODBC type from them.

CREATE TABLE Building (
  ID INTEGER PRIMARY KEY,
  Text VARCHAR(100)
);

CREATE TABLE Building_SchoolLevel (
  ID INTEGER PRIMARY KEY,
  Building_ID INTEGER,
  Text VARCHAR(100)
);

CREATE TABLE SchoolYear (
  ID INTEGER PRIMARY KEY,
  Text VARCHAR(50),
  StartDate DATETIME,
  EndDate DATETIME
);

CREATE TABLE Semester (
  ID INTEGER PRIMARY KEY,
  Text VARCHAR(50),
  StartDate DATETIME,
  EndDate DATETIME,
  Building_SchoolLevel_ID INTEGER,
  SchoolYear_ID INTEGER
);

-- Code tables.
CREATE TABLE DiplomaType (ID INTEGER PRIMARY KEY, Text VARCHAR(100));
CREATE TABLE Grade (ID INTEGER PRIMARY KEY, Text VARCHAR(100));
CREATE TABLE Ethnicity (ID INTEGER PRIMARY KEY, Text VARCHAR(100));
CREATE TABLE Simplex_Salutation (ID INTEGER PRIMARY KEY, Text VARCHAR(100));
CREATE TABLE Language (ID INTEGER PRIMARY KEY, Text VARCHAR(100));
CREATE TABLE State (ID VARCHAR(10), Text VARCHAR(100));
CREATE TABLE Relationship (ID INTEGER PRIMARY KEY, Text VARCHAR(100), AssumeStepSiblings VARCHAR(5));
CREATE TABLE Department (ID INTEGER PRIMARY KEY, Text VARCHAR(100));
CREATE TABLE FacultyType (ID INTEGER PRIMARY KEY, Text VARCHAR(100));
CREATE TABLE Med_Condition (id INTEGER PRIMARY KEY, Text VARCHAR(100));
CREATE TABLE Med_Condition_Type (id INTEGER PRIMARY KEY, Text VARCHAR(100));
CREATE TABLE Med_Care_Type (id INTEGER PRIMARY KEY, Text VARCHAR(100));
CREATE TABLE Med_Immunization_Type (id INTEGER PRIMARY KEY, Text VARCHAR(100));
CREATE TABLE WeaponType (id INTEGER PRIMARY KEY, Text VARCHAR(100));
CREATE TABLE DispositionType (id INTEGER PRIMARY KEY, Text VARCHAR(100));
CREATE TABLE OffenseLocationType (ID INTEGER PRIMARY KEY, Text VARCHAR(100));
CREATE TABLE DisciplineType (ID INTEGER PRIMARY KEY, Text VARCHAR(100));
CREATE TABLE Custody (ID INTEGER PRIMARY KEY, Text VARCHAR(100));

CREATE TABLE Building_Room (
  ID INTEGER PRIMARY KEY,
  Room VARCHAR(50),
  Building_SchoolLevel_ID INTEGER
);

CREATE TABLE Photo (
  ID INTEGER PRIMARY KEY,
  Img_Data BLOB
);

CREATE TABLE Address (
  ID INTEGER PRIMARY KEY,
  UnitNumber VARCHAR(20),
  StreetNumber VARCHAR(20),
  StreetName VARCHAR(100),
  Address2 VARCHAR(100),
  City VARCHAR(100),
  State_ID VARCHAR(10),
  Zip VARCHAR(10),
  PhoneNumber VARCHAR(30)
);

CREATE TABLE Person (
  ID INTEGER PRIMARY KEY,
  FirstName VARCHAR(100),
  MiddleName VARCHAR(100),
  LastName VARCHAR(100),
  isMale BIT,
  DOB DATETIME,
  Ethnicity_ID INTEGER,
  Email VARCHAR(100),
  CellPhone VARCHAR(30),
  Pager VARCHAR(30),
  EmployerName VARCHAR(100),
  DateArrivedInUSA DATETIME,
  OriginOfBirth VARCHAR(100),
  Salutation_ID INTEGER,
  Nickname VARCHAR(100),
  PrimaryLanguage_ID INTEGER,
  SecondaryLanguage_ID INTEGER,
  WorkPhoneNumber VARCHAR(30),
  WorkPhoneNumberExtension VARCHAR(10),
  FaxNumber VARCHAR(30),
  Height VARCHAR(20),
  Weight VARCHAR(20),
  Hair VARCHAR(30),
  Eyes VARCHAR(30),
  MailingAddress_ID INTEGER,
  WorkAddress_ID INTEGER,
  Active VARCHAR(5),
  Photo_ID INTEGER
);

CREATE TABLE Person_HomeInfo (
  ID INTEGER PRIMARY KEY,
  Person_ID INTEGER,
  Address_ID INTEGER,
  StartDate DATETIME,
  EndDate DATETIME
);

CREATE TABLE Person_Relationships (
  ID INTEGER PRIMARY KEY,
  Person1_ID INTEGER,
  Person2_ID INTEGER,
  Relationship_ID INTEGER,
  Custody_ID INTEGER,
  IsPickup BIT,
  Note TEXT,
  StartDate DATETIME,
  EndDate DATETIME
);

CREATE TABLE Student (
  ID INTEGER PRIMARY KEY,
  Person_ID INTEGER,
  StudentID VARCHAR(20),
  UniversalStudentID VARCHAR(20),
  BusNumber VARCHAR(10),
  isSpecialEd BIT
);

CREATE TABLE StudentEnrollment (
  ID INTEGER PRIMARY KEY,
  Student_ID INTEGER,
  Building_SchoolLevel_ID INTEGER,
  SchoolYear_ID INTEGER,
  StartDate DATETIME,
  EndDate DATETIME,
  DiplomaType_ID INTEGER,
  Grade_ID INTEGER,
  HomeroomBuilding_Room_ID INTEGER,
  CounselorFaculty_ID INTEGER
);

CREATE TABLE Locker (
  ID INTEGER PRIMARY KEY,
  Number VARCHAR(20),
  Combination VARCHAR(20)
);

CREATE TABLE StudentLocker (
  ID INTEGER PRIMARY KEY,
  Student_ID INTEGER,
  Locker_ID INTEGER,
  StartDate DATETIME,
  EndDate DATETIME
);

CREATE TABLE BuildingLocker (
  ID INTEGER PRIMARY KEY,
  Building_ID INTEGER,
  Name VARCHAR(20),
  CycleNumber INTEGER,
  Combination1 VARCHAR(20),
  Combination2 VARCHAR(20),
  Combination3 VARCHAR(20),
  Combination4 VARCHAR(20),
  Combination5 VARCHAR(20)
);

CREATE TABLE StudentLockerPadlock (
  ID INTEGER PRIMARY KEY,
  Student_ID INTEGER,
  BuildingLocker_ID INTEGER,
  IsPrimary BIT
);

-- Health.
CREATE TABLE Med_HealthInformation (
  id INTEGER PRIMARY KEY,
  student_id INTEGER,
  med_condition_id INTEGER,
  text TEXT
);

CREATE TABLE Med_Immunization (
  ID INTEGER PRIMARY KEY,
  Student_Id INTEGER,
  Med_Imm_Type_Id INTEGER,
  DateGiven DATETIME,
  Note TEXT
);

CREATE TABLE Med_UnscheduledVisits (
  ID INTEGER PRIMARY KEY,
  Student_Id INTEGER,
  Med_Care_Type_Id INTEGER,
  TimeIn DATETIME,
  Symptoms TEXT
);

CREATE TABLE Med_Physician (
  ID INTEGER PRIMARY KEY,
  FirstName VARCHAR(100),
  MiddleName VARCHAR(100),
  LastName VARCHAR(100),
  Address1 VARCHAR(100),
  Address2 VARCHAR(100),
  City VARCHAR(100),
  State VARCHAR(10),
  Zip VARCHAR(10),
  Phone VARCHAR(30)
);

CREATE TABLE Med_Physician_Link (
  ID INTEGER PRIMARY KEY,
  Student_Id INTEGER,
  Physician_ID INTEGER
);

-- Conduct: an incident, each person's part in it, its offenses, and the dispositions with their dates.
CREATE TABLE Student_Discipline (
  ID INTEGER PRIMARY KEY,
  IncidentDate DATETIME,
  Description TEXT,
  OffenseLocationType_Id INTEGER,
  Faculty_Id INTEGER,
  WeaponType_ID INTEGER,
  DuringSchoolHours BIT
);

CREATE TABLE Student_DisciplineDetail (
  ID INTEGER PRIMARY KEY,
  Student_Discipline_ID INTEGER,
  Person_ID INTEGER,
  Offender BIT,
  SeenDate DATETIME,
  ParentsNotified BIT,
  CounselorContacted BIT,
  ParentContacted BIT,
  ClassroomDetention BIT,
  WarningGiven BIT
);

CREATE TABLE Student_DisciplineOffense (
  ID INTEGER PRIMARY KEY,
  Student_Discipline_ID INTEGER,
  DisciplineType_ID INTEGER
);

CREATE TABLE Student_DisciplineDisposition (
  ID INTEGER PRIMARY KEY,
  DispositionType_ID INTEGER,
  Duration INTEGER,
  DispositionPoints INTEGER
);

CREATE TABLE Student_DisciplineDispositions (
  ID INTEGER PRIMARY KEY,
  Student_DisciplineDetail_ID INTEGER,
  Student_DisciplineDisposition_ID INTEGER
);

CREATE TABLE Student_DisciplineDates (
  ID INTEGER PRIMARY KEY,
  Student_DisciplineDisposition_ID INTEGER,
  AssignedDate DATETIME,
  ServedDate DATETIME,
  AssignedEndTime DATETIME
);

-- Timetable.
CREATE TABLE Sch_Period (
  ID INTEGER PRIMARY KEY,
  Name VARCHAR(50),
  startTime DATETIME,
  endTime DATETIME,
  Building_SchoolLevel_ID INTEGER,
  SchoolYear_ID INTEGER
);

CREATE TABLE SpecialCycleDayType (
  ID INTEGER PRIMARY KEY,
  CycleDayType VARCHAR(50),
  Building_SchoolLevel_ID INTEGER,
  SchoolYear_ID INTEGER
);

CREATE TABLE SpecialCycleDayPeriod (
  ID INTEGER PRIMARY KEY,
  SpecialCycleDayType_ID INTEGER,
  CycleDay VARCHAR(10),
  Sch_Period_ID INTEGER,
  NewPeriodName VARCHAR(50),
  StartTime DATETIME,
  EndTime DATETIME
);

-- One row per calendar date of a school and year: CycleDay holds the rotation day, '0' on a special
-- day (then SpecialCycleDayType_ID names its type) and '' on a day without school. The
-- DetermineCycleDay table-valued function reads it.
CREATE TABLE Sch_CalendarDay (
  CalendarDate DATETIME NOT NULL,
  SchoolYear_ID INTEGER NOT NULL,
  Building_SchoolLevel_ID INTEGER NOT NULL,
  CycleDay VARCHAR(10),
  SpecialCycleDayType_ID INTEGER,
  PRIMARY KEY (CalendarDate, Building_SchoolLevel_ID, SchoolYear_ID)
);

CREATE TABLE Sch_MasterSchedule (
  ID INTEGER PRIMARY KEY,
  Building_SchoolLevel_ID INTEGER,
  SchoolYear_ID INTEGER
);

CREATE TABLE Sch_Course (
  ID INTEGER PRIMARY KEY,
  Name VARCHAR(100)
);

CREATE TABLE CycleDayLookup (
  CycleDayInteger INTEGER PRIMARY KEY,
  CycleDayString VARCHAR(50)
);

CREATE TABLE CourseSchedule (
  ID INTEGER PRIMARY KEY,
  Sch_MasterSchedule_ID INTEGER,
  Sch_Course_ID INTEGER,
  Sch_Period_ID INTEGER,
  Building_Room_ID INTEGER,
  OfferedCycleDays INTEGER,
  SectionNumber VARCHAR(10)
);

CREATE TABLE Sch_CourseSchedule_Semester (
  ID INTEGER PRIMARY KEY,
  Sch_CourseSchedule_ID INTEGER,
  Semester_ID INTEGER
);

-- sch_course_id holds the section (CourseSchedule) id: it is what the student's schedule refers to.
CREATE TABLE Sch_StudentSchedule (
  ID INTEGER PRIMARY KEY,
  Student_ID INTEGER,
  sch_course_id INTEGER,
  Master_Schedule_ID INTEGER,
  WithdrawDate DATETIME,
  DropDate DATETIME
);

CREATE TABLE Sch_FacultySchedule (
  ID INTEGER PRIMARY KEY,
  Faculty_ID INTEGER,
  Sch_CourseSchedule_ID INTEGER
);

-- Grades.
CREATE TABLE Grade_GradingInterval (
  ID INTEGER PRIMARY KEY,
  DisplayText VARCHAR(20),
  Name VARCHAR(50),
  StartDate DATETIME,
  EndDate DATETIME,
  Building_SchoolLevel_ID INTEGER,
  SchoolYear_ID INTEGER
);

CREATE TABLE Grade_StudentCourseGrade (
  ID INTEGER PRIMARY KEY,
  Student_ID INTEGER,
  Sch_CourseSchedule_ID INTEGER,
  Grade_GradingInterval_ID INTEGER,
  Score FLOAT,
  AlphaGradingScaleScore_ID INTEGER
);

CREATE TABLE Grade_Comment (
  ID VARCHAR(10),
  Text VARCHAR(200)
);

CREATE TABLE Grade_StudentCourseGradeComment (
  ID INTEGER PRIMARY KEY,
  Grade_StudentCourseGrade_ID INTEGER,
  Comment VARCHAR(200)
);

-- Staff.
CREATE TABLE Faculty (
  ID INTEGER PRIMARY KEY,
  Person_ID INTEGER
);

CREATE TABLE FacultyBuildingSchoolLevel (
  ID INTEGER PRIMARY KEY,
  Faculty_ID INTEGER,
  Building_SchoolLevel_ID INTEGER,
  StartDate DATETIME,
  EndDate DATETIME
);

CREATE TABLE Faculty_Department (
  ID INTEGER PRIMARY KEY,
  Faculty_ID INTEGER,
  Department_ID INTEGER,
  StartDate DATETIME,
  EndDate DATETIME
);

CREATE TABLE Faculty_FacultyType (
  ID INTEGER PRIMARY KEY,
  Faculty_ID INTEGER,
  FacultyType_ID INTEGER,
  StartDate DATETIME,
  EndDate DATETIME
);

-- Attendance.
CREATE TABLE AbsenteeReason (
  ID INTEGER PRIMARY KEY,
  Text VARCHAR(50),
  IsExcused BIT,
  Building_SchoolLevel_ID INTEGER
);

CREATE TABLE AttendanceHowExcused (
  ID INTEGER PRIMARY KEY,
  Text VARCHAR(50)
);

CREATE TABLE Student_Absense (
  ID INTEGER PRIMARY KEY,
  Student_Id INTEGER,
  DateAbsent DATETIME,
  AbsenteeReason_Id INTEGER,
  AttendanceHowExcused_ID INTEGER
);

CREATE TABLE Student_LateArrival (
  ID INTEGER PRIMARY KEY,
  Student_Id INTEGER,
  TimeIn DATETIME,
  AbsenteeReason_Id INTEGER,
  AttendanceHowExcused_ID INTEGER
);

CREATE TABLE Student_EarlyDismissal (
  ID INTEGER PRIMARY KEY,
  Student_Id INTEGER,
  TimeOut DATETIME,
  AbsenteeReason_Id INTEGER,
  AttendanceHowExcused_ID INTEGER
);

CREATE TABLE Student_Period_Absense (
  ID INTEGER PRIMARY KEY,
  Student_Id INTEGER,
  DateAbsent DATETIME,
  Sch_CourseSchedule_Id INTEGER,
  AbsenteeReason_Id INTEGER
);

-- Not part of the source system: names the purpose-made edge-case records so that tests can find
-- them (and the dates they sit on, which move with the generation date).
CREATE TABLE SampleEdgeCase (
  Name VARCHAR(100) PRIMARY KEY,
  TableName VARCHAR(100),
  RecordID VARCHAR(50),
  CaseDate DATETIME,
  Note TEXT
);
