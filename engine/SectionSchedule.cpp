/*
 * Splits a section's comma-separated day list and writes the section schedule file with one line
 * per listed day, reading the query's rows straight from the database. The file is opened before
 * the query and is always closed, then EndDataset and ReportRows follow with the count of lines
 * written.
 */
#include "engine/SectionSchedule.h"

#include "engine/ExpEngine.h"
#include "engine/ScheduleDatasets.h"
#include "writer/DelimitedTextFile.h"

#include <string_view>

std::vector<XString> SplitDayList(const XString& dayList)
{
    // Each pass takes text up to the next comma; with no comma left the rest becomes empty. For
    // example, "1, 3,5" gives "1", "3", "5", and "1,,2" gives "1", "", "2".
    std::vector<XString> days;
    std::string_view rest = dayList.View();
    while (!rest.empty()) {
        const std::size_t comma = rest.find(',');
        XString day(rest.substr(0, comma));
        day.Trim();
        days.push_back(std::move(day));
        rest = comma == std::string_view::npos ? std::string_view() : rest.substr(comma + 1);
    }
    return days;
}

namespace {

void writeField(DelimitedTextFile& file, const XString& text)
{
    file.WriteField(QByteArrayView(text.Data(), qsizetype(text.Length())));
}

} // namespace

// A section meets on several rotation days; the destination application wants one line per day,
// so this routine walks the rows itself instead of going through WriteTable.
void ExpEngine::SectionSchedule()
{
    const dataset::Dataset& definition = schedule::SectionScheduleQuery;
    const std::vector<const ODBCField*> fields = DescribeDataset(definition);
    // These indices must follow the column order of SectionScheduleQuery, since fields from
    // DescribeDataset are read by them.
    enum { Key, Period, Room, Days, Number, Term, ColumnCount };

    DelimitedTextFile& file = writer_.OpenTableFile(QString::fromLatin1(definition.file));
    std::int64_t lines = 0;
    // If the query does not open, the file is still closed and zero lines are reported.
    if (db_.OpenTable(QString::fromLatin1(definition.title))) {
        XString values[ColumnCount];
        for (bool row = db_.GetFirstRecord(); row; row = db_.GetNextRecord()) {
            for (int i = 0; i < ColumnCount; ++i)
                values[i] = db_.GetText(fields[std::size_t(i)]);
            // A row with an empty day list writes nothing, so lines counts lines written, not rows
            // read.
            for (const XString& day : SplitDayList(values[Days])) {
                writeField(file, values[Key]);
                writeField(file, values[Period]);
                writeField(file, values[Room]);
                writeField(file, day);
                writeField(file, values[Number]);
                writeField(file, values[Term]);
                file.EndLine();
                ++lines;
            }
        }
    }
    file.Close();
    EndDataset();
    ReportRows(lines);
}
