#pragma once

#include "foundation/XString.h"

#include <cstdint>

#include <QByteArray>

class ExpEngine;
struct ExportColumn;

// A value function appends the text of one export column for the current row to `out`; a row test
// keeps (true) or drops the current row. Both are member operations of the task object that the
// definitions name; the engine binds them to the writer's columns once per dataset, so the row
// loop calls them directly.
using ColumnValue = void (ExpEngine::*)(const ExportColumn& column, QByteArray& out);
using RowTest = bool (ExpEngine::*)();

// Query fields that value functions of other columns read from the current row. A routine fills
// the slots it uses; the next routine that uses a slot overwrites it.
enum class Slot : std::uint8_t
{
    None,
    WorkPhoneExtension,
    StreetNumber,
    StreetName,
    CycleNumber,
    Combination1,
    Combination2,
    Combination3,
    Combination4,
    Combination5,
    DropDate,
    Count
};

// The in-memory code tables, in load order.
enum class Lut : std::uint8_t
{
    IncludedStudents,
    DiplomaType,
    GradeLevel,
    RoomNumbers,
    Ethnicity,
    Salutation,
    Language,
    State,
    Relationship,
    Department,
    FacultyType,
    MedicalConditions,
    MedicalConditionType,
    MedicalCareType,
    MedicalImmunizationType,
    WeaponType,
    ConductOutcomeType,
    SpecialCycleDay,
    OffenseLocation,
    DisciplineType,
    Custody,
    Count
};
