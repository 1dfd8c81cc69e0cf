/*
 * Starts the program binary as a child process inside a private temporary folder and captures what
 * it prints, for the command-line tests. CliTest::SetUp creates the temporary root with cwd and
 * home below it; each call to run() then starts the binary with an environment pointed at those
 * folders, waits for it and packs the exit code and both streams into a CliResult. CliResult
 * separates log lines from protocol lines on standard output through LinesWhereLog. filesUnder and
 * readFile let tests inspect what a run left on disk.
 */
#pragma once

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


// One run of the program: its exit code and its two streams split into lines.
struct CliResult {
    // Stays -1 until run() fills it.
    int exitCode = -1;
    QByteArray rawOut;
    QByteArray rawErr;
    QStringList out;
    QStringList err;

    // Standard output without the "log" lines, which depend on the clock and the logging style.
    QStringList protocol() const { return LinesWhereLog(out, false); }
    QStringList logLines() const { return LinesWhereLog(out, true); }
};

// Every test gets its own folder as working directory and home, so that the documents-folder
// fallback and anything written by mistake stay inside it.
class CliTest : public ::testing::Test {
protected:
    // Must succeed before root(), cwd(), home() or run() are used; a failed ASSERT ends the test
    // here.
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

    CliResult run(const QStringList& arguments, const QMap<QString, QString>& extraEnv = {}) const
    {
        QProcess process;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("HOME", home());
        env.insert("XDG_CONFIG_HOME", home() + "/.config");
        env.insert("XDG_DATA_HOME", home() + "/.local/share");
        env.insert("XDG_CACHE_HOME", home() + "/.cache");
        env.insert("XDG_RUNTIME_DIR", root_);
        env.remove("XDG_DOCUMENTS_DIR");
        // Without this variable the program uses its default password alphabet, the one the tests'
        // encoded passwords are written over.
        env.remove("ARDENTIS_PASSWORD_ALPHABET");
        // A fixed locale keeps the program's text stable between machines.
        env.insert("LC_ALL", "C.UTF-8");
        // Applied last, so extra entries override any of the settings above.
        for (auto it = extraEnv.begin(); it != extraEnv.end(); ++it)
            env.insert(it.key(), it.value());
        process.setProcessEnvironment(env);
        process.setWorkingDirectory(cwd());
        process.start(QStringLiteral(ARDENTIS_BINARY), arguments);
        EXPECT_TRUE(process.waitForFinished(60000)) << "program did not finish";
        CliResult result;
        // A crash or kill gives -1000, which no real exit code (0 to 255) can equal.
        result.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1000;
        result.rawOut = process.readAllStandardOutput();
        result.rawErr = process.readAllStandardError();
        result.out = splitLines(result.rawOut);
        result.err = splitLines(result.rawErr);
        return result;
    }

    static QStringList splitLines(const QByteArray& bytes)
    {
        // Splits on LF only, so a CR stays inside its line. A trailing LF leaves an empty last
        // element, which is dropped: "a\nb\n" gives two lines, and empty input gives an empty
        // list.
        QStringList lines = QString::fromUtf8(bytes).split(QLatin1Char('\n'));
        if (!lines.isEmpty() && lines.last().isEmpty())
            lines.removeLast();
        return lines;
    }

    // Every file below a folder, relative to it.
    static QStringList filesUnder(const QString& folder)
    {
        QStringList files;
        QDir base(folder);
        // Includes hidden files and descends into subfolders but lists no folders. The sort makes
        // results comparable regardless of directory order.
        QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
        while (it.hasNext())
            files.append(base.relativeFilePath(it.next()));
        files.sort();
        return files;
    }

    static QByteArray readFile(const QString& path)
    {
        QFile file(path);
        // A missing or unreadable file yields empty bytes, so checks on it fail as mismatches
        // instead of aborting.
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

private:
    // Removes the whole tree when the fixture is destroyed, so each test starts clean.
    QTemporaryDir dir_;
    QString root_;
};
