#pragma once

#include "app/HostList.h"
#include "app/ParamValues.h"
#include "foundation/TaskLog.h"

#include <QObject>
#include <QString>

class LogManager;

// Root of the task object: the message signals it shares with the application object, the task's
// logging operation, and the progress weights the export engine sets.
class AppTaskBase : public QObject, public TaskLog {
    Q_OBJECT

public:
    explicit AppTaskBase(QObject* parent = nullptr);
    ~AppTaskBase() override;

    AppTaskBase(const AppTaskBase&) = delete;
    AppTaskBase& operator=(const AppTaskBase&) = delete;

    // Level 5 also emits writeProgressIncrement, level 6 writeProgressWarning; then writeLog.
    void writeTaskLog(int level, const QString& text, const QString& method = QString()) override;
    // writeTaskLog, then throws XException with the text as its message.
    [[noreturn]] void raiseTaskError(int level, const QString& text, const QString& method = QString()) override;

    // Number of progress steps a run of this mode is expected to emit; 0 in the base.
    virtual int CalculateProgressSize(int mode);
    // The export run itself; the base has none and fails.
    virtual bool RunExport(const ParamValues& values, int mode);
    // List of a "list" parameter; the base has none.
    virtual bool LoadList(HostList& list, const QString& key, const ParamValues& values);

    int ProgressTotal() const { return progressTotal_; }
    LogManager* Logger() const { return logManager_; }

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
    void writeWarning(const QString& key, const QString& message);
    void writeMissing(const QString& paramkey, const QString& message);
    void writeError(const QString& key, const QString& message);
    void clearMessages();

protected:
    LogManager* logManager_ = nullptr;

    // Progress weights of the run's phases; the export engine sets them.
    int progressSetup_ = 0;
    int progressLookupTables_ = 0;
    int progressImport_ = 0;
    int progressPeriodAttendance_ = 0;
    int progressDailyAttendance_ = 0;

    int progressTotal_ = 0;
};
