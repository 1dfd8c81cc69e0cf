#pragma once

// A private ODBC configuration for the suites that connect through the real driver manager: a small
// SQLite database made by the sqlite3 shell, the host's driver definitions, and the suite's own odbc.ini,
// which ODBCSYSINI and ODBCINI then name for the whole test process.

#include <QByteArray>
#include <QFile>
#include <QProcess>
#include <QString>

#include <gtest/gtest.h>

// Creates the SQLite database at path from the SQL text (run in that order).
inline void CreateSqliteDatabase(const QString& path, const QList<QByteArray>& sql)
{
    QProcess sqlite;
    sqlite.start("sqlite3", {path});
    ASSERT_TRUE(sqlite.waitForStarted());
    for (const QByteArray& text : sql)
        sqlite.write(text);
    sqlite.closeWriteChannel();
    ASSERT_TRUE(sqlite.waitForFinished());
    ASSERT_EQ(sqlite.exitCode(), 0) << sqlite.readAllStandardError().toStdString();
}

// Writes folder/odbc.ini and a copy of the host's odbcinst.ini, and points the driver manager at them.
inline void UseOdbcConfiguration(const QString& folder, const QByteArray& odbcIni)
{
    QFile ini(folder + "/odbc.ini");
    ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
    ASSERT_EQ(ini.write(odbcIni), odbcIni.size());
    ini.close();
    ASSERT_TRUE(QFile::copy("/etc/odbcinst.ini", folder + "/odbcinst.ini"));
    qputenv("ODBCSYSINI", folder.toUtf8());
    qputenv("ODBCINI", (folder + "/odbc.ini").toUtf8());
}
