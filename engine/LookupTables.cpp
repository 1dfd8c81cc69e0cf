/*
 * Holds the list of code tables that the export engine loads into lookup tables. Each entry gives
 * the Lut identifier, a title, the source table with its alias, the key column and the text
 * column. Some entries then add conditions that limit the rows read, and two flags. Entries that
 * stop after the text column leave those members at their defaults.
 */
#include "engine/ExpEngine.h"

using namespace dataset;

// The code tables behind the lookup value functions, in the order they are loaded. Included
// Students comes first: it is the list the included-students filter of every student dataset
// searches, and it depends only on the school and today's date.
const std::vector<Lookup>& ExpEngine::LookupDefinitions()
{
    // A function-local static: it is built on the first call, and C++ initialises it once even
    // when threads call at the same time. Every caller after that shares it. Included Students
    // gives nullptr where the others name a text column. It and Room Numbers are the only entries
    // that pass conditions.
    static const std::vector<Lookup> lookups = {
        {Lut::IncludedStudents, "Included Students LUT", {"StudentEnrollment", "e"}, "Student_ID", nullptr,
         {School("e.Building_SchoolLevel_ID"), ActiveToday("e")}, false, true},
        {Lut::DiplomaType, "Diploma Type LUT", {"DiplomaType", "D"}, "ID", "Text"},
        {Lut::GradeLevel, "Grade Level LUT", {"Grade", "G"}, "ID", "Text"},
        {Lut::RoomNumbers, "Room Numbers LUT", {"Building_Room", "R"}, "ID", "Room",
         {School("R.Building_SchoolLevel_ID")}},
        {Lut::Ethnicity, "Ethnicity LUT", {"Ethnicity", "E"}, "ID", "Text"},
        {Lut::Salutation, "Salutation LUT", {"Simplex_Salutation", "S"}, "ID", "Text"},
        {Lut::Language, "Language LUT", {"Language", "L"}, "ID", "Text"},
        {Lut::State, "State LUT", {"State", "S"}, "ID", "Text"},
        {Lut::Relationship, "Relationship LUT", {"Relationship", "R"}, "ID", "Text"},
        {Lut::Department, "Department LUT", {"Department", "D"}, "ID", "Text"},
        {Lut::FacultyType, "Faculty Type LUT", {"FacultyType", "F"}, "ID", "Text"},
        {Lut::MedicalConditions, "Medical Conditions LUT", {"Med_Condition", "M"}, "id", "Text"},
        {Lut::MedicalConditionType, "Medical Condition Type LUT", {"Med_Condition_Type", "M"}, "id", "Text"},
        {Lut::MedicalCareType, "Medical Care Type LUT", {"Med_Care_Type", "M"}, "id", "Text"},
        {Lut::MedicalImmunizationType, "Medical Immunization Type LUT", {"Med_Immunization_Type", "M"}, "id",
         "Text"},
        {Lut::WeaponType, "Weapon Type LUT", {"WeaponType", "W"}, "id", "Text"},
        {Lut::ConductOutcomeType, "Conduct Outcome Type LUT", {"DispositionType", "D"}, "id", "Text"},
        {Lut::SpecialCycleDay, "Special Cycle Day to Rotation Day LUT", {"SpecialCycleDayPeriod", "P"},
         "SpecialCycleDayType_ID", "CycleDay", {}, true},
        {Lut::OffenseLocation, "Offense Locaton LUT", {"OffenseLocationType", "O"}, "ID", "Text"},
        {Lut::DisciplineType, "Discipline Type LUT", {"DisciplineType", "D"}, "ID", "Text"},
        {Lut::Custody, "Custody LUT", {"Custody", "C"}, "ID", "Text"},
    };
    // The reference stays valid for the rest of the process, because the vector is static.
    return lookups;
}
