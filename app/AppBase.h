#pragma once

#include "app/HostMessages.h"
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
class AppBase : public HostMessages {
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
