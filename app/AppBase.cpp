#include "app/AppBase.h"

#include "app/LogManager.h"
#include "app/SISMessageWriter.h"
#include "foundation/AtomicFile.h"
#include "foundation/XException.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {
const QStringList kHiddenFromUsage{"label", "header", "switch", "hidden"};

// The host's status files are 8-bit text with CR LF line ends, replaced in one piece. False, with
// the reason, when any step fails: the host must never find an empty or cut-off status.
bool writeHostFile(const QString& path, const QString& line, QString& reason)
{
    try {
        AtomicFile::Write(path, line.toLatin1() + "\r\n");
        return true;
    } catch (const XException& error) {
        reason = QString::fromLocal8Bit(error.what());
        return false;
    }
}

QString statusLine(bool succeeded, const QString& message)
{
    const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyy/MM/dd hh:mm:ss"));
    return succeeded ? stamp + "\tSucceeded\tSucceeded" : stamp + "\tFailed\t" + message;
}
}

AppBase::AppBase(QObject* parent) : HostMessages(parent)
{
    logManager_ = LogManager::instance(appShortName_);
    SISMessageWriter* writer = SISMessageWriter::instance();

    connect(this, &AppBase::writeLog, logManager_, &LogManager::log);
    connect(this, &AppBase::writeVersion, writer, &SISMessageWriter::outVersion);
    connect(this, &AppBase::writeParams, writer, &SISMessageWriter::outParams);
    connect(this, &AppBase::writeHiddenParam, writer, &SISMessageWriter::outHiddenParam);
    connect(this, &AppBase::writeList, writer, &SISMessageWriter::outList);
    connect(this, &AppBase::writeTree, writer, &SISMessageWriter::outTree);
    connect(this, &AppBase::writeHidden, writer, &SISMessageWriter::outHidden);
    connect(this, &AppBase::writeFile, writer, &SISMessageWriter::outFile);
    connect(this, &AppBase::writeNumber, writer, &SISMessageWriter::outNumber);
    connect(this, &AppBase::writeDate, writer, &SISMessageWriter::outDate);
    connect(this, &AppBase::writeTest, writer, &SISMessageWriter::outTest);
    connect(this, &AppBase::writeStatus, writer, &SISMessageWriter::outStatus);
    connect(this, &AppBase::writeManage, writer, &SISMessageWriter::outManage);
    connect(this, &AppBase::writeProgress, writer, &SISMessageWriter::outProgress);
    connect(this, &AppBase::writeProgressIncrement, writer, &SISMessageWriter::outProgress_increment);
    connect(this, &AppBase::writeProgressWarning, writer, &SISMessageWriter::outProgress_warning);
    connect(this, &AppBase::writeSetting, writer, &SISMessageWriter::outSetting);
    connect(this, &AppBase::writeSettingIncrement, writer,
            qOverload<const QString&, const QString&, const QString&, const QString&>(
                &SISMessageWriter::outSetting_increment));
    connect(this, &AppBase::writeSettingIncrementGrouping, writer,
            qOverload<const QString&, const QString&, const QString&, const QString&, const QString&>(
                &SISMessageWriter::outSetting_increment));
    connect(this, &AppBase::writeWarning, writer, &SISMessageWriter::outWarning);
    connect(this, &AppBase::writeMissing, writer, &SISMessageWriter::outMissing);
    connect(this, &AppBase::writeError, writer, &SISMessageWriter::outError);
    connect(this, &AppBase::clearMessages, writer, &SISMessageWriter::clearMessages);

    addGroup(QStringLiteral("global"));
}

AppBase::~AppBase() = default;

ParamDef* AppBase::addParam(const QString& group, const QString& key, const QString& name, const QString& type,
                            const QString& help, const QString& defaultValue)
{
    return addParamAs(QStringLiteral("AppBase::addParam"), group, key, name, type, help, defaultValue);
}

ParamDef* AppBase::addParamAs(const QString& method, const QString& group, const QString& key, const QString& name,
                              const QString& type, const QString& help, const QString& defaultValue)
{
    registry_.addName(key, type);
    if (type == QLatin1String("password")) {
        QString plainKey = key;
        plainKey.remove(QLatin1String("encode"));
        if (plainKey == key)
            emit writeLog(4,
                          "Parameter: " + key +
                              " is a Password style parameter, but does not use 'encode' this means it will not be "
                              "encoded.",
                          method);
        else
            registry_.addOptionName(plainKey);
    }
    QString shownName = name;
    if (type == QLatin1String("flag") && name.size() > 15) {
        emit writeLog(3, "Parameter: " + key + " has a paramname that is too long: " + name, method);
        shownName = name.left(15);
    }
    if (registry_.setParam(group, key, shownName, type, help, defaultValue) == ParamRegistry::SetResult::NoGroup) {
        emit writeLog(3, QStringLiteral("Tried to set a parameter for a non-existant group, please contact Corvanta "
                                        "Support."),
                      QStringLiteral("SISConfig::setParam"));
        return nullptr;
    }
    return registry_.definition(key);
}

void AppBase::addCommandRequirement(const QString& name, const QStringList& keys)
{
    registry_.addRequirement(name, keys);
}

void AppBase::addCommandDependency(const QString& name, const QString& group)
{
    registry_.addDependency(name, group);
}

int AppBase::checkCommandRequirements(const QString& name)
{
    for (const QString& group : registry_.dependencies(name)) {
        if (group.isEmpty())
            continue;
        if (int result = checkCommandRequirements(group); result != 0)
            return result;
    }
    const QList<QStringList> alternatives = registry_.requirements(name);
    if (alternatives.isEmpty())
        return 0;
    // Reports of alternatives that failed are held back: when a later alternative holds, the host
    // must not hear of keys that were never needed.
    QList<MissingReport> reports;
    for (const QStringList& keys : alternatives) {
        // Every key is checked so that each missing one is reported.
        bool complete = true;
        for (const QString& key : keys)
            if (!collectMissing(key, reports))
                complete = false;
        if (complete)
            return 0;
    }
    for (const MissingReport& report : std::as_const(reports))
        emit writeMissing(report.key, report.message);
    emit writeWarning(name, QStringLiteral("Required parameter missing."));
    return 1;
}

bool AppBase::collectMissing(const QString& key, QList<MissingReport>& reports) const
{
    if (key.isEmpty() || !value(key).isEmpty())
        return true;
    if (const ParamDef* def = definition(key)) {
        reports.append({key, def->name + " missing or blank."});
        return false;
    }
    QString plainKey = key;
    plainKey.remove(QLatin1String("encode"));
    const ParamDef* related = definition(key + "encode");
    if (!related)
        related = definition(plainKey);
    if (related)
        reports.append({related->key, related->name + " missing or blank."});
    else
        reports.append({key, QStringLiteral("Missing or blank.")});
    return false;
}

int AppBase::checkParamSet(const QString& key)
{
    QList<MissingReport> reports;
    if (collectMissing(key, reports))
        return 0;
    for (const MissingReport& report : std::as_const(reports))
        emit writeMissing(report.key, report.message);
    return 1;
}

int AppBase::checkParamsSet(const QStringList& keys)
{
    int result = 0;
    for (const QString& key : keys) {
        if (int check = checkParamSet(key); check != 0)
            result = check;
    }
    return result;
}

int AppBase::exitCommand(int code, const QString& folder, const QString& message)
{
    if (!folder.isEmpty())
        writeStatusFiles(code, folder, message);
    commandEnd();
    return code;
}

void AppBase::writeStatusFiles(int code, const QString& folder, const QString& message)
{
    QDir dir(folder);
    const QString statusPath = dir.filePath(appType_ + "Status.tmp");
    const QString finishedPath = dir.filePath(appFinishedFile_);
    QString reason = QStringLiteral("the folder cannot be created");
    if (QDir().mkpath(folder) && writeHostFile(statusPath, statusLine(code == 0, message), reason) &&
        writeHostFile(finishedPath, QStringLiteral("finished"), reason))
        return;
    // A failure must not leave an earlier command's "Succeeded" to be read as its outcome; the
    // status a run marked when it started already says otherwise.
    if (code != 0 && !runMarked_)
        QFile::remove(statusPath);
    reportStatusFileError(folder, reason);
}

bool AppBase::markRunStarted(const QString& folder)
{
    QString reason = QStringLiteral("the folder cannot be created");
    const QString statusPath = QDir(folder).filePath(appType_ + "Status.tmp");
    if (QDir().mkpath(folder) && writeHostFile(statusPath, statusLine(false, QString::fromLatin1(RunNotFinishedMessage)), reason)) {
        runMarked_ = true;
        return true;
    }
    // The previous run's status must not stand for this one; removing a file needs no space.
    QFile::remove(statusPath);
    reportStatusFileError(folder, reason);
    return false;
}

void AppBase::reportStatusFileError(const QString& folder, const QString& reason)
{
    // The host waits for these files; tell it rather than leave it waiting.
    const QString message = "Could not write the status files in: " + folder + " (" + reason + ")";
    emit writeLog(3, message, QStringLiteral("AppBase::writeStatusFiles"));
    emit writeError(QStringLiteral("Status File Error"), message);
}

void AppBase::setAppInfo()
{
    addGlobalParams();
    values_[QStringLiteral("appTitle_")] = appTitle_;
    values_[QStringLiteral("appType_")] = appType_;
    values_[QStringLiteral("appShortName_")] = appShortName_;
    values_[QStringLiteral("appVersion_")] = appVersion_;
    values_[QStringLiteral("appFrameworkVersion_")] = appFrameworkVersion_;
    values_[QStringLiteral("appAlias_")] = appAlias_;
    values_[QStringLiteral("appUserGuideFileName_")] = appUserGuideFileName_;
    values_[QStringLiteral("appCopyright_")] = appCopyright_;
    values_[QStringLiteral("appFinishedFile_")] = appFinishedFile_;
    values_[QStringLiteral("appBuildDate_")] = appBuildDate_;
}

void AppBase::addGlobalParams() {}

void AppBase::emptyProgress()
{
    emit writeProgress(QStringLiteral("start_progress"), 0);
    emit writeProgress(QStringLiteral("end_progress"));
}

int AppBase::commandHelp()
{
    emptyProgress();
    return 1;
}

int AppBase::commandParams(QString& message)
{
    const QString paramkey = value(QStringLiteral("paramkey"));
    if (paramkey.isEmpty()) {
        const QString group = value(QStringLiteral("group"));
        if (!registry_.hasGroup(group)) {
            message = QStringLiteral("No parameters for this group");
            emit writeWarning(QStringLiteral("group"), message);
            emptyProgress();
            return 1;
        }
        const auto defs = registry_.groupDefinitions(group);
        emit writeProgress(QStringLiteral("start_progress"), int(defs.size()));
        for (const auto& def : defs)
            emit writeParams(def->key, def->type, def->name, def->help, def->defaultValue);
        emit writeProgress(QStringLiteral("end_progress"));
        return 0;
    }

    const ParamDef* def = definition(paramkey);
    if (!def) {
        message = paramkey + " does not exist in this Application.";
        emit writeWarning(QStringLiteral("paramkey"), message);
        emptyProgress();
        return 1;
    }
    for (const QString& group : registry_.dependencies(def->group)) {
        if (group.isEmpty())
            continue;
        if (int result = checkCommandRequirements(group); result != 0) {
            emptyProgress();
            message = QStringLiteral("Requirements for group were not met, ie missing/incorrect parameters.");
            return result;
        }
    }
    if (int result = checkParamsSet(def->parentKeys.keys()); result != 0) {
        message = QStringLiteral("Required params missing.");
        emit writeWarning(QStringLiteral("params"), message);
        emptyProgress();
        return result;
    }
    emit clearMessages();

    const QString type = def->type;
    const QString key = def->key;
    if (validating_) {
        const QString year = QStringLiteral("year_list");
        auto three = [&](const QString& listType, const QStringList& items) {
            for (qsizetype i = 0; i + 1 < items.size(); i += 2)
                emit writeList(listType, key, items[i], items[i + 1], QString());
        };
        if (type == QLatin1String("list"))
            three(year, {"1", "List 1", "2", "List 2", "3", "List 3"});
        else if (type == QLatin1String("bridgelist"))
            three(QStringLiteral("bridgelist"), {"1", "Alice", "2", "Bruno", "3", "Chandra"});
        else if (type == QLatin1String("district_list"))
            three(year, {"1", "First District (1)", "2", "Second District (2)", "3", "Third District (3)"});
        else if (type == QLatin1String("school_list"))
            three(year, {"1", "Elementary (1)", "2", "Middle (2)", "3", "High School (3)"});
        else if (type == QLatin1String("year_list"))
            three(year, {"2008", "2008-2009", "2009", "2009-2010", "2010", "2010-2011"});
        else if (type == QLatin1String("file"))
            for (const char* pattern : {"*.dat", "*.exe", "*.*"})
                emit writeFile(key, QString::fromLatin1(pattern), QString());
        else if (type == QLatin1String("number"))
            for (const char* bound : {"min=3", "max=9"})
                emit writeNumber(key, QString::fromLatin1(bound), QString());
        else if (type == QLatin1String("date"))
            emit writeDate(key, QStringLiteral("2009-09-08"), QStringLiteral("2010-06-18"), QString());
        else {
            message = "No parameter return set for type: " + type;
            emit writeError(QStringLiteral("No Parameter Return Type Set"), message);
            emit writeProgress(QStringLiteral("end_progress"));
            return 1;
        }
        return 0;
    }

    emit writeProgress(QStringLiteral("start_progress"), 0);
    int result = 0;
    try {
        if (type == QLatin1String("list")) {
            result = loadList(key);
        } else if (type == QLatin1String("bridgelist")) {
            result = loadBridgeList(key);
        } else if (type == QLatin1String("district_list")) {
            result = loadDistrictList(key);
        } else if (type == QLatin1String("year_list")) {
            result = loadYearList(key);
        } else if (type == QLatin1String("school_list")) {
            result = loadSchoolList(key);
        } else if (type == QLatin1String("file")) {
            for (const QString& entry : def->values)
                emit writeFile(key, entry, QString());
        } else if (type == QLatin1String("number")) {
            for (const QString& entry : def->values)
                emit writeNumber(key, entry, QString());
        } else if (type == QLatin1String("date")) {
            const QStringList& dates = def->values;
            if (dates.size() == 2) {
                emit writeDate(key, dates[0], dates[1], QString());
            } else if (dates.size() == 3) {
                emit writeDate(key, dates[0], dates[1], dates[2]);
            } else if (!dates.isEmpty()) {
                emit writeError(QStringLiteral("Date Settings Incorrect"),
                                "Incorrect application settings for this date parameter: " + key);
                result = 1;
            }
        } else {
            message = "No parameter return set for type: " + type;
            emit writeError(QStringLiteral("No Parameter Return Type Set"), message);
            emit writeProgress(QStringLiteral("end_progress"));
            return 1;
        }
    } catch (...) {
        message = QStringLiteral("Application threw an uncaught exception, please contact Corvanta Software Support "
                                 "to fix this issue.");
        emit writeError(QStringLiteral("App Problem"), message);
        result = 1;
    }
    emit writeProgress(QStringLiteral("end_progress"));
    return result;
}

int AppBase::commandRun(int) { return 1; }

int AppBase::commandTest(const QString& group, QString& message)
{
    emit writeProgress(QStringLiteral("start_progress"), 0);
    int result = 0;
    if (checkCommandRequirements(group) != 0) {
        message = QStringLiteral("Parameter not valid.");
        emit writeTest(QStringLiteral("fail"), group, message);
        result = 1;
    } else {
        try {
            result = testGroup(group, message);
        } catch (...) {
            // A test that blew up did not succeed: the host must not read exit code 0 here.
            message = appType_ +
                      " threw an uncaught exception, please contact Corvanta Software Support to fix this issue.";
            emit writeError(appType_ + " Problem", message);
            result = 1;
        }
    }
    emit writeProgress(QStringLiteral("end_progress"));
    return result;
}

int AppBase::commandVersion()
{
    emit writeProgress(QStringLiteral("start_progress"), 1);
    const QString displayName =
        appType_ == QLatin1String("Provider") ? appShortName_ : appShortName_ + " (" + appType_ + ")";
    const QString programFolder = QCoreApplication::instance() ? QCoreApplication::applicationDirPath()
                                                               : QFileInfo(programPath_).absolutePath();
    emit writeVersion(appAlias_, appVersion_, appMinVersion_, displayName,
                      programFolder + "/help/" + appUserGuideFileName_);
    emit writeProgress(QStringLiteral("end_progress"));
    return 0;
}

int AppBase::commandDefaults()
{
    emptyProgress();
    return 1;
}

int AppBase::testGroup(const QString&, QString& message)
{
    message = QStringLiteral("Group is undefined, there is a problem with the bridge, please report this problem to "
                             "Corvanta Support.");
    emit writeError(QStringLiteral("Group Undefined"), message);
    return 1;
}

namespace {
const QString kUndefinedMethod = QStringLiteral("Tried to call undefined method: ");
}

int AppBase::loadList(const QString& key)
{
    emit writeError(QStringLiteral("Not defined"), kUndefinedMethod + key);
    return 1;
}

int AppBase::loadBridgeList(const QString& key)
{
    emit writeError(QStringLiteral("Not defined"), kUndefinedMethod + key);
    return 1;
}

int AppBase::loadDistrictList(const QString& key)
{
    emit writeError(QStringLiteral("Not defined"), kUndefinedMethod + key);
    return 1;
}

int AppBase::loadSchoolList(const QString& key)
{
    emit writeError(QStringLiteral("Not defined"), kUndefinedMethod + key);
    return 1;
}

int AppBase::loadYearList(const QString& key)
{
    emit writeError(QStringLiteral("Not defined"), kUndefinedMethod + key);
    return 1;
}

namespace {
// The response shared by most validation codes: 2 says nothing, 3 only starts, others start and end.
template <typename Emit>
void standardValidationResponse(int code, Emit&& progress)
{
    if (code == 2)
        return;
    progress(QStringLiteral("start_progress"), 0);
    if (code != 3)
        progress(QStringLiteral("end_progress"), -1);
}
}

int AppBase::validateParams(int code, QString& message)
{
    auto progress = [this](const QString& type, int total) { emit writeProgress(type, total); };
    const QString paramkey = value(QStringLiteral("paramkey"));
    if (code == 0) {
        message.clear();
        return commandParams(message);
    }
    if (code == 1 && !paramkey.isEmpty()) {
        emit writeWarning(QStringLiteral("connection"), QStringLiteral("Required parameter missing."));
        emit writeMissing(QStringLiteral("dsn"), QStringLiteral("DSN missing or blank."));
    } else if (code == 4) {
        if (paramkey.isEmpty())
            emit writeWarning(QStringLiteral("group"), QStringLiteral("No parameters for this group"));
        else
            emit writeWarning(QStringLiteral("paramkey"), paramkey + " does not exist in this App.");
    }
    standardValidationResponse(code, progress);
    message = QStringLiteral("Failed retrieving parameters.");
    return code;
}

int AppBase::validateTest(int code, const QString& group, QString& message)
{
    auto progress = [this](const QString& type, int total) { emit writeProgress(type, total); };
    if (code == 0) {
        emit writeProgress(QStringLiteral("start_progress"), 0);
        emit writeProgressIncrement(QStringLiteral("Beginning test..."));
        message = QStringLiteral("Connection Successful.");
        emit writeTest(QStringLiteral("success"), group, message);
        emit writeProgress(QStringLiteral("end_progress"));
    } else if (code == 1) {
        emit writeProgress(QStringLiteral("start_progress"), 0);
        message = QStringLiteral("Parameter not valid.");
        emit writeTest(QStringLiteral("fail"), group, message);
        emit writeProgress(QStringLiteral("end_progress"));
    } else {
        standardValidationResponse(code, progress);
    }
    return code;
}

int AppBase::validateRun(int code)
{
    auto progress = [this](const QString& type, int total) { emit writeProgress(type, total); };
    if (code != 0) {
        standardValidationResponse(code, progress);
        return code;
    }
    static const char* const steps[] = {
        "Start Extraction...",
        "Validate Connection Successful, using Oracle (ODBC) with prefix.",
        "Reading Look up Tables",
        "Reading Custom Field List...",
        "Reading Student Transportation...",
        "Reading Student Demographics...",
        "Reading Student Grades...",
        "Reading Student Period Attendance (08/25/2008 to 08/31/2008)...",
        "Reading Cached Period Attendance...",
        "Export complete.",
    };
    emit writeProgress(QStringLiteral("start_progress"), 10);
    for (const char* step : steps)
        emit writeProgressIncrement(QString::fromLatin1(step));
    emit writeProgress(QStringLiteral("end_progress"));
    return 0;
}

int AppBase::validateVersion(int code)
{
    if (code == 0)
        return commandVersion();
    if (code == 1)
        emit writeProgress(QStringLiteral("start_progress"), 1);
    else if (code != 2)
        emptyProgress();
    return code;
}

int AppBase::validateDefaults(int code)
{
    auto progress = [this](const QString& type, int total) { emit writeProgress(type, total); };
    standardValidationResponse(code, progress);
    return code;
}

void AppBase::writeSchoolSettings(const QDomElement&) {}

void AppBase::reportProblem(const QString& message)
{
    emit writeError(QStringLiteral("App Problem"), message);
}

void AppBase::LogHeader(const QString& text)
{
    LogManager* log = LogManager::instance(QString(), QString(), QString(), appTitle_, appVersion_, appBuildDate_);
    const QString method = QStringLiteral("AppBase::LogHeader");
    log->logToFile(8, "App Framework Version: " + appFrameworkVersion_, method);
    log->logToFile(8, text, method);
    log->logToFile(8, "Command: " + command_, method);
    QStringList setSwitches;
    for (const QString& key : registry_.switchNames())
        if (switches_.value(key))
            setSwitches.append(key);
    log->logToFile(8, "Switches: " + setSwitches.join(QStringLiteral(", ")), method);
    for (const QString& key : registry_.optionNames()) {
        const QString optionValue = value(key);
        if (optionValue.isEmpty())
            continue;
        const ParamDef* def = definition(key);
        if (!def || def->type == QLatin1String("password"))
            log->logToFile(8, key + " is internal only.", method);
        else
            log->logToFile(8, key + "=" + optionValue, method);
    }
    log->logToFile(8, "appath=" + value(QStringLiteral("apppath")), method);
}

QString AppBase::usageText(const QString& programName) const
{
    QString text = programName + "\n [command]\n";
    auto shown = [this](const QString& key) {
        const ParamDef* def = definition(key);
        return !def || !kHiddenFromUsage.contains(def->type);
    };
    for (const QString& key : registry_.switchNames())
        text += "  [--" + key + "]\n";
    for (const QString& key : registry_.optionNames())
        if (shown(key))
            text += "   [--" + key + "=value]\n";
    return text;
}

void AppBase::qMessageOutput(QtMsgType type, const QMessageLogContext&, const QString& message)
{
    LogManager* log = LogManager::instance();
    SISMessageWriter* writer = SISMessageWriter::instance();
    const QString method = QStringLiteral("AppBase::qMessageOutput");
    const QString key = QStringLiteral("options");
    switch (type) {
    case QtDebugMsg:
    case QtInfoMsg:
        log->log(8, message, method);
        break;
    case QtWarningMsg:
        log->log(4, message, method);
        writer->outWarning(key, message);
        break;
    case QtCriticalMsg:
        log->log(3, message, method);
        writer->outError(key, message);
        break;
    case QtFatalMsg:
        log->log(2, message, method);
        writer->outError(key, message);
        break;
    }
}
