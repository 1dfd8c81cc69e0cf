#pragma once

#include <QMap>
#include <QString>
#include <QStringList>

#include <optional>

// A school's settings for scheduled runs, read from a file named by --settings: one "key = value" per
// line, in UTF-8, with the keys of the command-line options (dsn, user, school, path, logpath ...);
// blank lines and lines that begin with "#" are skipped, and a value is taken as written (no quotes
// needed, none removed). The password never goes into it: pwdfile or pwdcred name where it is.
// An option given on the command line wins over the file.
namespace SettingsFile {

// The keys a settings file may hold, in the order the README lists them.
const QStringList& Keys();

// The file's settings by key, or none and the reason (naming the line) when the file cannot be read or
// holds a line that is not a known "key = value", a key twice, or a password.
std::optional<QMap<QString, QString>> Read(const QString& path, QString& problem);

} // namespace SettingsFile
