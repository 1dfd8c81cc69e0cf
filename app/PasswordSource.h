#pragma once

#include <QString>

#include <optional>

// Where a scheduled job keeps the database password so that no other account of the machine can read
// it, unlike a command line, which every account sees while the program runs. The password is the
// first line of what the source holds (its line end removed), as UTF-8 text.
//
// Each function gives the password, or nothing and `problem` says why in a sentence for the error line.
namespace passwordsource {

// A file that only its owner may use: refused when it is no regular file, or when its group or other
// accounts have any access to it.
std::optional<QString> FromFile(const QString& path, QString& problem);

// Standard input, up to its first line end; a terminal does not echo what is typed.
std::optional<QString> FromStandardInput(QString& problem);

// The systemd credential of that name (LoadCredential=, SetCredential=, LoadCredentialEncrypted=),
// which systemd lets only the service's own account read, in the folder $CREDENTIALS_DIRECTORY names.
std::optional<QString> FromCredential(const QString& name, QString& problem);

} // namespace passwordsource
