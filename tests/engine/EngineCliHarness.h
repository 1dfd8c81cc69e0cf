#pragma once

// Runs the program on the sample database as the host does: an argument list in; exit code, protocol
// lines and the files of the export folder out. The sample's DSN reaches the program through the
// ODBCINI of the test's environment; a copied and altered sample is reached through the DSN
// "AlteredSample" of a private odbc.ini in the test's folder, which the run then uses.

#include "tests/support/ProgramRun.h"
#include "tests/support/SampleDatabase.h"

#include <QByteArray>
#include <QFile>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

#include <vector>

namespace enginecli {

using program::ReadFile;
using program::Result;
using sample::Dsn;

// Runs the program with its working directory and home in `folder` (and the folder's odbc.ini, when
// it has one), and the variables of `extra` set.
inline Result RunProgram(const QStringList& arguments, const QString& folder,
                         const QProcessEnvironment& extra = QProcessEnvironment())
{
    const QString odbcIni = QFile::exists(folder + "/odbc.ini") ? folder + "/odbc.ini" : QString();
    QProcessEnvironment env = program::HostEnvironment(folder + "/home", odbcIni, folder);
    env.insert(extra);
    return program::Run(arguments, folder, env);
}

// The connection options of the sample, then the given ones.
inline QStringList Connection(const QString& dsn = Dsn)
{
    return {"--dsn", dsn, "--user", "reader", "--pwd", "secret"};
}

// `run` into folder: the connection, school 12 unless given, and the switches.
inline QStringList RunArguments(const QString& folder, const QStringList& extra, const QString& dsn = Dsn)
{
    QStringList arguments{"run", "--path", folder};
    arguments += Connection(dsn);
    if (!extra.contains("--school"))
        arguments += QStringList{"--school", "12"};
    return arguments + extra;
}

// The host has seen a successful run before, so the program does not log the schema.
inline void MarkPreviousRunSucceeded(const QString& folder)
{
    QDir().mkpath(folder);
    QFile file(folder + "/BridgeStatus.tmp");
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("2020/01/01 00:00:00\tSucceeded\r\n");
}

// The CR LF lines of a table file, each split at TAB.
inline std::vector<QList<QByteArray>> TableRows(const QString& path)
{
    std::vector<QList<QByteArray>> rows;
    const QByteArray bytes = ReadFile(path);
    for (const QByteArray& line : bytes.split('\n')) {
        if (line.isEmpty())
            continue;
        QByteArray text = line;
        if (text.endsWith('\r'))
            text.chop(1);
        rows.push_back(text.split('\t'));
    }
    return rows;
}

// Runs SQL on an SQLite database file.
inline void AlterDatabase(const QString& path, const char* sql)
{
    const std::string error = sample::Execute(path, sql);
    EXPECT_TRUE(error.empty()) << error;
}

inline QString CopyPath(const QString& folder)
{
    return folder + "/altered.db";
}

// A copy of the fixture's sample database in folder, changed by the given SQL, and a private odbc.ini
// in folder with the fixture's DSN and "AlteredSample" on the copy; returns that data source.
inline QString AlteredSample(const QString& folder, const char* sql)
{
    const QString copy = CopyPath(folder);
    EXPECT_TRUE(sample::CopyDatabase(copy));
    AlterDatabase(copy, sql);
    const QByteArray ini = ReadFile(sample::OdbcIni()) + "\n" + sample::OdbcIniFor(copy, "AlteredSample");
    QFile file(folder + "/odbc.ini");
    EXPECT_TRUE(file.open(QIODevice::WriteOnly) && file.write(ini) == ini.size());
    return QStringLiteral("AlteredSample");
}

} // namespace enginecli
