#pragma once

#include "app/AppTaskBase.h"
#include "app/HostList.h"
#include "app/ParamValues.h"
#include "app/RunReport.h"
#include "foundation/XDate.h"
#include "foundation/XDateTime.h"

#include <QString>

// The frame of one extraction: the export folder, the update date of the last run, the estimate
// of the progress steps, and the failure handling around the export run. The host queries and the
// export run belong to the export engine; here they fail honestly.
class BridgeTaskBase : public AppTaskBase {
public:
    explicit BridgeTaskBase(QObject* parent = nullptr);
    ~BridgeTaskBase() override;

    // The extraction: values is a copy of all parameter values, mode bit 1 the full export, bit 2
    // the attendance update (-1 both). True when the export run reported success.
    virtual bool Execute(const ParamValues& values, int mode);

    // Creates the folder with its missing parents and remembers its absolute path, ending in the
    // separator, as the export folder.
    bool SetPDEFolder(const QString& folder);

    // A progress increment with the text, then a level-7 entry.
    void PutJobText(const QString& text) override;

    int CalculateProgressSize(int mode) override;
    bool LoadList(HostList& list, const QString& key, const ParamValues& values) override;

    // Host queries.
    virtual bool ValidateConnection(const QString& dsn, const QString& user, const QString& password);
    virtual bool ValidateSchool(const QString& dsn, const QString& user, const QString& password,
                                const QString& school);
    virtual bool LoadSchoolList(HostList& list, const QString& dsn, const QString& user, const QString& password);
    virtual bool LoadBridgeList(HostList& list, const QString& key, const ParamValues& values);
    // Whether the database has every table and column that runs need; each one missing is logged with
    // what it costs. values: the school's settings (its filters); message: the outcome for the host.
    virtual bool CheckSchema(const QString& dsn, const QString& user, const QString& password,
                             const ParamValues& values, QString& message);

    // The update date and date-time stored by the last run in the export folder's school
    // configuration state; the writer layer knows that file, so the base knows none (null).
    virtual XDate ReadUpdateDate(const QString& folder);
    virtual XDateTime ReadUpdateDateTime(const QString& folder);

    // Export folder of the current run: absolute, native separators, ending in a separator.
    const QString& PDEFolder() const { return pdeFolder_; }
    const ParamValues& Values() const { return values_; }
    const XDate& UpdateDate() const { return updateDate_; }
    const XDateTime& UpdateDateTime() const { return updateDateTime_; }
    // What the last Execute did, dataset by dataset; emptied when Execute starts.
    const RunReport& Report() const { return report_; }

protected:
    // Logs level 3 "Not set up yet." for an operation the engine did not supply and tells the host.
    void reportNotSetUp(const QString& operation);
    // The cause of a failed run: logged at level 3 and sent to the host as an error line.
    void reportFailure(const QString& cause);

    ParamValues values_;
    QString pdeFolder_;
    XDate updateDate_;
    XDateTime updateDateTime_;
    RunReport report_;
};
