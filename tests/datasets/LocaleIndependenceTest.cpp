// The files of an export do not depend on the machine's locale: the same export under German, French
// and a locale the machine has never heard of gives the bytes of the C locale's export, apart from
// the times of day at which the runs wrote them. The locales come from the CTest fixture "locales"
// (compiled into the build folder, reached through LOCPATH).
#include "ExportRun.h"
#include "tests/support/ProgramRun.h"

#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>

#include <gtest/gtest.h>

namespace {

const QString localesDir = QStringLiteral(TEST_LOCALES_DIR);

std::map<QString, QString> localeEnvironment(const QString& locale)
{
    return {{"LC_ALL", locale}, {"LANG", locale}, {"LOCPATH", localesDir}};
}

// How the C library of a program started under the locale writes one and a half: shows that the
// locale reaches a child at all, so that the comparison below can fail.
std::string oneAndAHalfUnder(const QString& locale)
{
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const auto& [name, value] : localeEnvironment(locale))
        env.insert(name, value);
    process.setProcessEnvironment(env);
    process.start(QStringLiteral("/usr/bin/printf"), {QStringLiteral("%.1f"), QStringLiteral("1.5")});
    process.waitForFinished(10000);
    return process.readAllStandardOutput().toStdString();
}

bool endsWith(const std::string& text, const std::string& end)
{
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// The records of the run itself (log copy, status files, run summary) hold the moment of the run;
// everything else is the export.
bool isRunRecord(const std::string& name)
{
    return program::IsRunRecord(QString::fromStdString(name));
}

// Times of day ("5:55:21") and time stamps ("20261213055521") differ from one run to the next; the
// update file carries its stamp in its name too.
std::string masked(std::string text)
{
    static const QRegularExpression time(QStringLiteral("\\b\\d{1,2}:\\d\\d:\\d\\d\\b"));
    static const QRegularExpression stamp(QStringLiteral("\\b\\d{14}\\b"));
    QString latin1 = QString::fromLatin1(text.data(), qsizetype(text.size()));
    latin1.replace(time, QStringLiteral("h:nn:ss")).replace(stamp, QStringLiteral("YYYYMMDDHHNNSS"));
    return latin1.toLatin1().toStdString();
}

std::map<std::string, std::string> exportedFiles(const ExportRun& run)
{
    std::map<std::string, std::string> files;
    for (const std::string& name : run.FileNames()) {
        if (isRunRecord(name))
            continue;
        const bool stamped = endsWith(name, ".PDE") || endsWith(name, ".PDU") || name == "SchoolConfig.xml";
        files[masked(name)] = stamped ? masked(run.FileBytes(name)) : run.FileBytes(name);
    }
    return files;
}

std::vector<std::string> namesOf(const std::map<std::string, std::string>& files)
{
    std::vector<std::string> names;
    for (const auto& entry : files)
        names.push_back(entry.first);
    return names;
}

// The first line in which two texts differ, both ways, for the failure message.
std::string firstDifference(const std::string& expected, const std::string& actual)
{
    std::size_t at = 0;
    while (at < expected.size() && at < actual.size() && expected[at] == actual[at])
        ++at;
    const std::size_t start = expected.rfind('\n', at) == std::string::npos ? 0 : expected.rfind('\n', at) + 1;
    const auto line = [start](const std::string& text) { return text.substr(start, text.find('\n', start) - start); };
    return "expected \"" + line(expected) + "\", got \"" + line(actual) + "\"";
}

} // namespace

TEST(LocaleIndependence, EveryFileIsTheSameUnderGermanFrenchAndUnknownLocales)
{
    for (const char* locale : {"de_DE.UTF-8", "fr_FR.UTF-8"})
        ASSERT_EQ(oneAndAHalfUnder(locale), "1,5") << locale << " is not compiled into " << localesDir.toStdString();

    const auto reference = ExportRun::Start({}, {}, {{"LC_ALL", "C"}, {"LANG", "C"}});
    ASSERT_EQ(reference->exitCode, 0) << reference->Tail();
    const std::map<std::string, std::string> expected = exportedFiles(*reference);
    // What the locale used to change is there to be compared: grades with decimals, the state's
    // update date with its month name, the main file's build and export dates.
    ASSERT_NE(expected.at("StudentGrades.pef").find(".5\t"), std::string::npos);
    EXPECT_TRUE(QString::fromStdString(expected.at("SchoolConfig.xml"))
                    .contains(QRegularExpression(QStringLiteral(
                        "UpdateDateValue=\"\\d\\d-(Jan|Feb|Mar|Apr|May|Jun|Jul|Aug|Sep|Oct|Nov|Dec)-\\d{4}\""))))
        << expected.at("SchoolConfig.xml");
    ASSERT_TRUE(expected.count("Update YYYYMMDDHHNNSS.PDU"));

    for (const char* locale : {"de_DE.UTF-8", "fr_FR.UTF-8", "xx_YY.UTF-8"}) {
        SCOPED_TRACE(locale);
        const auto run = ExportRun::Start({}, {}, localeEnvironment(locale));
        ASSERT_EQ(run->exitCode, 0) << run->Tail();
        const std::map<std::string, std::string> files = exportedFiles(*run);
        EXPECT_EQ(namesOf(files), namesOf(expected));
        for (const auto& [name, bytes] : expected) {
            const auto file = files.find(name);
            if (file != files.end())
                EXPECT_TRUE(file->second == bytes) << name << ": " << firstDifference(bytes, file->second);
        }
    }
}
