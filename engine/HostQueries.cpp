/*
 * Answers the host's setup questions against the school database and defines the three context
 * queries that every run makes. The entry points mostly set the data source and connect with the
 * given DSN, user and password. They then build a query, either from a declarative dataset through
 * DescribeQuery or table by table on db_, walk its records and close it. Results reach the caller
 * as a bool, a year ID or a HostList of key and display text, with database text converted through
 * the files' code page. LoadBridgeList chains the others: it checks the school, fetches the
 * current year into schoolYear_, then lists the school's teachers. Failures are mostly logged and
 * turned into false or an empty result; DetermineSchoolStartEndDates reports them through
 * raiseTaskError instead.
 */
#include "engine/ContextDatasets.h"
#include "engine/ExpEngine.h"

#include "dataaccess/SqlLiteral.h"
#include "foundation/CodePage.h"
#include "foundation/XException.h"

using namespace dataset;

namespace context {

// Matches the host's school against the Building_SchoolLevel IDs. QuerySchoolExists only counts
// the rows, so the school exists when at least one row comes back.
const Dataset School{
    .title = "School",
    .file = "",
    .tables = {{"Building_SchoolLevel", "SL"}},
    .columns = {Hidden("SL.ID").Required()},
    .conditions = {Condition{Condition::Kind::School, "", "SL.ID"}},
};

// Every year that contains today; the first the database returns counts.
const Dataset SchoolYear{
    .title = "School Year",
    .file = "",
    .tables = {{"SchoolYear", "SYEAR"}},
    .columns = {Hidden("SYEAR.ID").Required(), Hidden("SYEAR.Text").Required(), Hidden("SYEAR.StartDate").Required(),
                Hidden("SYEAR.EndDate").Required()},
    .conditions = {OnToday("AND", "SYEAR.EndDate", ">="), OnToday("AND", "SYEAR.StartDate", "<=")},
};

// Every semester of the school in the current year. DetermineSchoolStartEndDates reads its fields
// by position, so the columns must stay in start, end order.
const Dataset Semesters{
    .title = "School Start and End Dates",
    .file = "",
    .tables = {{"Semester", "T"}},
    .columns = {Hidden("T.StartDate").Required(), Hidden("T.EndDate").Required()},
    .conditions = {dataset::School("T.Building_SchoolLevel_ID"), dataset::SchoolYear("T.SchoolYear_ID")},
};

} // namespace context

namespace {

// Passed as the log source on LoadBridgeList's teacher-list entries.
const QString BridgeListMethod = QStringLiteral("ExpEngine::LoadBridgeList");

// A text of the database for the host: the characters of the files' code page.
QString hostText(const XString& text)
{
    return FileCodePage().ToUnicode(text.View());
}

// "Last, First Middle"; an empty part and its separator are left out.
QString teacherName(const QString& last, const QString& first, const QString& middle)
{
    // For last "L", first empty and middle "M", given becomes "M" and the result is "L, M". With
    // only first "F" the result is "F", and with all three empty it is an empty name.
    QString given = first;
    if (!middle.isEmpty())
        given = given.isEmpty() ? middle : given + QLatin1Char(' ') + middle;
    if (last.isEmpty())
        return given;
    return given.isEmpty() ? last : last + QStringLiteral(", ") + given;
}

} // namespace

// Checks that the Building table is visible through the connection string without opening db_'s
// own connection. Only XException is caught here, so other exceptions reach the caller. A missing
// table is logged at level 8 and, like an XException, gives false.
bool ExpEngine::ValidateConnection(const QString& dsn, const QString& user, const QString& password)
{
    writeTaskLog(7, QStringLiteral("Validating Connection..."));
    try {
        db_.SetDataSource(XString(dsn));
        writeTaskLog(7, QStringLiteral("Checking Connection...."));
        const XString connection = ConnectionString(dsn, user, password);
        if (db_.TestTableExists(connection, "Building", false)) {
            writeTaskLog(7, QStringLiteral("Connection Valid!"));
            return true;
        }
        writeTaskLog(8, QStringLiteral("Table does not exist: Building"));
    } catch (const XException& error) {
        writeTaskLog(7, QStringLiteral("Validating Connection - Exception Occurred: ") + QString::fromUtf8(error.what()));
    }
    return false;
}

// Turns an XException from the school lookup into a logged false; other exceptions propagate.
bool ExpEngine::ValidateSchool(const QString& dsn, const QString& user, const QString& password,
                               const QString& school)
{
    try {
        return QuerySchoolExists(dsn, user, password, school);
    } catch (const XException& error) {
        writeTaskLog(7, QStringLiteral("Validating District and School Number - Exception Occurred :") +
                            QString::fromUtf8(error.what()));
    }
    return false;
}

bool ExpEngine::QuerySchoolExists(const QString& dsn, const QString& user, const QString& password,
                                  const QString& school)
{
    writeTaskLog(7, QStringLiteral("Validating School Number..."));
    db_.SetDataSource(XString(dsn));
    db_.Connect(ConnectionString(dsn, user, password));
    school_ = school;
    DescribeQuery(context::School);
    writeTaskLog(7, QStringLiteral("Checking Building Number...."));
    db_.OpenQuery();
    // Any row counts; the SL.ID values themselves are never read.
    const bool known = db_.GetRecordCount() > 0;
    db_.CloseQuery();
    writeTaskLog(7, known ? QStringLiteral("Building Number Valid!")
                          : QStringLiteral("Building Number does NOT exist in current database!"));
    return known;
}

bool ExpEngine::LoadSchoolList(HostList& list, const QString& dsn, const QString& user, const QString& password)
{
    writeTaskLog(7, QStringLiteral("Loading School List...."));
    // The list is emptied first, so after a failure it holds only the schools read before the
    // error.
    list.clear();
    try {
        db_.SetDataSource(XString(dsn));
        db_.Connect(ConnectionString(dsn, user, password));
        db_.ResetQuery();
        // The alias map is reset and then refilled before the condition names its fields by alias.
        tablesByAlias_.clear();
        conditionFields_.clear();
        const ODBCTable* buildings = db_.AddTable("Building", "B", true);
        const ODBCTable* levels = db_.AddTable("Building_SchoolLevel", "SL", true);
        tablesByAlias_ = {{"B", buildings}, {"SL", levels}};
        const ODBCField* id = db_.AddQueryField(levels, "ID", true);
        const ODBCField* name = db_.AddQueryField(buildings, "Text", true);
        db_.AddCondition("", ConditionField("B.ID"), "=", ConditionField("SL.Building_ID"));
        db_.OpenQuery();
        for (bool row = db_.GetFirstRecord(); row; row = db_.GetNextRecord()) {
            const QString key = hostText(db_.GetExportText(id));
            const QString display = hostText(db_.GetExportText(name));
            // A school level that is already listed keeps its first building name; later rows with
            // the same ID are dropped.
            if (list.contains(key))
                continue;
            writeTaskLog(8, QStringLiteral("Found School :") + key + QStringLiteral(" - ") + display);
            list.insert(key, display);
        }
        db_.CloseQuery();
        db_.Disconnect();
        writeTaskLog(7, QStringLiteral("Loaded all schools"));
        return true;
    } catch (const std::exception& error) {
        writeTaskLog(7, QStringLiteral("Loading School List - Exception Occurred: ") + QString::fromUtf8(error.what()));
    } catch (...) {
        writeTaskLog(7, QStringLiteral("Loading School List Unknown Exception Occurred"));
    }
    return false;
}

// The school argument is ignored, since the year comes from the dates alone. Any exception gives
// an empty ID.
QString ExpEngine::GetCurrentSchoolYear(const QString& /*school*/, const QString& dsn, const QString& user,
                                        const QString& password)
{
    try {
        return QueryCurrentSchoolYear(dsn, user, password);
    } catch (...) {
        writeTaskLog(7, QStringLiteral("GetCurrentSchoolYear - Unknown Exception Occured"));
    }
    return QString();
}

QString ExpEngine::QueryCurrentSchoolYear(const QString& dsn, const QString& user, const QString& password)
{
    writeTaskLog(7, QStringLiteral("Determining Current School Year..."));
    db_.SetDataSource(XString(dsn));
    db_.Connect(ConnectionString(dsn, user, password));
    const std::vector<const ODBCField*> fields = DescribeQuery(context::SchoolYear);
    // The indexes follow SchoolYear's column order: 0 is SYEAR.ID and 1 is SYEAR.Text.
    const ODBCField* id = fields[0];
    const ODBCField* text = fields[1];
    db_.OpenQuery();
    // Only the first year that contains today counts.
    QString yearId;
    QString yearText;
    // When no year contains today, both values stay empty: the log reads "Found School Year: ()"
    // and the caller gets an empty ID.
    if (db_.GetFirstRecord()) {
        yearId = hostText(db_.GetExportText(id));
        yearText = hostText(db_.GetExportText(text));
    }
    writeTaskLog(7, QStringLiteral("Found School Year: ") + yearText + QLatin1Char('(') + yearId + QLatin1Char(')'));
    db_.CloseQuery();
    db_.Disconnect();
    return yearId;
}

// start and end are both read and written: non-null values passed in are only widened by the
// semesters. db_ must already be connected, since nothing here connects. Take semesters spanning
// days 10–90 and 95–180 with both values null on entry. The first row sets 10 and 90; the second
// leaves start, as 95 is later, and moves end to 180.
void ExpEngine::DetermineSchoolStartEndDates(XDate& start, XDate& end)
{
    writeTaskLog(8, QStringLiteral("Determining School Start and End Dates"));
    try {
        const std::vector<const ODBCField*> fields = DescribeQuery(context::Semesters);
        const ODBCField* startField = fields[0];
        const ODBCField* endField = fields[1];
        db_.OpenQuery();
        for (bool row = db_.GetFirstRecord(); row; row = db_.GetNextRecord()) {
            const XDate rowStart = db_.GetDate(startField);
            const XDate rowEnd = db_.GetDate(endField);
            // A null start counts as earlier than every date; a null end is never later.
            if (start.IsNull() || rowStart < start)
                start = rowStart;
            if (end.IsNull() || (!rowEnd.IsNull() && rowEnd > end))
                end = rowEnd;
        }
        db_.CloseQuery();
    } catch (const std::exception& error) {
        // Failures are reported through raiseTaskError rather than only logged.
        raiseTaskError(7, QStringLiteral("DetermineSchoolStartEndDates : Exception Occurred: ") + QString::fromUtf8(error.what()));
    } catch (...) {
        raiseTaskError(7, QStringLiteral("DetermineSchoolStartEndDates : Unknown Exception Occurred."));
    }
}

bool ExpEngine::LoadBridgeList(HostList& list, const QString& key, const ParamValues& values)
{
    // values_ keeps the parameters even when the key is rejected or a value is missing.
    values_ = values;
    if (key != QLatin1String("teacher")) {
        writeTaskLog(7, QStringLiteral("This bridge is not set up for this type of paramkey:  ") + key);
        return false;
    }
    // The first blank among user, pwd, dsn and school, checked in that order, is reported through
    // writeMissing and stops the load.
    for (const char* required : {"user", "pwd", "dsn", "school"}) {
        const QString name = QString::fromLatin1(required);
        if (values.value(name).isEmpty()) {
            emit writeMissing(name, name + QStringLiteral(" missing or blank."));
            return false;
        }
    }
    const QString user = values.value(QStringLiteral("user"));
    const QString password = values.value(QStringLiteral("pwd"));
    const QString dsn = values.value(QStringLiteral("dsn"));
    school_ = values.value(QStringLiteral("school"));

    // An unknown school stops the load here. A failed year lookup does not; it leaves schoolYear_
    // empty for the teacher query.
    if (!ValidateSchool(dsn, user, password, school_))
        return false;
    schoolYear_ = GetCurrentSchoolYear(school_, dsn, user, password);

    try {
        writeTaskLog(5, QStringLiteral("Loading Teacher List"), BridgeListMethod);
        list.clear();
        db_.Connect(ConnectionString(dsn, user, password));
        db_.ResetQuery();
        tablesByAlias_.clear();
        conditionFields_.clear();
        // The distinct flag is switched back off after the open and again in the catch, so later
        // queries on db_ are not made distinct.
        db_.SetDistinct(true);
        const ODBCTable* faculty = db_.AddTable("Faculty", "F", true);
        const ODBCTable* levels = db_.AddTable("FacultyBuildingSchoolLevel", "S", true);
        const ODBCTable* people = db_.AddTable("Person", "P", true);
        tablesByAlias_ = {{"F", faculty}, {"S", levels}, {"P", people}};
        const ODBCField* id = db_.AddQueryField(faculty, "ID", false);
        const ODBCField* last = db_.AddQueryField(people, "LastName", false);
        const ODBCField* first = db_.AddQueryField(people, "FirstName", false);
        const ODBCField* middle = db_.AddQueryField(people, "MiddleName", false);
        AddConditions({dataset::Join("F.ID", "S.Faculty_ID"), dataset::Join("F.Person_ID", "P.ID"),
                       dataset::School("S.Building_SchoolLevel_ID"), dataset::ActiveToday("S")});
        // Teachers are ordered by last, first and middle name, with the ID breaking ties.
        db_.AddOrder(last);
        db_.AddOrder(first);
        db_.AddOrder(middle);
        db_.AddOrder(id);
        db_.OpenQuery();
        db_.SetDistinct(false);
        // No matching teacher at the school counts as a failure, not as an empty list.
        if (db_.GetRecordCount() == 0) {
            writeTaskLog(7, QStringLiteral("Bridge List Returned 0 Teachers."), BridgeListMethod);
            db_.CloseQuery();
            db_.Disconnect();
            return false;
        }
        writeTaskLog(5, QStringLiteral("Found Teachers..."), BridgeListMethod);
        for (bool row = db_.GetFirstRecord(); row; row = db_.GetNextRecord()) {
            const QString teacher = hostText(db_.GetExportText(id));
            // Rows with an empty ID are skipped, because the ID is the list key.
            if (teacher.isEmpty())
                continue;
            list.insert(teacher, teacherName(hostText(db_.GetExportText(last)), hostText(db_.GetExportText(first)),
                                             hostText(db_.GetExportText(middle))));
        }
        db_.CloseQuery();
        db_.Disconnect();
        return true;
    } catch (const std::exception& error) {
        db_.SetDistinct(false);
        writeTaskLog(7, QStringLiteral("Bridge List Failed: ") + QString::fromUtf8(error.what()), BridgeListMethod);
        writeTaskLog(4, QStringLiteral("Teacher List Failed, unknown reason"), QStringLiteral("teacher"));
    }
    return false;
}
