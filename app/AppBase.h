#pragma once

#include "app/ParamDef.h"
#include "app/ParamRegistry.h"
#include "app/ParamValues.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <QtGlobal>

class LogManager;
class QDomElement;

// The application object's root layer: identity, the parameter registry and its requirement
// rules, the message signals towards the host, and the command handlers that need no database.
class AppBase : public QObject {
    Q_OBJECT

public:
    explicit AppBase(QObject* parent = nullptr);
    ~AppBase() override;

    AppBase(const AppBase&) = delete;
    AppBase& operator=(const AppBase&) = delete;

    // Identity; the layers' constructors set them in turn, setAppInfo copies them into the values.
    QString appTitle_ = QStringLiteral("Corvanta Application");
    QString appType_ = QStringLiteral("Application");
    QString appShortName_ = QStringLiteral("App");
    QString oldShortName_;
    QString appVersion_ = QStringLiteral("1.0.0.0");
    QString appFrameworkVersion_;
    QString appMinVersion_;
    QString appAlias_;
    QString appUserGuideFileName_;
    QString appCopyright_ = QStringLiteral("Corvanta Software");
    QString appFinishedFile_ = QStringLiteral("finished.tmp");
    QString appBuildDate_ = QStringLiteral(__DATE__ " " __TIME__);

    // Value lookups; an absent key reads as empty.
    QString value(const QString& key) const { return values_.value(key); }
    void setValue(const QString& key, const QString& value) { values_[key] = value; }
    bool switchValue(const QString& key) const { return switches_.value(key); }
    const ParamValues& values() const { return values_; }
    ParamDef* definition(const QString& key) const { return registry_.definition(key); }
    const ParamRegistry& registry() const { return registry_; }
    const QString& command() const { return command_; }

    // Registers a parameter of an existing group; null when the group does not exist. The key is
    // accepted on the command line either way.
    virtual ParamDef* addParam(const QString& group, const QString& key, const QString& name, const QString& type,
                               const QString& help, const QString& defaultValue = QString());
    void addCommandRequirement(const QString& name, const QStringList& keys);
    void addCommandDependency(const QString& name, const QString& group);

    // 0 when the command or group may run; otherwise the missing keys are queued and a warning sent.
    int checkCommandRequirements(const QString& name);
    int checkParamSet(const QString& key);
    int checkParamsSet(const QStringList& keys);

    virtual int exitCommand(int code, const QString& folder, const QString& message);
    virtual void writeStatusFiles(int code, const QString& folder, const QString& message);
    // The status of a run that has started and not finished: "Failed" with RunNotFinishedMessage,
    // written before the run changes anything, so a run that is killed or cannot finish never leaves
    // the previous run's "Succeeded" behind; the run's own outcome replaces it. False, after telling
    // the host ("Status File Error") and removing the previous status, when it cannot be written.
    bool markRunStarted(const QString& folder);
    static constexpr const char* RunNotFinishedMessage = "Extraction running or interrupted.";
    virtual void setAppInfo();

    virtual int commandHelp();
    virtual int commandParams(QString& message);
    virtual int commandRun(int mode);
    virtual int commandTest(const QString& group, QString& message);
    virtual int commandVersion();
    virtual int commandDefaults();
    virtual int testGroup(const QString& group, QString& message);

    virtual int loadList(const QString& key);
    virtual int loadBridgeList(const QString& key);
    virtual int loadDistrictList(const QString& key);
    virtual int loadSchoolList(const QString& key);
    virtual int loadYearList(const QString& key);

    // Fixed responses for the host's interface checks (the `validate` option).
    virtual int validateParams(int code, QString& message);
    virtual int validateTest(int code, const QString& group, QString& message);
    virtual int validateRun(int code);
    virtual int validateVersion(int code);
    virtual int validateDefaults(int code);

    virtual void writeSchoolSettings(const QDomElement& element);
    void reportProblem(const QString& message);
    virtual QString configSubFolder() const { return QString(); }

    // Log banner and the file-only lines that record the command and its settings (never a password).
    void LogHeader(const QString& text);

    // The usage text: program name, command line, switches, then the options the host may pass.
    QString usageText(const QString& programName) const;

    // Installed as the framework's message handler: warnings and errors reach the log and the host.
    static void qMessageOutput(QtMsgType type, const QMessageLogContext& context, const QString& message);

signals:
    void writeLog(int logLevel, const QString& message, const QString& method);
    void writeVersion(const QString& alias, const QString& version, const QString& minversion,
                      const QString& vname, const QString& guide);
    void writeParams(const QString& paramkey, const QString& type, const QString& paramname, const QString& help,
                     const QString& defaultValue);
    void writeHiddenParam(const QString& paramkey, const QString& paramvalue, const QString& defaultValue);
    void writeList(const QString& type, const QString& paramkey, const QString& displaykey,
                   const QString& displayname, const QString& defaultValue);
    void writeTree(const QString& paramkey, const QString& displaykey, const QString& parentkey,
                   const QString& displayname, const QString& defaultValue);
    void writeHidden(const QString& paramkey, const QString& type, const QString& paramname, const QString& help,
                     const QString& defaultValue);
    void writeFile(const QString& paramkey, const QString& extension, const QString& defaultValue);
    void writeNumber(const QString& paramkey, const QString& extension, const QString& defaultValue);
    void writeDate(const QString& paramkey, const QString& startdate, const QString& enddate,
                   const QString& defaultValue);
    void writeTest(const QString& success, const QString& group, const QString& message);
    void writeStatus(const QString& success, const QString& date, const QString& message);
    void writeManage(const QString& success, const QString& message);
    void writeProgress(const QString& progress_type, int progress_total = -1);
    void writeProgressIncrement(const QString& progress_message = QString());
    void writeProgressWarning(const QString& progress_message = QString());
    void writeSetting(const QString& setting_type, int setting_total = -1);
    void writeSettingIncrement(const QString& setting_type, const QString& group, const QString& key,
                               const QString& value);
    void writeSettingIncrementGrouping(const QString& setting_type, const QString& group, const QString& key,
                                       const QString& value, const QString& grouping);
    void writeWarning(const QString& key, const QString& message);
    void writeMissing(const QString& paramkey, const QString& message);
    void writeError(const QString& key, const QString& message);
    void clearMessages();

protected:
    // Runs after the status files of every command; nothing to do in the base.
    virtual void commandEnd() {}
    void reportStatusFileError(const QString& folder, const QString& reason);
    // The export folder's lock file, which a run holds from before its first change until its status
    // files are written.
    QString folderLockName() const { return appShortName_ + QStringLiteral(".lock"); }
    virtual void addGlobalParams();

    // addParam with the method name of the layer that logs.
    struct MissingReport {
        QString key;
        QString message;
    };
    // False when the key has no value; its missing report is appended.
    bool collectMissing(const QString& key, QList<MissingReport>& reports) const;

    ParamDef* addParamAs(const QString& method, const QString& group, const QString& key, const QString& name,
                         const QString& type, const QString& help, const QString& defaultValue);
    void addGroup(const QString& group) { registry_.addGroup(group); }
    void emptyProgress();

    ParamRegistry registry_;
    ParamValues values_;
    SwitchValues switches_;
    QString command_;
    QString programPath_;
    QString logStyle_;
    bool runMarked_ = false; // markRunStarted wrote this run's status
    bool holdsFolderLock_ = false; // this process holds the lock of the --path folder
    bool validating_ = false;
    int validationCode_ = 0;
    LogManager* logManager_ = nullptr;
};
