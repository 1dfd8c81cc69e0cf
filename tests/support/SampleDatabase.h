#pragma once

// The sample school of the CTest fixture "sampledb" (tools/sampledb): its database, its odbc.ini with
// the DSN "ArdentisSample", and altered copies of it for the tests of what the program does with a
// source that differs from the sample.

#include <QByteArray>
#include <QFile>
#include <QString>

#include <sqlite3.h>

#include <string>

namespace sample {

inline const QString Dsn = QStringLiteral("ArdentisSample");

inline QString FixtureDir() { return QStringLiteral(SAMPLEDB_FIXTURE_DIR); }
inline QString Database() { return FixtureDir() + "/sample.db"; }
inline QString OdbcIni() { return FixtureDir() + "/odbc.ini"; }

// Copies the fixture's database to `path` (replacing a file there), writable by its owner.
inline bool CopyDatabase(const QString& path)
{
    QFile::remove(path);
    return QFile::copy(Database(), path) &&
           QFile(path).setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

// Runs SQL on an SQLite database file; the error text, empty when it succeeded.
inline std::string Execute(const QString& path, const std::string& sql)
{
    sqlite3* db = nullptr;
    std::string error;
    if (sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
        error = db ? sqlite3_errmsg(db) : "out of memory";
    } else {
        char* message = nullptr;
        if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &message) != SQLITE_OK)
            error = (message ? message : "unknown error") + std::string(" in: ") + sql;
        sqlite3_free(message);
    }
    sqlite3_close(db);
    return error;
}

// The fixture's odbc.ini with its data source named `dsn` and reading `database`.
inline QByteArray OdbcIniFor(const QString& database, const QString& dsn = Dsn)
{
    QFile file(OdbcIni());
    QByteArray ini = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    ini.replace(Database().toUtf8(), database.toUtf8());
    ini.replace("[" + Dsn.toUtf8() + "]", "[" + dsn.toUtf8() + "]");
    return ini;
}

} // namespace sample
