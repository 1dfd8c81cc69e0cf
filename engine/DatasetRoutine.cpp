/*
 * Turns declarative dataset and lookup definitions into queries on the database layer and columns
 * of the writer's table file. BeginDataset opens a writer table and clears the per-dataset state.
 * DescribeQuery then adds tables, columns, conditions, DISTINCT and the row-key order. RunDataset
 * lets the writer pull rows through the engine, with an optional row filter. EndDataset logs
 * code-page changes, closes the query and ends the table. Lookups take the same begin, describe
 * and end path, but their rows go into in-memory lookup tables. Value functions and the filter
 * reach the engine through binding records that the static Call functions dereference.
 */
#include "engine/ExpEngine.h"

#include "dataaccess/SqlLiteral.h"
#include "foundation/CodePage.h"
#include "foundation/Termination.h"
#include "foundation/XException.h"

#include <algorithm>
#include <string>
#include <string_view>

// bindings_ is cleared only here, not in DescribeQuery or EndDataset. The writer's columns hold
// pointers into it, and the deque keeps those addresses stable as emplace_back adds more.
void ExpEngine::BeginDataset(const QString& title, const QString& fileName)
{
    writer_.BeginTable(title, fileName);
    db_.ResetQuery();
    db_.ResetTextCounts();
    tablesByAlias_.clear();
    conditionFields_.clear();
    selected_.clear();
    bindings_.clear();
    filter_.test = nullptr;
    // Field handles die with the query description, so no slot keeps one past its routine.
    slots_.fill(nullptr);
    rowKey_ = nullptr;
}

void ExpEngine::EndDataset()
{
    // The title must be read before writer_.EndTable below. The counts are the ones reset by
    // BeginDataset's ResetTextCounts.
    LogTextChanges(writer_.CurrentHeader().title);
    db_.CloseQuery();
    // Cleared so that a later query that never calls SetDistinct runs without DISTINCT.
    db_.SetDistinct(false);
    writer_.EndTable();
    tablesByAlias_.clear();
    conditionFields_.clear();
    selected_.clear();
    slots_.fill(nullptr);
    rowKey_ = nullptr;
}

void ExpEngine::LogTextChanges(const QString& title)
{
    const odbc::TextCounts& counts = db_.TextCounts();
    const QString codePage = QString::fromStdString(FileCodePage().Name());
    // With no changes the result is only a level-8 log line. Otherwise the dataset also gets a
    // report entry and a level-7 line.
    if (counts.changedValues == 0 && counts.removedNuls == 0) {
        writeTaskLog(8, "Code page " + codePage + ": every value of " + title + " kept its characters.");
        return;
    }
    report_.textChanges.push_back({title, counts.changedValues, counts.removedNuls});
    writeTaskLog(7, QStringLiteral("Code page %1: %2 value(s) of %3 held characters the code page lacks (best fit or "
                                   "\"?\" written), %4 NUL character(s) removed.")
                        .arg(codePage)
                        .arg(counts.changedValues)
                        .arg(title)
                        .arg(counts.removedNuls));
}

// A linear search where the first matching alias wins. An unknown alias yields nullptr, and
// callers such as HasColumn raise on that.
const ODBCTable* ExpEngine::tableFor(std::string_view alias) const
{
    for (const auto& [name, table] : tablesByAlias_)
        if (name.View() == alias)
            return table;
    return nullptr;
}

// The deque keeps each returned field's address valid while later conditions add more. An alias
// not registered by DescribeQuery or DescribeLookup raises.
const ODBCField* ExpEngine::ConditionField(const char* reference)
{
    const auto [alias, column] = dataset::SplitReference(reference);
    const ODBCTable* table = tableFor(alias);
    if (!table)
        XException::Raise(0, "No table with the alias of %s in the dataset.", reference);
    return &conditionFields_.emplace_back(table, XString(column), -1);
}

// A null table means the reference named an unknown alias. With the schema check off, every column
// counts as present and the database is not asked.
bool ExpEngine::HasColumn(const ODBCTable* table, std::string_view column, bool required)
{
    if (!table)
        XException::Raise(0, "No table for the column %.*s in the dataset.", int(column.size()), column.data());
    if (!db_.SchemaCheck() || db_.FieldExists(table->tableName(), XString(column)))
        return true;
    // The texts of a selected column that the database lacks (ODBCDataAccess::AddQueryField).
    const QString message = "Field does not exist : " + QString::fromLatin1(column.data(), qsizetype(column.size())) +
                            " in table " + table->fromText().ToQString();
    // A missing required column is logged at level 2 and ends the task; a missing optional one is
    // only logged at level 8.
    if (required) {
        writeTaskLog(2, message);
        raiseTaskError(2, "Required " + message);
    }
    writeTaskLog(8, message);
    return false;
}

void ExpEngine::AddConditions(const std::vector<dataset::Condition>& conditions)
{
    using Kind = dataset::Condition::Kind;
    // Taken once per query, so every condition of it compares with the same day.
    const XString today = db_.SQLDate(XDate::Today());
    // selected_ must already hold the dataset's columns, so this runs after they are described. An
    // ifSelected condition on a column left out is dropped with it.
    for (const dataset::Condition& c : conditions) {
        if (c.when && !(this->*c.when)())
            continue;
        if (c.ifSelected && std::find(selected_.begin(), selected_.end(), std::string_view(c.field)) == selected_.end())
            continue;
        switch (c.kind) {
        case Kind::Fields:
            db_.AddCondition(c.conjunction, ConditionField(c.field), c.op, ConditionField(c.other), c.level);
            break;
        case Kind::Value:
            db_.AddCondition(c.conjunction, ConditionField(c.field), c.op, XString(c.other), c.level);
            break;
        case Kind::School:
            db_.AddCondition(c.conjunction, ConditionField(c.field), c.op, SQLLiteral(school_), c.level);
            break;
        case Kind::SchoolYear:
            db_.AddCondition(c.conjunction, ConditionField(c.field), c.op, SQLLiteral(schoolYear_), c.level);
            break;
        case Kind::SchoolStart:
            db_.AddCondition(c.conjunction, ConditionField(c.field), c.op, db_.SQLDate(schoolStart_), c.level);
            break;
        case Kind::Today:
            db_.AddCondition(c.conjunction, ConditionField(c.field), c.op, today, c.level);
            break;
        // Writes "start <= today AND ( end >= today OR end IS NULL )". The parenthesis opens in
        // the conjunction and closes in the "NULL )" value. For alias "E", start "EntryDate" and
        // other "ExitDate", this yields E.EntryDate <= today AND ( E.ExitDate >= today OR
        // E.ExitDate IS NULL ). This kind ignores the condition's conjunction, op and level.
        case Kind::ActiveToday: {
            const std::string alias(c.field);
            const std::string start = alias + "." + c.start;
            const std::string end = alias + "." + c.other;
            db_.AddCondition("AND", ConditionField(start.c_str()), "<=", today);
            db_.AddCondition("AND (", ConditionField(end.c_str()), ">=", today);
            db_.AddCondition("OR", ConditionField(end.c_str()), "IS", XString("NULL )"));
            break;
        }
        }
    }
}

std::vector<const ODBCField*> ExpEngine::DescribeDataset(const dataset::Dataset& definition)
{
    BeginDataset(QString::fromLatin1(definition.title), QString::fromLatin1(definition.file));
    return DescribeQuery(definition);
}

std::vector<const ODBCField*> ExpEngine::DescribeQuery(const dataset::Dataset& definition)
{
    db_.ResetQuery();
    tablesByAlias_.clear();
    conditionFields_.clear();
    selected_.clear();
    slots_.fill(nullptr);
    rowKey_ = nullptr;
    // An optional column the database lacks is left out; the run's report names it.
    const auto leftOut = [this](const ODBCTable* table, std::string_view column) {
        if (step_ && table)
            step_->missingColumns.append(table->tableName().ToQString() + QLatin1Char('.') +
                                         QString::fromLatin1(column.data(), qsizetype(column.size())));
    };

    // Tables are registered before any column, because each column finds its table through
    // tableFor.
    for (const dataset::Table& table : definition.tables)
        tablesByAlias_.emplace_back(table.alias, db_.AddTable(table.name, table.alias, true));

    std::vector<const ODBCField*> fields;
    fields.reserve(definition.columns.size());
    for (const dataset::Column& column : definition.columns) {
        const ODBCField* field = nullptr;
        // A condition-only column selects nothing. It is checked against the schema and recorded
        // in selected_ only when present, which decides the ifSelected conditions.
        if (column.conditionOnly) {
            const auto [alias, name] = dataset::SplitReference(column.source);
            if (HasColumn(tableFor(alias), name, column.required))
                selected_.emplace_back(column.source);
            else
                leftOut(tableFor(alias), name);
            fields.push_back(nullptr);
            continue;
        }
        // A literal column has no query field; the writer writes its fixed text on every row.
        if (column.literal) {
            writer_.AddExportColumn(nullptr, QString(), QByteArray(column.text), ValueFunction(), WriteColumnText);
        } else {
            const auto [alias, name] = dataset::SplitReference(column.source);
            field = db_.AddQueryField(tableFor(alias), XString(name), column.required);
            fields.push_back(field);
            if (field)
                selected_.emplace_back(column.source);
            else
                leftOut(tableFor(alias), name);
            // A missing row-key column leaves rowKey_ null, so the query gets no order.
            if (column.rowKey)
                rowKey_ = field;
            if (column.slot != Slot::None)
                slots_[std::size_t(column.slot)] = field;
            // A column without a header, or whose field is missing, adds no writer column and no
            // header field.
            if (!column.header || !field)
                continue;
            if (column.value) {
                Binding& binding = bindings_.emplace_back(Binding{this, column.value});
                writer_.AddExportColumn(field, QString::fromLatin1(name.data(), qsizetype(name.size())),
                                        QByteArray(column.text), ValueFunction(CallValue, &binding), WriteNothing);
            }
        }
        // Keeps the returned vector aligned with definition.columns: a literal column gets
        // nullptr, just as condition-only and missing columns do.
        if (column.literal)
            fields.push_back(nullptr);
        std::optional<CustomFieldSpec> custom;
        if (column.custom)
            custom = CustomFieldSpec{QString::fromLatin1(column.custom->name), QString::fromLatin1(column.custom->label),
                                     QString::fromLatin1(column.custom->kind),
                                     QString::fromLatin1(column.custom->format)};
        writer_.AddHeaderField(QString::fromLatin1(column.header), custom);
    }

    AddConditions(definition.conditions);
    db_.SetDistinct(definition.distinct);
    if (rowKey_)
        db_.AddOrder(rowKey_, false);
    return fields;
}

int ExpEngine::RunDataset(const dataset::Dataset& definition)
{
    DescribeDataset(definition);
    RowFilter filter;
    // filter_ is a member, so the pointer handed to the writer stays valid through WriteTable.
    if (definition.filter) {
        filter_.test = definition.filter;
        filter = RowFilter(CallFilter, &filter_);
    }
    const int lines = writer_.WriteTable(*this, filter);
    EndDataset();
    return lines;
}

std::pair<const ODBCField*, const ODBCField*> ExpEngine::DescribeLookup(const dataset::Lookup& definition)
{
    BeginDataset(QString::fromLatin1(definition.title), QString());
    const ODBCTable* table = db_.AddTable(definition.table.name, definition.table.alias, true);
    tablesByAlias_.emplace_back(definition.table.alias, table);
    const ODBCField* key = db_.AddQueryField(table, definition.key, true);
    // The key is required; the text column is optional, and without it every entry maps to an
    // empty text.
    const ODBCField* text = definition.text ? db_.AddQueryField(table, definition.text, true) : nullptr;
    AddConditions(definition.conditions);
    db_.SetDistinct(definition.distinct);
    if (definition.keyIsRowKey) {
        rowKey_ = key;
        db_.AddOrder(key, false);
    }
    return {key, text};
}

void ExpEngine::LoadLookup(const dataset::Lookup& definition)
{
    const auto [key, text] = DescribeLookup(definition);
    LookupTable& lookup = lookups_[std::size_t(definition.id)];
    const bool open = db_.OpenTable(QString::fromLatin1(definition.title));
    // The table is cleared even when the query fails to open, so it ends up empty rather than
    // holding an earlier run's rows.
    lookup.Clear();
    if (open) {
        for (bool row = db_.GetFirstRecord(); row; row = db_.GetNextRecord())
            lookup.Insert(db_.GetExportText(key), text ? db_.GetExportText(text) : XString());
    }
    EndDataset();
}

void ExpEngine::LoadLookupTables()
{
    // Every table is cleared before any load, so a stop requested between loads leaves the
    // remaining tables empty.
    for (LookupTable& table : lookups_)
        table.Clear();
    for (const dataset::Lookup& lookup : LookupDefinitions()) {
        Termination::StopIfRequested();
        LoadLookup(lookup);
    }
}

void ExpEngine::CallValue(void* context, const ExportColumn& column, QByteArray& out)
{
    // context is the Binding address given to AddExportColumn in DescribeQuery.
    const auto* binding = static_cast<const Binding*>(context);
    (binding->engine->*binding->value)(column, out);
}

bool ExpEngine::CallFilter(void* context)
{
    // context is &filter_, whose test RunDataset set just before WriteTable.
    const auto* binding = static_cast<const FilterBinding*>(context);
    return (binding->engine->*binding->test)();
}
