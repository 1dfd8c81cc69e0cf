/*
 * Tests KQConfig::runDefaults, which takes or searches for a config XML file and reports each
 * school element through a DefaultsReport, along with resolveAppDataPath and commonAppDataFolder.
 * RecordingReport turns each callback into one "kind|value|value" string, so a test checks the
 * whole sequence of callbacks, order included, against one list. Each test works inside its own
 * temporary folder.
 */
#include "app/KQConfig.h"

#include <QDir>
#include <QDomElement>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Every log callback must name this method; RecordingReport checks it on each call.
const QString Method = QStringLiteral("SISConfig::commandDefaults");

class RecordingReport : public KQConfig::DefaultsReport {
public:
    void log(int level, const QString& message, const QString& method) override
    {
        EXPECT_EQ(method, Method);
        events << QStringLiteral("log|%1|%2").arg(level).arg(message);
    }
    void progress(const QString& type, int total) override
    {
        events << QStringLiteral("progress|%1|%2").arg(type).arg(total);
    }
    void setting(const QString& type, int total) override
    {
        events << QStringLiteral("setting|%1|%2").arg(type).arg(total);
    }
    void schoolSettings(const QDomElement& school) override
    {
        QStringList lines;
        // The settings of one school are joined into a single event, so their order is checked as
        // well.
        for (const KQConfig::Setting& s : KQConfig::schoolSettings(school))
            lines << s.group + "/" + s.key + "=" + s.value;
        events << QStringLiteral("school|") + lines.join(QLatin1Char(' '));
    }

    QStringList events;
};

void writeFile(const QString& path, const QByteArray& content)
{
    // Parent folders are created first because several tests write into subfolders that do not
    // exist yet.
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    // An ASSERT in a void helper leaves only this helper, not the calling test.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
    file.write(content);
}

// The second school sits inside a Group element and still counts, giving a progress total of 2.
// The Other attribute never appears in the settings, and missing attributes give empty values.
const QByteArray TwoSchools = R"(<?xml version="1.0"?>
<KQSchoolConfFile>
  <KQSchoolConf SISImportFolder="/srv/import/north" SISDSN="ArdentisDSN" SISUserName="reader"
                SISPassword="0A1B2C" SISSchoolDistrict="D7" SchoolNumber="0123" Other="ignored"/>
  <Group><KQSchoolConf SISDSN="Second"/></Group>
</KQSchoolConfFile>
)";

class KQConfigTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }

    QString path(const QString& relative) const { return dir.filePath(relative); }

    int run(const QString& pathOption, const QString& appDataPath)
    {
        return KQConfig::runDefaults(pathOption, appDataPath, report);
    }

    QTemporaryDir dir;
    RecordingReport report;
};

TEST_F(KQConfigTest, TwoSchoolsGiveTheirSettingsInOrder)
{
    const QString file = path("KQConfig.xml");
    writeFile(file, TwoSchools);
    // A path option is used directly, so the empty app data path is never searched; 0 means
    // success.
    EXPECT_EQ(run(file, QString()), 0);
    // The path line comes first at level 8. Then start_progress carries the school count, and each
    // school is framed by start_setting and end_setting; the marker events carry -1.
    const QStringList expected = {
        "log|8|Path to KQConfig.xml: " + file,
        "progress|start_progress|2",
        "setting|start_setting|-1",
        "school|default/path=/srv/import/north connection/dsn=ArdentisDSN connection/user=reader "
        "connection/pwdencode=0A1B2C school/district=D7 school/school=0123",
        "setting|end_setting|-1",
        "setting|start_setting|-1",
        "school|default/path= connection/dsn=Second connection/user= connection/pwdencode= school/district= "
        "school/school=",
        "setting|end_setting|-1",
        "progress|end_progress|-1",
    };
    EXPECT_EQ(report.events, expected);
}

TEST_F(KQConfigTest, UnusableFilesFailWithClosedProgress)
{
    struct Case {
        const char* what;
        const char* content; // null: no file is written at the path
        QString entry;
        // Parse failures are logged before start_progress, while an open failure is logged after
        // it.
        bool entryBeforeProgress;
    };
    const Case cases[] = {
        {"other root", "<Settings><KQSchoolConf SISDSN='x'/></Settings>",
         "log|8|The file is not a valid KQConfig.xml file.  May be empty.", true},
        {"empty file", "", "log|8|XML parse error at line 1, column 0: ", true},
        {"malformed", "<KQSchoolConfFile>\n<KQSchoolConf SISDSN='x'>\n</KQSchoolConfFile>",
         "log|8|XML parse error at line 3, column ", true},
        {"missing file", nullptr, "log|4|Could not open: ", false},
    };
    int index = 0;
    for (const Case& c : cases) {
        report.events.clear();
        // Each case gets its own folder, so the missing-file case really finds no file.
        const QString file = path(QStringLiteral("case%1/KQConfig.xml").arg(index++));
        if (c.content)
            writeFile(file, c.content);
        EXPECT_EQ(run(file, QString()), 1) << c.what;
        // The ASSERT stops the test here, so the indexing below stays inside the four events.
        ASSERT_EQ(report.events.size(), 4) << c.what << "\n" << report.events.join('\n').toStdString();
        EXPECT_EQ(report.events[0], "log|8|Path to KQConfig.xml: " + file) << c.what;
        const int entryAt = c.entryBeforeProgress ? 1 : 2;
        const int startAt = c.entryBeforeProgress ? 2 : 1;
        // A prefix is compared because parse messages go on with text that is not fixed here.
        EXPECT_TRUE(report.events[entryAt].startsWith(c.entry)) << c.what << ": " << report.events[entryAt].toStdString();
        // An unusable file reports a total of 0 schools.
        EXPECT_EQ(report.events[startAt], "progress|start_progress|0") << c.what;
        EXPECT_EQ(report.events[3], "progress|end_progress|-1") << c.what;
    }
}

TEST_F(KQConfigTest, FolderInPlaceOfTheFileCannotBeOpened)
{
    const QString folder = path("KQConfig.xml");
    // A folder standing where the file should be fails like a missing file: level 4, return 1.
    ASSERT_TRUE(QDir().mkpath(folder));
    EXPECT_EQ(run(folder, QString()), 1);
    EXPECT_TRUE(report.events.contains("log|4|Could not open: " + folder));
}

TEST_F(KQConfigTest, SearchFindsTheFileInTheBridgeFolderFirst)
{
    writeFile(path("Kestrelon/Ardentis/KQConfig.xml"), TwoSchools);
    writeFile(path("Kestrelon/Another/KQConfig.xml"), "<Broken");
    // Without a path option the search starts in the app data folder, and a file there wins, so
    // the broken sibling file is never read.
    EXPECT_EQ(run(QString(), path("Kestrelon/Ardentis")), 0);
    EXPECT_EQ(report.events.first(), "log|8|Path to KQConfig.xml: " + path("Kestrelon/Ardentis/KQConfig.xml"));
}

TEST_F(KQConfigTest, SearchClimbsToKestrelonAndTakesTheFirstSubfolderHoldingTheFile)
{
    QDir().mkpath(path("Kestrelon/Ardentis"));
    QDir().mkpath(path("Kestrelon/Alpha"));
    // The starting folder and the first sibling hold no file. The search settles on the first
    // subfolder holding the file and stops, so the broken file in the later folder is never
    // parsed.
    writeFile(path("Kestrelon/Other/KQConfig.xml"), TwoSchools);
    writeFile(path("Kestrelon/Zulu/KQConfig.xml"), "<Broken");
    EXPECT_EQ(run(QString(), path("Kestrelon/Ardentis")), 0);
    EXPECT_EQ(report.events.first(), "log|8|Path to KQConfig.xml: " + path("Kestrelon/Other/KQConfig.xml"));
}

TEST_F(KQConfigTest, SearchWithoutAnyFileNamesTheLastFolderEntered)
{
    QDir().mkpath(path("Kestrelon/Ardentis"));
    QDir().mkpath(path("Kestrelon/Beta"));
    // With no file anywhere, the reported path is the last subfolder tried. The failure then
    // appears as an open error at level 4 after start_progress.
    EXPECT_EQ(run(QString(), path("Kestrelon/Ardentis")), 1);
    const QString expected = path("Kestrelon/Beta/KQConfig.xml");
    EXPECT_EQ(report.events,
              (QStringList{"log|8|Path to KQConfig.xml: " + expected, "progress|start_progress|0",
                           "log|4|Could not open: " + expected, "progress|end_progress|-1"}));
}

TEST_F(KQConfigTest, SearchFailsAtTheRootWithoutKestrelon)
{
    // Climbing to the root without finding the expected top folder logs "Cannot find AppDataPath:
    // /" between the progress markers, and no path line is written.
    EXPECT_EQ(run(QString(), path("missing/appdata")), 1);
    EXPECT_EQ(report.events, (QStringList{"progress|start_progress|0", "log|8|Cannot find AppDataPath: /",
                                          "progress|end_progress|-1"}));
}

TEST_F(KQConfigTest, AppDataPathEntries)
{
    const QString base = dir.path();
    struct Case {
        QString oldShortName;
        QString base;
        QString path;
        int level;
        QString message;
    };
    // A short name appends the top folder and that name at level 7. An empty short name gives the
    // top folder with a trailing slash at level 3. A missing or empty base comes back unchanged at
    // level 4.
    const Case cases[] = {
        {"Ardentis", base, base + "/Kestrelon/Ardentis", 7, "appPath: " + base + "/Kestrelon/Ardentis"},
        {"", base, base + "/Kestrelon/", 3,
         "oldShortName_ not defined, please set in ApplicationBase, will try from base appPath folder"},
        {"Ardentis", base + "/absent", base + "/absent", 4, "appPath: " + base + "/absent doesn't exist or is blank"},
        {"Ardentis", "", "", 4, "appPath:  doesn't exist or is blank"},
    };
    for (const Case& c : cases) {
        const KQConfig::AppDataPath result = KQConfig::resolveAppDataPath(c.oldShortName, c.base);
        EXPECT_EQ(result.path, c.path);
        EXPECT_EQ(result.level, c.level);
        EXPECT_EQ(result.message, c.message);
    }
    // Resolving only computes a path; this checks that no folder was created.
    EXPECT_FALSE(QDir(base + "/Kestrelon").exists()) << "resolving creates nothing";
}

TEST_F(KQConfigTest, CommonAppDataFolderCanBeOverridden)
{
    // The previous value is saved so the test can restore it; isNull tells an unset variable from
    // an empty one.
    const QByteArray previous = qgetenv(KQConfig::AppDataEnvironmentVariable);
    qputenv(KQConfig::AppDataEnvironmentVariable, dir.path().toUtf8());
    EXPECT_EQ(KQConfig::commonAppDataFolder(), dir.path());
    qunsetenv(KQConfig::AppDataEnvironmentVariable);
    // Without the variable the folder is the fixed /var/lib.
    EXPECT_EQ(KQConfig::commonAppDataFolder(), QStringLiteral("/var/lib"));
    if (!previous.isNull())
        qputenv(KQConfig::AppDataEnvironmentVariable, previous);
}

} // namespace
