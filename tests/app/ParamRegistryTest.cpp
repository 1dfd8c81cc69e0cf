// Parameter registration and requirement checks, observed through the application's signals.
#include "app/AppBase.h"

#include <QList>
#include <QPair>

#include <gtest/gtest.h>

namespace {
// Signal emissions in arrival order; missing and warning entries are kept as "key|message" so one
// list comparison checks both parts.
struct Recorded {
    QList<QPair<int, QString>> logs;
    QStringList missing;
    QStringList warnings;
};

class RegistryTest : public ::testing::Test {
protected:
    // Connected before each test body runs, so even the logs that registration itself emits are
    // recorded.
    void SetUp() override
    {
        QObject::connect(&app_, &AppBase::writeLog, [this](int level, const QString& message, const QString&) {
            seen_.logs.append({level, message});
        });
        QObject::connect(&app_, &AppBase::writeMissing, [this](const QString& key, const QString& message) {
            seen_.missing.append(key + "|" + message);
        });
        QObject::connect(&app_, &AppBase::writeWarning, [this](const QString& key, const QString& message) {
            seen_.warnings.append(key + "|" + message);
        });
    }
    AppBase app_;
    Recorded seen_;
};
}

// "Sixteen chars!!!" has 16 characters and is cut to its first 15. The 14-character name is kept
// as given, and only the long one logs, at level 3.
TEST_F(RegistryTest, FlagNamesAreCutToFifteenCharacters)
{
    ParamDef* longFlag = app_.addParam("global", "f1", "Sixteen chars!!!", "flag", "");
    ParamDef* shortFlag = app_.addParam("global", "f2", "Med Conditions", "flag", "");
    ASSERT_TRUE(longFlag && shortFlag);
    EXPECT_EQ(longFlag->name, "Sixteen chars!!");
    EXPECT_EQ(shortFlag->name, "Med Conditions");
    ASSERT_EQ(seen_.logs.size(), 1);
    EXPECT_EQ(seen_.logs[0].first, 3);
    EXPECT_EQ(seen_.logs[0].second, "Parameter: f1 has a paramname that is too long: Sixteen chars!!!");
}

// A password key ending in "encode" also registers its plain key right after it ("secretencode",
// then "secret"). A password key without that ending registers only itself and logs a level 4
// notice.
TEST_F(RegistryTest, PasswordKeysRegisterTheirPlainKey)
{
    app_.addParam("global", "secretencode", "Secret", "password", "");
    app_.addParam("global", "token", "Token", "password", "");
    EXPECT_EQ(app_.registry().optionNames(), (QStringList{"secretencode", "secret", "token"}));
    ASSERT_EQ(seen_.logs.size(), 1);
    EXPECT_EQ(seen_.logs[0].first, 4);
    EXPECT_EQ(seen_.logs[0].second, "Parameter: token is a Password style parameter, but does not use 'encode' this "
                                    "means it will not be encoded.");
}

// An unknown group refuses the definition and logs at level 3, but the key is still accepted as a
// command-line option.
TEST_F(RegistryTest, UnknownGroupIsRefusedButTheKeyStaysOnTheCommandLine)
{
    EXPECT_EQ(app_.addParam("nosuch", "k", "K", "edit", ""), nullptr);
    EXPECT_TRUE(app_.registry().optionNames().contains("k"));
    EXPECT_EQ(app_.definition("k"), nullptr);
    ASSERT_EQ(seen_.logs.size(), 1);
    EXPECT_EQ(seen_.logs[0].first, 3);
}

// Registering a key again replaces its name and type in place, keeps the default it was first
// given, and adds no second entry to the group.
TEST_F(RegistryTest, UpdatingADefinitionKeepsItsDefault)
{
    app_.addParam("global", "k", "Old", "edit", "old help", "first");
    ParamDef* def = app_.addParam("global", "k", "New", "folder", "new help", "second");
    ASSERT_TRUE(def);
    EXPECT_EQ(def->name, "New");
    EXPECT_EQ(def->type, "folder");
    EXPECT_EQ(def->defaultValue, "first");
    EXPECT_EQ(app_.registry().groupDefinitions("global").size(), 1);
}

// Requirement lists added to one command are alternatives. A command with a dependency checks that
// dependency first: each failing alternative of "conn" reports its missing keys, and then "conn"
// gets one warning. The "pwd" requirement is reported under "pwdencode" with that definition's
// name, and the undefined "user" gets the generic "Missing or blank.". dsn appears once per
// alternative.
TEST_F(RegistryTest, RequirementsReportEveryMissingKeyOnce)
{
    app_.addParam("global", "dsn", "ODBC DSN", "edit", "");
    app_.addParam("global", "pwdencode", "Password", "password", "");
    app_.addCommandRequirement("conn", {"dsn", "user"});
    app_.addCommandRequirement("conn", {"dsn", "pwd"});
    app_.addCommandDependency("cmd", "");
    app_.addCommandDependency("cmd", "conn");
    app_.addCommandRequirement("cmd", {"other"});

    EXPECT_EQ(app_.checkCommandRequirements("cmd"), 1);
    // The dependency fails first; the command's own keys are not examined.
    EXPECT_EQ(seen_.missing, (QStringList{"dsn|ODBC DSN missing or blank.", "user|Missing or blank.",
                                          "dsn|ODBC DSN missing or blank.", "pwdencode|Password missing or blank."}));
    EXPECT_EQ(seen_.warnings, QStringList{"conn|Required parameter missing."});

    // Clears the recorded signals so the second check starts from nothing.
    seen_ = {};
    app_.setValue("dsn", "Sample");
    app_.setValue("pwd", "x");
    // The second alternative holds: the first one's missing key is never reported.
    EXPECT_EQ(app_.checkCommandRequirements("conn"), 0);
    EXPECT_TRUE(seen_.missing.isEmpty());
    EXPECT_TRUE(seen_.warnings.isEmpty());
    // A command with no requirements counts as satisfied.
    EXPECT_EQ(app_.checkCommandRequirements("unknown"), 0);
}
