/*
 * Binds the defaults command to SISConfig. SignalReport forwards each report call to the matching
 * signal or method, and commandDefaults picks the file path or search folder and runs
 * KQConfig::runDefaults.
 */
#include "app/KQConfig.h"
#include "app/SISConfig.h"

namespace {

// Hands what the defaults command reports to the application object's signals.
class SignalReport : public KQConfig::DefaultsReport {
public:
    explicit SignalReport(SISConfig& app) : app_(app) {}

    void log(int level, const QString& message, const QString& method) override
    {
        emit app_.writeLog(level, message, method);
    }
    void progress(const QString& type, int total) override { emit app_.writeProgress(type, total); }
    void setting(const QString& type, int total) override { emit app_.writeSetting(type, total); }
    // Each school goes through the virtual writeSchoolSettings, so an override such as the
    // bridge's decides which setting lines it yields.
    void schoolSettings(const QDomElement& school) override { app_.writeSchoolSettings(school); }

private:
    SISConfig& app_;
};

} // namespace

QString SISConfig::AppDataPath()
{
    // The base folder comes from commonAppDataFolder, and the entry is logged at the level that
    // resolveAppDataPath chose.
    const KQConfig::AppDataPath resolved = KQConfig::resolveAppDataPath(oldShortName_);
    emit writeLog(resolved.level, resolved.message, QStringLiteral("SISConfig::AppDataPath"));
    return resolved.path;
}

int SISConfig::commandDefaults()
{
    const QString pathOption = value(QStringLiteral("path"));
    // The folder is only needed when no file was named.
    const QString appDataPath = pathOption.isEmpty() ? AppDataPath() : QString();
    SignalReport report(*this);
    return KQConfig::runDefaults(pathOption, appDataPath, report);
}
