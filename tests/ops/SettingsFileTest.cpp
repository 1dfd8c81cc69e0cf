// A school's settings file (--settings): a scheduled run takes its settings from it, the command line
// wins over it, and a file the program cannot take whole is refused before anything is read or written.
#include "OpsCli.h"

#include <QRegularExpression>

using namespace opscli;

namespace {

// Writes text to path, then applies permissions only when some were passed; the default empty set
// leaves the mode the process umask gives. A failed open, write or permission change stops this
// helper through ASSERT_TRUE, which returns from the helper and not from the calling test.
void writeText(const QString& path, const QByteArray& text, QFileDevice::Permissions permissions = {})
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly) && file.write(text) == text.size());
    file.close();
    if (permissions)
        ASSERT_TRUE(file.setPermissions(permissions));
}

} // namespace

TEST(SettingsFile, ARunTakesItsSettingsFromTheFileAndTheCommandLineWins)
{
    QTemporaryDir dir;
    // The password file is readable and writable by its owner only.
    const QString passwordFile = dir.path() + "/12.password";
    writeText(passwordFile, "secret\n", QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    const QString settings = dir.path() + "/12.conf";
    // The settings mix CRLF and LF line endings, a comment line, a blank line, leading spaces,
    // spaces on either side of '=' and values with spaces in them ("export 12", "unused logs").
    // The run passing and writing to "export 12" shows the reader handled each of these.
    writeText(settings, ("# School 12\r\n"
                         "dsn = " + Dsn + "\r\n"
                         "user=reader\n"
                         "  pwdfile =   " + passwordFile + "\n"
                         "\n"
                         "school = 12\n"
                         "path = " + dir.path() + "/export 12\n"
                         "logpath = " + dir.path() + "/unused logs\n"
                         "metrics = " + dir.path() + "/12.prom\n").toUtf8());

    // The file sets logpath, and --logpath sets it again on the command line; the command line
    // must win.
    const Result result = RunProgram({"run", "--att", "--settings=" + settings, "--logpath=" + dir.path() + "/logs"},
                                     dir.path());
    ASSERT_EQ(result.exitCode, 0) << result.err.join('\n').toStdString();
    // The summary is read from the folder the file's path key names, so finding it here shows the
    // export folder came from the file.
    const QJsonObject summary = ReadSummary(dir.path() + "/export 12");
    EXPECT_EQ(summary["school"].toString(), "12");
    EXPECT_EQ(summary["dsn"].toString(), Dsn);
    EXPECT_TRUE(QFile::exists(dir.path() + "/export 12/" + summary["attendance"]["updateFile"].toString()));
    // The log folder the file named is never created, because the command line's --logpath
    // replaced it.
    EXPECT_FALSE(QFile::exists(dir.path() + "/unused logs"));
    const QStringList log = LogLines(dir.path() + "/logs");
    // The log notes pwdfile as internal exactly once, and no log line holds the password text from
    // the file.
    EXPECT_TRUE(log.filter(QRegularExpression(": pwdfile is internal only\\.$")).size() == 1);
    EXPECT_TRUE(log.filter("secret").isEmpty());
    EXPECT_EQ(ParseMetrics(dir.path() + "/12.prom").size(), 8);
}

// Each case writes one flawed settings file, or none, and runs with the same command line. The run
// must fail with a single "Settings File" error, show only the empty progress protocol, and leave
// no export folder or log folder behind.
TEST(SettingsFile, AFileThatCannotBeTakenWholeIsRefusedAndNothingIsWritten)
{
    QTemporaryDir dir;
    const QString settings = dir.path() + "/school.conf";
    const QByteArray good = "dsn = " + Dsn.toUtf8() + "\nuser = reader\n";
    const struct
    {
        const char* name;
        QByteArray text; // empty: no file
        // A regular expression fragment appended after "^error\tSettings File\t.*", which is why
        // its parentheses and dots are escaped.
        const char* problem;
    } cases[] = {
        {"unknown key", good + "shcool = 12\n", "line 3: unknown key \"shcool\" \\(known keys: dsn, user, pwdfile, "},
        {"password", good + "pwd = s3cret-value\n", "line 3: a password does not belong in a settings file; "},
        {"encoded password", good + "pwdencode = 733363726574\n", "line 3: a password does not belong"},
        {"key twice", good + "user = other\n", "line 3: \"user\" is set a second time\\."},
        {"no value", good + "school\n", "line 3: not a \"key = value\" line\\."},
        {"not UTF-8", good + "school = \xff\xfe\n", "is not UTF-8 text\\."},
        {"missing", QByteArray(), "Could not read the settings file .+school.conf \\("},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The same file path serves every case, so the previous case's file is removed first;
        // otherwise the "missing" case would find it.
        QFile::remove(settings);
        if (!c.text.isEmpty())
            writeText(settings, c.text);
        const QString folder = dir.path() + "/export";
        // School and password come on the command line, so the only fault left in each case is the
        // file's.
        const Result result = RunProgram({"run", "--settings", settings, "--school", "12", "--pwd", "secret",
                                          "--logpath", dir.path() + "/logs"},
                                         dir.path());
        EXPECT_EQ(result.exitCode, 1);
        // Exactly one error line may name the problem; a second match would count as a failure
        // too.
        EXPECT_EQ(result.err.filter(QRegularExpression(QStringLiteral("^error\tSettings File\t.*") + c.problem)).size(), 1)
            << result.err.join('\n').toStdString();
        EXPECT_EQ(result.protocol(), (QStringList{"start_progress\t0", "end_progress"}));
        // The refusal must happen before the export folder or the --logpath folder is created.
        EXPECT_FALSE(QFile::exists(folder));
        EXPECT_FALSE(QFile::exists(dir.path() + "/logs"));
        // The password case's value must not be echoed back in the error or anywhere else in the
        // output.
        EXPECT_FALSE((result.out + result.err).join('\n').contains("s3cret")) << "a password value was shown";
    }
}
