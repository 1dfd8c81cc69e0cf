/*
 * Runs one extraction around the export engine's hooks. Execute stores the parameter values,
 * creates the export folder, reads the last update date, estimates the progress steps and calls
 * RunExport. Any exception becomes a logged host error on one line. CalculateProgressSize reads
 * updateDate_ and values_, so its estimate fits the run only after Execute has set them. The host
 * queries here log "Not set up yet.", tell the host the operation is undefined and return false,
 * leaving real answers to overrides.
 */
#include "app/BridgeTaskBase.h"

#include "foundation/XException.h"

#include <QDir>

#include <algorithm>

namespace {

const QString ProgressMethod = QStringLiteral("BridgeTaskBase::CalculateProgressSize");

// Only the exact text "true" switches a flag on; "True" or "1" counts as off.
bool isSwitchedOn(const ParamValues& values, const char* key)
{
    return values.value(QString::fromLatin1(key)) == QLatin1String("true");
}

// Days of attendance an update has to cover, in steps of six days: from the last update, or on a
// first run from 3 September of the current school year.
int attendanceDays(const XDate& lastUpdate)
{
    const XDate today = XDate::Today();
    XDate last = lastUpdate;
    // A null date, which this base's ReadUpdateDate always returns, falls back to the start of the
    // school year.
    if (last.IsNull())
        last = XDate::FromYMD(today.Month() >= 9 ? today.Year() : today.Year() - 1, 9, 3);
    // A last update dated today or later still counts as one step.
    if (last >= today)
        return 1;
    // Only whole six-day steps count, with a minimum of one: 30 days since the last update give 5,
    // and 4 days give 0, raised to 1.
    return std::max(1, (today.DayNumber() - last.DayNumber()) / 6);
}

} // namespace

BridgeTaskBase::BridgeTaskBase(QObject* parent) : AppTaskBase(parent) {}

BridgeTaskBase::~BridgeTaskBase() = default;

bool BridgeTaskBase::Execute(const ParamValues& values, int mode)
{
    writeTaskLog(5, QStringLiteral("Starting Execution..."));
    // The report is emptied before anything can fail, so a failed run never shows the previous
    // run's datasets.
    report_ = RunReport();
    try {
        values_ = values;
        // values_ is stored first so that CalculateProgressSize and the export engine see this
        // run's values. SetPDEFolder has already reported a folder failure, so this path returns
        // without the "Extraction Error" message.
        if (!SetPDEFolder(values_.value(QStringLiteral("path"))))
            return false;
        writeTaskLog(7, QStringLiteral("PDE Folder is: ") + pdeFolder_);

        // The update date is read before the progress estimate, which derives the attendance days
        // from it.
        updateDate_ = ReadUpdateDate(pdeFolder_);
        updateDateTime_ = ReadUpdateDateTime(pdeFolder_);
        writeTaskLog(7, QStringLiteral("Update Date is: ") +
                            QString::fromUtf8(updateDate_.Format("MMM DD YYYY").Std()));

        progressTotal_ = CalculateProgressSize(mode);
        emit writeProgress(QStringLiteral("start_progress"), progressTotal_);

        const bool result = RunExport(ParamValues(values_), mode);
        if (!result) {
            const QString cause = QStringLiteral("Bridge execution failed, consult logs for more information.");
            // Logging at level 5 also emits the cause as one progress increment.
            writeTaskLog(5, cause);
            emit writeError(QStringLiteral("Extraction Error"), cause);
        }
        return result;
    } catch (const XException& error) {
        reportFailure(QString::fromUtf8(error.what()));
    } catch (...) {
        reportFailure(QStringLiteral("Execute failed for an unkown reason, please consult Corvanta support."));
    }
    return false;
}

void BridgeTaskBase::reportFailure(const QString& cause)
{
    writeTaskLog(3, cause);
    // The host reads one line per message: the cause's line breaks and tabs become blanks there.
    QString line = cause;
    for (QChar& c : line)
        if (c == QLatin1Char('\n') || c == QLatin1Char('\r') || c == QLatin1Char('\t'))
            c = QLatin1Char(' ');
    emit writeError(QStringLiteral("Extraction Error"), line.simplified());
}

bool BridgeTaskBase::SetPDEFolder(const QString& folder)
{
    // A relative folder is resolved against the current working directory: "out" under /data gives
    // /data/out. An empty folder fails without trying mkpath. mkpath also succeeds when the folder
    // already exists.
    const QString absolute = folder.isEmpty() ? QString() : QDir::cleanPath(QDir(folder).absolutePath());
    if (absolute.isEmpty() || !QDir().mkpath(absolute)) {
        const QString message = QStringLiteral("Could not create pde folder: ") + QDir::toNativeSeparators(absolute);
        writeTaskLog(3, message, QStringLiteral("BridgeTaskBase::SetPDEFolder"));
        emit writeError(QStringLiteral("file"), message);
        return false;
    }
    pdeFolder_ = QDir::toNativeSeparators(absolute);
    // The trailing separator lets callers append file names directly, so /data/out becomes
    // /data/out/.
    if (!pdeFolder_.endsWith(QDir::separator()))
        pdeFolder_ += QDir::separator();
    return true;
}

void BridgeTaskBase::PutJobText(const QString& text)
{
    emit writeProgressIncrement(text);
    writeTaskLog(7, text, QStringLiteral("BridgeTaskBase::PutJobText"));
}

int BridgeTaskBase::CalculateProgressSize(int mode)
{
    struct Weight {
        int value;
        const char* name;
    };
    const Weight weights[] = {{progressSetup_, "Setup"},
                              {progressLookupTables_, "LUT"},
                              {progressImport_, "Import"},
                              {progressDailyAttendance_, "Daily Att"},
                              {progressPeriodAttendance_, "Period Att"}};
    for (const Weight& weight : weights) {
        // A weight of zero or less is only logged at level 7, not rejected.
        if (weight.value <= 0)
            writeTaskLog(7,
                         QStringLiteral("Calculating Progress Size: %1 total is 0 or less")
                             .arg(QString::fromLatin1(weight.name)),
                         ProgressMethod);
    }

    // Setup, the lookup tables and two fixed steps always count, and import counts on mode bit 1,
    // whatever their sign. The attendance phases count only when positive and not filtered, each
    // adding days times weight plus one. Weights 10, 4, 20, daily 3 and period 2, with mode 3 and
    // 30 days since the update (5 steps), give 10+2+4+20+(5*3+1)+(5*2+1) = 63.
    int total = progressSetup_ + 2 + progressLookupTables_;
    if (mode & 1)
        total += progressImport_;
    if (mode & 2) {
        const int days = attendanceDays(updateDate_);
        if (!isSwitchedOn(values_, "filterdaily") && progressDailyAttendance_ > 0)
            total += days * progressDailyAttendance_ + 1;
        if (!isSwitchedOn(values_, "filterperiod") && progressPeriodAttendance_ > 0)
            total += days * progressPeriodAttendance_ + 1;
    }
    return total;
}

// This only logs; unlike the host queries below, it sends no error to the host.
bool BridgeTaskBase::LoadList(HostList& /*list*/, const QString& /*key*/, const ParamValues& /*values*/)
{
    writeTaskLog(3, QStringLiteral("Not set up yet."), QStringLiteral("BridgeTaskBase::LoadList"));
    return false;
}

void BridgeTaskBase::reportNotSetUp(const QString& operation)
{
    // The operation name is appended to the class name to form the entry's method.
    writeTaskLog(3, QStringLiteral("Not set up yet."), QStringLiteral("BridgeTaskBase::") + operation);
    emit writeError(QStringLiteral("Not defined"), QStringLiteral("Tried to call undefined method: ") + operation);
}

bool BridgeTaskBase::ValidateConnection(const QString& /*dsn*/, const QString& /*user*/, const QString& /*password*/)
{
    reportNotSetUp(QStringLiteral("ValidateConnection"));
    return false;
}

bool BridgeTaskBase::ValidateSchool(const QString& /*dsn*/, const QString& /*user*/, const QString& /*password*/,
                                    const QString& /*school*/)
{
    reportNotSetUp(QStringLiteral("ValidateSchool"));
    return false;
}

bool BridgeTaskBase::LoadSchoolList(HostList& /*list*/, const QString& /*dsn*/, const QString& /*user*/,
                                    const QString& /*password*/)
{
    reportNotSetUp(QStringLiteral("LoadSchoolList"));
    return false;
}

bool BridgeTaskBase::LoadBridgeList(HostList& /*list*/, const QString& /*key*/, const ParamValues& /*values*/)
{
    reportNotSetUp(QStringLiteral("LoadBridgeList"));
    return false;
}

bool BridgeTaskBase::CheckSchema(const QString& /*dsn*/, const QString& /*user*/, const QString& /*password*/,
                                 const ParamValues& /*values*/, QString& /*message*/)
{
    reportNotSetUp(QStringLiteral("CheckSchema"));
    return false;
}

XDate BridgeTaskBase::ReadUpdateDate(const QString& /*folder*/)
{
    // A null date makes attendanceDays count from its start-of-school-year fallback.
    return XDate();
}

XDateTime BridgeTaskBase::ReadUpdateDateTime(const QString& /*folder*/)
{
    return XDateTime();
}
