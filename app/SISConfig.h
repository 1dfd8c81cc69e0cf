#pragma once

#include "app/AppBase.h"
#include "app/RunSummary.h"

#include <QString>
#include <QStringList>

#include <memory>

class BridgeTaskBase;
class FolderLock;

// The bridge layer of the application object: owns the task object that does the extraction,
// registers the global options every bridge shares, and runs one command line from parse to exit.
class SISConfig : public AppBase {
    Q_OBJECT

public:
    // The task object answers the host queries and runs the extraction; the application owns it.
    explicit SISConfig(std::unique_ptr<BridgeTaskBase> task, QObject* parent = nullptr);
    ~SISConfig() override;

    // Parses, prepares and dispatches one command; the result is the process exit code.
    int processCommandLine(int argc, char** argv);

    ParamDef* addParam(const QString& group, const QString& key, const QString& name, const QString& type,
                       const QString& help, const QString& defaultValue = QString()) override;

    int commandRun(int mode) override;
    int commandDefaults() override;
    int loadList(const QString& key) override;

    // The destination application's data folder (the common application-data folder + Kestrelon + short name).
    QString AppDataPath();

    BridgeTaskBase& task() { return *task_; }

    // The log base name: short name, site label and school, with every character a file name
    // cannot safely hold replaced by "_".
    static QString logBaseName(const QString& shortName, const QString& siteLabel, const QString& school);

protected:
    void commandEnd() override {}
    void addGlobalParams() override;
    // The options of scheduled runs, which belong to no page of the host: --settings (a school's
    // settings file) and --metrics (the metrics file). Registered last, after the bridge's parameters.
    void addSchedulingOptions();

    // Middle component of the log file name; this bridge has none.
    QString siteLabel_;

private:
    enum class FolderAccess { Granted, Busy, Failed };

    int dispatch(const QString& folder);
    // Takes the export folder's lock, waiting as long as ARDENTIS_LOCK_WAIT says while another run
    // holds it. Busy: the wait ran out (or a stop request came); the error line is sent.
    FolderAccess lockExportFolder(const QString& folder, FolderLock& lock);
    // Puts in place the rest of a run's files that an interruption left half put in place, and
    // removes files of runs that did not finish. False, after the error line, when it cannot.
    bool finishInterruptedCommit(const QString& folder);
    int runCommand(const QString& folder, int mode);
    // Fills the values the command line left empty from the --settings file; false, after an error
    // line, when the file cannot be used.
    bool applySettingsFile();
    // The end of a run that got as far as its export folder's lock (or failed to get it): the metrics
    // file, then, when the run holds the folder, the run summary in it, then the summary in the log.
    // Neither changes the run's outcome: a failure to write them is an error line and a log entry.
    void finishRunRecords(RunSummary& summary, int result, bool holdsFolder);
    RunSummary startRunSummary(const QString& folder, int mode) const;
    // Reads the password of each password parameter given as a file ("-": standard input) or a
    // systemd credential into its plain key; false, after an error line, when one is refused.
    bool readPasswordSources();
    void prepareValues();
    void startRunLog(const QString& folder);
    void writeRunningStatus(const QString& folder);
    void copyLogInto(const QString& folder);
    // The keys whose values are passwords: the encoded ones and their plain keys.
    QStringList passwordKeys() const;
    QStringList loggableArguments(const QStringList& arguments) const;

    std::unique_ptr<BridgeTaskBase> task_;
    // Every error line sent to the host, for the run summary.
    QList<RunSummary::Message> errorsSent_;
};
