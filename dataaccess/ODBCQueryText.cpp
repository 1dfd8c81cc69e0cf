// ODBCDataAccess: the query description and its SQL text in the dialect of the database type.

#include "dataaccess/ODBCDataAccess.h"

#include "foundation/TaskLog.h"
#include "foundation/XException.h"

// ---- Query description -------------------------------------------------------------------------

void ODBCDataAccess::ResetQuery()
{
    // Clears the whole query description, so every field, table, condition and order pointer
    // handed out earlier is destroyed here. filterConditionCount_ is not reset, which is why
    // FilterAttendance clamps it with std::min.
    query_.conditions.clear();
    query_.orders.clear();
    query_.fields.clear();
    query_.tables.clear();
    // Restarting at 0 keeps each new query's select indexes equal to its column positions in the
    // record set.
    query_.nextSelectIndex = 0;
}

// Returns a pointer owned by query_.tables, valid until ResetQuery. With schema checks on, a
// missing table raises when required; otherwise it is logged and gives nullptr, which
// AddQueryField then refuses.
ODBCTable* ODBCDataAccess::AddTable(const XString& tableName, const XString& alias, bool required, const XString& fromText)
{
    if (SchemaCheck() && !TableExists(tableName)) {
        const QString message = "Table does not exist : " + tableName.ToQString();
        if (required)
            raise(2, message);
        log_.writeTaskLog(8, message);
        return nullptr;
    }
    // fromText defaults to the table name, and the alias defaults to fromText. AddTable("EMP", "",
    // true, "") gives from and alias "EMP", so buildSelect writes no separate alias.
    XString from = fromText.IsEmpty() ? tableName : fromText;
    XString tableAlias = alias.IsEmpty() ? from : alias;
    query_.tables.push_back(std::make_unique<ODBCTable>(std::move(from), tableName, std::move(tableAlias)));
    return query_.tables.back().get();
}

// A null table, or a column the schema check cannot find, raises when required and otherwise is
// logged and gives nullptr.
ODBCField* ODBCDataAccess::AddQueryField(const ODBCTable* table, const XString& column, bool required)
{
    if (!table) {
        const QString message = "Table was NULL when searching for: " + column.ToQString();
        if (required)
            raise(2, message);
        log_.writeTaskLog(8, message);
        return nullptr;
    }
    if (!SchemaCheck() || FieldExists(table->tableName(), column)) {
        // The index is taken only on success, so a skipped optional column leaves no gap: three
        // fields with the second one missing get indexes 0 and 1, and valueOf reads them by these
        // positions.
        query_.fields.push_back(std::make_unique<ODBCField>(table, column, query_.nextSelectIndex++));
        return query_.fields.back().get();
    }
    const QString message =
        "Field does not exist : " + column.ToQString() + " in table " + table->fromText().ToQString();
    if (required) {
        log_.writeTaskLog(2, message);
        raise(2, "Required " + message);
    }
    log_.writeTaskLog(8, message);
    return nullptr;
}

// Compares two fields, written as alias.field op alias.field. FROM holds a plain comma list, so a
// link between tables is made this way. Either field being null raises.
ODBCCondition* ODBCDataAccess::AddCondition(const XString& conjunction, const ODBCField* field, const XString& op,
                                            const ODBCField* secondField, int level)
{
    const QString method = QStringLiteral("ODBCDataAccess::AddCondition");
    if (!field)
        raise(2, QStringLiteral("Primary field NULL in XODBC::AddCondition."), method);
    if (!secondField)
        raise(2, "Second field with " + field->name().ToQString() + "is NULL in XODBC::AddCondition.", method);
    auto condition = std::make_unique<ODBCCondition>();
    condition->conjunction = conjunction;
    condition->field = field;
    condition->op = op;
    condition->secondField = secondField;
    condition->level = level;
    query_.conditions.push_back(std::move(condition));
    return query_.conditions.back().get();
}

// valueText goes into WHERE as it stands, so it must already be SQL text, such as SQLDate or
// SQLLiteral output.
ODBCCondition* ODBCDataAccess::AddCondition(const XString& conjunction, const ODBCField* field, const XString& op,
                                            const XString& valueText, int level)
{
    if (!field)
        raise(2, QStringLiteral("Primary field NULL in XODBC::AddCondition."),
                            QStringLiteral("ODBCDataAccess::AddCondition"));
    auto condition = std::make_unique<ODBCCondition>();
    condition->conjunction = conjunction;
    condition->field = field;
    condition->op = op;
    condition->value = valueText;
    condition->level = level;
    query_.conditions.push_back(std::move(condition));
    return query_.conditions.back().get();
}

// A null field is logged and skipped rather than raised, so the query still runs without that
// ordering.
ODBCOrder* ODBCDataAccess::AddOrder(const ODBCField* field, bool descending)
{
    if (!field) {
        log_.writeTaskLog(4, QStringLiteral("Field NULL in ODBC::AddOrder."));
        return nullptr;
    }
    auto order = std::make_unique<ODBCOrder>();
    order->field = field;
    order->descending = descending;
    query_.orders.push_back(std::move(order));
    return query_.orders.back().get();
}

// Replaces the date-range conditions from the previous call with new ones on changeDateField_. It
// relies on those conditions still being the last ones in the list.
void ODBCDataAccess::FilterAttendance(const XDate& from, const XDate& to)
{
    if (!changeDateField_)
        raise(5, QStringLiteral("FilterAttendance: There is no change date set! So cannot filter."));
    // Drops the last filterConditionCount_ conditions: 5 conditions with a count of 2 keep 3, and
    // 0 conditions with a count of 2 keep 0 instead of underflowing.
    const std::size_t keep = query_.conditions.size() - std::min<std::size_t>(query_.conditions.size(), filterConditionCount_);
    query_.conditions.resize(keep);
    filterConditionCount_ = 0;
    // A null date, or day number 0, adds no bound, so passing two empty dates just removes the old
    // filter.
    if (!from.IsNull() && from.DayNumber() != 0) {
        AddCondition("AND", changeDateField_, ">=", SQLDate(from));
        ++filterConditionCount_;
    }
    if (!to.IsNull() && to.DayNumber() != 0) {
        AddCondition("AND", changeDateField_, "<=", SQLDate(to));
        ++filterConditionCount_;
    }
}

// Leaves any conditions already added in the query. FilterAttendance raises until a change-date
// field is set again.
void ODBCDataAccess::ClearAttendanceFilter()
{
    changeDateField_ = nullptr;
    filterConditionCount_ = 0;
}

// ---- SQL ---------------------------------------------------------------------------------------

XString ODBCDataAccess::fieldRef(const ODBCField& field, bool qualify) const
{
    // With alias "E" and name "ID", qualified with quoting gives E."ID", and unqualified without
    // quoting gives ID. The alias itself is never quoted.
    XString text;
    if (qualify)
        text += field.table()->alias() + ".";
    if (fieldQuoting_)
        text += "\"" + field.name() + "\"";
    else
        text += field.name();
    return text;
}

XString ODBCDataAccess::BuildQuery()
{
    return buildSelect(false, true);
}

XString ODBCDataAccess::buildSelect(bool countOnly, bool log)
{
    const auto trace = [&](const char* label, const XString& sql) {
        if (log)
            log_.writeTaskLog(9, label + sql.ToQString());
    };
    // No SQL is made for XBase: the result is dataSource_ followed by the single table's fromText
    // and ".dbf".
    if (isXBase()) {
        if (query_.tables.size() > 1)
            raise(8, QStringLiteral("Cannot use more than 1 table in XBase query"));
        XString sql = dataSource_;
        if (!query_.tables.empty())
            sql += query_.tables.front()->fromText() + ".dbf";
        return sql;
    }
    if (databaseType_ == DatabaseType::Access && log)
        log_.writeTaskLog(4, QStringLiteral("Joins may not work for this DB Type: ") + DatabaseTypeName(databaseType_),
                          QStringLiteral("ODBCDataAccess::BuildAnsiJoinQuery"));

    XString sql = "SELECT ";
    // COUNT(*) replaces the select list, and ORDER BY is left out below for this form.
    if (countOnly) {
        sql += "COUNT(*)";
    } else {
        if (distinct_)
            sql += "DISTINCT ";
        for (std::size_t i = 0; i < query_.fields.size(); ++i) {
            if (i > 0)
                sql += ", ";
            sql += fieldRef(*query_.fields[i], qualification_);
        }
    }
    trace("BuildQuery: Fields Finished:\n", sql);

    sql += " FROM ";
    for (std::size_t i = 0; i < query_.tables.size(); ++i) {
        const ODBCTable& table = *query_.tables[i];
        if (i > 0)
            sql += ", ";
        // The alias is written only when it differs from fromText. MSSQL gets a WITH (NOLOCK) hint
        // after each table.
        sql += tableQuoting_ ? "\"" + table.fromText() + "\"" : table.fromText();
        if (!(table.alias() == table.fromText()))
            sql += " " + table.alias();
        if (databaseType_ == DatabaseType::MSSQL)
            sql += " WITH (NOLOCK) ";
    }
    trace("BuildQuery: Tables Finished:\n", sql);
    trace("BuildQuery: Join Count: 0:\n", sql);
    trace("BuildQuery: Joins Finished:\n", sql);
    sql += " ";

    // A condition deeper than the previous one opens one "(" ahead of its field, a shallower one
    // appends ")" after its value, and the loop after this closes the rest. Levels 0, 1, 1 give
    // WHERE a = x AND (b = y AND c = z), whose ")" comes from that closing loop. A jump of two
    // levels still opens only one.
    int previousLevel = 0;
    int openParentheses = 0;
    for (std::size_t i = 0; i < query_.conditions.size(); ++i) {
        const ODBCCondition& condition = *query_.conditions[i];
        if (i == 0)
            sql += " WHERE ";
        else
            sql += " " + condition.conjunction + " ";
        if (condition.level > previousLevel) {
            sql += "(";
            ++openParentheses;
        }
        // The first condition's conjunction is otherwise never written, so one starting with "("
        // is placed after WHERE.
        if (i == 0 && condition.conjunction.View().starts_with("("))
            sql += condition.conjunction + " ";
        // Conditions are always qualified: the calendar turns qualification off for its select
        // list only.
        sql += fieldRef(*condition.field, true) + " ";
        sql += condition.op + " ";
        sql += condition.secondField ? fieldRef(*condition.secondField, true) : condition.value;
        if (condition.level < previousLevel) {
            sql += ")";
            --openParentheses;
        }
        previousLevel = condition.level;
        trace("BuildQuery: Conditions:\n", sql);
    }
    for (; openParentheses > 0; --openParentheses)
        sql += ")";
    trace("BuildQuery: Conditions Finished:\n", sql);

    if (!countOnly) {
        for (std::size_t i = 0; i < query_.orders.size(); ++i) {
            const ODBCOrder& order = *query_.orders[i];
            sql += i == 0 ? " ORDER BY " : ", ";
            sql += fieldRef(*order.field, true);
            if (order.descending)
                sql += " DESC";
        }
        trace("BuildQuery: Orders Finished:\n", sql);
    }
    trace("BuildQuery Finished:", sql);
    return sql;
}

// Uses the dialect of type, or of databaseType_ when type is 0. Any type not listed throws.
XString ODBCDataAccess::SQLDate(const XDate& date, int type)
{
    if (type == 0)
        type = databaseType_;
    switch (type) {
    case 1:
    case 9: return "#" + date.Format("DD-MMM-YYYY") + "#";
    case 2: return date.Format(ExportDateFormat().View());
    case 3:
    case 4: return "{^" + date.Format("YYYY/MM/DD") + "}";
    // SQL Server reads 'YYYY-MM-DD' by the login's DATEFORMAT (year-day-month for a British, French,
    // German, Italian or Spanish login); the unseparated form reads alike under every language.
    case 5: return "'" + date.Format("YYYYMMDD") + "'";
    case 14:
    case 15:
    case 20: return "'" + date.Format("YYYY-MM-DD") + "'";
    case 10: return date.Format("'MM/DD/YYYY'");
    case 11:
    case 12:
    // These forms, and type 18, give empty text for a null date; FilterAttendance never passes
    // one.
    case 13: return date.IsNull() ? XString() : "TO_DATE( " + date.Format("'YYYYMMDD'") + ", 'YYYYMMDD' )";
    case 16:
    case 6:
    case 7:
    case 8:
    case 17: return "'" + date.Format("yyyy-mm-dd") + "'";
    case 18: return date.IsNull() ? XString() : "TO_DATE(\"" + date.Format("MM/DD/YYYY") + "\",\"%m/%d/%Y\")";
    // A bare number rather than quoted text: a day number of 73420 gives 10.
    case 19: return XString::FromInt64(static_cast<std::int64_t>(date.DayNumber()) - 73410);
    case 21: return "'" + date.Format("yyyymmdd") + "'";
    default: throw XException("DB Type not defined for XODBC::SQLDate yet, feel free to do so.");
    }
}
