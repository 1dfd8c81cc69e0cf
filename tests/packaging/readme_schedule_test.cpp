/*
 * Checks the README's export script and its systemd units.
 * ExportScriptRunsTheProgramWithItsSettings takes the ```sh blocks named by absolute paths and
 * points the settings' folders and password file into a scratch folder. It rewrites the script's
 * settings, program and lock paths to scratch copies and runs the script twice, once without and
 * once with a credential directory. Each run must succeed and print progress, and afterwards the
 * status files and a single log recording both password sources are checked. SystemdUnitsVerify
 * writes the ```ini .service and .timer blocks to a scratch folder and passes each timer, with the
 * unit it names, to systemd-analyze verify.
 */
#include "process.h"
#include "readme_blocks.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>

using packaging::FencedBlock;
using packaging::Finished;
using packaging::haveTool;
using packaging::namedBlocks;
using packaging::run;

namespace {

// The script must name these paths verbatim, since the test locates and replaces them as plain
// text.
const QString ConfPath = QStringLiteral("/etc/ardentis-extractor/export.conf");
const QString ScriptPath = QStringLiteral("/usr/local/sbin/ardentis-export");
const QString InstalledProgram = QStringLiteral("/usr/bin/ardentis-extractor");
const QString LockPath = QStringLiteral("/run/lock/ardentis-extractor.lock");

// Returns the text of the first block whose name equals the path exactly, or an empty string when
// there is none.
QString blockNamed(const QList<FencedBlock>& blocks, const QString& name)
{
    for (const FencedBlock& block : blocks)
        if (block.name == name)
            return block.text;
    return {};
}

// Closing first flushes the text. Then, if asked, owner execute is added to the existing
// permissions so the file can be started by its path.
bool writeFile(const QString& path, const QString& text, bool executable = false)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(text.toUtf8()) < 0)
        return false;
    file.close();
    return !executable || file.setPermissions(file.permissions() | QFileDevice::ExeOwner);
}

QString settingOf(const QString& conf, const QString& key)
{
    // Reads a shell-style KEY=value with nothing between the key and '='. Only whitespace is
    // trimmed, so quotes written around the value stay in the result.
    const auto match = QRegularExpression(QStringLiteral("^%1=(.*)$").arg(key), QRegularExpression::MultilineOption)
                           .match(conf);
    return match.hasMatch() ? match.captured(1).trimmed() : QString();
}

QString readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromLatin1(file.readAll()) : QString();
}

// The settings file and the script of the README, run as written with the real program in place of the
// installed one and scratch folders in place of the school's, once as cron starts it (the password from
// the password file) and once as systemd does (from the credential). --validate=0 makes the program
// answer the run with its fixed interface check, so no database is needed, while the options, the
// password sources, the log and the status files are the real ones.
TEST(ReadmeSchedule, ExportScriptRunsTheProgramWithItsSettings)
{
    // Collects every sh block whose name is an absolute path, so the settings file and the script
    // come from one list.
    const QList<FencedBlock> blocks = namedBlocks(packaging::readme(), QStringLiteral("sh"), QStringLiteral("/\\S+"));
    QString conf = blockNamed(blocks, ConfPath);
    QString script = blockNamed(blocks, ScriptPath);
    ASSERT_FALSE(conf.isEmpty()) << "README.md has no ```sh " << ConfPath.toStdString() << " block";
    ASSERT_FALSE(script.isEmpty()) << "README.md has no ```sh " << ScriptPath.toStdString() << " block";
    // Each path must appear, because a replace of a missing path would silently leave the
    // installed program, the real settings or the system lock in the script.
    for (const QString& path : {ConfPath, InstalledProgram, LockPath})
        ASSERT_TRUE(script.contains(path)) << "the script no longer names " << path.toStdString();

    QTemporaryDir scratch;
    const QString exportFolder = scratch.filePath(QStringLiteral("export folder"));
    const QString logFolder = scratch.filePath(QStringLiteral("log"));
    const QString passwordFile = scratch.filePath(QStringLiteral("password"));
    const QString credentials = scratch.filePath(QStringLiteral("credentials"));
    ASSERT_TRUE(writeFile(passwordFile, QStringLiteral("s3cret\n")));
    ASSERT_TRUE(QFile::setPermissions(passwordFile, QFileDevice::ReadOwner | QFileDevice::WriteOwner));
    ASSERT_TRUE(QDir().mkpath(credentials));
    // The credential directory holds dbpassword with the same text as the password file.
    ASSERT_TRUE(writeFile(credentials + QStringLiteral("/dbpassword"), QStringLiteral("s3cret\n")));
    const QString school = settingOf(conf, QStringLiteral("SCHOOL"));
    ASSERT_FALSE(school.isEmpty());
    // Each KEY=... line is rewritten as KEY='scratch path'. The single quotes keep 'export
    // folder', which contains a space, as one word when the settings are read as shell text.
    for (const auto& [key, value] : {std::pair{QStringLiteral("EXPORT_FOLDER"), exportFolder},
                                     std::pair{QStringLiteral("LOG_FOLDER"), logFolder},
                                     std::pair{QStringLiteral("PASSWORD_FILE"), passwordFile}}) {
        ASSERT_FALSE(settingOf(conf, key).isEmpty()) << "no " << key.toStdString() << " in the settings";
        conf.replace(QRegularExpression(QStringLiteral("^%1=.*$").arg(key), QRegularExpression::MultilineOption),
                     key + QStringLiteral("='") + value + QLatin1Char('\''));
    }
    // The script is pointed at the scratch settings, the built program and a scratch lock file, so
    // neither run reads the system settings or takes the system lock.
    script.replace(ConfPath, scratch.filePath(QStringLiteral("export.conf")));
    script.replace(InstalledProgram, QStringLiteral(ARDENTIS_BINARY));
    script.replace(LockPath, scratch.filePath(QStringLiteral("lock")));
    ASSERT_TRUE(writeFile(scratch.filePath(QStringLiteral("export.conf")), conf));
    ASSERT_TRUE(writeFile(scratch.filePath(QStringLiteral("ardentis-export")), script, true));

    // The cron run has no credential directory, so the password can come only from PASSWORD_FILE.
    // The systemd run adds CREDENTIALS_DIRECTORY, the variable systemd sets for a service's
    // credentials.
    QProcessEnvironment cron = QProcessEnvironment::systemEnvironment();
    cron.remove(QStringLiteral("CREDENTIALS_DIRECTORY"));
    QProcessEnvironment systemd = cron;
    systemd.insert(QStringLiteral("CREDENTIALS_DIRECTORY"), credentials);
    for (const QProcessEnvironment& environment : {cron, systemd}) {
        const Finished finished =
            run(scratch.filePath(QStringLiteral("ardentis-export")), {QStringLiteral("--validate=0")}, environment);
        ASSERT_TRUE(finished.ran) << finished.describe().toStdString();
        EXPECT_EQ(finished.exitCode, 0) << finished.describe().toStdString();
        // Each run must print a 'start_progress' line with the value 10 on stdout.
        EXPECT_TRUE(QString::fromUtf8(finished.out).contains(QStringLiteral("start_progress\t10\n")))
            << finished.describe().toStdString();
    }

    // Both runs wrote into the same export folder, so these checks see the files as the second run
    // left them.
    const QString status = readAll(QDir(exportFolder).filePath(QStringLiteral("Data ExtractorStatus.tmp")));
    EXPECT_TRUE(status.endsWith(QStringLiteral("\tSucceeded\tSucceeded\r\n"))) << status.toStdString();
    EXPECT_TRUE(QFileInfo::exists(QDir(exportFolder).filePath(QStringLiteral("finished_bridge.tmp"))));
    // BridgeStatus.tmp must carry an 'Extract Running' field.
    EXPECT_TRUE(readAll(QDir(exportFolder).filePath(QStringLiteral("BridgeStatus.tmp"))).contains(QStringLiteral("\tExtract Running")));
    // The log name the README tells administrators to look for.
    const QStringList files = QDir(logFolder).entryList(QDir::Files);
    const QRegularExpression logName(QStringLiteral("^Ardentis--%1-\\d{4}-\\d{2}-\\d{2}\\.log$")
                                         .arg(QRegularExpression::escape(school)));
    // Exactly one name may match: both runs of the day must have written to the same log, which is
    // why that log can show both password notes below.
    EXPECT_EQ(files.filter(logName).size(), 1) << files.join(QLatin1Char(' ')).toStdString();
    // The two runs took the password from the file and from the credential.
    const QString log = files.isEmpty() ? QString() : readAll(QDir(logFolder).filePath(files.front()));
    EXPECT_TRUE(log.contains(QStringLiteral("pwdfile is internal only.\r\n")));
    EXPECT_TRUE(log.contains(QStringLiteral("pwdcred is internal only.\r\n")));
}

// The unit files of the README as systemd itself reads them. The only complaint allowed is that the
// script the service starts is not installed on this machine.
TEST(ReadmeSchedule, SystemdUnitsVerify)
{
    // Without systemd-analyze the units cannot be verified, so the test is skipped rather than
    // failed.
    if (!haveTool(QStringLiteral("systemd-analyze")))
        GTEST_SKIP() << "needs systemd-analyze";
    const QList<FencedBlock> units =
        namedBlocks(packaging::readme(), QStringLiteral("ini"), QStringLiteral("[\\w@.-]+\\.(?:service|timer)"));
    QTemporaryDir scratch;
    QStringList toVerify;
    int services = 0;
    for (const FencedBlock& unit : units) {
        // Every unit is written under its own name, so a timer's Unit= resolves to a service file
        // in the same folder.
        ASSERT_TRUE(writeFile(scratch.filePath(unit.name), unit.text));
        // Services are only counted here. A service reaches the verify list only when a timer
        // names it.
        if (!unit.name.endsWith(QLatin1String(".timer"))) {
            ++services;
            continue;
        }
        toVerify << scratch.filePath(unit.name);
        // Takes the first Unit= line of the timer and uses its value as a file name in the scratch
        // folder, for example 'Unit=ardentis-export.service'.
        const auto started = QRegularExpression(QStringLiteral("^Unit=(\\S+)$"), QRegularExpression::MultilineOption)
                                 .match(unit.text);
        ASSERT_TRUE(started.hasMatch()) << unit.name.toStdString() << " names no Unit=";
        toVerify << scratch.filePath(started.captured(1));
    }
    ASSERT_GE(services, 1) << "README.md has no ```ini <name>.service block";
    // Two entries mean at least one timer plus the unit it starts.
    ASSERT_GE(toVerify.size(), 2) << "README.md has no ```ini <name>.timer block";

    const Finished verified =
        run(QStringLiteral("systemd-analyze"), QStringList{QStringLiteral("verify"), QStringLiteral("--man=no")} + toVerify);
    // The exit status is not checked. The run is expected to report the uninstalled script, so
    // only the lines that remain after filtering decide the result.
    ASSERT_TRUE(verified.ran) << verified.describe().toStdString();
    QStringList complaints;
    const QString scriptMissing = QStringLiteral("Command %1 is not executable").arg(ScriptPath);
    // stderr and stdout are read together, line by line, and only the complaint about the script's
    // path is dropped.
    for (const QString& line : QString::fromUtf8(verified.err + verified.out).split(QLatin1Char('\n'), Qt::SkipEmptyParts))
        if (!line.contains(scriptMissing))
            complaints << line;
    EXPECT_TRUE(complaints.isEmpty()) << complaints.join(QLatin1Char('\n')).toStdString();
}

} // namespace
