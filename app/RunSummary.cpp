/*
 * Turns a RunSummary and its RunReport into two outputs: an indented JSON document from ToJson and
 * short log lines from LogLines. Both read the same fields and share the helpers here: row totals
 * over attendance loads and export sections, code-page totals, and rounding of seconds. Empty
 * texts and invalid times become JSON null, so readers can tell an absent value from a present
 * one. ModeName turns the mode bits into the name used by both outputs and by the metrics.
 */
#include "app/RunSummary.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cmath>
#include <utility>

namespace {

// ISO 8601 with the offset from UTC, so that the time means the same on any machine.
QJsonValue timeValue(const QDateTime& time)
{
    if (!time.isValid())
        return QJsonValue::Null;
    // Re-expresses the same instant with a fixed offset equal to its current one. The moment is
    // unchanged, and the text shows that offset.
    return time.toOffsetFromUtc(time.offsetFromUtc()).toString(Qt::ISODateWithMs);
}

QJsonValue textOrNull(const QString& text)
{
    return text.isEmpty() ? QJsonValue(QJsonValue::Null) : QJsonValue(text);
}

double rounded(double seconds)
{
    // Rounds to milliseconds, so 1.23456 becomes 1.235.
    return std::round(seconds * 1000.0) / 1000.0;
}

QString secondsText(double seconds)
{
    // Two decimals below 10 s, one from 10 s on: 3.456 gives "3.46 s" and 42.04 gives "42.0 s".
    return QString::number(seconds, 'f', seconds < 10 ? 2 : 1) + QStringLiteral(" s");
}

QJsonObject datasetObject(const RunReport::Dataset& dataset)
{
    // Row counts go into JSON as doubles, which hold whole counts exactly up to 2^53.
    QJsonObject object{
        {QStringLiteral("title"), dataset.title},
        {QStringLiteral("file"), textOrNull(dataset.file)},
        {QStringLiteral("rows"), double(dataset.rows)},
        {QStringLiteral("seconds"), rounded(dataset.seconds)},
        {QStringLiteral("skipped"), textOrNull(dataset.skipped)},
        {QStringLiteral("failed"), dataset.failed},
        {QStringLiteral("missingColumns"), QJsonArray::fromStringList(dataset.missingColumns)},
    };
    // The photos object appears only for photo datasets. Other datasets have no photos key at all,
    // rather than a null one.
    if (dataset.photos)
        object.insert(QStringLiteral("photos"), QJsonObject{
                                                    {QStringLiteral("written"), dataset.photos->written},
                                                    {QStringLiteral("kept"), dataset.photos->kept},
                                                    {QStringLiteral("skipped"), dataset.photos->skipped},
                                                    {QStringLiteral("skippedText"), textOrNull(dataset.photos->skippedText)},
                                                });
    return object;
}

// An attendance load keeps its source and window count and calls its rows rowsLoaded. The file,
// skipped and photos keys are not written for loads.
QJsonObject loadObject(const RunReport::Dataset& load)
{
    return QJsonObject{
        {QStringLiteral("title"), load.title},
        {QStringLiteral("source"), load.source},
        {QStringLiteral("windows"), load.windows},
        {QStringLiteral("rowsLoaded"), double(load.rows)},
        {QStringLiteral("seconds"), rounded(load.seconds)},
        {QStringLiteral("failed"), load.failed},
        {QStringLiteral("missingColumns"), QJsonArray::fromStringList(load.missingColumns)},
    };
}

std::int64_t rowsLoaded(const RunReport& report)
{
    std::int64_t rows = 0;
    for (const RunReport::Dataset& load : report.attendanceLoads)
        rows += load.rows;
    return rows;
}

// The code-page changes of the whole run: values changed, NUL characters removed.
std::pair<std::int64_t, std::int64_t> codePageTotals(const RunReport& report)
{
    std::pair<std::int64_t, std::int64_t> totals{0, 0};
    for (const RunReport::TextChanges& changes : report.textChanges) {
        totals.first += changes.changedValues;
        totals.second += changes.removedNuls;
    }
    return totals;
}

std::int64_t rowsExported(const RunReport& report)
{
    std::int64_t rows = 0;
    for (const RunReport::AttendanceExport& section : report.attendanceExports)
        rows += section.rows;
    return rows;
}

} // namespace

QString RunSummary::ModeName(int mode)
{
    // Bit 1 is the full export and bit 2 the attendance update, so 3 gives "all", 1 "full", 2
    // "attendance" and 0 "none".
    const bool full = mode & 1;
    const bool attendance = mode & 2;
    if (full && attendance)
        return QStringLiteral("all");
    if (full)
        return QStringLiteral("full");
    return attendance ? QStringLiteral("attendance") : QStringLiteral("none");
}

QString RunSummary::FileName(const QString& shortName)
{
    return shortName + QStringLiteral(".summary.json");
}

double RunSummary::Seconds() const
{
    // Zero when either time is missing. Otherwise the whole milliseconds between the two times, so
    // 1500 ms gives 1.5.
    return started.isValid() && ended.isValid() ? double(started.msecsTo(ended)) / 1000.0 : 0.0;
}

QByteArray RunSummary::ToJson() const
{
    QJsonArray errorLines;
    for (const Message& error : errors)
        errorLines.append(QJsonObject{{QStringLiteral("key"), error.key}, {QStringLiteral("message"), error.text}});
    QJsonArray datasets;
    for (const RunReport::Dataset& dataset : report.datasets)
        datasets.append(datasetObject(dataset));

    // attendance stays null when no attendance update was begun. Otherwise it is an object of
    // loads, exports and totals, even when all of them are empty.
    QJsonValue attendance = QJsonValue::Null;
    if (report.attendanceUpdate) {
        QJsonArray loads;
        for (const RunReport::Dataset& load : report.attendanceLoads)
            loads.append(loadObject(load));
        QJsonArray exports;
        for (const RunReport::AttendanceExport& section : report.attendanceExports)
            exports.append(QJsonObject{{QStringLiteral("title"), section.title},
                                       {QStringLiteral("header"), section.header},
                                       {QStringLiteral("rowsExported"), double(section.rows)}});
        attendance = QJsonObject{
            {QStringLiteral("loads"), loads},
            {QStringLiteral("exports"), exports},
            {QStringLiteral("rowsLoaded"), double(rowsLoaded(report))},
            {QStringLiteral("rowsExported"), double(rowsExported(report))},
            {QStringLiteral("updateFile"), textOrNull(report.updateFile)},
        };
    }

    QJsonArray textChanges;
    // The same report.textChanges list gives both the run totals and the per-dataset entries, so
    // the totals always equal the sums of the listed entries.
    const auto [changedValues, removedNuls] = codePageTotals(report);
    for (const RunReport::TextChanges& changes : report.textChanges) {
        textChanges.append(QJsonObject{{QStringLiteral("title"), changes.dataset},
                                       {QStringLiteral("changedValues"), double(changes.changedValues)},
                                       {QStringLiteral("removedNuls"), double(changes.removedNuls)}});
    }

    const QJsonObject summary{
        {QStringLiteral("summaryVersion"), 1},
        {QStringLiteral("program"), program},
        {QStringLiteral("version"), version},
        {QStringLiteral("command"), command},
        {QStringLiteral("switches"), QJsonArray::fromStringList(switches)},
        {QStringLiteral("mode"), ModeName(mode)},
        {QStringLiteral("school"), school},
        {QStringLiteral("dsn"), dsn},
        {QStringLiteral("exportFolder"), exportFolder},
        {QStringLiteral("started"), timeValue(started)},
        {QStringLiteral("ended"), timeValue(ended)},
        {QStringLiteral("seconds"), rounded(Seconds())},
        {QStringLiteral("outcome"), succeeded ? QStringLiteral("succeeded") : QStringLiteral("failed")},
        {QStringLiteral("errors"), errorLines},
        {QStringLiteral("problems"), QJsonArray::fromStringList(problems)},
        {QStringLiteral("datasets"), datasets},
        {QStringLiteral("attendance"), attendance},
        {QStringLiteral("codePage"),
         QJsonObject{{QStringLiteral("name"), textOrNull(report.codePage)},
                     {QStringLiteral("changedValues"), double(changedValues)},
                     {QStringLiteral("removedNuls"), double(removedNuls)},
                     {QStringLiteral("datasets"), textChanges}}},
    };
    return QJsonDocument(summary).toJson(QJsonDocument::Indented);
}

QStringList RunSummary::LogLines() const
{
    QStringList lines;
    QString run = QStringLiteral("Run summary: %1 %2, school %3: ").arg(command, ModeName(mode), school);
    run += succeeded ? QStringLiteral("succeeded") : QStringLiteral("failed");
    run += QStringLiteral(" in ") + secondsText(Seconds());
    // A failed run names the last error line recorded. A successful run shows none, even if error
    // lines were sent.
    if (!succeeded && !errors.isEmpty())
        run += QStringLiteral(" (") + errors.last().key + QStringLiteral(": ") + errors.last().text + QLatin1Char(')');
    lines << run + QLatin1Char('.');

    for (const RunReport::Dataset& dataset : report.datasets) {
        QString line = QStringLiteral("  ") + dataset.title + QStringLiteral(": ");
        // Skipped datasets and the dataset the run failed in get a short line with no counts or
        // time.
        if (!dataset.skipped.isEmpty()) {
            lines << line + QStringLiteral("skipped, ") + dataset.skipped + QLatin1Char('.');
            continue;
        }
        if (dataset.failed) {
            lines << line + QStringLiteral("the run failed here.");
            continue;
        }
        // Photo datasets show photo counts instead of rows. The table file is named only when it
        // is set.
        if (dataset.photos)
            line += QStringLiteral("%1 photos written, %2 kept, %3 skipped")
                        .arg(dataset.photos->written)
                        .arg(dataset.photos->kept)
                        .arg(dataset.photos->skipped);
        else
            line += QStringLiteral("%1 rows").arg(dataset.rows) +
                    (dataset.file.isEmpty() ? QString() : QStringLiteral(" in ") + dataset.file);
        line += QStringLiteral(", ") + secondsText(dataset.seconds);
        if (!dataset.missingColumns.isEmpty())
            line += QStringLiteral(", without ") + dataset.missingColumns.join(QStringLiteral(", "));
        lines << line + QLatin1Char('.');
    }

    if (report.attendanceUpdate) {
        // The window count is the sum over all loads, and the source count is the number of loads.
        int windows = 0;
        for (const RunReport::Dataset& load : report.attendanceLoads)
            windows += load.windows;
        QString line = QStringLiteral("  Attendance: %1 rows loaded in %2 windows from %3 sources, %4 rows exported")
                           .arg(rowsLoaded(report))
                           .arg(windows)
                           .arg(report.attendanceLoads.size())
                           .arg(rowsExported(report));
        if (!report.updateFile.isEmpty())
            line += QStringLiteral(" into ") + report.updateFile;
        for (const RunReport::Dataset& load : report.attendanceLoads)
            if (!load.missingColumns.isEmpty())
                line += QStringLiteral(", ") + load.source + QStringLiteral(" without ") +
                        load.missingColumns.join(QStringLiteral(", "));
        lines << line + QLatin1Char('.');
    }

    const auto [changedValues, removedNuls] = codePageTotals(report);
    // The code-page line appears whenever a code page was recorded, even when both totals are
    // zero.
    if (!report.codePage.isEmpty())
        lines << QStringLiteral("  Code page %1: %2 value(s) changed, %3 NUL character(s) removed.")
                     .arg(report.codePage)
                     .arg(changedValues)
                     .arg(removedNuls);
    // Problems come last, one line each, after the export's own lines.
    for (const QString& problem : problems)
        lines << QStringLiteral("  Problem: ") + problem;
    return lines;
}
