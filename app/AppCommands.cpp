// AppBase: the host's commands (help, params, test, version, defaults), the checks that run before
// each of them, and the list loaders a bridge overrides.

#include "app/AppBase.h"

#include <QCoreApplication>
#include <QFileInfo>

int AppBase::commandHelp()
{
    // Help produces no content here: only an empty progress pair and the result 1.
    emptyProgress();
    return 1;
}

int AppBase::commandParams(QString& message)
{
    // Two modes: with no paramkey every parameter of the "group" value is described; with one, the
    // choices of that single parameter are returned.
    const QString paramkey = value(QStringLiteral("paramkey"));
    if (paramkey.isEmpty()) {
        const QString group = value(QStringLiteral("group"));
        // A group the registry does not have gets a warning, an empty progress pair and the result
        // 1.
        if (!registry_.hasGroup(group)) {
            message = QStringLiteral("No parameters for this group");
            emit writeWarning(QStringLiteral("group"), message);
            emptyProgress();
            return 1;
        }
        const auto defs = registry_.groupDefinitions(group);
        // The progress total equals the number of definitions, one writeParams message per
        // definition.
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
    // Only the dependencies of the parameter's group are checked, not the group's own
    // requirements; the first failure ends the command with an empty progress pair.
    for (const QString& group : registry_.dependencies(def->group)) {
        if (group.isEmpty())
            continue;
        if (int result = checkCommandRequirements(group); result != 0) {
            emptyProgress();
            message = QStringLiteral("Requirements for group were not met, ie missing/incorrect parameters.");
            return result;
        }
    }
    // Every parent key of the parameter must have a value; each missing one is reported before the
    // warning.
    if (int result = checkParamsSet(def->parentKeys.keys()); result != 0) {
        message = QStringLiteral("Required params missing.");
        emit writeWarning(QStringLiteral("params"), message);
        emptyProgress();
        return result;
    }
    // Reached only when every check above passed.
    emit clearMessages();

    const QString type = def->type;
    const QString key = def->key;
    // In validation mode fixed sample choices stand in for the loaders and the stored values.
    if (validating_) {
        const QString year = QStringLiteral("year_list");
        // Emits the items as id and label pairs, stepping by two, so six items give three list
        // entries and an odd last item is dropped; every list type but bridgelist is sent as
        // "year_list".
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

    // The total is 0 because the number of entries is not known before the loaders run.
    emit writeProgress(QStringLiteral("start_progress"), 0);
    int result = 0;
    // Any exception from a loader a derived layer supplies is turned into an "App Problem" error
    // with result 1, and end_progress is still emitted.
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
            // Each stored value of the definition is sent as its own message, for files and
            // numbers alike.
            for (const QString& entry : def->values)
                emit writeFile(key, entry, QString());
        } else if (type == QLatin1String("number")) {
            for (const QString& entry : def->values)
                emit writeNumber(key, entry, QString());
        } else if (type == QLatin1String("date")) {
            // Two values are start and end with an empty third field, three are passed as they
            // are, none sends nothing and succeeds, and any other count is an error.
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
            // An unknown type ends progress itself and returns 1 without reaching the end_progress
            // below.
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

// The base has no run; the mode is ignored and 1 returned.
int AppBase::commandRun(int) { return 1; }

int AppBase::commandTest(const QString& group, QString& message)
{
    emit writeProgress(QStringLiteral("start_progress"), 0);
    int result = 0;
    // A group whose requirements fail is reported as a test "fail" without testGroup being called.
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
    // With the defaults the display name is "App (Application)"; a "Provider" shows its short name
    // alone.
    const QString displayName =
        appType_ == QLatin1String("Provider") ? appShortName_ : appShortName_ + " (" + appType_ + ")";
    // The program folder comes from the application object when one exists, else from the folder
    // of programPath_; the user guide path is that folder plus "/help/" and the guide's file name.
    const QString programFolder = QCoreApplication::instance() ? QCoreApplication::applicationDirPath()
                                                               : QFileInfo(programPath_).absolutePath();
    emit writeVersion(appAlias_, appVersion_, appMinVersion_, displayName,
                      programFolder + "/help/" + appUserGuideFileName_);
    emit writeProgress(QStringLiteral("end_progress"));
    return 0;
}

int AppBase::commandDefaults()
{
    // Like help: an empty progress pair and the result 1.
    emptyProgress();
    return 1;
}

int AppBase::testGroup(const QString&, QString& message)
{
    // Reached for any group a derived layer does not handle; it reports an error and fails.
    message = QStringLiteral("Group is undefined, there is a problem with the bridge, please report this problem to "
                             "Corvanta Support.");
    emit writeError(QStringLiteral("Group Undefined"), message);
    return 1;
}

namespace {
// Shared prefix of the loaders' "Not defined" errors; the parameter key is appended.
const QString kUndefinedMethod = QStringLiteral("Tried to call undefined method: ");
}

int AppBase::loadList(const QString& key)
{
    // Each base loader only reports an error and fails; a derived layer overrides the list types
    // it supports.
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
    // Code 2 sends nothing, 3 only a start, and any other code a start with total 0 and an end
    // passed -1.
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
    // Code 0 runs the real command; every other code sends a fixed failure response and is
    // returned as the result.
    if (code == 0) {
        message.clear();
        return commandParams(message);
    }
    // Code 1 adds the connection warning and a missing "dsn" report only when a paramkey is set;
    // code 4 warns about the group or the paramkey, and other codes add nothing.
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
    // Code 0 plays a successful test and 1 a failed one, each inside its own start and end; other
    // codes get the standard response.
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
    // A fixed script for code 0: ten progress steps inside one start and end.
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
    // The total 10 matches the ten entries of steps; changing the list needs this number changed
    // with it.
    emit writeProgress(QStringLiteral("start_progress"), 10);
    for (const char* step : steps)
        emit writeProgressIncrement(QString::fromLatin1(step));
    emit writeProgress(QStringLiteral("end_progress"));
    return 0;
}

int AppBase::validateVersion(int code)
{
    // Code 0 runs the real version command; 1 only starts progress with total 1, 2 sends nothing
    // and other codes send an empty pair.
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
    // Only the standard response, whatever the code; the code itself is the result.
    standardValidationResponse(code, progress);
    return code;
}
