/*
 * Each slot builds a list of fields headed by a line tag, joins them with tabs and writes them as
 * one flushed line to standard output, or to standard error for errors. instance() builds a single
 * writer over unbuffered QFile wrappers of stdout and stderr on its first call and never frees it.
 * Missing-parameter reports are not written when they arrive: they are queued without duplicates
 * in missing_ and go to standard error only when a warning or an error is emitted, just before it.
 * clearMessages drops the queue unwritten.
 */
#include "app/SISMessageWriter.h"

#include <QFile>
#include <QTextStream>

#include <cstdio>

namespace {
// The only first fields outList accepts; any other type produces an error line in place of the
// list line.
const QStringList kListTypes{"list", "bridgelist", "school_list", "district_list", "year_list"};

// Example: {"file", "path", "csv", ""} becomes "file\tpath\tcsv\t" and a newline, so an empty last
// field still leaves its trailing tab.
void writeLine(QTextStream& stream, const QStringList& fields)
{
    stream << fields.join(QLatin1Char('\t')) << '\n';
    stream.flush();
}

QIODevice* openStd(FILE* handle)
{
    // Wraps a C stream that is already open; the QFile has no owner, and Unbuffered means it keeps
    // no buffer of its own, so each QTextStream flush reaches the C stream directly.
    auto* file = new QFile;
    file->open(handle, QIODevice::WriteOnly | QIODevice::Unbuffered);
    return file;
}
}

SISMessageWriter* SISMessageWriter::instance()
{
    // Kept until the process ends: signals may still arrive from objects destroyed after main returns.
    static QIODevice* output = openStd(stdout);
    static QIODevice* error = openStd(stderr);
    // The writer has no parent and is never deleted, so its text streams and both devices stay
    // valid for the rest of the process.
    static SISMessageWriter* writer = new SISMessageWriter(output, error);
    return writer;
}

// The writer owns its two text streams but not the devices under them.
SISMessageWriter::SISMessageWriter(QIODevice* output, QIODevice* error, QObject* parent)
    : QObject(parent), out_(std::make_unique<QTextStream>(output)), err_(std::make_unique<QTextStream>(error))
{
}

SISMessageWriter::~SISMessageWriter() = default;

void SISMessageWriter::writeOut(const QStringList& fields) { writeLine(*out_, fields); }

void SISMessageWriter::writeErr(const QStringList& fields) { writeLine(*err_, fields); }

// "Usage: " goes on a line of its own, then the text; nothing is tab-joined or queued.
void SISMessageWriter::writeUsage(const QString& text)
{
    *err_ << "Usage: " << '\n' << text << '\n';
    err_->flush();
}

void SISMessageWriter::outVersion(const QString& alias, const QString& version, const QString& minversion,
                                  const QString& vname, const QString& guide)
{
    writeOut({"version", alias, version, minversion, vname, guide});
}

void SISMessageWriter::outParams(const QString& paramkey, const QString& type, const QString& paramname,
                                 const QString& help, const QString& defaultValue)
{
    writeOut({"params", paramkey, type, paramname, help, defaultValue});
}

void SISMessageWriter::outHiddenParam(const QString& paramkey, const QString& paramvalue,
                                      const QString& defaultValue)
{
    writeOut({"hidden_param", paramkey, paramvalue, defaultValue});
}

void SISMessageWriter::outList(const QString& type, const QString& paramkey, const QString& displaykey,
                               const QString& displayname, const QString& defaultValue)
{
    // Example: outList("tree", ...) writes "error\tlist\tList type not set up." to standard error,
    // after any queued missing lines, and no list line.
    if (!kListTypes.contains(type)) {
        outError("list", "List type not set up.");
        return;
    }
    writeOut({type, paramkey, displaykey, displayname, defaultValue});
}

void SISMessageWriter::outTree(const QString& paramkey, const QString& displaykey, const QString& parentkey,
                               const QString& displayname, const QString& defaultValue)
{
    writeOut({"tree", paramkey, displaykey, parentkey, displayname, defaultValue});
}

void SISMessageWriter::outHidden(const QString& paramkey, const QString& type, const QString& paramname,
                                 const QString& help, const QString& defaultValue)
{
    writeOut({"hidden", paramkey, type, paramname, help, defaultValue});
}

void SISMessageWriter::outFile(const QString& paramkey, const QString& extension, const QString& defaultValue)
{
    writeOut({"file", paramkey, extension, defaultValue});
}

void SISMessageWriter::outNumber(const QString& paramkey, const QString& extension, const QString& defaultValue)
{
    writeOut({"number", paramkey, extension, defaultValue});
}

void SISMessageWriter::outDate(const QString& paramkey, const QString& startdate, const QString& enddate,
                               const QString& defaultValue)
{
    writeOut({"date", paramkey, startdate, enddate, defaultValue});
}

void SISMessageWriter::outTest(const QString& success, const QString& group, const QString& message)
{
    // The line puts group before success, although success is the first parameter.
    writeOut({"test", group, success, message});
}

void SISMessageWriter::outStatus(const QString& success, const QString& date, const QString& message)
{
    writeOut({"status", success, date, message});
}

void SISMessageWriter::outManage(const QString& success, const QString& message)
{
    writeOut({"manage", success, message});
}

void SISMessageWriter::outProgress(const QString& progressType, int progressTotal)
{
    // -1, the default, means no total, so the line is the tag alone; ("load", 40) gives
    // "load\t40".
    if (progressTotal == -1)
        writeOut({progressType});
    else
        writeOut({progressType, QString::number(progressTotal)});
}

void SISMessageWriter::outProgress_increment(const QString& progressMessage)
{
    if (progressMessage.isEmpty())
        writeOut({"inc_progress"});
    else
        writeOut({"inc_progress", progressMessage});
}

void SISMessageWriter::outProgress_warning(const QString& progressMessage)
{
    // An empty message yields a plain increment line, not a warning line without text.
    if (progressMessage.isEmpty())
        writeOut({"inc_progress"});
    else
        writeOut({"warn_progress", progressMessage});
}

void SISMessageWriter::outSetting(const QString& settingType, int settingTotal)
{
    // Setting totals use the same line shapes as progress totals.
    outProgress(settingType, settingTotal);
}

void SISMessageWriter::outSetting_increment(const QString& settingType, const QString& group, const QString& key,
                                            const QString& value)
{
    // This overload and the next differ only in the trailing grouping field.
    writeOut({settingType, group, key, value});
}

void SISMessageWriter::outSetting_increment(const QString& settingType, const QString& group, const QString& key,
                                            const QString& value, const QString& grouping)
{
    writeOut({settingType, group, key, value, grouping});
}

void SISMessageWriter::flushMissing()
{
    // Queued lines go to standard error in the order they were queued, each flushed; the queue is
    // then emptied so no line is written twice.
    for (const QString& line : std::as_const(missing_)) {
        *err_ << line << '\n';
        err_->flush();
    }
    missing_.clear();
}

void SISMessageWriter::outWarning(const QString& key, const QString& message)
{
    // Queued missing lines reach standard error before this warning goes to standard output.
    flushMissing();
    writeOut({"warning", key, message});
}

void SISMessageWriter::outMissing(const QString& paramkey, const QString& message)
{
    // The whole joined line is the duplicate test: the same key with a different message is queued
    // again, while an identical pair adds nothing.
    const QString line = QStringList{"missing", paramkey, message}.join(QLatin1Char('\t'));
    if (!missing_.contains(line))
        missing_.append(line);
}

void SISMessageWriter::outError(const QString& key, const QString& message)
{
    // Flushing first puts the missing lines ahead of the error on standard error.
    flushMissing();
    writeErr({"error", key, message});
}

void SISMessageWriter::clearMessages() { missing_.clear(); }
