/*
 * Defines the datasets of people related to each student (sibling links, contacts, the contacts'
 * home, mailing and work addresses, and doctors) as declarative Dataset values that
 * ExpEngine::RunDataset turns into a query and a table file. Shared builders keep related files
 * aligned: personColumns gives contacts and siblings the same person columns, and
 * contactAddressKey with contactAddress gives the address files the same key and join chain. All
 * seven datasets pass their rows through the IncludedStudents filter. The two ExpEngine value
 * functions at the end check each sibling's student ID against the Included Students lookup, so a
 * row gets either a link or a reason why there is none.
 */
#include "engine/ContactDatasets.h"

#include "engine/ExpEngine.h"

using namespace dataset;

namespace {

// Both value functions read the other student's ID column (stu_new.ID or stu2.ID). They are engine
// members because the check needs the engine's lookup tables and scratch buffer.
constexpr ColumnValue SiblingRef = &ExpEngine::SiblingRefValue;
constexpr ColumnValue SiblingInfo = &ExpEngine::SiblingInfoValue;

// Student Contacts and Student Siblings describe the related person with the same columns and custom
// fields, so that a sibling arrives as one more contact of the student.
std::vector<Column> personColumns()
{
    // Returned by value, so each caller splices its own copy into its column list through Concat.
    // The headers are the same as those of Contacts, which is why a sibling row lines up with a
    // contact row. The work phone extension is a hidden field kept in the WorkPhoneExtension slot
    // rather than written under a header of its own.
    return {
        Col("ConFirstName", "per.FirstName", Text),
        Col("ConMiddleName", "per.MiddleName", Text),
        Col("ConLastName", "per.LastName", Text),
        Col("ConSex", "per.isMale", Sex),
        Col("ConBirthDate", "per.DOB", Date),
        Col("ConEthnicity", "per.Ethnicity_ID", LookupOf<Lut::Ethnicity>),
        Col("ConEmail", "per.Email", Text).Custom("Email", "Email", "#customcomfield", "email"),
        Col("ConCellPhone", "per.CellPhone", Text).Custom("CellPhone", "Cell Phone", "#customcomfield", "phone"),
        Col("ConPager", "per.Pager", Text).Custom("Pager", "Pager", "#customcomfield", "phone"),
        Col("ConEmployer", "per.EmployerName", Text).Custom("Employer", "Employer", "#customcomfield", "noformat"),
        Col("ConArrivedInUS", "per.DateArrivedInUSA", Text)
            .Custom("ArrivedInUS", "Arrived in US", "#customcomfield", "noformat"),
        Col("ConBirthOrigin", "per.OriginOfBirth", Text)
            .Custom("BirthOrigin", "Birth Origin", "#customcomfield", "noformat"),
        Col("ConSalutation", "per.Salutation_ID", LookupOf<Lut::Salutation>),
        Col("ConNickname", "per.Nickname", Text),
        Col("ConLanguage", "per.PrimaryLanguage_ID", LookupOf<Lut::Language>),
        Col("ConSecLanguage", "per.SecondaryLanguage_ID", LookupOf<Lut::Language>)
            .Custom("SecLanguage", "Sec Language", "#custombasicfield", "noformat"),
        Col("ConWorkPhone", "per.WorkPhoneNumber", WorkPhone).Custom("", "", "#customcomfield", "phone"),
        Hidden("per.WorkPhoneNumberExtension", Slot::WorkPhoneExtension),
        Col("ConFaxNumber", "per.FaxNumber", Text).Custom("FaxNumber", "Fax Number", "#customcomfield", "phone"),
        Col("ConHeight", "per.Height", Text).Custom("Height", "Height", "#customcomfield", "noformat"),
        Col("ConWeight", "per.Weight", Text).Custom("Weight", "Weight", "#customcomfield", "noformat"),
        Col("ConHair", "per.Hair", Text).Custom("Hair", "Hair", "#customcomfield", "noformat"),
        Col("ConEyes", "per.Eyes", Text).Custom("Eyes", "Eyes", "#customcomfield", "noformat"),
    };
}

// Selected and kept for the row but never written. Required means the source database must have
// the column, just as for a written column.
Column requiredHidden(const char* source)
{
    return Hidden(source).Required();
}

// The schema check still applies, but the column stays out of the SELECT list. Under a distinct
// query this keeps the value from multiplying rows that would look identical once written.
Column requiredForConditions(const char* source)
{
    return ConditionOnly(source).Required();
}

// The contacts' mailing and work addresses: each an address of the contact person, reached through
// the person's own column for it and written under names of its own.
struct ContactAddressKind
{
    // Title of the dataset this kind builds.
    const char* title;
    // Name of the table file this kind writes.
    const char* file;
    const char* addressLink; // the person's column holding the address's ID
    // The header names passed to AddressColumns, so each address file writes under its own names.
    AddressHeaders headers;
};

// A contact address file's key: the student and the contact person.
std::vector<Column> contactAddressKey()
{
    // ConKey is the relationship's Person2_ID, the same person ID that Contacts writes as ConKey
    // through perrel.Person2_ID = per.ID. This lets an address row be matched to its contact row
    // by student and person.
    return {Key("ConStdRef", "S.ID", Text), Col("ConKey", "R.Person2_ID", Text).Required()};
}

// Builds a mailing or work address dataset. The address is reached straight from a Person column
// (kind.addressLink), so there is no Person_HomeInfo table and only the enrollment and the
// relationship must be active today. For WorkAddress, for example, the join becomes
// H.WorkAddress_ID = A.ID.
Dataset contactAddress(const ContactAddressKind& kind)
{
    // The two Active conditions form one group: "AND (" opens it and "NULL)" closes it, so they
    // must stay adjacent and in this order.
    return Dataset{
        .title = kind.title,
        .file = kind.file,
        .tables = {{"Student", "S"},
                   {"StudentEnrollment", "E"},
                   {"Person_Relationships", "R"},
                   {"Person", "H"},
                   {"Address", "A"}},
        .columns = Concat({contactAddressKey(), AddressColumns(kind.headers)}),
        .conditions = {
            Join("S.ID", "E.Student_ID"),
            Join("S.Person_ID", "R.Person1_ID"),
            Join("R.Person2_ID", "H.ID"),
            Join(kind.addressLink, "A.ID"),
            School("E.Building_SchoolLevel_ID"),
            Where("AND (", "H.Active", "=", "'True'"),
            Where("OR", "H.Active", "IS", "NULL)"),
            ActiveToday("E"),
            ActiveToday("R"),
        },
        .filter = IncludedStudents,
    };
}

} // namespace

namespace contacts {

// The related persons who are students themselves. The link points at the sibling only when the
// destination application receives that sibling too; otherwise the info column says why not.
const Dataset SiblingContacts{
    .title = "Student Sibling Contacts",
    .file = "StudentCon1.pef",
    .tables = {{"Student", "stu_orig"},
               {"Student", "stu_new"},
               {"StudentEnrollment", "enr"},
               {"Person", "per"},
               {"Person_Relationships", "rel"}},
    .columns = {
        Key("ConStdRef", "stu_orig.ID", Text),
        Col("ConKey", "per.ID", Text).Required(),
        Col("ConSiblingRef", "stu_new.ID", SiblingRef)
            .Custom("SiblingRef", "Student Link", "#customcomfield", "STUDENT"),
        Col("ConSiblingInfo", "stu_new.ID", SiblingInfo)
            .Custom("SiblingInfo", "Sibling Info", "#customcomfield", "NOFORMAT"),
        Col("SiblingRef", "stu_new.ID", Text),
        requiredHidden("stu_new.Person_ID"),
        requiredHidden("rel.Person1_ID"),
        requiredHidden("rel.Person2_ID"),
        requiredHidden("stu_orig.Person_ID"),
    },
    .conditions = {
        Join("stu_orig.ID", "enr.Student_ID"),
        Join("stu_orig.Person_ID", "rel.Person1_ID"),
        Join("rel.Person2_ID", "per.ID"),
        Join("per.ID", "stu_new.Person_ID"),
        School("enr.Building_SchoolLevel_ID"),
        // A person stays a contact while Active is 'True' or was never set; 'False' retires it.
        Where("AND (", "per.Active", "=", "'True'"),
        Where("OR", "per.Active", "IS", "NULL)"),
        ActiveToday("enr"),
        ActiveToday("rel"),
    },
    .filter = IncludedStudents,
};

// Students who share a parent through two relationships whose type makes them step-siblings. There
// is no school condition: the included-students filter on the first student restricts the rows.
// Distinct rows drop repeated links. The persons and relationships that join the pair are only
// checked, not selected: selected, they would make a pair who share both parents one line per parent.
const Dataset Siblings{
    .title = "Student Siblings",
    .file = "StudentCon2.pef",
    .tables = {{"Student", "stu1"},
               {"Student", "stu2"},
               {"Person", "per"},
               {"Person_Relationships", "perrel1"},
               {"Person_Relationships", "perrel2"},
               {"Relationship", "rel1"},
               {"Relationship", "rel2"}},
    .columns = Concat({
        {
            Key("ConStdRef", "stu1.ID", Text),
            requiredForConditions("stu1.Person_ID"),
            requiredForConditions("perrel1.Person1_ID"),
            requiredForConditions("perrel1.Person2_ID"),
            requiredForConditions("perrel1.Relationship_ID"),
            Col("ConKey", "stu2.Person_ID", Text).Required(),
            requiredForConditions("per.ID"),
            Col("ConSiblingRef", "stu2.ID", SiblingRef)
                .Custom("SiblingRef", "Student Link", "#customcomfield", "STUDENT"),
            Col("ConSiblingInfo", "stu2.ID", SiblingInfo)
                .Custom("SiblingInfo", "Sibling Info", "#customcomfield", "NOFORMAT"),
            Col("xSiblingRef", "stu2.ID", Text),
            Literal("ConSibNote", "Please click on Sibling Link to view full contact information for this Student.")
                .Custom("SibNote", "Note", "#customcomfield", "NOFORMAT"),
            Literal("ConRelationship", "Sibling"),
        },
        personColumns(),
        {
            requiredForConditions("perrel2.Person1_ID"),
            requiredForConditions("perrel2.Person2_ID"),
            requiredForConditions("perrel2.Relationship_ID"),
            requiredForConditions("rel1.ID"),
            requiredForConditions("rel1.AssumeStepSiblings"),
            requiredForConditions("rel2.ID"),
            requiredForConditions("rel2.AssumeStepSiblings"),
            // Older databases lack the end date; their sibling links then stay unconditioned.
            ConditionOnly("perrel1.ENDDATE"),
            ConditionOnly("perrel2.ENDDATE"),
        },
    }),
    .conditions = {
        WhereFields("AND", "stu1.Person_ID", "<>", "stu2.Person_ID"),
        Join("stu1.Person_ID", "perrel1.Person1_ID"),
        Join("stu2.Person_ID", "perrel2.Person1_ID"),
        Join("perrel1.Person2_ID", "perrel2.Person2_ID"),
        Join("per.ID", "perrel2.Person1_ID"),
        Join("perrel1.Relationship_ID", "rel1.ID"),
        Join("perrel2.Relationship_ID", "rel2.ID"),
        Where("AND", "rel1.AssumeStepSiblings", "=", "'true'"),
        Where("AND", "rel2.AssumeStepSiblings", "=", "'true'"),
        WhereIfSelected("AND", "perrel1.ENDDATE", "IS", "NULL"),
        WhereIfSelected("AND", "perrel2.ENDDATE", "IS", "NULL"),
    },
    .filter = IncludedStudents,
    .distinct = true,
};

// Custody_ID feeds two columns: ConHasCustody through HasCustody and ConCustody through
// CustodyText, with the second also declared as a custom field. The Active group keeps a person
// who is 'True' or unset and drops one who is 'False'.
const Dataset Contacts{
    .title = "Student Contacts",
    .file = "StudentCon.pef",
    .tables = {{"Student", "stu"}, {"StudentEnrollment", "enr"}, {"Person", "per"}, {"Person_Relationships", "perrel"}},
    .columns = Concat({
        {
            Key("ConStdRef", "stu.ID", Text),
            Col("ConKey", "per.ID", Text),
            Col("ConRelationship", "perrel.Relationship_ID", LookupOf<Lut::Relationship>),
            Col("ConHasCustody", "perrel.Custody_ID", HasCustody),
            Col("ConCustody", "perrel.Custody_ID", CustodyText).Custom("Custody", "Custody", "#customcomfield", "noformat"),
            Col("ConCanPickup", "perrel.IsPickup", Text),
            Col("ConNote", "perrel.Note", Text),
        },
        personColumns(),
    }),
    .conditions = {
        Join("stu.ID", "enr.Student_ID"),
        Join("stu.Person_ID", "perrel.Person1_ID"),
        Join("perrel.Person2_ID", "per.ID"),
        School("enr.Building_SchoolLevel_ID"),
        Where("AND (", "per.Active", "=", "'True'"),
        Where("OR", "per.Active", "IS", "NULL)"),
        ActiveToday("enr"),
        ActiveToday("perrel"),
    },
    .filter = IncludedStudents,
};

// The address comes through Person_HomeInfo. That table carries its own start and end dates, so it
// gets a third ActiveToday check. The person takes the alias P here because H is the home info
// table.
const Dataset HomeAddress{
    .title = "Student Contact Home Address",
    .file = "ConPhysAddr.pef",
    .tables = {{"Student", "S"},
               {"StudentEnrollment", "E"},
               {"Person_Relationships", "R"},
               {"Person", "P"},
               {"Person_HomeInfo", "H"},
               {"Address", "A"}},
    .columns = Concat({contactAddressKey(),
                       AddressColumns({"ConAddress1", "ConAddress2", "ConCity", "ConState", "ConHomePhone", "HomePhone",
                                       "Home Phone"})}),
    .conditions = {
        Join("S.ID", "E.Student_ID"),
        Join("S.Person_ID", "R.Person1_ID"),
        Join("R.Person2_ID", "P.ID"),
        Join("P.ID", "H.Person_ID"),
        Join("H.Address_ID", "A.ID"),
        School("E.Building_SchoolLevel_ID"),
        Where("AND (", "P.Active", "=", "'True'"),
        Where("OR", "P.Active", "IS", "NULL)"),
        ActiveToday("E"),
        ActiveToday("H"),
        ActiveToday("R"),
    },
    .filter = IncludedStudents,
};

// Built at static initialization by contactAddress, with H.MailingAddress_ID as the link to the
// address.
const Dataset MailingAddress = contactAddress({
    .title = "Student Contact Mailing Address",
    .file = "ConMailAddr.pef",
    .addressLink = "H.MailingAddress_ID",
    .headers = {"ConMailAddress1", "ConMailAddress2", "ConMailCity", "ConMailState", "ConPhone3", "Phone3", "Phone"},
});

// Its phone header, ConWorkPhone, is the same header personColumns writes for the person's work
// phone, but here it appears in a separate file.
const Dataset WorkAddress = contactAddress({
    .title = "Student Contact Work Address",
    .file = "ConWorkAddr.pef",
    .addressLink = "H.WorkAddress_ID",
    .headers = {"ConWorkAddress1", "ConWorkAddress2", "ConWorkCity", "ConWorkState", "ConWorkPhone", "WorkPhone",
                "Work Phone"},
});

// The doctor's state is free text in the physician table, not a code, so it is written as stored.
const Dataset Doctor{
    .title = "Student Doctor",
    .file = "StudentDoctor.pef",
    .tables = {{"Student", "S"}, {"StudentEnrollment", "E"}, {"Med_Physician", "D"}, {"Med_Physician_Link", "L"}},
    .columns = {
        Key("ConStdRef", "L.Student_Id", Text),
        Col("ConKey", "L.Physician_Id", Text).Required(),
        Constant("ConRelationship", "L.Physician_Id", Const, "Doctor"),
        Col("ConFirstName", "D.FirstName", Text),
        Col("ConMiddleName", "D.MiddleName", Text),
        Col("ConLastName", "D.LastName", Text),
        Col("ConAddress1", "D.Address1", Text),
        Col("ConAddress2", "D.Address2", Text),
        Col("ConCity", "D.City", Text),
        Col("ConState", "D.State", Text),
        Col("ConZip", "D.Zip", Text),
        Col("ConPhone", "D.Phone", Text).Custom("Phone", "Phone", "#customcomfield", "phone"),
    },
    .conditions = {
        Join("S.ID", "E.Student_ID"),
        Join("S.ID", "L.Student_Id"),
        Join("L.Physician_ID", "D.ID"),
        School("E.Building_SchoolLevel_ID"),
        ActiveToday("E"),
    },
    .filter = IncludedStudents,
};

} // namespace contacts

// Writes the sibling's student ID only when that student is in the Included Students lookup.
// Otherwise it writes nothing, and the link field stays empty, so the destination never gets a
// link to a student it does not receive.
void ExpEngine::SiblingRefValue(const ExportColumn& column, QByteArray& out)
{
    // The view may point into keyScratch_, so it is used right away, before any further read could
    // reuse that buffer.
    const std::string_view key = Db().TextValueView(column.field, keyScratch_);
    // The empty check runs first, so a row whose person is not a student never reaches the lookup.
    if (!key.empty() && Lookups(Lut::IncludedStudents).Contains(key))
        out.append(key.data(), qsizetype(key.size()));
}

// The counterpart of SiblingRefValue: it writes text exactly when the link is left empty. An empty
// ID gives "Not a Student", an ID outside Included Students gives "Student not in this School",
// and an included ID gives nothing, because the link column already carries it.
void ExpEngine::SiblingInfoValue(const ExportColumn& column, QByteArray& out)
{
    const std::string_view key = Db().TextValueView(column.field, keyScratch_);
    if (key.empty())
        out.append("Not a Student");
    else if (!Lookups(Lut::IncludedStudents).Contains(key))
        out.append("Student not in this School");
}
