#pragma once

// Starting the built program as the host does, for every suite that runs it: the environment it gets
// (a home of the test's own, the C.UTF-8 locale, the ODBCINI of a private odbc.ini when there is one),
// its exit code and its two streams, and the files a run leaves in an export folder. The sample
// database of the "sampledb" fixture is in SampleDatabase.h.

#include "tests/support/ProgramOutput.h"

#include <QByteArray>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QMap>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>

namespace program {

// One run of the program: its exit code (-1000 when it did not exit normally) and its two streams,
// raw and split into lines.
struct Result {
    int exitCode = -1;
    QByteArray rawOut;
    QByteArray rawErr;
    QStringList out;
    QStringList err;

    // Standard output without the "log" lines, which depend on the clock and the logging style.
    QStringList protocol() const { return LinesWhereLog(out, false); }
    QStringList logLines() const { return LinesWhereLog(out, true); }
    bool has(const QString& line) const { return out.contains(line); }
};

// Lines of program output, without the empty piece after the last line end.
inline QStringList SplitLines(const QByteArray& bytes)
{
    QStringList lines = QString::fromUtf8(bytes).split(QLatin1Char('\n'));
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

inline QByteArray ReadFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The environment the host gives the program, made private to a test: `home` as home (and the XDG
// folders below it), `runtime` as XDG_RUNTIME_DIR when given, the locale C.UTF-8, `odbcIni` as ODBCINI
// when given; nothing of the test runner's own settings for the program.
inline QProcessEnvironment HostEnvironment(const QString& home, const QString& odbcIni = QString(),
                                           const QString& runtime = QString())
{
    QDir().mkpath(home);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("HOME", home);
    env.insert("XDG_CONFIG_HOME", home + "/.config");
    env.insert("XDG_DATA_HOME", home + "/.local/share");
    env.insert("XDG_CACHE_HOME", home + "/.cache");
    if (!runtime.isEmpty())
        env.insert("XDG_RUNTIME_DIR", runtime);
    env.remove("XDG_DOCUMENTS_DIR");
    env.remove("ARDENTIS_PASSWORD_ALPHABET");
    env.remove("ARDENTIS_LOCK_WAIT");
    env.insert("LC_ALL", "C.UTF-8");
    if (!odbcIni.isEmpty())
        env.insert("ODBCINI", odbcIni);
    return env;
}

// Starts the program without waiting for it.
inline void Start(QProcess& process, const QStringList& arguments, const QString& workingDirectory,
                  const QProcessEnvironment& environment)
{
    process.setProcessEnvironment(environment);
    process.setWorkingDirectory(workingDirectory);
    process.start(QStringLiteral(ARDENTIS_BINARY), arguments);
}

struct RunOptions {
    QByteArray input;                 // the program's standard input, closed after it
    std::function<void()> childSetup; // runs in the child between fork and exec (limits, signal dispositions)
    int timeoutMs = 120000;
};

// Runs the program to its end; a test failure when it does not finish in time (it is killed then).
inline Result Run(const QStringList& arguments, const QString& workingDirectory, const QProcessEnvironment& environment,
                  const RunOptions& options = {})
{
    QProcess process;
    if (options.childSetup)
        process.setChildProcessModifier(options.childSetup);
    Start(process, arguments, workingDirectory, environment);
    process.write(options.input);
    process.closeWriteChannel();
    if (!process.waitForFinished(options.timeoutMs)) {
        process.kill();
        process.waitForFinished();
        ADD_FAILURE() << "the program did not finish: " << arguments.join(' ').toStdString();
    }
    Result result;
    result.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1000;
    result.rawOut = process.readAllStandardOutput();
    result.rawErr = process.readAllStandardError();
    result.out = SplitLines(result.rawOut);
    result.err = SplitLines(result.rawErr);
    return result;
}

// The files a run leaves about itself in its export folder: status files, log copies, the lock file,
// the run summary, and the staging folder of the run's files. Comparisons of what a run delivered,
// or of what a failed run left as it was, leave them out.
inline bool IsRunRecord(const QString& relativePath)
{
    return relativePath.endsWith(".tmp") || relativePath.endsWith(".log") || relativePath == "Ardentis.lock" ||
           relativePath == "Ardentis.summary.json" || relativePath == ".pending" || relativePath.startsWith(".pending/");
}

// Every file below a folder, relative to it, sorted.
inline QStringList FilesUnder(const QString& folder)
{
    QStringList files;
    const QDir base(folder);
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext())
        files.append(base.relativeFilePath(it.next()));
    files.sort();
    return files;
}

// The export folder's files and their bytes by relative path, without the run records: what a run
// delivered, and what a failed run must leave as it was.
inline QMap<QString, QByteArray> ExportState(const QString& folder)
{
    QMap<QString, QByteArray> state;
    for (const QString& name : FilesUnder(folder))
        if (!IsRunRecord(name))
            state.insert(name, ReadFile(folder + "/" + name));
    return state;
}

} // namespace program

// Every test gets its own folder as working directory and home, so that the documents-folder
// fallback and anything written by mistake stay inside it.
class CliTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir_.isValid());
        root_ = dir_.path();
        ASSERT_TRUE(QDir().mkpath(root_ + "/cwd"));
        ASSERT_TRUE(QDir().mkpath(root_ + "/home"));
    }

    QString root() const { return root_; }
    QString cwd() const { return root_ + "/cwd"; }
    QString home() const { return root_ + "/home"; }

    // The host's environment with the test's home and the variables of extraEnv set.
    QProcessEnvironment environment(const QMap<QString, QString>& extraEnv = {}) const
    {
        QProcessEnvironment env = program::HostEnvironment(home(), QString(), root_);
        for (auto it = extraEnv.begin(); it != extraEnv.end(); ++it)
            env.insert(it.key(), it.value());
        return env;
    }

    program::Result run(const QStringList& arguments, const QMap<QString, QString>& extraEnv = {}) const
    {
        return program::Run(arguments, cwd(), environment(extraEnv), {.timeoutMs = 60000});
    }

    // Starts the program in the test's folder without waiting for it.
    void start(QProcess& process, const QStringList& arguments, const QMap<QString, QString>& extraEnv = {}) const
    {
        program::Start(process, arguments, cwd(), environment(extraEnv));
    }

    static QStringList splitLines(const QByteArray& bytes) { return program::SplitLines(bytes); }
    static QStringList filesUnder(const QString& folder) { return program::FilesUnder(folder); }
    static QByteArray readFile(const QString& path) { return program::ReadFile(path); }

private:
    QTemporaryDir dir_;
    QString root_;
};

using CliResult = program::Result;
