/*
 * Defines this bridge to the host. The constructor sets the identity fields and builds the
 * parameter table. The host's test and list queries go to the task object, and the results come
 * back as writeTest, writeList or writeWarning signals. The connection values dsn, user and pwd
 * are read from the current parameter values on each query, so they must be set before the host
 * asks. Each school element from the configuration file also becomes setting lines here.
 */
#include "app/BridgeBase.h"

#include "app/BridgeTaskBase.h"
#include "app/HostList.h"

#include <QDomElement>

// Ownership of the task object passes to SISConfig through the move. The identity fields are
// assigned before setAppInfo and addBridgeParams are called.
BridgeBase::BridgeBase(std::unique_ptr<BridgeTaskBase> task, QObject* parent) : SISConfig(std::move(task), parent)
{
    appTitle_ = QStringLiteral("Corvanta Data Extractor for Ardentis");
    appType_ = QStringLiteral("Data Extractor");
    appShortName_ = QStringLiteral("Ardentis");
    oldShortName_ = QStringLiteral("Ardentis");
    appVersion_ = QStringLiteral("2.2.1.2");
    appMinVersion_ = QStringLiteral("2.01.0057");
    appAlias_ = QStringLiteral("ardentis");
    appUserGuideFileName_ = QStringLiteral("ArdentisGuide.pdf");
    appFinishedFile_ = QStringLiteral("finished_bridge.tmp");
    setAppInfo();
    addBridgeParams();
}

BridgeBase::~BridgeBase() = default;

// Parameters fall into two groups, connection and school. Header and label entries only lay out
// the page, while edit, password, school_list and flag entries carry values. The school group and
// the schema test are both declared dependent on the connection group.
void BridgeBase::addBridgeParams()
{
    const QString connection = QStringLiteral("connection");
    const QString school = QStringLiteral("school");
    addParam(connection, "dsnheader", "Data Source Name and Login Information", "header", QString());
    addParam(connection, "dsnlabel",
             "Please enter the Data Source Name of the ODBC Data Source that you set up to connect to the Ardentis "
             "Database",
             "label", QString());
    addParam(connection, "dsn", "ODBC DSN", "edit", "Name of DSN from existing Data Source");
    addParam(connection, "user", "Username", "edit", "Username corresponding to ODBC DSN");
    addParam(connection, "pwdencode", "Password", "password", "Password  corresponding to ODBC DSN");
    addParam(school, "schoolheader", "School Information", "header", QString());
    addParam(school, "schoollabel", "Please select the School:", "label", QString());
    addParam(school, "school", "School", "school_list", "Choose the School or Building number for your school");
    addParam(school, "filterheader", "Filter Configuration", "header", QString());
    addParam(school, "filterlabel",
             "You can remove the types of data that are exported from Ardentis by selecting the checkboxes below",
             "label", QString());
    addParam(school, "filterconduct", "Conduct", "flag", "Filter Conduct Information");
    addParam(school, "filterhealthhist", "Medical History", "flag", "Filter Medical History");
    addParam(school, "filterhealthcond", "Med Conditions", "flag", "Filter Medical Conditions");

    addCommandRequirement(connection, {"dsn", "user"});
    addCommandRequirement(connection, {"dsn", "user", "pwd", "pwdencode"});
    addCommandRequirement(school, {"school"});
    addCommandDependency(school, connection);
    // The schema test needs a connection only; it has no page of parameters of its own.
    addCommandDependency(QStringLiteral("schema"), connection);
    addSchedulingOptions();
    // The entry names the constructor as its method because addBridgeParams is called only from
    // there.
    emit writeLog(8, QStringLiteral("School Params set."), QStringLiteral("BridgeBase::BridgeBase"));
}

// Each call first emits one progress increment, even for a group handed on to AppBase. For the
// three groups handled here, writeTest reports success or fail with the group and message. The
// return is 0 when valid and 1 otherwise: a failed connection test gives "fail", "connection",
// "Connection Failed." and 1.
int BridgeBase::testGroup(const QString& group, QString& message)
{
    emit writeProgressIncrement(QStringLiteral("Beginning test..."));
    const QString dsn = value(QStringLiteral("dsn"));
    const QString user = value(QStringLiteral("user"));
    const QString pwd = value(QStringLiteral("pwd"));
    bool valid = false;
    if (group == QLatin1String("connection")) {
        valid = task().ValidateConnection(dsn, user, pwd);
        message = valid ? QStringLiteral("Connection Successful.") : QStringLiteral("Connection Failed.");
    } else if (group == QLatin1String("school")) {
        valid = task().ValidateSchool(dsn, user, pwd, value(QStringLiteral("school")));
        message = valid ? QStringLiteral("School Validated.") : QStringLiteral("School Not Valid.");
    } else if (group == QLatin1String("schema")) {
        // CheckSchema fills the message itself. The base task leaves the message as it was passed
        // and returns false.
        valid = task().CheckSchema(dsn, user, pwd, values(), message);
    } else {
        // An unknown group returns AppBase's result, and no writeTest is emitted here.
        return AppBase::testGroup(group, message);
    }
    emit writeTest(valid ? QStringLiteral("success") : QStringLiteral("fail"), group, message);
    return valid ? 0 : 1;
}

// The schools are fetched with the current dsn, user and pwd values. The key is passed through
// unchanged to each list line.
int BridgeBase::loadSchoolList(const QString& key)
{
    HostList schools;
    if (!task().LoadSchoolList(schools, value(QStringLiteral("dsn")), value(QStringLiteral("user")),
                               value(QStringLiteral("pwd")))) {
        emit writeWarning(QStringLiteral("Loading Schools Failed"),
                          QStringLiteral("Loading Schools failed.  Consult the logs to discover what the problem is."));
        return 1;
    }
    // Items come in HostList's ascending UTF-8 byte order of keys, one per key, so the host gets
    // schools sorted by key, not by display text. An empty list still returns 0 and sends no
    // lines.
    for (const HostListItem& item : schools.items())
        emit writeList(QStringLiteral("school_list"), key, item.key, item.display, QString());
    return 0;
}

// Unlike loadSchoolList, the task receives the key and all parameter values, and the lines are
// tagged "bridgelist".
int BridgeBase::loadBridgeList(const QString& key)
{
    HostList entries;
    if (!task().LoadBridgeList(entries, key, values())) {
        emit writeWarning(QStringLiteral("paramkey"),
                          QStringLiteral("Loading Bridgelist failed.  Consult the logs to discover what the problem "
                                         "is."));
        return 1;
    }
    for (const HostListItem& item : entries.items())
        emit writeList(QStringLiteral("bridgelist"), key, item.key, item.display, QString());
    return 0;
}

// Each row maps one attribute of a KQSchoolConf element to the group and key of a parameter. One
// setting increment is emitted per row in table order, six in all. An attribute the element lacks
// gives an empty value, since QDomElement::attribute defaults to an empty string.
void BridgeBase::writeSchoolSettings(const QDomElement& element)
{
    static const struct {
        const char* attribute;
        const char* group;
        const char* key;
    } settings[] = {
        {"SISImportFolder", "default", "path"},   {"SISDSN", "connection", "dsn"},
        {"SISUserName", "connection", "user"},    {"SISPassword", "connection", "pwdencode"},
        {"SISSchoolDistrict", "school", "district"}, {"SchoolNumber", "school", "school"},
    };
    for (const auto& s : settings)
        emit writeSettingIncrement(QStringLiteral("setting"), QString::fromLatin1(s.group),
                                   QString::fromLatin1(s.key), element.attribute(QString::fromLatin1(s.attribute)));
}
