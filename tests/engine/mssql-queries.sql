-- The SQL Server text of every query of a full export and of an attendance update, in the order they
-- run (tests/engine/QueryTextTest.cpp): school 12, school year 3, today 15 January 2009, the update
-- window 1 to 14 January 2009. Dates are unseparated literals, which SQL Server reads alike under every
-- login language; a change here changes what production servers run.

-- query: Included Students LUT
SELECT e."Student_ID" FROM "StudentEnrollment" e WITH (NOLOCK)   WHERE e."Building_SchoolLevel_ID" = '12' AND e."StartDate" <= '20090115' AND ( e."EndDate" >= '20090115' OR e."EndDate" IS NULL ) ORDER BY e."Student_ID";

-- query: Diploma Type LUT
SELECT D."ID", D."Text" FROM "DiplomaType" D WITH (NOLOCK)  ;

-- query: Grade Level LUT
SELECT G."ID", G."Text" FROM "Grade" G WITH (NOLOCK)  ;

-- query: Room Numbers LUT
SELECT R."ID", R."Room" FROM "Building_Room" R WITH (NOLOCK)   WHERE R."Building_SchoolLevel_ID" = '12';

-- query: Ethnicity LUT
SELECT E."ID", E."Text" FROM "Ethnicity" E WITH (NOLOCK)  ;

-- query: Salutation LUT
SELECT S."ID", S."Text" FROM "Simplex_Salutation" S WITH (NOLOCK)  ;

-- query: Language LUT
SELECT L."ID", L."Text" FROM "Language" L WITH (NOLOCK)  ;

-- query: State LUT
SELECT S."ID", S."Text" FROM "State" S WITH (NOLOCK)  ;

-- query: Relationship LUT
SELECT R."ID", R."Text" FROM "Relationship" R WITH (NOLOCK)  ;

-- query: Department LUT
SELECT D."ID", D."Text" FROM "Department" D WITH (NOLOCK)  ;

-- query: Faculty Type LUT
SELECT F."ID", F."Text" FROM "FacultyType" F WITH (NOLOCK)  ;

-- query: Medical Conditions LUT
SELECT M."id", M."Text" FROM "Med_Condition" M WITH (NOLOCK)  ;

-- query: Medical Condition Type LUT
SELECT M."id", M."Text" FROM "Med_Condition_Type" M WITH (NOLOCK)  ;

-- query: Medical Care Type LUT
SELECT M."id", M."Text" FROM "Med_Care_Type" M WITH (NOLOCK)  ;

-- query: Medical Immunization Type LUT
SELECT M."id", M."Text" FROM "Med_Immunization_Type" M WITH (NOLOCK)  ;

-- query: Weapon Type LUT
SELECT W."id", W."Text" FROM "WeaponType" W WITH (NOLOCK)  ;

-- query: Conduct Outcome Type LUT
SELECT D."id", D."Text" FROM "DispositionType" D WITH (NOLOCK)  ;

-- query: Special Cycle Day to Rotation Day LUT
SELECT DISTINCT P."SpecialCycleDayType_ID", P."CycleDay" FROM "SpecialCycleDayPeriod" P WITH (NOLOCK)  ;

-- query: Offense Locaton LUT
SELECT O."ID", O."Text" FROM "OffenseLocationType" O WITH (NOLOCK)  ;

-- query: Discipline Type LUT
SELECT D."ID", D."Text" FROM "DisciplineType" D WITH (NOLOCK)  ;

-- query: Custody LUT
SELECT C."ID", C."Text" FROM "Custody" C WITH (NOLOCK)  ;

-- query: Student Sibling Contacts
SELECT stu_orig."ID", per."ID", stu_new."ID", stu_new."ID", stu_new."ID", stu_new."Person_ID", rel."Person1_ID", rel."Person2_ID", stu_orig."Person_ID" FROM "Student" stu_orig WITH (NOLOCK) , "Student" stu_new WITH (NOLOCK) , "StudentEnrollment" enr WITH (NOLOCK) , "Person" per WITH (NOLOCK) , "Person_Relationships" rel WITH (NOLOCK)   WHERE stu_orig."ID" = enr."Student_ID" AND stu_orig."Person_ID" = rel."Person1_ID" AND rel."Person2_ID" = per."ID" AND per."ID" = stu_new."Person_ID" AND enr."Building_SchoolLevel_ID" = '12' AND ( per."Active" = 'True' OR per."Active" IS NULL) AND enr."StartDate" <= '20090115' AND ( enr."EndDate" >= '20090115' OR enr."EndDate" IS NULL ) AND rel."StartDate" <= '20090115' AND ( rel."EndDate" >= '20090115' OR rel."EndDate" IS NULL ) ORDER BY stu_orig."ID";

-- query: Student Siblings
SELECT DISTINCT stu1."ID", stu2."Person_ID", stu2."ID", stu2."ID", stu2."ID", per."FirstName", per."MiddleName", per."LastName", per."isMale", per."DOB", per."Ethnicity_ID", per."Email", per."CellPhone", per."Pager", per."EmployerName", per."DateArrivedInUSA", per."OriginOfBirth", per."Salutation_ID", per."Nickname", per."PrimaryLanguage_ID", per."SecondaryLanguage_ID", per."WorkPhoneNumber", per."WorkPhoneNumberExtension", per."FaxNumber", per."Height", per."Weight", per."Hair", per."Eyes" FROM "Student" stu1 WITH (NOLOCK) , "Student" stu2 WITH (NOLOCK) , "Person" per WITH (NOLOCK) , "Person_Relationships" perrel1 WITH (NOLOCK) , "Person_Relationships" perrel2 WITH (NOLOCK) , "Relationship" rel1 WITH (NOLOCK) , "Relationship" rel2 WITH (NOLOCK)   WHERE stu1."Person_ID" <> stu2."Person_ID" AND stu1."Person_ID" = perrel1."Person1_ID" AND stu2."Person_ID" = perrel2."Person1_ID" AND perrel1."Person2_ID" = perrel2."Person2_ID" AND per."ID" = perrel2."Person1_ID" AND perrel1."Relationship_ID" = rel1."ID" AND perrel2."Relationship_ID" = rel2."ID" AND rel1."AssumeStepSiblings" = 'true' AND rel2."AssumeStepSiblings" = 'true' AND perrel1."ENDDATE" IS NULL AND perrel2."ENDDATE" IS NULL ORDER BY stu1."ID";

-- query: Student Demographics
SELECT S."ID", S."StudentID", S."UniversalStudentID", P."FirstName", P."MiddleName", P."LastName", P."isMale", P."DOB", P."Ethnicity_ID", S."BusNumber", S."isSpecialEd", E."StartDate", E."EndDate", E."DiplomaType_ID", E."Grade_ID", E."HomeroomBuilding_Room_ID", E."CounselorFaculty_ID", P."Email", P."CellPhone", P."Pager", P."EmployerName", P."DateArrivedInUSA", P."OriginOfBirth", P."Salutation_ID", P."Nickname", P."PrimaryLanguage_ID", P."SecondaryLanguage_ID", P."WorkPhoneNumber", P."WorkPhoneNumberExtension", P."FaxNumber", P."Height", P."Weight", P."Hair", P."Eyes" FROM "Student" S WITH (NOLOCK) , "StudentEnrollment" E WITH (NOLOCK) , "Person" P WITH (NOLOCK)   WHERE S."ID" = E."Student_ID" AND S."Person_ID" = P."ID" AND E."Building_SchoolLevel_ID" = '12' AND E."StartDate" <= '20090115' AND ( E."EndDate" >= '20090115' OR E."EndDate" IS NULL ) ORDER BY S."ID";

-- query: Student Home Address
SELECT S."ID", A."UnitNumber", A."StreetNumber", A."StreetName", A."Address2", A."City", A."State_ID", A."PhoneNumber" FROM "Student" S WITH (NOLOCK) , "StudentEnrollment" E WITH (NOLOCK) , "Person_HomeInfo" H WITH (NOLOCK) , "Address" A WITH (NOLOCK)   WHERE S."ID" = E."Student_ID" AND S."Person_ID" = H."Person_ID" AND H."Address_ID" = A."ID" AND E."Building_SchoolLevel_ID" = '12' AND E."StartDate" <= '20090115' AND ( E."EndDate" >= '20090115' OR E."EndDate" IS NULL ) AND H."StartDate" <= '20090115' AND ( H."EndDate" >= '20090115' OR H."EndDate" IS NULL ) ORDER BY S."ID";

-- query: Student Mailing Address
SELECT S."ID", A."UnitNumber", A."StreetNumber", A."StreetName", A."Address2", A."City", A."State_ID", A."PhoneNumber" FROM "Student" S WITH (NOLOCK) , "StudentEnrollment" E WITH (NOLOCK) , "Person" P WITH (NOLOCK) , "Address" A WITH (NOLOCK)   WHERE S."ID" = E."Student_ID" AND S."Person_ID" = P."ID" AND P."MailingAddress_ID" = A."ID" AND E."Building_SchoolLevel_ID" = '12' AND E."StartDate" <= '20090115' AND ( E."EndDate" >= '20090115' OR E."EndDate" IS NULL ) ORDER BY S."ID";

-- query: Student Work Address
SELECT S."ID", A."UnitNumber", A."StreetNumber", A."StreetName", A."Address2", A."City", A."State_ID", A."PhoneNumber" FROM "Student" S WITH (NOLOCK) , "StudentEnrollment" E WITH (NOLOCK) , "Person" P WITH (NOLOCK) , "Address" A WITH (NOLOCK)   WHERE S."ID" = E."Student_ID" AND S."Person_ID" = P."ID" AND P."WorkAddress_ID" = A."ID" AND E."Building_SchoolLevel_ID" = '12' AND E."StartDate" <= '20090115' AND ( E."EndDate" >= '20090115' OR E."EndDate" IS NULL ) ORDER BY S."ID";

-- query: Student Lockers
SELECT S."ID", L."Number", L."Combination" FROM "Student" S WITH (NOLOCK) , "StudentEnrollment" E WITH (NOLOCK) , "StudentLocker" SL WITH (NOLOCK) , "Locker" L WITH (NOLOCK)   WHERE S."ID" = E."Student_ID" AND S."ID" = SL."Student_ID" AND SL."Locker_ID" = L."ID" AND E."Building_SchoolLevel_ID" = '12' AND E."StartDate" <= '20090115' AND ( E."EndDate" >= '20090115' OR E."EndDate" IS NULL ) AND SL."StartDate" <= '20090115' AND ( SL."EndDate" >= '20090115' OR SL."EndDate" IS NULL ) ORDER BY S."ID";

-- query: Student Lockers 2
SELECT E."Student_ID", BL."Name", BL."CycleNumber", BL."Combination1", BL."Combination2", BL."Combination3", BL."Combination4", BL."Combination5" FROM "BuildingLocker" BL WITH (NOLOCK) , "StudentLockerPadlock" PAD WITH (NOLOCK) , "StudentEnrollment" E WITH (NOLOCK)   WHERE BL."ID" = PAD."BuildingLocker_ID" AND PAD."Student_ID" = E."Student_ID" AND E."Building_SchoolLevel_ID" = '12' AND PAD."IsPrimary" = 1 AND BL."Building_ID" = '12' AND E."StartDate" <= '20090115' AND ( E."EndDate" >= '20090115' OR E."EndDate" IS NULL ) ORDER BY E."Student_ID";

-- query: Student Contacts
SELECT stu."ID", per."ID", perrel."Relationship_ID", perrel."Custody_ID", perrel."Custody_ID", perrel."IsPickup", perrel."Note", per."FirstName", per."MiddleName", per."LastName", per."isMale", per."DOB", per."Ethnicity_ID", per."Email", per."CellPhone", per."Pager", per."EmployerName", per."DateArrivedInUSA", per."OriginOfBirth", per."Salutation_ID", per."Nickname", per."PrimaryLanguage_ID", per."SecondaryLanguage_ID", per."WorkPhoneNumber", per."WorkPhoneNumberExtension", per."FaxNumber", per."Height", per."Weight", per."Hair", per."Eyes" FROM "Student" stu WITH (NOLOCK) , "StudentEnrollment" enr WITH (NOLOCK) , "Person" per WITH (NOLOCK) , "Person_Relationships" perrel WITH (NOLOCK)   WHERE stu."ID" = enr."Student_ID" AND stu."Person_ID" = perrel."Person1_ID" AND perrel."Person2_ID" = per."ID" AND enr."Building_SchoolLevel_ID" = '12' AND ( per."Active" = 'True' OR per."Active" IS NULL) AND enr."StartDate" <= '20090115' AND ( enr."EndDate" >= '20090115' OR enr."EndDate" IS NULL ) AND perrel."StartDate" <= '20090115' AND ( perrel."EndDate" >= '20090115' OR perrel."EndDate" IS NULL ) ORDER BY stu."ID";

-- query: Student Contact Home Address
SELECT S."ID", R."Person2_ID", A."UnitNumber", A."StreetNumber", A."StreetName", A."Address2", A."City", A."State_ID", A."PhoneNumber" FROM "Student" S WITH (NOLOCK) , "StudentEnrollment" E WITH (NOLOCK) , "Person_Relationships" R WITH (NOLOCK) , "Person" P WITH (NOLOCK) , "Person_HomeInfo" H WITH (NOLOCK) , "Address" A WITH (NOLOCK)   WHERE S."ID" = E."Student_ID" AND S."Person_ID" = R."Person1_ID" AND R."Person2_ID" = P."ID" AND P."ID" = H."Person_ID" AND H."Address_ID" = A."ID" AND E."Building_SchoolLevel_ID" = '12' AND ( P."Active" = 'True' OR P."Active" IS NULL) AND E."StartDate" <= '20090115' AND ( E."EndDate" >= '20090115' OR E."EndDate" IS NULL ) AND H."StartDate" <= '20090115' AND ( H."EndDate" >= '20090115' OR H."EndDate" IS NULL ) AND R."StartDate" <= '20090115' AND ( R."EndDate" >= '20090115' OR R."EndDate" IS NULL ) ORDER BY S."ID";

-- query: Student Contact Mailing Address
SELECT S."ID", R."Person2_ID", A."UnitNumber", A."StreetNumber", A."StreetName", A."Address2", A."City", A."State_ID", A."PhoneNumber" FROM "Student" S WITH (NOLOCK) , "StudentEnrollment" E WITH (NOLOCK) , "Person_Relationships" R WITH (NOLOCK) , "Person" H WITH (NOLOCK) , "Address" A WITH (NOLOCK)   WHERE S."ID" = E."Student_ID" AND S."Person_ID" = R."Person1_ID" AND R."Person2_ID" = H."ID" AND H."MailingAddress_ID" = A."ID" AND E."Building_SchoolLevel_ID" = '12' AND ( H."Active" = 'True' OR H."Active" IS NULL) AND E."StartDate" <= '20090115' AND ( E."EndDate" >= '20090115' OR E."EndDate" IS NULL ) AND R."StartDate" <= '20090115' AND ( R."EndDate" >= '20090115' OR R."EndDate" IS NULL ) ORDER BY S."ID";

-- query: Student Contact Work Address
SELECT S."ID", R."Person2_ID", A."UnitNumber", A."StreetNumber", A."StreetName", A."Address2", A."City", A."State_ID", A."PhoneNumber" FROM "Student" S WITH (NOLOCK) , "StudentEnrollment" E WITH (NOLOCK) , "Person_Relationships" R WITH (NOLOCK) , "Person" H WITH (NOLOCK) , "Address" A WITH (NOLOCK)   WHERE S."ID" = E."Student_ID" AND S."Person_ID" = R."Person1_ID" AND R."Person2_ID" = H."ID" AND H."WorkAddress_ID" = A."ID" AND E."Building_SchoolLevel_ID" = '12' AND ( H."Active" = 'True' OR H."Active" IS NULL) AND E."StartDate" <= '20090115' AND ( E."EndDate" >= '20090115' OR E."EndDate" IS NULL ) AND R."StartDate" <= '20090115' AND ( R."EndDate" >= '20090115' OR R."EndDate" IS NULL ) ORDER BY S."ID";

-- query: Student Doctor
SELECT L."Student_Id", L."Physician_Id", L."Physician_Id", D."FirstName", D."MiddleName", D."LastName", D."Address1", D."Address2", D."City", D."State", D."Zip", D."Phone" FROM "Student" S WITH (NOLOCK) , "StudentEnrollment" E WITH (NOLOCK) , "Med_Physician" D WITH (NOLOCK) , "Med_Physician_Link" L WITH (NOLOCK)   WHERE S."ID" = E."Student_ID" AND S."ID" = L."Student_Id" AND L."Physician_ID" = D."ID" AND E."Building_SchoolLevel_ID" = '12' AND E."StartDate" <= '20090115' AND ( E."EndDate" >= '20090115' OR E."EndDate" IS NULL ) ORDER BY L."Student_Id";

-- query: Student Schedule
SELECT S."id", SSS."sch_course_id", SSS."WithdrawDate", SSS."DropDate" FROM "Student" S WITH (NOLOCK) , "StudentEnrollment" E WITH (NOLOCK) , "Sch_StudentSchedule" SSS WITH (NOLOCK) , "Sch_MasterSchedule" MS WITH (NOLOCK)   WHERE S."ID" = E."Student_ID" AND S."ID" = SSS."Student_ID" AND SSS."Master_Schedule_ID" = MS."ID" AND E."Building_SchoolLevel_ID" = '12' AND MS."Building_SchoolLevel_ID" = '12' AND MS."SchoolYear_ID" = '3' AND E."StartDate" <= '20090115' AND (E."EndDate" >= '20090115' OR E."EndDate" IS NULL) AND (SSS."WithdrawDate" >= '20090115' OR SSS."WithdrawDate" IS NULL) ORDER BY S."id";

-- query: Student Grades
SELECT G."Student_ID", G."Sch_CourseSchedule_ID", G."Grade_GradingInterval_ID", G."Score", G."AlphaGradingScaleScore_ID" FROM "Student" S WITH (NOLOCK) , "StudentEnrollment" E WITH (NOLOCK) , "Grade_StudentCourseGrade" G WITH (NOLOCK) , "CourseSchedule" C WITH (NOLOCK) , "Sch_MasterSchedule" M WITH (NOLOCK)   WHERE S."ID" = E."Student_ID" AND S."ID" = G."Student_ID" AND G."Sch_CourseSchedule_ID" = C."ID" AND C."Sch_MasterSchedule_ID" = M."ID" AND E."Building_SchoolLevel_ID" = '12' AND M."Building_SchoolLevel_ID" = '12' AND M."SchoolYear_ID" = '3' AND E."StartDate" <= '20090115' AND ( E."EndDate" >= '20090115' OR E."EndDate" IS NULL ) ORDER BY G."Student_ID";

-- query: Canned Comments
SELECT C."ID", C."Text" FROM "Grade_Comment" C WITH (NOLOCK)  ;

-- query: Student Grade Comments
SELECT G."Student_ID", G."Sch_CourseSchedule_ID", G."Grade_GradingInterval_ID", COM."ID" FROM "Student" S WITH (NOLOCK) , "StudentEnrollment" E WITH (NOLOCK) , "Grade_StudentCourseGrade" G WITH (NOLOCK) , "Grade_StudentCourseGradeComment" CG WITH (NOLOCK) , "CourseSchedule" C WITH (NOLOCK) , "Sch_MasterSchedule" M WITH (NOLOCK) , "Grade_Comment" COM WITH (NOLOCK)   WHERE S."ID" = E."Student_ID" AND S."ID" = G."Student_ID" AND G."Sch_CourseSchedule_ID" = C."ID" AND C."Sch_MasterSchedule_ID" = M."ID" AND G."ID" = CG."Grade_StudentCourseGrade_ID" AND CG."Comment" = COM."Text" AND E."Building_SchoolLevel_ID" = '12' AND M."Building_SchoolLevel_ID" = '12' AND M."SchoolYear_ID" = '3' AND E."StartDate" <= '20090115' AND ( E."EndDate" >= '20090115' OR E."EndDate" IS NULL ) ORDER BY G."Student_ID";

-- query: Student Medical Conditions
SELECT M."student_id", M."med_condition_id", M."text", M."student_id" FROM "Student" S WITH (NOLOCK) , "StudentEnrollment" E WITH (NOLOCK) , "Med_HealthInformation" M WITH (NOLOCK)   WHERE S."ID" = E."Student_ID" AND S."ID" = M."Student_ID" AND E."Building_SchoolLevel_ID" = '12' AND E."StartDate" <= '20090115' AND ( E."EndDate" >= '20090115' OR E."EndDate" IS NULL ) ORDER BY M."student_id";

-- query: Student Immunization
SELECT I."ID", I."Student_Id", I."Med_Imm_Type_Id", I."DateGiven", I."ID", I."Note" FROM "Student" S WITH (NOLOCK) , "StudentEnrollment" E WITH (NOLOCK) , "Med_Immunization" I WITH (NOLOCK)   WHERE S."ID" = E."Student_ID" AND S."ID" = I."Student_ID" AND E."Building_SchoolLevel_ID" = '12' AND E."StartDate" <= '20090115' AND ( E."EndDate" >= '20090115' OR E."EndDate" IS NULL ) ORDER BY I."Student_Id";

-- query: Student Medical Office Visits
SELECT M."ID", M."Student_Id", M."Med_Care_Type_Id", M."TimeIn", M."ID", M."Symptoms" FROM "Student" S WITH (NOLOCK) , "StudentEnrollment" E WITH (NOLOCK) , "Med_UnscheduledVisits" M WITH (NOLOCK)   WHERE S."ID" = E."Student_ID" AND S."ID" = M."Student_ID" AND E."Building_SchoolLevel_ID" = '12' AND E."StartDate" <= '20090115' AND ( E."EndDate" >= '20090115' OR E."EndDate" IS NULL ) ORDER BY M."Student_Id";

-- query: Student Photos
SELECT S."ID", S."StudentID", H."Img_Data" FROM "Student" S WITH (NOLOCK) , "StudentEnrollment" E WITH (NOLOCK) , "Person" P WITH (NOLOCK) , "Photo" H WITH (NOLOCK)   WHERE S."ID" = E."Student_ID" AND S."Person_ID" = P."ID" AND P."Photo_ID" = H."ID" AND E."Building_SchoolLevel_ID" = '12' AND E."StartDate" <= '20090115' AND ( E."EndDate" >= '20090115' OR E."EndDate" IS NULL ) ORDER BY S."ID";

-- query: Student Conduct Incident
SELECT DT."ID", S."ID", D."IncidentDate", O."DisciplineType_ID", D."Description", D."OffenseLocationType_Id", D."Faculty_Id", D."WeaponType_ID", D."DuringSchoolHours", DT."Offender", DT."Offender", DT."SeenDate", DT."ParentsNotified", DT."CounselorContacted", DT."ParentContacted", DT."ClassroomDetention", DT."WarningGiven" FROM "Student" S WITH (NOLOCK) , "StudentEnrollment" E WITH (NOLOCK) , "Student_Discipline" D WITH (NOLOCK) , "Student_DisciplineDetail" DT WITH (NOLOCK) , "Student_DisciplineOffense" O WITH (NOLOCK)   WHERE S."ID" = E."Student_ID" AND S."Person_ID" = DT."Person_ID" AND DT."Student_Discipline_ID" = D."ID" AND DT."Student_Discipline_ID" = O."Student_Discipline_ID" AND E."Building_SchoolLevel_ID" = '12' AND E."StartDate" <= '20090115' AND ( E."EndDate" >= '20090115' OR E."EndDate" IS NULL ) ORDER BY S."ID";

-- query: Student Conduct Outcome
SELECT SD."Student_DisciplineDisposition_ID", SD."Student_DisciplineDetail_ID", S."ID", DP."DispositionType_ID", DP."Duration", DP."DispositionPoints", D."AssignedDate", D."ServedDate", D."AssignedEndTime" FROM "Student" S WITH (NOLOCK) , "StudentEnrollment" E WITH (NOLOCK) , "Student_Discipline" DI WITH (NOLOCK) , "Student_DisciplineDetail" DT WITH (NOLOCK) , "Student_DisciplineDisposition" DP WITH (NOLOCK) , "Student_DisciplineDispositions" SD WITH (NOLOCK) , "Student_DisciplineDates" D WITH (NOLOCK)   WHERE S."ID" = E."Student_ID" AND S."Person_ID" = DT."Person_ID" AND DT."ID" = SD."Student_DisciplineDetail_ID" AND SD."Student_DisciplineDisposition_ID" = DP."ID" AND DP."ID" = D."Student_DisciplineDisposition_ID" AND DT."Student_Discipline_ID" = DI."ID" AND E."Building_SchoolLevel_ID" = '12' AND E."StartDate" <= '20090115' AND ( E."EndDate" >= '20090115' OR E."EndDate" IS NULL ) ORDER BY S."ID";

-- query: Calendar (one day)
SELECT CycleDay, SpecialCycleDayType_ID FROM DetermineCycleDay('20090115', '3', '12') ;

-- query: Terms
SELECT T."ID", T."Text", T."StartDate", T."EndDate" FROM "Semester" T WITH (NOLOCK)   WHERE T."Building_SchoolLevel_ID" = '12' AND T."SchoolYear_ID" = '3';

-- query: Grading Periods
SELECT B."ID", B."DisplayText", B."Name", B."StartDate", B."EndDate" FROM "Grade_GradingInterval" B WITH (NOLOCK)   WHERE B."Building_SchoolLevel_ID" = '12' AND B."SchoolYear_ID" = '3';

-- query: Rooms
SELECT R."ID", R."Room" FROM "Building_Room" R WITH (NOLOCK)   WHERE R."Building_SchoolLevel_ID" = '12';

-- query: Periods
SELECT P."ID", P."Name", P."startTime", P."endTime" FROM "Sch_Period" P WITH (NOLOCK)   WHERE P."Building_SchoolLevel_ID" = '12' AND P."SchoolYear_ID" = '3';

-- query: Tumbles
SELECT P."ID", P."ID", P."startTime" FROM "Sch_Period" P WITH (NOLOCK)   WHERE P."Building_SchoolLevel_ID" = '12' AND P."SchoolYear_ID" = '3';

-- query: Tumbles (Special Days)
SELECT T."SpecialCycleDayType_ID", TYP."CycleDayType", T."Sch_Period_ID", T."NewPeriodName" FROM "SpecialCycleDayPeriod" T WITH (NOLOCK) , "SpecialCycleDayType" TYP WITH (NOLOCK)   WHERE T."SpecialCycleDayType_ID" = TYP."ID" AND TYP."Building_SchoolLevel_ID" = '12' AND TYP."SchoolYear_ID" = '3';

-- query: Bell Schedule
SELECT P."ID", P."startTime", P."endTime", P."startTime" FROM "Sch_Period" P WITH (NOLOCK)   WHERE P."Building_SchoolLevel_ID" = '12' AND P."SchoolYear_ID" = '3';

-- query: Bell Schedule (Special Days)
SELECT B."SpecialCycleDayType_ID", TYP."CycleDayType", B."Sch_Period_ID", B."StartTime", B."EndTime", B."NewPeriodName" FROM "SpecialCycleDayPeriod" B WITH (NOLOCK) , "SpecialCycleDayType" TYP WITH (NOLOCK)   WHERE B."SpecialCycleDayType_ID" = TYP."ID" AND TYP."Building_SchoolLevel_ID" = '12' AND TYP."SchoolYear_ID" = '3';

-- query: Sections
SELECT CS."id", S."Name" FROM "CourseSchedule" CS WITH (NOLOCK) , "Sch_Course" S WITH (NOLOCK) , "Sch_MasterSchedule" MS WITH (NOLOCK)   WHERE CS."Sch_Course_ID" = S."ID" AND CS."Sch_MasterSchedule_ID" = MS."ID" AND MS."Building_SchoolLevel_ID" = '12' AND MS."SchoolYear_ID" = '3';

-- query: Section Schedule
SELECT CS."id", CS."Sch_Period_ID", CS."Building_Room_ID", D."CycleDayString", CS."SectionNumber", CT."Semester_ID" FROM "Sch_Course" S WITH (NOLOCK) , "CourseSchedule" CS WITH (NOLOCK) , "CycleDayLookup" D WITH (NOLOCK) , "Sch_CourseSchedule_Semester" CT WITH (NOLOCK) , "Sch_MasterSchedule" MS WITH (NOLOCK)   WHERE CS."sch_course_id" = S."ID" AND CS."OfferedCycleDays" = D."CycleDayInteger" AND CS."id" = CT."Sch_CourseSchedule_ID" AND MS."ID" = CS."Sch_MasterSchedule_ID" AND MS."Building_SchoolLevel_ID" = '12' AND MS."SchoolYear_ID" = '3';

-- query: Section Staff
SELECT SD."Sch_CourseSchedule_ID", SD."Faculty_ID" FROM "FacultyBuildingSchoolLevel" S WITH (NOLOCK) , "Sch_FacultySchedule" SD WITH (NOLOCK)   WHERE S."Faculty_ID" = SD."Faculty_ID" AND S."Building_SchoolLevel_ID" = '12' AND S."StartDate" <= '20090115' AND ( S."EndDate" >= '20090115' OR S."EndDate" IS NULL );

-- query: Faculty
SELECT F."ID", P."FirstName", P."MiddleName", P."LastName", P."isMale", P."DOB", P."Ethnicity_ID", P."Email", P."CellPhone", P."Pager", P."EmployerName", P."DateArrivedInUSA", P."OriginOfBirth", P."Salutation_ID", P."Nickname", P."PrimaryLanguage_ID", P."SecondaryLanguage_ID", P."WorkPhoneNumber", P."WorkPhoneNumberExtension", P."FaxNumber", P."Height", P."Weight", P."Hair", P."Eyes" FROM "Faculty" F WITH (NOLOCK) , "FacultyBuildingSchoolLevel" S WITH (NOLOCK) , "Person" P WITH (NOLOCK)   WHERE F."ID" = S."Faculty_ID" AND F."Person_ID" = P."ID" AND S."Building_SchoolLevel_ID" = '12' AND S."StartDate" <= '20090115' AND ( S."EndDate" >= '20090115' OR S."EndDate" IS NULL );

-- query: Faculty Department
SELECT F."ID", D."Department_ID" FROM "Faculty" F WITH (NOLOCK) , "FacultyBuildingSchoolLevel" S WITH (NOLOCK) , "Faculty_Department" D WITH (NOLOCK)   WHERE F."ID" = S."Faculty_ID" AND F."ID" = D."Faculty_ID" AND S."Building_SchoolLevel_ID" = '12' AND S."StartDate" <= '20090115' AND ( S."EndDate" >= '20090115' OR S."EndDate" IS NULL ) AND D."StartDate" <= '20090115' AND ( D."EndDate" >= '20090115' OR D."EndDate" IS NULL );

-- query: Faculty Type
SELECT F."ID", P."FacultyType_ID" FROM "Faculty" F WITH (NOLOCK) , "FacultyBuildingSchoolLevel" S WITH (NOLOCK) , "Faculty_FacultyType" P WITH (NOLOCK)   WHERE F."ID" = S."Faculty_ID" AND F."ID" = P."Faculty_ID" AND S."Building_SchoolLevel_ID" = '12' AND S."StartDate" <= '20090115' AND ( S."EndDate" >= '20090115' OR S."EndDate" IS NULL ) AND P."StartDate" <= '20090115' AND ( P."EndDate" >= '20090115' OR P."EndDate" IS NULL );

-- query: Staff Photos
SELECT S."ID", H."Img_Data" FROM "Faculty" S WITH (NOLOCK) , "FacultyBuildingSchoolLevel" SCH WITH (NOLOCK) , "Person" P WITH (NOLOCK) , "Photo" H WITH (NOLOCK)   WHERE S."ID" = SCH."Faculty_ID" AND S."Person_ID" = P."ID" AND P."Photo_ID" = H."ID" AND SCH."Building_SchoolLevel_ID" = '12' AND SCH."StartDate" <= '20090115' AND ( SCH."EndDate" >= '20090115' OR SCH."EndDate" IS NULL ) ORDER BY S."ID";

-- query: Attendance Codes
SELECT C."ID", C."Text", C."IsExcused" FROM "AbsenteeReason" C WITH (NOLOCK)   WHERE C."Building_SchoolLevel_ID" = '12' OR C."Building_SchoolLevel_ID" IS NULL;

-- query: Attendance Reasons
SELECT C."ID", C."Text" FROM "AttendanceHowExcused" C WITH (NOLOCK)  ;

-- query: Student Daily Attendance from Student_Absense
SELECT ATT."Student_Id", ATT."DateAbsent", ATT."Student_Id", ATT."Student_Id", ATT."Student_Id", ATT."AbsenteeReason_Id", ATT."AttendanceHowExcused_ID" FROM "Student_Absense" ATT WITH (NOLOCK) , "StudentEnrollment" ENR WITH (NOLOCK) , "Student" STU WITH (NOLOCK)   WHERE ATT."Student_Id" = STU."ID" AND ENR."Student_ID" = STU."ID" AND ENR."Building_SchoolLevel_ID" = '12' AND ENR."StartDate" <= '20090115' AND ( ENR."EndDate" >= '20090115' OR ENR."EndDate" IS NULL ) AND ATT."DateAbsent" >= '20090101' AND ATT."DateAbsent" <= '20090114' ORDER BY ATT."Student_Id";

-- query: Student Daily Attendance from Student_LateArrival
SELECT ATT."Student_Id", ATT."TimeIn", ATT."Student_Id", ATT."Student_Id", ATT."Student_Id", ATT."AbsenteeReason_Id", ATT."AttendanceHowExcused_ID" FROM "Student_LateArrival" ATT WITH (NOLOCK) , "StudentEnrollment" ENR WITH (NOLOCK) , "Student" STU WITH (NOLOCK)   WHERE ATT."Student_Id" = STU."ID" AND ENR."Student_ID" = STU."ID" AND ENR."Building_SchoolLevel_ID" = '12' AND ENR."StartDate" <= '20090115' AND ATT."TimeIn" >= '20090101' AND ATT."TimeIn" <= '20090114' ORDER BY ATT."Student_Id";

-- query: Student Daily Attendance from Student_EarlyDismissal
SELECT ATT."Student_Id", ATT."TimeOut", ATT."Student_Id", ATT."Student_Id", ATT."Student_Id", ATT."AbsenteeReason_Id", ATT."AttendanceHowExcused_ID" FROM "Student_EarlyDismissal" ATT WITH (NOLOCK) , "StudentEnrollment" ENR WITH (NOLOCK) , "Student" STU WITH (NOLOCK)   WHERE ATT."Student_Id" = STU."ID" AND ENR."Student_ID" = STU."ID" AND ENR."Building_SchoolLevel_ID" = '12' AND ENR."StartDate" <= '20090115' AND ATT."TimeOut" >= '20090101' AND ATT."TimeOut" <= '20090114' ORDER BY ATT."Student_Id";

-- query: Student Period Attendance from Student_Period_Absense
SELECT ATT."Student_Id", ATT."DateAbsent", ATT."Sch_CourseSchedule_Id", ATT."AbsenteeReason_Id" FROM "Student_Period_Absense" ATT WITH (NOLOCK) , "StudentEnrollment" ENR WITH (NOLOCK) , "Student" STU WITH (NOLOCK)   WHERE ATT."Student_Id" = STU."ID" AND ENR."Student_ID" = STU."ID" AND ENR."Building_SchoolLevel_ID" = '12' AND ENR."StartDate" <= '20090115' AND ATT."DateAbsent" >= '20090101' AND ATT."DateAbsent" <= '20090114' ORDER BY ATT."Student_Id";
