#pragma once

#include "app/HostList.h"
#include "app/HostMessages.h"
#include "app/ParamValues.h"
#include "foundation/TaskLog.h"

#include <QObject>
#include <QString>

class LogManager;

// Root of the task object: the message signals it shares with the application object, the task's
// logging operation, and the progress weights the export engine sets.
class AppTaskBase : public HostMessages, public TaskLog {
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
