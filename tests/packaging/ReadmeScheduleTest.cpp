/*
 * Runs the README's settings file and cron lines with the built program. The ```ini block named by
 * the settings path has its path and logpath moved into a scratch folder and gains a pwdfile line.
 * In the ```crontab block, NAME=value lines extend the environment. Every other non-comment line
 * is checked for its user and program, rewritten to call the built program on the scratch settings
 * with --validate=0, and run through /bin/sh. Afterwards the status files, the log's name and the
 * log's text are checked.
 */
#include "Process.h"
#include "ReadmeBlocks.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>

using packaging::FencedBlock;
using packaging::Finished;
using packaging::namedBlocks;
using packaging::run;

namespace {

// These are the paths the README names; the block info strings and the cron command must use them
// verbatim.
const QString SettingsPath = QStringLiteral("/etc/ardentis-extractor/12.conf");
const QString CronPath = QStringLiteral("/etc/cron.d/ardentis-extractor");
const QString InstalledProgram = QStringLiteral("/usr/bin/ardentis-extractor");

// Returns the text of the first block of that language whose name is exactly the given path, or an
// empty string when the README has none. The name is escaped because namedBlocks takes a pattern.
QString blockNamed(const QString& language, const QString& name)
{
    for (const FencedBlock& block : namedBlocks(packaging::readme(), language, QRegularExpression::escape(name)))
        return block.text;
    return {};
}

bool writeFile(const QString& path, const QString& text)
{
    QFile file(path);
    // A failed write returns -1; writing an empty text still counts as success.
    return file.open(QIODevice::WriteOnly) && file.write(text.toUtf8()) >= 0;
}

QString readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromLatin1(file.readAll()) : QString();
}

// The value of "key = value" in a settings text.
QString settingOf(const QString& settings, const QString& key)
{
    // The key is inserted as a pattern, and only the first line starting with it counts. Spaces
    // are allowed around '=', so 'logpath = /var/log/x' gives '/var/log/x'.
    const auto match = QRegularExpression(QStringLiteral("^%1\\s*=\\s*(.*)$").arg(key), QRegularExpression::MultilineOption)
                           .match(settings);
    return match.hasMatch() ? match.captured(1).trimmed() : QString();
}

} // namespace

// The README's settings file and cron lines, run as written with the real program in place of the
// installed one and scratch folders in place of the school's. --validate=0 makes the program answer the
// run with its fixed interface check, so no database is needed, while the settings file, the password
// file, the log and the status files are the real ones.
TEST(ReadmeSchedule, SettingsFileAndCronLinesRunTheProgram)
{
    QString settings = blockNamed(QStringLiteral("ini"), SettingsPath);
    const QString crontab = blockNamed(QStringLiteral("crontab"), CronPath);
    ASSERT_FALSE(settings.isEmpty()) << "README.md has no ```ini " << SettingsPath.toStdString() << " block";
    ASSERT_FALSE(crontab.isEmpty()) << "README.md has no ```crontab " << CronPath.toStdString() << " block";
    const QString school = settingOf(settings, QStringLiteral("school"));
    // The school is needed later to predict the log file's name.
    ASSERT_FALSE(school.isEmpty());

    QTemporaryDir scratch;
    const QString exportFolder = scratch.filePath(QStringLiteral("export folder"));
    const QString logFolder = scratch.filePath(QStringLiteral("log"));
    const QString passwordFile = scratch.filePath(QStringLiteral("12.password"));
    ASSERT_TRUE(writeFile(passwordFile, QStringLiteral("s3cret\n")));
    ASSERT_TRUE(QFile::setPermissions(passwordFile, QFileDevice::ReadOwner | QFileDevice::WriteOwner));
    // Each key must already be in the settings; otherwise the replace below would change nothing
    // and the README's own folder would stay in place.
    for (const auto& [key, value] : {std::pair{QStringLiteral("path"), exportFolder}, std::pair{QStringLiteral("logpath"), logFolder}}) {
        ASSERT_FALSE(settingOf(settings, key).isEmpty()) << "no " << key.toStdString() << " in the settings";
        settings.replace(QRegularExpression(QStringLiteral("^%1\\s*=.*$").arg(key), QRegularExpression::MultilineOption),
                         key + QStringLiteral(" = ") + value);
    }
    // As the README says for cron: the program reads the password file itself.
    settings += QStringLiteral("pwdfile = ") + passwordFile + QLatin1Char('\n');
    // The settings block ends with a newline, because its closing fence starts a line, so the
    // appended pwdfile entry sits on a line of its own in the file written here.
    const QString settingsFile = scratch.filePath(QStringLiteral("12.conf"));
    ASSERT_TRUE(writeFile(settingsFile, settings));

    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Dropping CREDENTIALS_DIRECTORY leaves the password file as the only password source named
    // for these runs.
    environment.remove(QStringLiteral("CREDENTIALS_DIRECTORY"));
    int entries = 0;
    for (const QString& line : crontab.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        if (line.startsWith(QLatin1Char('#')))
            continue;
        // NAME=value lines set variables for the lines after them, as in a cron file. A later
        // assignment to the same name overrides an earlier one.
        const auto assignment = QRegularExpression(QStringLiteral("^(\\w+)=(.*)$")).match(line);
        if (assignment.hasMatch()) {
            environment.insert(assignment.captured(1), assignment.captured(2));
            continue;
        }
        QStringList fields = line.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
        // A cron.d line has five time fields, then the user, then the command. A line such as '0 6
        // * * 1-5 ardentis /usr/bin/ardentis-extractor --settings=...' splits with the user at
        // index 5 and the command starting at index 6.
        ASSERT_GE(fields.size(), 7) << line.toStdString();
        EXPECT_EQ(fields[5], QStringLiteral("ardentis")) << line.toStdString();
        // Joining with single spaces folds any run of blanks inside the command.
        QString command = fields.mid(6).join(QLatin1Char(' '));
        ASSERT_TRUE(command.startsWith(InstalledProgram + QLatin1Char(' '))) << command.toStdString();
        ASSERT_TRUE(command.contains(QStringLiteral("--settings=") + SettingsPath)) << command.toStdString();
        command.replace(InstalledProgram, QStringLiteral(ARDENTIS_BINARY));
        // The scratch path is single-quoted for the shell. Next, the redirect is swapped for
        // --validate=0, so the program gets the check option and its output is captured instead of
        // discarded.
        command.replace(SettingsPath, QStringLiteral("'") + settingsFile + QLatin1Char('\''));
        command.replace(QStringLiteral(">/dev/null"), QStringLiteral("--validate=0"));
        ++entries;

        // sh -c reads the command as cron's shell would, quotes included.
        const Finished finished = run(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), command}, environment);
        ASSERT_TRUE(finished.ran) << finished.describe().toStdString();
        EXPECT_EQ(finished.exitCode, 0) << command.toStdString() << "\n" << finished.describe().toStdString();
    }
    // There must be exactly two schedule lines, and after all assignments the crontab must leave
    // ARDENTIS_LOCK_WAIT at 3600.
    EXPECT_EQ(entries, 2);
    EXPECT_EQ(environment.value(QStringLiteral("ARDENTIS_LOCK_WAIT")), QStringLiteral("3600"));

    const QString status = readAll(QDir(exportFolder).filePath(QStringLiteral("Data ExtractorStatus.tmp")));
    // Both runs use the same export folder; the status line must end in two Succeeded fields and
    // CRLF.
    EXPECT_TRUE(status.endsWith(QStringLiteral("\tSucceeded\tSucceeded\r\n"))) << status.toStdString();
    EXPECT_TRUE(QFileInfo::exists(QDir(exportFolder).filePath(QStringLiteral("finished_bridge.tmp"))));
    // The log name the README tells administrators to look for, with the school of the settings.
    const QStringList files = QDir(logFolder).entryList(QDir::Files);
    // The school is escaped because it goes into a pattern; the date only needs the YYYY-MM-DD
    // shape. For school 12 the log would be 'Ardentis--12-2024-03-14.log'.
    const QRegularExpression logName(QStringLiteral("^Ardentis--%1-\\d{4}-\\d{2}-\\d{2}\\.log$")
                                         .arg(QRegularExpression::escape(school)));
    EXPECT_EQ(files.filter(logName).size(), 1) << files.join(QLatin1Char(' ')).toStdString();
    // files.front() is the log whenever the count above is one and the folder holds nothing else.
    const QString log = files.isEmpty() ? QString() : readAll(QDir(logFolder).filePath(files.front()));
    EXPECT_TRUE(log.contains(QStringLiteral("pwdfile is internal only.\r\n")));
    // The text of the password file must not reach the log.
    EXPECT_FALSE(log.contains(QStringLiteral("s3cret")));
}
