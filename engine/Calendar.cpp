#include "engine/ExpEngine.h"

#include "dataaccess/SqlLiteral.h"
#include "engine/ScheduleDatasets.h"
#include "foundation/XException.h"
#include "writer/DelimitedTextFile.h"

namespace {

// The calendar asks the database's DetermineCycleDay function once per day. Its call must reach
// the FROM clause as written, so for the loop the access layer uses a type without dialect
// decoration and writes names without quotes or table qualification. The settings found on entry
// come back on every way out, so the datasets after the calendar keep the connection's dialect.
class CalendarQueryMode
{
public:
    explicit CalendarQueryMode(ODBCDataAccess& db)
        : db_(db), type_(db.GetDatabaseType()), fieldQuoting_(db.FieldQuoting()), tableQuoting_(db.TableQuoting()),
          qualification_(db.Qualification())
    {
        db_.SetDatabaseType(DatabaseType::Calendar);
        db_.SetFieldQuoting(false);
        db_.SetTableQuoting(false);
        db_.SetQualification(false);
    }
    ~CalendarQueryMode()
    {
        db_.SetDatabaseType(type_);
        db_.SetFieldQuoting(fieldQuoting_);
        db_.SetTableQuoting(tableQuoting_);
        db_.SetQualification(qualification_);
    }
    CalendarQueryMode(const CalendarQueryMode&) = delete;
    CalendarQueryMode& operator=(const CalendarQueryMode&) = delete;

private:
    ODBCDataAccess& db_;
    int type_;
    bool fieldQuoting_;
    bool tableQuoting_;
    bool qualification_;
};

void writeField(DelimitedTextFile& file, const XString& text)
{
    file.WriteField(QByteArrayView(text.Data(), qsizetype(text.Length())));
}

// One line per row DetermineCycleDay gives for the day: none for a day the function does not know.
void writeCalendarDay(ExpEngine& engine, DelimitedTextFile& file, const XDate& day)
{
    ODBCDataAccess& db = engine.Db();
    // The identifiers come from the command line: as quoted literals they select, and never change
    // what the statement does.
    const XString call = XString("DetermineCycleDay(") + SQLLiteral(day.Format("yyyy-mm-dd")) + ", " +
                         SQLLiteral(engine.SchoolYearId()) + ", " + SQLLiteral(engine.SchoolId()) + ")";
    db.ResetQuery();
    const ODBCTable* function = db.AddTable(call, XString(), true);
    const ODBCField* cycleDayField = db.AddQueryField(function, "CycleDay", true);
    const ODBCField* typeField = db.AddQueryField(function, "SpecialCycleDayType_ID", true);
    if (db.OpenQuery() != 0)
        XException::Raise(0, "The connection was lost while reading the calendar day %s.", day.ToText().c_str());

    const XString date = day.Format(db.ExportDateFormat().View());
    for (bool row = db.GetFirstRecord(); row; row = db.GetNextRecord()) {
        const XString cycleDay = db.GetText(cycleDayField);
        const XString type = db.GetText(typeField);
        writeField(file, XString());
        writeField(file, date);
        if (cycleDay == "0") {
            const XString specialDayKey = "SD" + type;
            writeField(file, engine.LookupByKey(Lut::SpecialCycleDay, type));
            writeField(file, specialDayKey);
            writeField(file, specialDayKey);
            writeField(file, "1");
        } else if (cycleDay.IsEmpty()) {
            for (int i = 0; i < 3; ++i)
                writeField(file, XString());
            writeField(file, "0");
        } else {
            writeField(file, cycleDay);
            writeField(file, schedule::OrdinaryDayKey);
            writeField(file, schedule::OrdinaryDayKey);
            writeField(file, "1");
        }
        file.EndLine();
    }
    db.CloseQuery();
}

} // namespace

void ExpEngine::Calendar()
{
    XDate start;
    XDate end;
    DetermineSchoolStartEndDates(start, end);

    const QString fileName = QStringLiteral("Calendar.pef");
    BeginDataset(QStringLiteral("Calendar"), fileName);
    DelimitedTextFile& file = writer_.OpenTableFile(fileName);
    for (const char* name : {"CalKey", "CalDate", "CalDateDayRef", "CalDateTumRef", "CalDateBellRef", "CalDateAttValue"})
        writer_.AddHeaderField(QString::fromLatin1(name));

    {
        CalendarQueryMode mode(db_);
        // A school without both dates has no days; the end date itself is not a calendar day.
        if (!start.IsNull() && !end.IsNull()) {
            for (XDate day = start; day < end; day = day + 1)
                writeCalendarDay(*this, file, day);
        }
    }
    file.Close();
    EndDataset();
}

