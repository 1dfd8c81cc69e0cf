#pragma once

// Runs the program on the sample database as the host does: an argument list in; exit code, protocol
// lines and the files of the export folder out. The sample's DSN reaches the program through the
// ODBCINI of the test's environment; a copied and altered sample is reached through the DSN
// "AlteredSample" of a private odbc.ini in the test's folder, which the run then uses.

#include "tests/support/ProgramOutput.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <sqlite3.h>


namespace enginecli {

inline const QString Dsn = QStringLiteral("ArdentisSample");

struct Result
{
    int exitCode = -1;
    QStringList out;
    QStringList err;

    // Standard output without the "log" lines.
    QStringList protocol() const { return LinesWhereLog(out, false); }
    bool has(const QString& line) const { return out.contains(line); }
};

// Runs the program with its working directory and home in `folder`, and the variables of `extra` set.
inline Result RunProgram(const QStringList& arguments, const QString& folder,
                         const QProcessEnvironment& extra = QProcessEnvironment())
{
    QDir().mkpath(folder + "/home");
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("HOME", folder + "/home");
    env.insert("XDG_RUNTIME_DIR", folder);
    env.insert("LC_ALL", "C.UTF-8");
    if (QFile::exists(folder + "/odbc.ini"))
        env.insert("ODBCINI", folder + "/odbc.ini");
    env.insert(extra);
    process.setProcessEnvironment(env);
    process.setWorkingDirectory(folder);
    process.setProcessChannelMode(QProcess::SeparateChannels);
    process.start(QStringLiteral(ARDENTIS_BINARY), arguments);
    EXPECT_TRUE(process.waitForFinished(120000)) << "program did not finish";
    Result result;
    result.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1000;
    for (auto [bytes, lines] : {std::pair{process.readAllStandardOutput(), &result.out},
                                std::pair{process.readAllStandardError(), &result.err}}) {
        *lines = QString::fromUtf8(bytes).split(QLatin1Char('\n'));
        if (!lines->isEmpty() && lines->last().isEmpty())
            lines->removeLast();
    }
    return result;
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

inline QByteArray ReadFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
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
    sqlite3* db = nullptr;
    EXPECT_EQ(sqlite3_open(path.toUtf8().constData(), &db), SQLITE_OK);
    char* error = nullptr;
    EXPECT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, &error), SQLITE_OK) << (error ? error : "");
    sqlite3_free(error);
    sqlite3_close(db);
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
    QFile::remove(copy);
    EXPECT_TRUE(QFile::copy(QStringLiteral(SAMPLEDB_FIXTURE_DIR "/sample.db"), copy));
    QFile(copy).setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    AlterDatabase(copy, sql);
    const QByteArray sample = ReadFile(QStringLiteral(SAMPLEDB_FIXTURE_DIR "/odbc.ini"));
    QByteArray altered = sample;
    altered.replace("[ArdentisSample]", "[AlteredSample]").replace(SAMPLEDB_FIXTURE_DIR "/sample.db", copy.toUtf8());
    const QByteArray ini = sample + "\n" + altered;
    QFile file(folder + "/odbc.ini");
    EXPECT_TRUE(file.open(QIODevice::WriteOnly) && file.write(ini) == ini.size());
    return QStringLiteral("AlteredSample");
}

} // namespace enginecli
