#pragma once

#include "tests/support/ProgramRun.h"
#include "tests/support/SampleDatabase.h"

#include <QByteArray>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>

// Runs the built program as the host does, against the sample database's DSN and a few broken ones
// of a private odbc.ini (one of them on a driver that quotes the connection string when it refuses), each test in a folder of its own that is also its home (the log file's
// fallback folder).
class SecurityCliTest : public ::testing::Test {
protected:
    struct Result {
        int exitCode = -1;
        QByteArray out;
        QByteArray err;
    };

    void SetUp() override
    {
        ASSERT_TRUE(folder_.isValid());
        QFile fixture(sample::OdbcIni());
        ASSERT_TRUE(fixture.open(QIODevice::ReadOnly)) << "the sampledb fixture has not run";
        QFile ini(path(QStringLiteral("odbc.ini")));
        ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
        ini.write(fixture.readAll());
        // A database file that cannot be opened, and an empty database in which every query fails.
        ini.write("\n[Unopenable]\nDriver=SQLite3\nDatabase=" + path("no/such/folder/x.db").toUtf8() + "\nNoCreat=1\n");
        ini.write("\n[EmptyDatabase]\nDriver=SQLite3\nDatabase=" + path("empty.db").toUtf8() + "\n");
        ini.write("\n[QuotingDriver]\nDriver=" ARDENTIS_ECHO_DRIVER "\n");
    }

    QString path(const QString& name) const { return folder_.filePath(name); }

    // The environment the program runs in: the private odbc.ini, the test's folder as home.
    QProcessEnvironment environment() const
    {
        QProcessEnvironment environment = program::HostEnvironment(folder_.path(), path(QStringLiteral("odbc.ini")));
        environment.insert(QStringLiteral("ARDENTIS_COMMON_APPDATA"), path(QStringLiteral("appdata")));
        return environment;
    }

    // Starts the program without waiting for it.
    void start(QProcess& process, const QStringList& arguments, const QProcessEnvironment& environment) const
    {
        program::Start(process, arguments, folder_.path(), environment);
    }

    // childSetup runs in the child between fork and exec (resource limits, signal dispositions);
    // `input` is the program's standard input.
    Result run(const QStringList& arguments, const std::function<void()>& childSetup = {}) const
    {
        return run(arguments, environment(), QByteArray(), childSetup);
    }
    Result run(const QStringList& arguments, const QProcessEnvironment& environment, const QByteArray& input,
               const std::function<void()>& childSetup = {}) const
    {
        const program::Result result =
            program::Run(arguments, folder_.path(), environment, {.input = input, .childSetup = childSetup});
        return {result.exitCode, result.rawOut, result.rawErr};
    }

    // Every file below the test's folder, as raw bytes, by path.
    QList<QPair<QString, QByteArray>> files() const
    {
        QList<QPair<QString, QByteArray>> found;
        QDirIterator it(folder_.path(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString file = it.next();
            QFile f(file);
            if (f.open(QIODevice::ReadOnly))
                found.append({file, f.readAll()});
        }
        return found;
    }

    // The status file's second field ("Succeeded" or "Failed") in an export folder.
    QString status(const QString& exportFolder) const
    {
        QFile file(QDir(exportFolder).filePath(QStringLiteral("Data ExtractorStatus.tmp")));
        if (!file.open(QIODevice::ReadOnly))
            return {};
        return QString::fromLatin1(file.readAll()).section(QLatin1Char('\t'), 1, 1);
    }

private:
    QTemporaryDir folder_;
};
