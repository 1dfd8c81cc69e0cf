// The schema check: every table, function and column that runs read, taken from the descriptions the
// runs themselves are built from (the context queries, the lookup tables, the steps of the full export
// and of the attendance update), asked of the database one by one, and each one missing reported with
// what it costs.
#include "engine/ExpEngine.h"

#include "engine/ExportOrder.h"
#include "foundation/XException.h"

#include <map>
#include <set>
#include <string_view>

namespace {

// Source name attached to every log line the schema check writes.
const QString Method = QStringLiteral("ExpEngine::CheckSchema");

// Which kind of run reads an item; failureText lets EveryRun outrank the other two.
enum class Part { EveryRun, FullExport, AttendanceUpdate };

// One dataset that reads a table or column.
struct Use
{
    // The dataset's title as the report names it.
    QString dataset;
    QString header;   // the column written from it; empty for hidden fields and conditions
    bool required;    // a run that reads it fails without it
    Part part;
    // Empty for the context queries and lookups, which AddDataset receives with its default
    // setting.
    QString setting;      // the school setting that, "true", leaves the dataset out
    bool leftOut = false; // it does so now
};

// One table or function, or one column of it, with every dataset use gathered so the report can
// name each reader.
struct Item
{
    QString table;
    QString column; // empty: the table (or function) itself
    bool function = false;
    // Appended in read order with repeats kept; datasetsOf and the not-read list drop repeated
    // names when reporting.
    std::vector<Use> uses;
};

// The items in the order the runs first read them, one per table and column whatever the letter case.
class Requirements
{
public:
    // Files each use under an upper-cased key of table, a dot and column, so "Person"/"DOB" and
    // "PERSON"/"dob" share "PERSON.DOB", while the table itself gets "PERSON." with nothing after
    // the dot; the first spelling seen is the one reported.
    void Add(const QString& table, const QString& column, bool function, const Use& use)
    {
        const QString key = table.toUpper() + QLatin1Char('.') + column.toUpper();
        // emplace leaves an existing key untouched, so added tells whether a new Item is needed;
        // the index holds a position rather than a pointer because push_back may move items_.
        auto [at, added] = index_.emplace(key, items_.size());
        if (added)
            items_.push_back(Item{table, column, function, {}});
        items_[at->second].uses.push_back(use);
    }
    // Items come back in first-read order, since items_ only grows at its end.
    std::vector<Item>& Items() { return items_; }

private:
    std::vector<Item> items_;
    std::map<QString, std::size_t> index_;
};

// The view need not end in a null, so its length is passed explicitly.
QString text(std::string_view view)
{
    return QString::fromLatin1(view.data(), qsizetype(view.size()));
}

// What one dataset reads: its tables, its columns (required or not as the description says) and the
// columns its conditions compare, which the query cannot run without.
void AddDataset(Requirements& requirements, const ExpEngine& engine, const dataset::Dataset& definition, Part part,
                const QString& setting = QString(), bool leftOut = false)
{
    const QString title = QString::fromLatin1(definition.title);
    // Linear search of the definition's tables by alias; null when no table carries it.
    const auto tableOf = [&definition](std::string_view alias) -> const dataset::Table* {
        for (const dataset::Table& table : definition.tables)
            if (alias == table.alias)
                return &table;
        return nullptr;
    };
    // Resolves an alias to the real table name; an unknown alias raises XException, which
    // CheckSchema turns into "Schema Not Checked".
    const auto add = [&](std::string_view alias, std::string_view column, const char* header, bool required) {
        const dataset::Table* table = tableOf(alias);
        if (!table)
            XException::Raise(0, "%s: no table with the alias %.*s.", definition.title, int(alias.size()),
                              alias.data());
        // A null header, as conditions pass, becomes an empty one, which datasetsOf reports as "(a
        // value it reads)".
        requirements.Add(QString::fromLatin1(table->name), text(column), table->function,
                         Use{title, header ? QString::fromLatin1(header) : QString(), required, part, setting, leftOut});
    };
    // Every table is recorded as required whatever its columns are, since the query cannot run
    // without it.
    for (const dataset::Table& table : definition.tables)
        requirements.Add(QString::fromLatin1(table.name), QString(), table.function,
                         Use{title, QString(), true, part, setting, leftOut});
    for (const dataset::Column& column : definition.columns) {
        // Literal columns read nothing from the database.
        if (column.literal)
            continue;
        // Splits a source such as "P.DOB" into its alias and column name.
        const auto [alias, name] = dataset::SplitReference(column.source);
        add(alias, name, column.header, column.required);
    }
    using Kind = dataset::Condition::Kind;
    for (const dataset::Condition& condition : definition.conditions) {
        // A condition on an optional column follows that column; one that depends on a setting counts
        // only as that setting now stands.
        if (condition.ifSelected || (condition.when && !(engine.*condition.when)()))
            continue;
        // Here field holds a bare alias, and start and other name two of that table's columns,
        // both needed for the date test.
        if (condition.kind == Kind::ActiveToday) {
            add(condition.field, condition.start, nullptr, true);
            add(condition.field, condition.other, nullptr, true);
            continue;
        }
        const auto [alias, name] = dataset::SplitReference(condition.field);
        add(alias, name, nullptr, true);
        // A Fields condition compares two columns, so the second is recorded too.
        if (condition.kind == Kind::Fields) {
            const auto [otherAlias, otherName] = dataset::SplitReference(condition.other);
            add(otherAlias, otherName, nullptr, true);
        }
    }
}

// Wraps a lookup in a one-table dataset whose key column, and text column when there is one, are
// required hidden columns, so lookups pass through the same path and count for every run.
void AddLookup(Requirements& requirements, const ExpEngine& engine, const dataset::Lookup& lookup)
{
    dataset::Dataset definition{lookup.title, "", {lookup.table}, {}, lookup.conditions};
    // These strings live until the function returns, which covers AddDataset's use of the c_str
    // pointers handed to Hidden.
    const std::string key = std::string(lookup.table.alias) + "." + lookup.key;
    const std::string value = lookup.text ? std::string(lookup.table.alias) + "." + lookup.text : std::string();
    definition.columns.push_back(dataset::Hidden(key.c_str()).Required());
    if (lookup.text)
        definition.columns.push_back(dataset::Hidden(value.c_str()).Required());
    AddDataset(requirements, engine, definition, Part::EveryRun);
}

// Steps without a dataset are skipped; each other step records its setting name and whether its
// runIf test now leaves it out.
void AddSteps(Requirements& requirements, const ExpEngine& engine, const std::vector<ExportStep>& steps, Part part)
{
    for (const ExportStep& step : steps) {
        if (!step.dataset)
            continue; // reads the attendance cache, not the source
        // leftOut is true only for a step that has a runIf that currently returns false; steps
        // without runIf are always read.
        AddDataset(requirements, engine, *step.dataset, part, QString::fromLatin1(step.leftOutBy),
                   step.runIf && !(engine.*step.runIf)());
    }
}

// EveryRun wins outright; otherwise, for example, {FullExport, AttendanceUpdate} gives "full
// exports and attendance updates fail".
QString failureText(const std::set<Part>& parts)
{
    if (parts.count(Part::EveryRun))
        return QStringLiteral("every run fails");
    QStringList runs;
    if (parts.count(Part::FullExport))
        runs << QStringLiteral("full exports");
    if (parts.count(Part::AttendanceUpdate))
        runs << QStringLiteral("attendance updates");
    return runs.join(QStringLiteral(" and ")) + QStringLiteral(" fail");
}

// "Student Demographics", "Student Demographics (StdHeight)" for a column written from it, or
// "Student Immunization (filterhealthhist=true leaves it out)"; each once.
QStringList datasetsOf(const std::vector<const Use*>& uses, bool withHeader)
{
    // A name is built from the dataset plus either its header (for optional uses) or its setting
    // note (for others), then kept once.
    QStringList names;
    for (const Use* use : uses) {
        QString name = use->dataset;
        if (withHeader)
            name += use->header.isEmpty() ? QStringLiteral(" (a value it reads)")
                                          : QStringLiteral(" (") + use->header + QLatin1Char(')');
        else if (!use->setting.isEmpty())
            name += QStringLiteral(" (") + use->setting + QStringLiteral("=true leaves it out)");
        if (!names.contains(name))
            names << name;
    }
    return names;
}

} // namespace

// Stores the three filter settings, gathers every requirement from the run descriptions, connects,
// and checks each item in order; it returns false with a message when gathering or checking
// throws, or when any item that a run needs is missing.
bool ExpEngine::CheckSchema(const QString& dsn, const QString& user, const QString& password,
                            const ParamValues& values, QString& message)
{
    writeTaskLog(7, QStringLiteral("Checking the tables and columns of the database..."), Method);
    // Only the exact text "true" turns a setting on.
    const auto on = [&values](const char* key) { return values.value(QString::fromLatin1(key)) == QLatin1String("true"); };
    // Stored before gathering, so any condition or step test that reads these flags sees this
    // run's settings.
    filterConduct_ = on("filterconduct");
    filterHealthHistory_ = on("filterhealthhist");
    filterHealthConditions_ = on("filterhealthcond");

    Requirements requirements;
    int tables = 0;
    int columns = 0;
    int failing = 0;
    int optional = 0;
    // Gathering sits inside the try as well, so an unknown alias also ends as "Schema Not
    // Checked".
    try {
        for (const dataset::Dataset* query : RunContextQueries())
            AddDataset(requirements, *this, *query, Part::EveryRun);
        for (const dataset::Lookup& lookup : LookupDefinitions())
            AddLookup(requirements, *this, lookup);
        AddSteps(requirements, *this, FullExportOrder(), Part::FullExport);
        AddSteps(requirements, *this, AttendanceUpdateOrder(), Part::AttendanceUpdate);

        db_.SetDataSource(XString(dsn));
        db_.Connect(ConnectionString(dsn, user, password));
        std::set<QString> missingTables;
        // Within each dataset its tables are added before its columns, so a table's item always
        // precedes its columns and missingTables is filled before they are reached.
        for (Item& item : requirements.Items()) {
            if (!item.column.isEmpty()) {
                // Columns skipped here are not counted in columns.
                if (missingTables.count(item.table.toUpper()))
                    continue; // reported with its table
                ++columns;
                if (db_.FieldExists(XString(item.table), XString(item.column)))
                    continue;
            } else {
                ++tables;
                // The function flag decides between the function check and the table check.
                if (item.function ? db_.FunctionExists(XString(item.table)) : db_.TableExists(XString(item.table)))
                    continue;
                missingTables.insert(item.table.toUpper());
            }

            const QString what = item.column.isEmpty()
                                     ? (item.function ? QStringLiteral("function ") : QStringLiteral("table ")) + item.table
                                     : QStringLiteral("column ") + item.table + QLatin1Char('.') + item.column;
            // Each use lands in one group, and leftOut is tested first, so a required column of a
            // step that is off now does not count as failing.
            std::set<Part> failingParts;
            std::vector<const Use*> fatal;
            std::vector<const Use*> lost;
            std::vector<const Use*> notRead;
            for (const Use& use : item.uses) {
                if (use.leftOut) {
                    notRead.push_back(&use);
                } else if (use.required) {
                    failingParts.insert(use.part);
                    fatal.push_back(&use);
                } else {
                    lost.push_back(&use);
                }
            }
            QStringList parts;
            if (!fatal.empty())
                parts << failureText(failingParts) + QStringLiteral(", read by ") +
                             datasetsOf(fatal, false).join(QStringLiteral(", "));
            if (!lost.empty())
                parts << QStringLiteral("optional, left out of ") + datasetsOf(lost, true).join(QStringLiteral(", "));
            if (!notRead.empty()) {
                QStringList leftOut;
                for (const Use* use : notRead) {
                    const QString reason = use->setting + QStringLiteral("=true leaves ") + use->dataset + QStringLiteral(" out");
                    if (!leftOut.contains(reason))
                        leftOut << reason;
                }
                parts << QStringLiteral("not read now: ") + leftOut.join(QStringLiteral(", "));
            }
            // Level 3 when any run fails, 4 when only optional columns are lost, and 7 when every
            // use is currently left out; each item adds at most one to failing or optional.
            const int level = !fatal.empty() ? 3 : !lost.empty() ? 4 : 7;
            failing += fatal.empty() ? 0 : 1;
            optional += (fatal.empty() && !lost.empty()) ? 1 : 0;
            writeTaskLog(level, QStringLiteral("Missing ") + what + QStringLiteral(": ") + parts.join(QStringLiteral("; ")) +
                                    QLatin1Char('.'),
                         Method);
        }
        // The connection is closed both here and in the catch block.
        db_.Disconnect();
    } catch (const XException& error) {
        db_.Disconnect();
        const QString reason = QString::fromUtf8(error.what());
        writeTaskLog(3, QStringLiteral("The schema check could not finish: ") + reason, Method);
        message = QStringLiteral("Schema Not Checked: ") + reason;
        return false;
    }

    writeTaskLog(7,
                 QStringLiteral("Schema checked: %1 tables and functions, %2 columns; %3 missing that runs need, %4 "
                                "optional missing.")
                     .arg(tables)
                     .arg(columns)
                     .arg(failing)
                     .arg(optional),
                 Method);
    // Any failing item makes the schema invalid; for example, 2 failing gives "Schema Not Valid: 2
    // table(s), function(s) or column(s) that runs need are missing."
    if (failing > 0) {
        message = QStringLiteral("Schema Not Valid: %1 table(s), function(s) or column(s) that runs need are missing.")
                      .arg(failing);
        return false;
    }
    message = optional > 0 ? QStringLiteral("Schema Valid, with %1 optional column(s) missing.").arg(optional)
                           : QStringLiteral("Schema Valid.");
    return true;
}
