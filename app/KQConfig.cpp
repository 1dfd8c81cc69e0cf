/*
 * Finds and reads the destination application's configuration file for the defaults command, and
 * reports its schools through a DefaultsReport. runDefaults uses a named path or searches upward
 * from the application-data folder, then opens and parses the file and checks the root element.
 * Each school's settings are bracketed by start_setting and end_setting inside one start_progress
 * and end_progress pair. Each failure path still emits start_progress 0 and end_progress.
 */
#include "app/KQConfig.h"

#include <QDir>
#include <QDomDocument>
#include <QFile>
#include <QFileInfo>

namespace KQConfig {

namespace {

const QString ConfigFileName = QStringLiteral("KQConfig.xml");
const QString DestinationFolderName = QStringLiteral("Kestrelon");
const QString DefaultsMethod = QStringLiteral("SISConfig::commandDefaults");

bool holdsConfigFile(const QString& folder)
{
    return QFileInfo(QDir(folder).filePath(ConfigFileName)).isFile();
}

QString parentFolder(const QString& folder)
{
    return QFileInfo(folder).path();
}

bool isRootFolder(const QString& folder)
{
    // The root's parent path is the root itself, so the climb stops there; an empty folder also
    // counts as the root.
    return folder.isEmpty() || parentFolder(folder) == folder;
}

// The result is either the file's path or empty when the climb reached the root; reached then
// holds the folder the climb stopped at.
QString searchConfigFile(const QString& appDataPath, QString& reached)
{
    // An empty appDataPath stays empty and ends the search at once, with reached left empty.
    QString folder = appDataPath.isEmpty() ? QString() : QDir::cleanPath(QFileInfo(appDataPath).absoluteFilePath());
    if (!folder.isEmpty() && holdsConfigFile(folder))
        return QDir(folder).filePath(ConfigFileName);

    // The climb starts at the folder itself and moves to each parent until the last path component
    // equals the destination folder name.
    while (QFileInfo(folder).fileName() != DestinationFolderName) {
        if (isRootFolder(folder)) {
            reached = folder;
            return QString();
        }
        folder = parentFolder(folder);
    }

    // The destination application keeps one folder per product; any of them may hold the file.
    // Name order keeps the choice the same from one run to the next.
    QString lastEntered = folder;
    const QDir destination(folder);
    // When no subfolder holds the file, the path in the last one entered comes back anyway. If
    // there are no subfolders, the path in the destination folder itself comes back, and
    // runDefaults then fails to open it.
    for (const QString& entry : destination.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name)) {
        lastEntered = destination.filePath(entry);
        if (holdsConfigFile(lastEntered))
            break;
    }
    return QDir(lastEntered).filePath(ConfigFileName);
}

// Used when the failure was logged before the progress pair; failWithEntry places its entry
// between start_progress and end_progress instead.
int failEmpty(DefaultsReport& report)
{
    report.progress(QStringLiteral("start_progress"), 0);
    report.progress(QStringLiteral("end_progress"), -1);
    return 1;
}

int failWithEntry(DefaultsReport& report, int level, const QString& message)
{
    report.progress(QStringLiteral("start_progress"), 0);
    report.log(level, message, DefaultsMethod);
    report.progress(QStringLiteral("end_progress"), -1);
    return 1;
}

} // namespace

QString commonAppDataFolder()
{
    // The override wins on every platform and is returned as given, with or without a trailing
    // separator.
    const QString overridden = qEnvironmentVariable(AppDataEnvironmentVariable);
    if (!overridden.isEmpty())
        return overridden;
#ifdef Q_OS_WIN
    const QString programData = qEnvironmentVariable("ProgramData");
    return programData.isEmpty() ? QStringLiteral("C:\\Documents and Settings\\All Users\\Application Data\\")
                                 : programData;
#else
    return QStringLiteral("/var/lib");
#endif
}

AppDataPath resolveAppDataPath(const QString& oldShortName, const QString& base)
{
    // The three outcomes carry log levels 4, 3 and 7, which SISConfig::AppDataPath passes
    // unchanged to writeLog.
    if (base.isEmpty() || !QFileInfo(base).isDir())
        return {base, 4, QStringLiteral("appPath: ") + base + QStringLiteral(" doesn't exist or is blank")};

    // The destination path ends in a separator so the short name can be appended directly. With
    // base /var/lib and short name X on Linux, the result is /var/lib/<destination folder>/X.
    const QString destination =
        QDir::toNativeSeparators(QDir(base).filePath(DestinationFolderName) + QLatin1Char('/'));
    if (oldShortName.isEmpty())
        return {destination, 3,
                QStringLiteral("oldShortName_ not defined, please set in ApplicationBase, will try from base "
                               "appPath folder")};

    const QString path = destination + oldShortName;
    return {path, 7, QStringLiteral("appPath: ") + path};
}

int runDefaults(const QString& pathOption, const QString& appDataPath, DefaultsReport& report)
{
    // A path named by the caller is used as it stands, with no search and no separator conversion.
    QString path = pathOption;
    if (path.isEmpty()) {
        QString reached;
        path = searchConfigFile(appDataPath, reached);
        if (path.isEmpty())
            return failWithEntry(report, 8,
                                 QStringLiteral("Cannot find AppDataPath: ") + QDir::toNativeSeparators(reached));
        path = QDir::toNativeSeparators(path);
    }
    report.log(8, QStringLiteral("Path to KQConfig.xml: ") + path, DefaultsMethod);

    QFile file(path);
    // A directory fails here just like an unreadable file, with the entry logged at level 4.
    if (QFileInfo(path).isDir() || !file.open(QIODevice::ReadOnly))
        return failWithEntry(report, 4, QStringLiteral("Could not open: ") + path);

    QDomDocument document;
    QString error;
    int line = 0;
    int column = 0;
    // Namespace processing is on. The parse position and message are logged at level 8 before the
    // empty progress pair.
    if (!document.setContent(&file, true, &error, &line, &column)) {
        report.log(8, QStringLiteral("XML parse error at line %1, column %2: %3").arg(line).arg(column).arg(error),
                   DefaultsMethod);
        return failEmpty(report);
    }

    const QDomElement root = document.documentElement();
    // Only a root named KQSchoolConfFile is accepted; an empty document has a null root and ends
    // here.
    if (root.isNull() || root.tagName() != QLatin1String("KQSchoolConfFile")) {
        report.log(8, QStringLiteral("The file is not a valid KQConfig.xml file.  May be empty."), DefaultsMethod);
        return failEmpty(report);
    }

    // elementsByTagName finds KQSchoolConf elements at any depth below the root, in document
    // order. With none found, progress runs from 0 to end and the result is still 0.
    const QDomNodeList schools = root.elementsByTagName(QStringLiteral("KQSchoolConf"));
    report.progress(QStringLiteral("start_progress"), schools.count());
    for (int i = 0; i < schools.count(); ++i) {
        report.setting(QStringLiteral("start_setting"), -1);
        report.schoolSettings(schools.at(i).toElement());
        report.setting(QStringLiteral("end_setting"), -1);
    }
    report.progress(QStringLiteral("end_progress"), -1);
    return 0;
}

QList<Setting> schoolSettings(const QDomElement& school)
{
    // The password attribute is already in the host's encoded form and passes through unchanged.
    struct Source {
        const char* attribute;
        const char* group;
        const char* key;
    };
    static constexpr Source sources[] = {
        {"SISImportFolder", "default", "path"},      {"SISDSN", "connection", "dsn"},
        {"SISUserName", "connection", "user"},       {"SISPassword", "connection", "pwdencode"},
        {"SISSchoolDistrict", "school", "district"}, {"SchoolNumber", "school", "school"},
    };
    QList<Setting> settings;
    for (const Source& source : sources)
        settings.append({QString::fromLatin1(source.group), QString::fromLatin1(source.key),
                         school.attribute(QString::fromLatin1(source.attribute))});
    return settings;
}

} // namespace KQConfig
