/*
 * Merges one run's outcome into a metrics file in the Prometheus text format that other schools
 * and modes may share. Write checks the path, takes a folder lock, and reads the existing samples
 * with readSamples, which parses each line with parseSample and refuses any line without the
 * program's prefix. It then splits the samples into the run's own school-and-mode samples and all
 * others. runSamples builds the new own samples from the summary and the old own values. fileText
 * renders everything, and AtomicFile replaces the file whole. Any XException raised on this path
 * becomes Write's returned error text.
 */
#include "app/RunMetrics.h"

#include "app/RunSummary.h"
#include "foundation/AtomicFile.h"
#include "foundation/FolderLock.h"
#include "foundation/XException.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <map>
#include <optional>
#include <vector>

namespace {

using Labels = std::vector<std::pair<QString, QString>>;

// One series value, parsed from the file or made by the run: metric name, labels in their written
// order, and value. A time stamp read from the file is not kept.
struct Sample
{
    QString name;
    Labels labels;
    double value = 0;
};

// Name, type and help text of one metric family. fileText writes the HELP and TYPE lines from
// these even when the family has no sample.
struct Family
{
    const char* name;
    const char* type;
    const char* help;
};

// In the order they are written. Times are seconds since the epoch, as node_exporter's own are.
const Family LastRun{"ardentis_extractor_last_run_timestamp_seconds", "gauge",
                     "When the last run ended, in seconds since the epoch."};
const Family Duration{"ardentis_extractor_last_run_duration_seconds", "gauge", "How long the last run took."};
const Family Success{"ardentis_extractor_last_run_success", "gauge",
                     "1 when the last run succeeded, 0 when it failed or did not get its export folder."};
const Family LastSuccess{"ardentis_extractor_last_success_timestamp_seconds", "gauge",
                         "When the last successful run ended, in seconds since the epoch; 0 before the first."};
const Family Runs{"ardentis_extractor_runs_total", "counter", "Runs by outcome."};
const Family DatasetRows{"ardentis_extractor_dataset_rows", "gauge",
                         "Lines the last successful run wrote per dataset (photo datasets: photos written)."};
const Family AttendanceLoaded{"ardentis_extractor_attendance_rows_loaded", "gauge",
                              "Attendance rows the last successful update read into its cache."};
const Family AttendanceExported{"ardentis_extractor_attendance_rows_exported", "gauge",
                                "Attendance rows in the update file of the last successful update."};
// fileText walks this array, so its order is the order of families in the file. A sample whose
// name matches no family here is read but never written back.
const Family* const Families[] = {&LastRun, &Duration, &Success, &LastSuccess, &Runs, &DatasetRows, &AttendanceLoaded,
                                  &AttendanceExported};

// Value of the first label with that key, or an empty string when the sample lacks the label.
QString label(const Labels& labels, const char* name)
{
    for (const auto& [key, value] : labels)
        if (key == QLatin1String(name))
            return value;
    return QString();
}

// Escapes backslash, double quote and line feed inside label values, as the format requires. For
// example, a"b becomes a\"b. parseSample undoes this when the file is read again.
QString escaped(const QString& value)
{
    QString text;
    for (const QChar c : value) {
        if (c == u'\\')
            text += QStringLiteral("\\\\");
        else if (c == u'"')
            text += QStringLiteral("\\\"");
        else if (c == u'\n')
            text += QStringLiteral("\\n");
        else
            text += c;
    }
    return text;
}

QString numberText(double value)
{
    if (value == std::floor(value) && std::abs(value) < 1e15)
        return QString::number(qint64(value));
    return QString::number(value, 'f', 3);
}

// One sample line of the format: name, optional {label="value",...}, value, optional time stamp.
std::optional<Sample> parseSample(const QString& line)
{
    Sample sample;
    qsizetype at = 0;
    const qsizetype size = line.size();
    // Metric and label names may contain letters, underscore and colon, with digits allowed only
    // after the first character.
    const auto nameChar = [](QChar c, bool first) {
        return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || c == u'_' || c == u':' ||
               (!first && c >= u'0' && c <= u'9');
    };
    // The name ends at the first character outside that set. A line that starts with any other
    // character gives an empty name and is rejected.
    while (at < size && nameChar(line[at], at == 0))
        ++at;
    sample.name = line.left(at);
    if (sample.name.isEmpty())
        return std::nullopt;
    if (at < size && line[at] == u'{') {
        ++at;
        // Each label is a key, "=", a quoted value, and an optional comma. A missing "=" or
        // opening quote rejects the whole line.
        while (at < size && line[at] != u'}') {
            const qsizetype start = at;
            while (at < size && nameChar(line[at], at == start))
                ++at;
            const QString key = line.mid(start, at - start);
            if (key.isEmpty() || at + 1 >= size || line[at] != u'=' || line[at + 1] != u'"')
                return std::nullopt;
            at += 2;
            QString value;
            for (; at < size && line[at] != u'"'; ++at) {
                // A backslash takes the next character literally, except that \n becomes a line
                // feed. A backslash at the very end of the line is kept as it is.
                if (line[at] == u'\\' && at + 1 < size) {
                    ++at;
                    value += line[at] == u'n' ? QChar(u'\n') : line[at];
                } else {
                    value += line[at];
                }
            }
            // The line ended before the value's closing quote.
            if (at >= size)
                return std::nullopt;
            ++at; // the closing quote
            sample.labels.emplace_back(key, value);
            if (at < size && line[at] == u',')
                ++at;
        }
        // The line ended before the closing "}".
        if (at >= size)
            return std::nullopt;
        ++at; // '}'
    }
    // After the name and labels come the value and at most one more token, the optional time
    // stamp. For example, x{a="b"} 3 1700000000 gives value 3, and any third token rejects the
    // line.
    const QStringList rest = line.mid(at).split(u' ', Qt::SkipEmptyParts);
    if (rest.isEmpty() || rest.size() > 2)
        return std::nullopt;
    bool number = false;
    sample.value = rest.front().toDouble(&number);
    if (!number)
        return std::nullopt;
    return sample;
}

// The samples of the file, which must be this program's own; throws XException otherwise.
std::vector<Sample> readSamples(const QString& path)
{
    std::vector<Sample> samples;
    QFile file(path);
    // A missing file is no error: the first run starts from no samples.
    if (!file.exists())
        return samples;
    if (!file.open(QIODevice::ReadOnly))
        XException::Raise(0, "Could not read %s (%s)", QFile::encodeName(path).constData(),
                          file.errorString().toLocal8Bit().constData());
    const QStringList lines = QString::fromUtf8(file.readAll()).split(u'\n');
    // Blank lines and # lines, which include the HELP and TYPE lines, are skipped. Any other line
    // that fails to parse or lacks the prefix stops the write before the file is touched.
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QString line = lines[i].trimmed();
        if (line.isEmpty() || line.startsWith(u'#'))
            continue;
        std::optional<Sample> sample = parseSample(line);
        if (!sample || !sample->name.startsWith(QLatin1String(RunMetrics::Prefix)))
            XException::Raise(0, "%s holds lines this program did not write (line %d); give the program a file of its "
                                 "own",
                              QFile::encodeName(path).constData(), int(i + 1));
        samples.push_back(std::move(*sample));
    }
    return samples;
}

QByteArray fileText(std::vector<Sample> samples)
{
    // Within each family, samples are ordered by their label lists, compared pair by pair.
    // stable_sort keeps the insertion order of equal lists, so the file's order does not depend on
    // which school or mode wrote last.
    std::stable_sort(samples.begin(), samples.end(),
                     [](const Sample& a, const Sample& b) { return a.labels < b.labels; });
    QString text;
    for (const Family* family : Families) {
        text += QStringLiteral("# HELP %1 %2\n# TYPE %1 %3\n")
                    .arg(QLatin1String(family->name), QLatin1String(family->help), QLatin1String(family->type));
        for (const Sample& sample : samples) {
            if (sample.name != QLatin1String(family->name))
                continue;
            QStringList labels;
            for (const auto& [key, value] : sample.labels)
                labels << key + QStringLiteral("=\"") + escaped(value) + QLatin1Char('"');
            // The braces are written even when a sample has no labels.
            text += sample.name + QLatin1Char('{') + labels.join(u',') + QStringLiteral("} ") + numberText(sample.value) +
                    QLatin1Char('\n');
        }
    }
    return text.toUtf8();
}

// The new samples of the run's school and mode, from the run and what the file held for them.
std::vector<Sample> runSamples(const RunSummary& summary, const std::vector<Sample>& previous)
{
    // School and mode label every sample the run makes. withLabel adds one more label after them,
    // so each list reads school, mode, then the extra label.
    const Labels own{{QStringLiteral("school"), summary.school}, {QStringLiteral("mode"), RunSummary::ModeName(summary.mode)}};
    const auto withLabel = [&own](const char* name, const QString& value) {
        Labels labels = own;
        labels.emplace_back(QString::fromLatin1(name), value);
        return labels;
    };
    // toSecsSinceEpoch drops the milliseconds of the end time.
    const double ended = double(summary.ended.toSecsSinceEpoch());

    std::vector<Sample> samples;
    samples.push_back({QLatin1String(LastRun.name), own, ended});
    // The duration is rounded to milliseconds, so 12.3456 s becomes 12.346.
    samples.push_back({QLatin1String(Duration.name), own, std::round(summary.Seconds() * 1000.0) / 1000.0});
    samples.push_back({QLatin1String(Success.name), own, summary.succeeded ? 1.0 : 0.0});

    double lastSuccess = 0;
    // Both outcomes start at 0 so that both counter series exist from the first run. The file's
    // old counts then replace these zeros, and an outcome label other than these two is carried on
    // as well.
    std::map<QString, double> runs{{QStringLiteral("succeeded"), 0}, {QStringLiteral("failed"), 0}};
    for (const Sample& sample : previous) {
        if (sample.name == QLatin1String(LastSuccess.name))
            lastSuccess = sample.value;
        else if (sample.name == QLatin1String(Runs.name))
            runs[label(sample.labels, "outcome")] = sample.value;
    }
    samples.push_back({QLatin1String(LastSuccess.name), own, summary.succeeded ? ended : lastSuccess});
    // For example, if the file held succeeded 4 and failed 1, a failed run writes succeeded 4 and
    // failed 2.
    runs[summary.succeeded ? QStringLiteral("succeeded") : QStringLiteral("failed")] += 1;
    for (const auto& [outcome, count] : runs)
        samples.push_back({QLatin1String(Runs.name), withLabel("outcome", outcome), count});

    if (!summary.succeeded) {
        // Nothing of a failed run was delivered: the rows of the last successful one still stand.
        for (const Sample& sample : previous)
            if (sample.name == QLatin1String(DatasetRows.name) || sample.name == QLatin1String(AttendanceLoaded.name) ||
                sample.name == QLatin1String(AttendanceExported.name))
                samples.push_back(sample);
        return samples;
    }
    const RunReport& report = summary.report;
    // A successful run copies nothing from previous. A skipped dataset therefore loses its old
    // rows sample, and only datasets that ran get one.
    for (const RunReport::Dataset& dataset : report.datasets)
        if (dataset.skipped.isEmpty())
            samples.push_back({QLatin1String(DatasetRows.name), withLabel("dataset", dataset.title), double(dataset.rows)});
    // The attendance values are sums over all loads and all update-file sections. A successful run
    // without an attendance update writes no attendance samples for its school and mode.
    if (report.attendanceUpdate) {
        double loaded = 0;
        double exported = 0;
        for (const RunReport::Dataset& load : report.attendanceLoads)
            loaded += double(load.rows);
        for (const RunReport::AttendanceExport& section : report.attendanceExports)
            exported += double(section.rows);
        samples.push_back({QLatin1String(AttendanceLoaded.name), own, loaded});
        samples.push_back({QLatin1String(AttendanceExported.name), own, exported});
    }
    return samples;
}

} // namespace

namespace RunMetrics {

// Returns empty text or one sentence naming the file and the XException's message. Every check and
// the lock come before AtomicFile::Write, so a failure leaves the file as it was.
QString Write(const QString& path, const RunSummary& summary)
{
    const QFileInfo target(path);
    try {
        // An empty file name, as in a path ending in a separator, is refused, and so is an
        // existing folder.
        if (target.fileName().isEmpty() || target.isDir())
            XException::Raise(0, "%s is not a file name", QFile::encodeName(path).constData());
        if (!QFileInfo(target.absolutePath()).isDir())
            XException::Raise(0, "its folder %s does not exist", QFile::encodeName(target.absolutePath()).constData());
        // Several runs, of other schools or modes, may write the same file at the same moment.
        FolderLock lock;
        // The lock file sits beside the metrics file with a leading dot. It stays held until the
        // try block ends, after the file has been replaced, so two runs never merge from the same
        // old content.
        const QString lockName = QLatin1Char('.') + target.fileName() + QStringLiteral(".lock");
        if (!lock.Acquire(target.absolutePath(), lockName, std::chrono::seconds(30)))
            XException::Raise(0, "another process (%s) held %s for more than 30 s",
                              lock.Holder().toLocal8Bit().constData(),
                              QFile::encodeName(QDir(target.absolutePath()).filePath(lockName)).constData());

        const QString school = summary.school;
        const QString mode = RunSummary::ModeName(summary.mode);
        std::vector<Sample> kept;
        std::vector<Sample> previous;
        // A sample belongs to this run when both its school and mode labels match. Those samples
        // feed runSamples; all others are written back unchanged.
        for (Sample& sample : readSamples(path)) {
            const bool own = label(sample.labels, "school") == school && label(sample.labels, "mode") == mode;
            (own ? previous : kept).push_back(std::move(sample));
        }
        std::vector<Sample> samples = runSamples(summary, previous);
        // fileText sorts by labels afterwards, so this append order only settles ties between
        // samples with equal labels.
        samples.insert(samples.end(), kept.begin(), kept.end());
        AtomicFile::Write(path, fileText(std::move(samples)));
    } catch (const XException& error) {
        return QStringLiteral("The metrics file %1 could not be written: %2.").arg(path, QString::fromLocal8Bit(error.what()));
    }
    return QString();
}

} // namespace RunMetrics
