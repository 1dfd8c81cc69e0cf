// AppBase: the parameters and their checks, the host's status files, the log header and the usage text.
// The commands themselves are in AppCommands.cpp.

#include "app/AppBase.h"

#include "app/LogManager.h"
#include "app/SISMessageWriter.h"
#include "foundation/AtomicFile.h"
#include "foundation/FolderLock.h"
#include "foundation/XException.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {
// Parameter types whose options usageText leaves out; an option with no definition has no type to
// test, so it is always listed.
const QStringList kHiddenFromUsage{"label", "header", "switch", "hidden"};

// The host's status files are 8-bit text with CR LF line ends, replaced in one piece. False, with
// the reason, when any step fails: the host must never find an empty or cut-off status.
bool writeHostFile(const QString& path, const QString& line, QString& reason)
{
    try {
        // The line is converted to Latin-1 and CR LF is appended; an XException thrown by the
        // write becomes the false result, with its text as the reason.
        AtomicFile::Write(path, line.toLatin1() + "\r\n");
        return true;
    } catch (const XException& error) {
        reason = QString::fromLocal8Bit(error.what());
        return false;
    }
}

// Builds the tab-separated status line: the local time as "yyyy/MM/dd hh:mm:ss", then "Succeeded"
// twice, or "Failed" followed by the message, so a failure with message "no data" ends in
// "\tFailed\tno data".
QString statusLine(bool succeeded, const QString& message)
{
    const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyy/MM/dd hh:mm:ss"));
    return succeeded ? stamp + "\tSucceeded\tSucceeded" : stamp + "\tFailed\t" + message;
}
}

// The member initializers have run before this body, so appShortName_ still holds its in-class
// default "App" when the log manager is fetched; the derived layers set their own identity only
// after this constructor returns.
AppBase::AppBase(QObject* parent) : HostMessages(parent)
{
    logManager_ = LogManager::instance(appShortName_);
    SISMessageWriter* writer = SISMessageWriter::instance();

    // Every write signal is connected once here to the log manager or the writer singleton, so any
    // emit anywhere in the class reaches them without a further lookup.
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
    // The two setting-increment signals go to the two overloads of outSetting_increment; qOverload
    // picks the four-string or the five-string one, because an overloaded name cannot be taken as
    // a member pointer on its own.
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

    // The "global" group must exist before any parameter is added to it, since addParamAs returns
    // null for a group the registry does not know.
    addGroup(QStringLiteral("global"));
}

AppBase::~AppBase() = default;

ParamDef* AppBase::addParam(const QString& group, const QString& key, const QString& name, const QString& type,
                            const QString& help, const QString& defaultValue)
{
    // Logs under its own method name; a layer that wants its own name in the log calls addParamAs
    // directly.
    return addParamAs(QStringLiteral("AppBase::addParam"), group, key, name, type, help, defaultValue);
}

ParamDef* AppBase::addParamAs(const QString& method, const QString& group, const QString& key, const QString& name,
                              const QString& type, const QString& help, const QString& defaultValue)
{
    // The name is registered before the group is checked, so the command line accepts the key even
    // when setParam below fails.
    registry_.addName(key, type);
    // For a password parameter whose key contains "encode", the key with every "encode" removed
    // becomes a further option name, so "passwordencode" also accepts "password"; a key without
    // "encode" only gets a level-4 log line.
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
    // Flag names longer than 15 characters are logged at level 3 and stored cut to their first 15
    // characters; a 20-character name keeps only its first 15.
    if (type == QLatin1String("flag") && name.size() > 15) {
        emit writeLog(3, "Parameter: " + key + " has a paramname that is too long: " + name, method);
        shownName = name.left(15);
    }
    // Only the NoGroup result counts as a failure; in every other case the stored definition of
    // the key is returned.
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
    // Dependencies are checked first and recursively, and the first nonzero result is returned
    // before this name's own requirements are looked at; empty group names are skipped.
    for (const QString& group : registry_.dependencies(name)) {
        if (group.isEmpty())
            continue;
        if (int result = checkCommandRequirements(group); result != 0)
            return result;
    }
    // Each entry is one alternative set of keys; the name passes when every key of any one set has
    // a value, and a name with no requirements passes at once.
    const QList<QStringList> alternatives = registry_.requirements(name);
    if (alternatives.isEmpty())
        return 0;
    // Reports of alternatives that failed are held back: when a later alternative holds, the host
    // must not hear of keys that were never needed.
    QList<MissingReport> reports;
    // With alternatives {a, b} and {c}, a set and both b and c empty: the first set queues b's
    // report, the second queues c's, so both are emitted with the warning; were c set, 0 would be
    // returned and b's report dropped.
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
    // An empty key counts as set, as does any key whose value is non-empty.
    if (key.isEmpty() || !value(key).isEmpty())
        return true;
    if (const ParamDef* def = definition(key)) {
        reports.append({key, def->name + " missing or blank."});
        return false;
    }
    // An undefined key is mapped to a related definition: key plus "encode" first, then the key
    // with "encode" removed, so a missing "password" is reported under "passwordencode" with that
    // parameter's display name.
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
    // Unlike checkCommandRequirements, reports are emitted at once and no warning follows.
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
    // Every key is checked so each missing one is reported; the result is 1 if any check failed,
    // since checkParamSet returns only 0 or 1.
    for (const QString& key : keys) {
        if (int check = checkParamSet(key); check != 0)
            result = check;
    }
    return result;
}

int AppBase::exitCommand(int code, const QString& folder, const QString& message)
{
    // Status files are written only when a folder is given; commandEnd runs either way, after
    // them, and the code is returned unchanged.
    if (!folder.isEmpty())
        writeStatusFiles(code, folder, message);
    commandEnd();
    return code;
}

void AppBase::writeStatusFiles(int code, const QString& folder, const QString& message)
{
    // The status files of a folder in which a run is working are that run's: a command that does not
    // hold the folder's lock takes it, without waiting, for as long as it writes them, and leaves
    // them alone while another run has it. A lock that cannot be taken at all (a read-only folder)
    // guards nothing, and the writing below reports what fails.
    FolderLock lock;
    // The lock is tried only when this process does not already hold it and the folder exists; a
    // zero timeout means it never waits, and an XException from Acquire is ignored so the writing
    // goes ahead unguarded.
    if (!holdsFolderLock_ && QFileInfo(folder).isDir()) {
        try {
            if (!lock.Acquire(folder, folderLockName(), std::chrono::milliseconds(0))) {
                emit writeLog(4,
                              "Another run (" + lock.Holder() + ") is working in " + folder +
                                  "; its status files are left to it.",
                              QStringLiteral("AppBase::writeStatusFiles"));
                return;
            }
        } catch (const XException&) {
        }
    }
    QDir dir(folder);
    // The status file is named after the application type, so the default "Application" gives
    // "ApplicationStatus.tmp"; the finished marker uses appFinishedFile_.
    const QString statusPath = dir.filePath(appType_ + "Status.tmp");
    const QString finishedPath = dir.filePath(appFinishedFile_);
    // Preset for a mkpath failure; a failing writeHostFile replaces it with its own reason.
    QString reason = QStringLiteral("the folder cannot be created");
    // The && chain keeps the order folder, status, finished marker: the marker is written only
    // after the status succeeded, and the first failure skips every later step.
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
    // runMarked_ tells writeStatusFiles that this run's own "Failed" status is already on disk, so
    // a failing final write need not remove it.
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
    // Both the log, at level 3, and the host hear of it; the method name stays writeStatusFiles
    // even when markRunStarted is the caller.
    emit writeLog(3, message, QStringLiteral("AppBase::writeStatusFiles"));
    emit writeError(QStringLiteral("Status File Error"), message);
}

void AppBase::setAppInfo()
{
    // addGlobalParams runs first, then each identity field is copied into the values under its
    // member name, trailing underscore included, so value("appVersion_") reads the version; it
    // must run after every layer has set these fields.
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
    // A start with total 0 followed at once by an end gives the host a complete, empty progress
    // pair for commands that report nothing.
    emit writeProgress(QStringLiteral("start_progress"), 0);
    emit writeProgress(QStringLiteral("end_progress"));
}

void AppBase::writeSchoolSettings(const QDomElement&) {}

void AppBase::reportProblem(const QString& message)
{
    emit writeError(QStringLiteral("App Problem"), message);
}

void AppBase::LogHeader(const QString& text)
{
    // Every line here goes to the log file only, at level 8; the instance is asked for with the
    // title, version and build date.
    LogManager* log = LogManager::instance(QString(), QString(), QString(), appTitle_, appVersion_, appBuildDate_);
    const QString method = QStringLiteral("AppBase::LogHeader");
    log->logToFile(8, "App Framework Version: " + appFrameworkVersion_, method);
    log->logToFile(8, text, method);
    log->logToFile(8, "Command: " + command_, method);
    QStringList setSwitches;
    // Only switches that are on are named; an option with an empty value is skipped, and one
    // without a definition or of password type is logged without its value.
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
    // For program "x" with switch "debug" and option "path" this gives "x\n [command]\n
    // [--debug]\n   [--path=value]\n"; all switches are listed, options only when shown.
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

// Static so it can be installed as Qt's message handler; it therefore reaches the log and writer
// through their singletons, and every host message uses the key "options".
void AppBase::qMessageOutput(QtMsgType type, const QMessageLogContext&, const QString& message)
{
    LogManager* log = LogManager::instance();
    SISMessageWriter* writer = SISMessageWriter::instance();
    const QString method = QStringLiteral("AppBase::qMessageOutput");
    const QString key = QStringLiteral("options");
    switch (type) {
    // Levels: debug and info go to the log only at 8, warnings at 4 with a host warning, critical
    // at 3 and fatal at 2, each with a host error.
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
