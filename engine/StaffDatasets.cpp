#include "engine/StaffDatasets.h"

#include "engine/ExpEngine.h"

using namespace dataset;

// Every staff file joins the staff member's links to the school that are active today, so a teacher
// with two such links is written twice in each. No column is the row key: the destination
// application takes the staff rows in any order, and no filter applies.
namespace staff {

// The custom fields repeat the names the student and contact columns declared first; the list keeps
// the first declaration, so these add a field only when the earlier datasets lacked the column.
const Dataset Faculty{
    .title = "Faculty",
    .file = "Staff.pef",
    .tables = {{"Faculty", "F"}, {"FacultyBuildingSchoolLevel", "S"}, {"Person", "P"}},
    .columns = {
        Col("StaffKey", "F.ID", Text).Required(),
        Col("StaffFirstName", "P.FirstName", Text),
        Col("StaffMiddleName", "P.MiddleName", Text),
        Col("StaffLastName", "P.LastName", Text),
        Col("StaffSex", "P.isMale", Sex),
        Col("StaffBirthDate", "P.DOB", Date),
        Col("StaffEthnicity", "P.Ethnicity_ID", LookupOf<Lut::Ethnicity>),
        Col("StaffEmail", "P.Email", Text).Custom("Email", "Email", "#customcomfield", "email"),
        Col("StaffCellPhone", "P.CellPhone", Text).Custom("CellPhone", "Cell Phone", "#customcomfield", "phone"),
        Col("StaffPager", "P.Pager", Text).Custom("Pager", "Pager", "#customcomfield", "phone"),
        Col("StaffEmployer", "P.EmployerName", Text).Custom("Employer", "Employer", "#customcomfield", "noformat"),
        Col("StaffArrivedInUS", "P.DateArrivedInUSA", Text)
            .Custom("ArrivedInUS", "Arrived in US", "#customcomfield", "noformat"),
        Col("StaffBirthOrigin", "P.OriginOfBirth", Text)
            .Custom("BirthOrigin", "Birth Origin", "#customcomfield", "noformat"),
        Col("StaffSalutation", "P.Salutation_ID", LookupOf<Lut::Salutation>),
        Col("StaffNickname", "P.Nickname", Text),
        Col("StaffLanguage", "P.PrimaryLanguage_ID", LookupOf<Lut::Language>),
        Col("StaffSecLanguage", "P.SecondaryLanguage_ID", LookupOf<Lut::Language>)
            .Custom("SecLanguage", "Sec Language", "#custombasicfield", "noformat"),
        Col("StaffWorkPhone", "P.WorkPhoneNumber", WorkPhone).Custom("", "", "#customcomfield", "phone"),
        Hidden("P.WorkPhoneNumberExtension", Slot::WorkPhoneExtension),
        Col("StaffFaxNumber", "P.FaxNumber", Text).Custom("FaxNumber", "Fax Number", "#customcomfield", "phone"),
        Col("StaffHeight", "P.Height", Text).Custom("Height", "Height", "#customcomfield", "noformat"),
        Col("StaffWeight", "P.Weight", Text).Custom("Weight", "Weight", "#customcomfield", "noformat"),
        Col("StaffHair", "P.Hair", Text).Custom("Hair", "Hair", "#customcomfield", "noformat"),
        Col("StaffEyes", "P.Eyes", Text).Custom("Eyes", "Eyes", "#customcomfield", "noformat"),
    },
    .conditions = {
        Join("F.ID", "S.Faculty_ID"),
        Join("F.Person_ID", "P.ID"),
        School("S.Building_SchoolLevel_ID"),
        ActiveToday("S"),
    },
};

const Dataset Department{
    .title = "Faculty Department",
    .file = "StaffDept.pef",
    .tables = {{"Faculty", "F"}, {"FacultyBuildingSchoolLevel", "S"}, {"Faculty_Department", "D"}},
    .columns = {
        Col("StaffKey", "F.ID", Text).Required(),
        Col("StaffDepartment", "D.Department_ID", LookupOf<Lut::Department>),
    },
    .conditions = {
        Join("F.ID", "S.Faculty_ID"),
        Join("F.ID", "D.Faculty_ID"),
        School("S.Building_SchoolLevel_ID"),
        ActiveToday("S"),
        ActiveToday("D"),
    },
};

const Dataset FacultyType{
    .title = "Faculty Type",
    .file = "Staff2.pef",
    .tables = {{"Faculty", "F"}, {"FacultyBuildingSchoolLevel", "S"}, {"Faculty_FacultyType", "P"}},
    .columns = {
        Col("StaffKey", "F.ID", Text).Required(),
        Col("StaffPosition", "P.FacultyType_ID", LookupOf<Lut::FacultyType>),
    },
    .conditions = {
        Join("F.ID", "S.Faculty_ID"),
        Join("F.ID", "P.Faculty_ID"),
        School("S.Building_SchoolLevel_ID"),
        ActiveToday("S"),
        ActiveToday("P"),
    },
};

} // namespace staff
