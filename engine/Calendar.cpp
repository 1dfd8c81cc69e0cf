#include "engine/ExpEngine.h"

#include "dataaccess/SqlLiteral.h"
#include "engine/CalendarQueryMode.h"
#include "engine/ScheduleDatasets.h"
#include "foundation/XException.h"
#include "writer/DelimitedTextFile.h"

#include <string_view>

namespace {

void writeField(DelimitedTextFile& file, const XString& text)
{
    file.WriteField(QByteArrayView(text.Data(), qsizetype(text.Length())));
}

// One line per row DetermineCycleDay gives for the day: none for a day the function does not know.
// Returns the number of lines.
int writeCalendarDay(ExpEngine& engine, DelimitedTextFile& file, const XDate& day, int dialect)
{
    ODBCDataAccess& db = engine.Db();
    const auto [cycleDayField, typeField] = engine.DescribeCalendarDay(day, dialect);
    if (db.OpenQuery() != 0)
        XException::Raise(0, "The connection was lost while reading the calendar day %s.", day.ToText().c_str());

    const XString date = day.Format(db.ExportDateFormat().View());
    int lines = 0;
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
        ++lines;
    }
    db.CloseQuery();
    return lines;
}

} // namespace

std::pair<const ODBCField*, const ODBCField*> ExpEngine::DescribeCalendarDay(const XDate& day, int dialect)
{
    // The identifiers come from the command line: as quoted literals they select, and never change
    // what the statement does. The day is a date literal of the connection's dialect, which the
    // database reads as a date whatever its login's language.
    const dataset::Dataset& days = schedule::CalendarDays;
    const XString call = XString(days.tables.front().name) + "(" + db_.SQLDate(day, dialect) + ", " +
                         SQLLiteral(schoolYear_) + ", " + SQLLiteral(school_) + ")";
    db_.ResetQuery();
    const ODBCTable* function = db_.AddTable(call, XString(), true);
    const auto column = [&](std::size_t index) {
        const std::string_view source(days.columns.at(index).source);
        return db_.AddQueryField(function, XString(source.substr(source.find('.') + 1)), true);
    };
    return {column(0), column(1)};
}

void ExpEngine::Calendar()
{
    XDate start;
    XDate end;
    DetermineSchoolStartEndDates(start, end);

    const QString fileName = QString::fromLatin1(schedule::CalendarDays.file);
    BeginDataset(QString::fromLatin1(schedule::CalendarDays.title), fileName);
    DelimitedTextFile& file = writer_.OpenTableFile(fileName);
    for (const char* name : {"CalKey", "CalDate", "CalDateDayRef", "CalDateTumRef", "CalDateBellRef", "CalDateAttValue"})
        writer_.AddHeaderField(QString::fromLatin1(name));

    std::int64_t lines = 0;
    {
        const int dialect = db_.GetDatabaseType();
        CalendarQueryMode mode(db_);
        // A school without both dates has no days; the end date itself is not a calendar day.
        if (!start.IsNull() && !end.IsNull()) {
            for (XDate day = start; day < end; day = day + 1)
                lines += writeCalendarDay(*this, file, day, dialect);
        }
    }
    file.Close();
    EndDataset();
    ReportRows(lines);
}

