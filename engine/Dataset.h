#pragma once

#include "engine/EngineTypes.h"

#include <initializer_list>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

// The description of one exported dataset, written so that a definition reads like the column table
// of the source schema it comes from. ExpEngine::RunDataset interprets it: begin the table, add the
// tables, the columns in header order, the conditions in the order listed, order by the row key,
// write the rows through the row filter, end the table.
namespace dataset {

// "alias.Column" -> alias, column; a reference without a dot is a column without alias.
inline std::pair<std::string_view, std::string_view> SplitReference(const char* reference)
{
    const std::string_view text(reference);
    const auto dot = text.find('.');
    if (dot == std::string_view::npos)
        return {std::string_view(), text};
    return {text.substr(0, dot), text.substr(dot + 1)};
}

struct Table
{
    const char* name;
    const char* alias;
    bool function = false; // a table-valued function of the database, called in the FROM clause
};

// A declaration in the main export file's "Custom Fields" section, made by the column carrying it.
struct CustomField
{
    const char* name;
    const char* label;
    const char* kind;
    const char* format;
};

// One entry of the column list, in header order. Hidden fields (no header) are selected for the SQL
// and kept in an auxiliary slot; literal columns write a fixed text and select nothing; condition-only
// columns are checked against the schema like a selected column but stay out of the SELECT list.
struct Column
{
    const char* header = nullptr;  // nullptr for a hidden field
    const char* source = nullptr;  // "alias.Column"; for a literal column the fixed text
    ColumnValue value = nullptr; // nullptr for a hidden field or a literal column
    const char* text = "";         // the export column's text, read by constant value functions
    std::optional<CustomField> custom;
    bool required = false;
    bool rowKey = false;
    bool literal = false;
    bool conditionOnly = false;
    Slot slot = Slot::None;

    Column& Custom(const char* name, const char* label, const char* kind, const char* format)
    {
        custom = CustomField{name, label, kind, format};
        return *this;
    }
    Column& Required()
    {
        required = true;
        return *this;
    }
    Column& KeepIn(Slot s)
    {
        slot = s;
        return *this;
    }
};

// One entry of the WHERE clause. The conditions are appended exactly in the order listed, because
// conjunction texts such as "AND (" open groups that later entries close.
struct Condition
{
    enum class Kind
    {
        Fields,      // conjunction, field, operator, other field
        Value,       // conjunction, field, operator, value text written unchanged
        School,      // conjunction, field, operator, the quoted school identifier
        SchoolYear,  // conjunction, field, operator, the quoted school year identifier
        SchoolStart, // conjunction, field, operator, the school start date as an SQL date
        Today,       // conjunction, field, operator, today as an SQL date
        ActiveToday, // alias.start <= today AND ( alias.end >= today OR alias.end IS NULL )
    };
    Kind kind;
    const char* conjunction = "AND";
    const char* field = nullptr; // "alias.Column"; for ActiveToday the alias alone
    const char* op = "=";
    const char* other = nullptr; // second field, value text, or for ActiveToday the end column
    const char* start = nullptr; // ActiveToday: the start column
    // Appended only when this is true of the engine (for example a filter flag).
    bool (ExpEngine::*when)() const = nullptr;
    // Appended only when the dataset's column of the same "alias.Column" was selected (or, for a
    // condition-only column, found), that is when the source database has that optional column.
    bool ifSelected = false;
    // The access layer's grouping level: a rise opens "(", a fall closes ")".
    int level = 0;
};

struct Dataset
{
    const char* title;
    const char* file;
    std::vector<Table> tables;
    std::vector<Column> columns;
    std::vector<Condition> conditions;
    RowTest filter = nullptr;
    bool distinct = false;
};

// A code table read into a lookup table: key and text become hidden required fields.
struct Lookup
{
    Lut id;
    const char* title;
    Table table;
    const char* key;
    const char* text; // nullptr: entries with empty text (Included Students)
    std::vector<Condition> conditions;
    bool distinct = false;
    bool keyIsRowKey = false; // the key is marked as the row key, and the rows are ordered by it
};

// Building blocks for the definitions.
inline Column Key(const char* header, const char* source, ColumnValue value)
{
    Column c{header, source, value};
    c.required = true;
    c.rowKey = true;
    return c;
}
inline Column Col(const char* header, const char* source, ColumnValue value)
{
    return Column{header, source, value};
}
inline Column Constant(const char* header, const char* source, ColumnValue value, const char* text)
{
    Column c{header, source, value};
    c.text = text;
    return c;
}
inline Column Hidden(const char* source, Slot slot = Slot::None)
{
    Column c;
    c.source = source;
    c.slot = slot;
    return c;
}
// A hidden field that is required and is the row key: read for every row, never written.
inline Column HiddenKey(const char* source)
{
    Column c = Hidden(source).Required();
    c.rowKey = true;
    return c;
}
// A column that only the conditions use: the database must have it (when required) as if it were
// selected, but no value of it reaches the SELECT list, where a distinct query would keep one row per
// value of it although no line shows the difference.
inline Column ConditionOnly(const char* source)
{
    Column c;
    c.source = source;
    c.conditionOnly = true;
    return c;
}
inline Column Literal(const char* header, const char* text)
{
    Column c;
    c.header = header;
    c.source = text;
    c.text = text;
    c.literal = true;
    return c;
}

// One column list made of several parts, in order.
inline std::vector<Column> Concat(std::initializer_list<std::vector<Column>> parts)
{
    std::vector<Column> all;
    for (const std::vector<Column>& part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

inline Condition Join(const char* field, const char* other)
{
    return Condition{Condition::Kind::Fields, "AND", field, "=", other};
}
inline Condition Where(const char* conjunction, const char* field, const char* op, const char* valueText,
                       int level = 0)
{
    Condition c{Condition::Kind::Value, conjunction, field, op, valueText};
    c.level = level;
    return c;
}
inline Condition WhereIfSelected(const char* conjunction, const char* field, const char* op, const char* valueText)
{
    Condition c{Condition::Kind::Value, conjunction, field, op, valueText};
    c.ifSelected = true;
    return c;
}
inline Condition WhereFields(const char* conjunction, const char* field, const char* op, const char* other,
                             int level = 0)
{
    Condition c{Condition::Kind::Fields, conjunction, field, op, other};
    c.level = level;
    return c;
}
inline Condition School(const char* field)
{
    return Condition{Condition::Kind::School, "AND", field};
}
inline Condition SchoolYear(const char* field)
{
    return Condition{Condition::Kind::SchoolYear, "AND", field};
}
inline Condition OnToday(const char* conjunction, const char* field, const char* op, int level = 0)
{
    Condition c{Condition::Kind::Today, conjunction, field, op};
    c.level = level;
    return c;
}
inline Condition ActiveToday(const char* alias, const char* start = "StartDate", const char* end = "EndDate")
{
    return Condition{Condition::Kind::ActiveToday, "AND", alias, "=", end, start};
}

} // namespace dataset
