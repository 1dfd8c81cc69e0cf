/*
 * Describes the student datasets of the selected school. Each one names its tables by alias, lists
 * its written and hidden columns, and joins them with join, school and active-today conditions,
 * and every one passes its rows through the IncludedStudents filter. The mailing and work
 * addresses are built by one helper that differs only in title, file, the person's address link
 * column and the headers. Value helpers elsewhere consume the hidden slots, such as the work phone
 * extension and the locker combinations.
 */
#include "engine/StudentDatasets.h"

#include "engine/ExpEngine.h"

using namespace dataset;

namespace {

// The student's mailing and work addresses: each an address of the student's person, reached through
// the person's own column for it (addressLink) and written under names of its own.
Dataset studentAddress(const char* title, const char* file, const char* addressLink,
                                const AddressHeaders& headers)
{
    // The address is reached through a column of the person row itself, so, unlike HomeAddress,
    // there is no dated link table and only the enrolment is tested for today.
    return Dataset{
        .title = title,
        .file = file,
        .tables = {{"Student", "S"}, {"StudentEnrollment", "E"}, {"Person", "P"}, {"Address", "A"}},
        .columns = Concat({{Key("StdKey", "S.ID", Text)}, AddressColumns(headers)}),
        .conditions = {
            Join("S.ID", "E.Student_ID"),
            Join("S.Person_ID", "P.ID"),
            Join(addressLink, "A.ID"),
            School("E.Building_SchoolLevel_ID"),
            ActiveToday("E"),
        },
        .filter = IncludedStudents,
    };
}

} // namespace

// The students of the selected school: demographics, three addresses, two locker files. Every one
// joins the enrolment row that is active today in the school, so a student with two such rows gets
// two lines in each file.
namespace students {

// One line per student and active enrolment; StdSex is written as "Male" or "Female" from isMale,
// and StdWorkPhone gets " ext " and the hidden extension appended when one is present.
const Dataset Demographics{
    .title = "Student Demographics",
    .file = "Students.pef",
    .tables = {{"Student", "S"}, {"StudentEnrollment", "E"}, {"Person", "P"}},
    .columns = {
        Key("StdKey", "S.ID", Text),
        Col("StdNum", "S.StudentID", Text),
        Col("StdStateId", "S.UniversalStudentID", Text),
        Col("StdFirstName", "P.FirstName", Text),
        Col("StdMiddleName", "P.MiddleName", Text),
        Col("StdLastName", "P.LastName", Text),
        Col("StdSex", "P.isMale", Sex),
        Col("StdBirthDate", "P.DOB", Date),
        Col("StdEthnicity", "P.Ethnicity_ID", LookupOf<Lut::Ethnicity>),
        Col("StdBusIn", "S.BusNumber", Text),
        Col("StdIsESE", "S.isSpecialEd", Text),
        Col("StdEnterDate", "E.StartDate", Date),
        Col("StdLeaveDate", "E.EndDate", Date),
        Col("StdDiplomaType", "E.DiplomaType_ID", LookupOf<Lut::DiplomaType>)
            .Custom("DiplomaType", "Diploma Type", "#customschoolfield", "noformat"),
        Col("StdGradeLevel", "E.Grade_ID", LookupOf<Lut::GradeLevel>),
        Col("StdHRRoomNum", "E.HomeroomBuilding_Room_ID", LookupOf<Lut::RoomNumbers>),
        Col("StdCounselorRef", "E.CounselorFaculty_ID", Text),
        Col("StdEmail", "P.Email", Text).Custom("Email", "Email", "#customcomfield", "email"),
        Col("StdCellPhone", "P.CellPhone", Text).Custom("CellPhone", "Cell Phone", "#customcomfield", "phone"),
        Col("StdPager", "P.Pager", Text).Custom("Pager", "Pager", "#customcomfield", "phone"),
        Col("StdEmployer", "P.EmployerName", Text).Custom("Employer", "Employer", "#customcomfield", "noformat"),
        Col("StdArrivedInUS", "P.DateArrivedInUSA", Text)
            .Custom("ArrivedInUS", "Arrived in US", "#customcomfield", "noformat"),
        Col("StdBirthOrigin", "P.OriginOfBirth", Text)
            .Custom("BirthOrigin", "Birth Origin", "#customcomfield", "noformat"),
        Col("StdSalutation", "P.Salutation_ID", LookupOf<Lut::Salutation>),
        Col("StdNickname", "P.Nickname", Text),
        Col("StdLanguage", "P.PrimaryLanguage_ID", LookupOf<Lut::Language>),
        Col("StdSecLanguage", "P.SecondaryLanguage_ID", LookupOf<Lut::Language>)
            .Custom("SecLanguage", "Sec Language", "#custombasicfield", "noformat"),
        Col("StdWorkPhone", "P.WorkPhoneNumber", WorkPhone).Custom("", "", "#customcomfield", "phone"),
        Hidden("P.WorkPhoneNumberExtension", Slot::WorkPhoneExtension),
        Col("StdFaxNumber", "P.FaxNumber", Text).Custom("FaxNumber", "Fax Number", "#customcomfield", "phone"),
        Col("StdHeight", "P.Height", Text).Custom("Height", "Height", "#customcomfield", "noformat"),
        Col("StdWeight", "P.Weight", Text).Custom("Weight", "Weight", "#customcomfield", "noformat"),
        Col("StdHair", "P.Hair", Text).Custom("Hair", "Hair", "#customcomfield", "noformat"),
        Col("StdEyes", "P.Eyes", Text).Custom("Eyes", "Eyes", "#customcomfield", "noformat"),
    },
    .conditions = {
        Join("S.ID", "E.Student_ID"),
        Join("S.Person_ID", "P.ID"),
        School("E.Building_SchoolLevel_ID"),
        ActiveToday("E"),
    },
    .filter = IncludedStudents,
};

// The home address is reached through Person_HomeInfo, which has its own active-today test, so a
// student with two current home rows gets two lines.
const Dataset HomeAddress{
    .title = "Student Home Address",
    .file = "StudentPhysAddr.pef",
    .tables = {{"Student", "S"}, {"StudentEnrollment", "E"}, {"Person_HomeInfo", "H"}, {"Address", "A"}},
    .columns = Concat({{Key("StdKey", "S.ID", Text)},
                       AddressColumns({"StdAddress1", "StdAddress2", "StdCity", "StdState", "StdHomePhone", "HomePhone",
                                       "Home Phone"})}),
    .conditions = {
        Join("S.ID", "E.Student_ID"),
        Join("S.Person_ID", "H.Person_ID"),
        Join("H.Address_ID", "A.ID"),
        School("E.Building_SchoolLevel_ID"),
        ActiveToday("E"),
        ActiveToday("H"),
    },
    .filter = IncludedStudents,
};

// The seven headers fill AddressHeaders in order: two address lines, city, state, phone column,
// then the custom field name and label.
const Dataset MailingAddress = studentAddress("Student Mailing Address", "StudentMailAddr.pef", "P.MailingAddress_ID",
                                              {"StdMailAddress1", "StdMailAddress2", "StdMailCity", "StdMailState",
                                               "StdPhone", "Phone", "Phone"});

const Dataset WorkAddress = studentAddress("Student Work Address", "StudentWorkAddr.pef", "P.WorkAddress_ID",
                                           {"StdWorkAddress1", "StdWorkAddress2", "StdWorkCity", "StdWorkState",
                                            "StdWorkPhone2", "WorkPhone2", "Work Phone"});

// Locker number and combination through StudentLocker, whose link must be active today like the
// enrolment.
const Dataset Lockers{
    .title = "Student Lockers",
    .file = "StudentLockers.pef",
    .tables = {{"Student", "S"}, {"StudentEnrollment", "E"}, {"StudentLocker", "SL"}, {"Locker", "L"}},
    .columns = {
        Key("StdKey", "S.ID", Text),
        Col("StdLocker", "L.Number", Text),
        Col("StdCombo", "L.Combination", Text),
    },
    .conditions = {
        Join("S.ID", "E.Student_ID"),
        Join("S.ID", "SL.Student_ID"),
        Join("SL.Locker_ID", "L.ID"),
        School("E.Building_SchoolLevel_ID"),
        ActiveToday("E"),
        ActiveToday("SL"),
    },
    .filter = IncludedStudents,
};

// The building lockers carry up to five combinations; the row's cycle number picks the one written.
const Dataset Lockers2{
    .title = "Student Lockers 2",
    .file = "StudentLockers1.pef",
    .tables = {{"BuildingLocker", "BL"}, {"StudentLockerPadlock", "PAD"}, {"StudentEnrollment", "E"}},
    .columns = {
        Key("StdKey", "E.Student_ID", Text),
        Col("StdLocker", "BL.Name", Text),
        Hidden("BL.CycleNumber", Slot::CycleNumber),
        Col("StdCombo", "BL.Combination1", Combo).KeepIn(Slot::Combination1),
        Hidden("BL.Combination2", Slot::Combination2),
        Hidden("BL.Combination3", Slot::Combination3),
        Hidden("BL.Combination4", Slot::Combination4),
        Hidden("BL.Combination5", Slot::Combination5),
    },
    .conditions = {
        Join("BL.ID", "PAD.BuildingLocker_ID"),
        Join("PAD.Student_ID", "E.Student_ID"),
        School("E.Building_SchoolLevel_ID"),
        Where("AND", "PAD.IsPrimary", "=", "1"),
        School("BL.Building_ID"),
        ActiveToday("E"),
    },
    .filter = IncludedStudents,
};

} // namespace students
