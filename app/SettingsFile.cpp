/*
 * Reads a settings file into a map of key to value and checks it line by line. The first problem
 * stops the read and is described in `problem` with the path and, for a bad line, its number
 * counted from 1. No partial map is returned. Keys() serves both to check each key and to list the
 * accepted keys in the message.
 */
#include "app/SettingsFile.h"

#include <QFile>
#include <QStringDecoder>

namespace {

// Far more than any settings file needs; a larger file is not one.
constexpr qint64 MaxBytes = 64 * 1024;

} // namespace

namespace SettingsFile {

const QStringList& Keys()
{
    // A function-local static, built once on the first call and shared by every later call.
    static const QStringList keys = {"dsn",          "user",          "pwdfile",          "pwdcred",
                                     "school",       "path",          "logpath",          "log",
                                     "inactivedate", "filterconduct", "filterhealthhist", "filterhealthcond",
                                     "metrics"};
    return keys;
}

// `problem` is written only when nullopt is returned; on success it keeps whatever it held.
std::optional<QMap<QString, QString>> Read(const QString& path, QString& problem)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        problem = QStringLiteral("Could not read the settings file %1 (%2).").arg(path, file.errorString());
        return std::nullopt;
    }
    // Reading one byte past the limit tells a file of exactly 64 KiB, which is accepted, from a
    // larger one without reading all of it.
    const QByteArray bytes = file.read(MaxBytes + 1);
    if (bytes.size() > MaxBytes) {
        problem = QStringLiteral("The settings file %1 is larger than %2 KiB; it is not a settings file.")
                      .arg(path)
                      .arg(MaxBytes / 1024);
        return std::nullopt;
    }
    QStringDecoder decoder(QStringDecoder::Utf8);
    const QString text = decoder.decode(bytes);
    // hasError reports any invalid UTF-8 sequence met while decoding the bytes.
    if (decoder.hasError()) {
        problem = QStringLiteral("The settings file %1 is not UTF-8 text.").arg(path);
        return std::nullopt;
    }

    QMap<QString, QString> settings;
    // trimmed() later removes the \r of CRLF lines; blank and comment lines still count toward the
    // reported line number.
    const QStringList lines = text.split(u'\n');
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QString line = lines[i].trimmed();
        if (line.isEmpty() || line.startsWith(u'#'))
            continue;
        const QString where = QStringLiteral("The settings file %1, line %2: ").arg(path).arg(i + 1);
        // Only the first '=' splits the line, so "dsn = a=b" gives key "dsn" and value "a=b".
        const qsizetype equals = line.indexOf(u'=');
        if (equals < 0) {
            problem = where + QStringLiteral("not a \"key = value\" line.");
            return std::nullopt;
        }
        const QString key = line.left(equals).trimmed();
        const QString value = line.mid(equals + 1).trimmed();
        // Tested before the known-key check so that a password key gets its own message.
        if (key == QLatin1String("pwd") || key == QLatin1String("pwdencode")) {
            problem = where + QStringLiteral("a password does not belong in a settings file; name a password file "
                                             "(pwdfile = ...) or a systemd credential (pwdcred = ...) instead.");
            return std::nullopt;
        }
        if (!Keys().contains(key)) {
            problem = where + QStringLiteral("unknown key \"%1\" (known keys: %2).").arg(key, Keys().join(QStringLiteral(", ")));
            return std::nullopt;
        }
        // A repeated key is an error instead of the later value winning.
        if (settings.contains(key)) {
            problem = where + QStringLiteral("\"%1\" is set a second time.").arg(key);
            return std::nullopt;
        }
        settings.insert(key, value);
    }
    return settings;
}

} // namespace SettingsFile
