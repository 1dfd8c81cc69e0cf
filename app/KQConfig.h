#pragma once

#include <QList>
#include <QString>

class QDomElement;

// The destination application's configuration file "KQConfig.xml": where it is looked for, how it
// is read, and the settings the `defaults` command hands the host for each school in it.
namespace KQConfig {

// One setting line for the host: "setting" TAB group TAB key TAB value.
struct Setting {
    QString group;
    QString key;
    QString value;
};

// Receives what the defaults command reports, in the order the host must see it.
class DefaultsReport {
public:
    virtual ~DefaultsReport() = default;
    virtual void log(int level, const QString& message, const QString& method) = 0;
    virtual void progress(const QString& type, int total) = 0;    // start_progress / end_progress
    virtual void setting(const QString& type, int total) = 0;     // start_setting / end_setting
    virtual void schoolSettings(const QDomElement& school) = 0;   // one KQSchoolConf element
};

// Where the program looks for the common application-data folder.
inline constexpr const char* AppDataEnvironmentVariable = "ARDENTIS_COMMON_APPDATA";

// The system's common application-data folder: $ARDENTIS_COMMON_APPDATA when set and not empty
// (tests, unusual installs), else /var/lib on Linux and %ProgramData% on Windows. Not created.
QString commonAppDataFolder();

// The destination application's data folder for this bridge, with the entry the caller logs.
struct AppDataPath {
    QString path;
    int level = 7;
    QString message;
};
// base + "/Kestrelon/" + oldShortName; base alone when base is missing, base + "/Kestrelon/" when
// no short name is given.
AppDataPath resolveAppDataPath(const QString& oldShortName, const QString& base = commonAppDataFolder());

// The whole defaults command: pathOption (the `path` value) names the file itself when not empty;
// otherwise the file is searched from appDataPath upward to the "Kestrelon" folder. Returns 0 when
// the settings were reported, 1 on any failure (logged, with start_progress 0 and end_progress).
int runDefaults(const QString& pathOption, const QString& appDataPath, DefaultsReport& report);

// The six settings of one KQSchoolConf element in the host's order; missing attributes are empty.
QList<Setting> schoolSettings(const QDomElement& school);

} // namespace KQConfig
