// A recognisable password through every command and every failure path of the program: it must
// appear in no line on standard output or standard error and in no file the program leaves behind
// (log files, status files, state, cache, export files), neither plain nor in the host's encoding.

#include "SecurityCli.h"

#include "app/PasswordDecoder.h"
#include "dataaccess/driver/ConnectionString.h"

#include <QElapsedTimer>
#include <QThread>

#include <sqlite3.h>

#include <sys/stat.h>

namespace {

// Runs the program with a password that holds a ";", braces and a quote, and checks that neither
// it nor its encoding ever shows. Each test goes through `SecurityCliTest::run` or `start`, and
// `expectNoSecretAnywhere` then sweeps standard output, standard error and every file from
// `files()`. `SetUp` puts the password in an owner-only file and a credentials folder, both kept
// outside the swept folder. Delivery to the driver is checked by reading back what the refusing
// `QuotingDriver` recorded. The command-line check snapshots a live export while an exclusive
// SQLite lock holds it waiting.
const QString Password = QStringLiteral("Zq7-Secret;{pw}'x");

// Gives an empty array when the file cannot be opened, so a record the driver never wrote parses
// to no keys and fails the password comparison instead of throwing.
QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The mode is set only after the bytes are written and the file closed; false means the open
// failed, the write was short or `chmod` failed.
bool writeFile(const QString& path, const QByteArray& bytes, mode_t mode)
{
    QFile file(path);
    const bool written = file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
    file.close();
    return written && ::chmod(QFile::encodeName(path).constData(), mode) == 0;
}

class SecretsCliTest : public SecurityCliTest {
protected:
    // The ways a scheduled job passes the password, kept outside the test's folder (which the sweep
    // reads): a file only its owner can use, and a systemd credentials folder.
    void SetUp() override
    {
        SecurityCliTest::SetUp();
        // Written with a trailing newline, while `PasswordArrivesFromEachSource` expects the
        // driver to receive exactly `Password`, so the newline must not become part of it.
        ASSERT_TRUE(writeFile(passwordFile(), Password.toUtf8() + "\n", 0600));
        ASSERT_TRUE(QDir(sources_.path()).mkdir(QStringLiteral("credentials")));
        // The credential is written without a newline and read-only for its owner (0400), the
        // other form the `--pwdcred` path has to accept.
        ASSERT_TRUE(writeFile(sources_.filePath(QStringLiteral("credentials/dbpassword")), Password.toUtf8(), 0400));
    }
    QString passwordFile() const { return sources_.filePath(QStringLiteral("password")); }
    QString source(const QString& name) const { return sources_.filePath(name); }
    // Only cases flagged `credentials` run with this environment, pointing `CREDENTIALS_DIRECTORY`
    // at the folder made in `SetUp`.
    QProcessEnvironment withCredentials() const
    {
        QProcessEnvironment env = environment();
        env.insert(QStringLiteral("CREDENTIALS_DIRECTORY"), sources_.filePath(QStringLiteral("credentials")));
        return env;
    }

    // The form `--pwdencode` takes, built with the decoder's own default alphabet so the program
    // can turn it back into `Password`.
    QString encoded() const
    {
        return PasswordDecoder::encode(Password, QString::fromLatin1(PasswordDecoder::kDefaultAlphabet));
    }

    QStringList connection(const QString& dsn) const
    {
        return {"--dsn", dsn, "--user", "u", "--pwdencode", encoded()};
    }

    // The texts that must not show: the password, its encoding, and its part before the ";" in
    // case something cut the value there.
    void expectNoSecret(const QByteArray& text, const std::string& where) const
    {
        // `Password.section(';', 0, 0)` is "Zq7-Secret", so a copy cut at the ";" by a
        // connection-string parser is caught as well as the whole value.
        for (const QString& secret : {Password, encoded(), Password.section(';', 0, 0)})
            EXPECT_FALSE(text.contains(secret.toUtf8())) << secret.toStdString() << " in " << where;
    }

    void expectNoSecretAnywhere(const Result& result, const QString& what) const
    {
        expectNoSecret(result.out, "standard output of " + what.toStdString());
        expectNoSecret(result.err, "standard error of " + what.toStdString());
        // Every file the sweep returns is searched, except those whose name ends in odbc.ini.
        for (const auto& [file, bytes] : files())
            if (!file.endsWith(QLatin1String("odbc.ini")))
                expectNoSecret(bytes, file.toStdString() + " after " + what.toStdString());
    }

private:
    QTemporaryDir sources_;
};

TEST_F(SecretsCliTest, NoCommandShowsOrStoresThePassword)
{
    const QString out = path("export");
    // Every command with an encoded password, plus the plain `--pwd` key in its two forms; only
    // leaks are checked here, not exit codes.
    const QList<QStringList> commands = {
        QStringList{"version"} + connection("ArdentisSample"),
        QStringList{"params", "--group", "connection"} + connection("ArdentisSample"),
        QStringList{"params", "--paramkey", "school"} + connection("ArdentisSample"),
        QStringList{"params", "--paramkey", "teacher", "--school", "12"} + connection("ArdentisSample"),
        QStringList{"defaults", "--path", path("KQConfig.xml")} + connection("ArdentisSample"),
        QStringList{"test", "--group", "connection"} + connection("ArdentisSample"),
        QStringList{"test", "--group", "school", "--school", "12"} + connection("ArdentisSample"),
        QStringList{"run", "--all", "--path", out, "--school", "12"} + connection("ArdentisSample"),
        QStringList{"run", "--att", "--path", out, "--school", "12"} + connection("ArdentisSample"),
        QStringList{"run", "--demo", "--path", out, "--logpath", path("logs"), "--school", "12"} +
            connection("ArdentisSample"),
        QStringList{"run", "--validate", "0", "--path", out, "--school", "12"} + connection("ArdentisSample"),
        // A plain password given as the plain key, in both option forms.
        QStringList{"test", "--group", "connection", "--dsn", "ArdentisSample", "--user", "u", "--pwd", Password},
        QStringList{"test", "--group", "connection", "--dsn", "ArdentisSample", "--user", "u", "--pwd=" + Password},
    };
    for (const QStringList& arguments : commands) {
        const Result result = run(arguments);
        // Labels a failure by the first two arguments, such as "run --all".
        expectNoSecretAnywhere(result, arguments.first() + " " + arguments.at(1));
    }
    // The password from a file, standard input and a systemd credential.
    const QStringList login{"--dsn", "ArdentisSample", "--user", "u"};
    // Each file-based source is tried: a path, "-" for standard input (fed by `input`), and a
    // credential name, which needs `withCredentials()`.
    const struct {
        QStringList arguments;
        QByteArray input;
        bool credentials;
    } sourced[] = {
        {QStringList{"run", "--all", "--path", out, "--school", "12", "--pwdfile", passwordFile()} + login, {}, false},
        {QStringList{"test", "--group", "school", "--school", "12", "--pwdfile=-"} + login, Password.toUtf8() + "\n", false},
        {QStringList{"params", "--paramkey", "school", "--pwdcred=dbpassword"} + login, {}, true},
        {QStringList{"run", "--att", "--path", out, "--school", "12", "--pwdcred", "dbpassword"} + login, {}, true},
    };
    for (const auto& c : sourced) {
        const Result result = run(c.arguments, c.credentials ? withCredentials() : environment(), c.input);
        // Unlike the commands above, these must all succeed, so the password really was read from
        // its source.
        EXPECT_EQ(result.exitCode, 0) << c.arguments.join(' ').toStdString() << "\n" << result.err.toStdString();
        expectNoSecretAnywhere(result, c.arguments.join(' '));
    }
    // Read after the last sourced case, the `--att` run into `out`, so it shows that a
    // credential-fed export completed.
    EXPECT_EQ(status(out), "Succeeded");
    EXPECT_TRUE(QFile::exists(QDir(out).filePath("Ardentis.PDE")));
}

TEST_F(SecretsCliTest, NoFailureShowsOrStoresThePassword)
{
    // An `exitCode` of -1 marks a case whose exit code is not checked, only the leak sweep.
    struct Case {
        QString name;
        QStringList arguments;
        int exitCode;
    };
    const QString out = path("export");
    // The `QuotingDriver` cases reach a driver that refuses every login; "-" + `Password` puts the
    // password where an option's value is expected but makes it look like an option.
    const QList<Case> cases = {
        {"unknown DSN", QStringList{"run", "--path", out, "--school", "12"} + connection("NoSuchDsn"), 1},
        {"unopenable database", QStringList{"run", "--path", out, "--school", "12"} + connection("Unopenable"), 1},
        {"rejected queries", QStringList{"run", "--path", out, "--school", "12"} + connection("EmptyDatabase"), 1},
        {"connection test", QStringList{"test", "--group", "connection"} + connection("Unopenable"), 1},
        {"wrong password, login quoted", QStringList{"run", "--path", out, "--school", "12"} + connection("QuotingDriver"), 1},
        {"wrong password, school test", QStringList{"test", "--group", "school", "--school", "12"} + connection("QuotingDriver"), 1},
        {"wrong password, school list", QStringList{"params", "--paramkey", "school"} + connection("QuotingDriver"), -1},
        {"school test", QStringList{"test", "--group", "school", "--school", "12"} + connection("EmptyDatabase"), 1},
        {"school list", QStringList{"params", "--paramkey", "school"} + connection("NoSuchDsn"), -1},
        {"unknown school", QStringList{"run", "--path", out, "--school", "99"} + connection("ArdentisSample"), -1},
        {"parse failure", QStringList{"run", "-x", "--path", out} + connection("ArdentisSample"), 1},
        {"extra argument", QStringList{"run", "extra", "--pwd", Password}, 1},
        {"password after its option", QStringList{"version", "--pwd", "-" + Password}, 1},
        {"odd encoding", QStringList{"test", "--group", "connection", "--dsn", "ArdentisSample", "--user", "u",
                                     "--pwdencode", encoded() + "A"}, -1},
        {"missing user", QStringList{"run", "--path", out, "--dsn", "ArdentisSample", "--pwdencode", encoded()}, 1},
    };
    for (const Case& c : cases) {
        const Result result = run(c.arguments);
        // Negative codes skip the exit-code check; the sweep below still runs for every case.
        if (c.exitCode >= 0)
            EXPECT_EQ(result.exitCode, c.exitCode) << c.name.toStdString();
        expectNoSecretAnywhere(result, c.name);
    }
}

// The password reaches the driver whichever way it comes: the driver that refuses every login
// records the connection strings it was given.
TEST_F(SecretsCliTest, PasswordArrivesFromEachSource)
{
    // The record holds the password in plain text, so it lives outside the swept folder, or the
    // sweep would report it.
    QTemporaryDir recordFolder;
    const QString record = recordFolder.filePath(QStringLiteral("connections"));
    const struct {
        const char* name;
        QStringList arguments;
        QByteArray input;
        bool credentials;
    } cases[] = {
        {"encoded on the command line, as the host gives it", {"--pwdencode", encoded()}, {}, false},
        {"a file only its owner can read", {"--pwdfile", passwordFile()}, {}, false},
        {"standard input", {"--pwdfile", "-"}, Password.toUtf8() + "\r\n", false},
        {"a systemd credential", {"--pwdcred", "dbpassword"}, {}, true},
    };
    for (const auto& c : cases) {
        // Removed before each case, so the PWD read back can only come from this case's
        // connection.
        QFile::remove(record);
        QProcessEnvironment env = c.credentials ? withCredentials() : environment();
        // Names the file where the driver writes the connection strings it receives.
        env.insert(QStringLiteral("ARDENTIS_ECHO_RECORD"), record);
        const Result result =
            run(QStringList{"test", "--group", "connection", "--dsn", "QuotingDriver", "--user", "u"} + c.arguments, env,
                c.input);
        // Exit code 1 is expected because the driver refuses every login, not because the password
        // was wrong.
        EXPECT_EQ(result.exitCode, 1) << c.name; // the driver refuses every login
        std::string password;
        // `trimmed` drops the record's line end; if several PWD keys appear, the last one wins. A
        // CRLF from standard input must arrive without the "\r".
        for (const auto& [key, value] : odbc::ParseOdbcConnectionString(readAll(record).trimmed().toStdString()))
            if (key == "PWD")
                password = value;
        EXPECT_EQ(password, Password.toStdString()) << c.name;
        expectNoSecretAnywhere(result, QString::fromLatin1(c.name));
    }
}

// A password source that others can read, or that is no password file, stops the command before
// anything else: an error line names the cause, the run's status says Failed, the database is never
// reached and nothing is exported.
TEST_F(SecretsCliTest, RefusedPasswordSourceStopsTheCommand)
{
    // Mode 0644 opens the file to everyone, 0640 to the group; both must be refused with the mode
    // named in the message.
    ASSERT_TRUE(writeFile(source("world"), Password.toUtf8() + "\n", 0644));
    ASSERT_TRUE(writeFile(source("group"), Password.toUtf8() + "\n", 0640));
    // The empty file and the FIFO below cover "holds no password" and "is not a regular file".
    ASSERT_TRUE(writeFile(source("empty"), QByteArray(), 0600));
    ASSERT_EQ(::mkfifo(QFile::encodeName(source("pipe")).constData(), 0600), 0);
    QTemporaryDir recordFolder;
    const QString record = recordFolder.filePath(QStringLiteral("connections"));
    const QString out = path("export");
    const struct {
        QStringList arguments;
        bool credentials;
        QString errorLine;
    } cases[] = {
        {{"--pwdfile", source("world")}, false,
         "error\tpwdfile\tThe password file " + source("world") +
             " is open to other accounts (mode 0644): only its owner may read it (chmod 600).\n"},
        {{"--pwdfile=" + source("group")}, false,
         "error\tpwdfile\tThe password file " + source("group") +
             " is open to other accounts (mode 0640): only its owner may read it (chmod 600).\n"},
        {{"--pwdfile", source("pipe")}, false,
         "error\tpwdfile\tThe password file " + source("pipe") + " is not a regular file.\n"},
        {{"--pwdfile", source("empty")}, false,
         "error\tpwdfile\tThe password file " + source("empty") + " holds no password.\n"},
        {{"--pwdfile", source("missing")}, false,
         "error\tpwdfile\tCannot open the password file " + source("missing") + ": No such file or directory.\n"},
        {{"--pwdcred", "dbpassword"}, false,
         "error\tpwdcred\tNo systemd credentials were passed to the program (CREDENTIALS_DIRECTORY is not set), so "
         "the credential dbpassword cannot be read.\n"},
        {{"--pwdcred", "../password"}, true, "error\tpwdcred\t\"../password\" is not a credential name.\n"},
        {{"--pwdencode", encoded(), "--pwdfile", passwordFile()}, false,
         "error\tpwdfile\tThe password is given more than once (--pwdencode, --pwdfile): give it one way only.\n"},
        {{"--pwdfile", passwordFile(), "--pwdcred", "dbpassword"}, true,
         "error\tpwdfile\tThe password is given more than once (--pwdfile, --pwdcred): give it one way only.\n"},
    };
    // Every case uses `QuotingDriver` with the recording variable set, so any connection attempt
    // would leave the record behind.
    for (const auto& c : cases) {
        const std::string what = c.arguments.join(' ').toStdString();
        QProcessEnvironment env = c.credentials ? withCredentials() : environment();
        env.insert(QStringLiteral("ARDENTIS_ECHO_RECORD"), record);
        const Result result = run(QStringList{"run", "--path", out, "--school", "12", "--dsn", "QuotingDriver", "--user",
                                              "u"} + c.arguments, env, QByteArray());
        EXPECT_EQ(result.exitCode, 1) << what;
        // Standard error must be exactly the single error line, nothing before or after it.
        EXPECT_EQ(result.err.toStdString(), c.errorLine.toStdString()) << what;
        EXPECT_EQ(status(out), "Failed") << what;
        EXPECT_FALSE(QFile::exists(record)) << what << ": the database was reached";
        // `BridgeStatus.tmp` appearing would mean the export itself began; refusal must come
        // first.
        EXPECT_FALSE(QFile::exists(QDir(out).filePath("BridgeStatus.tmp"))) << what << ": the run started";
        expectNoSecretAnywhere(result, QString::fromStdString(what));
        // Removed so this case's status file is not left for the next case to find.
        QFile::remove(QDir(out).filePath("Data ExtractorStatus.tmp"));
    }
}

// While an export runs, what other accounts see of its command line (ps, /proc/<pid>/cmdline) holds
// no password, encoded or plain. The export waits for a database the test holds locked.
TEST_F(SecretsCliTest, RunningExportShowsNoPasswordInItsCommandLine)
{
    // A private copy of the sample database, so the lock taken below affects only this test.
    const QString database = path("locked.db");
    ASSERT_TRUE(QFile::copy(QStringLiteral(ARDENTIS_BUILD_DIR "/sampledb/sample.db"), database));
    QByteArray section;
    // Copies the sample's odbc.ini lines, renaming each section header to `[LockedSample]` and
    // pointing `Database=` at the copy; all other driver settings stay as they are.
    for (const QByteArray& line : readAll(QStringLiteral(ARDENTIS_BUILD_DIR "/sampledb/odbc.ini")).split('\n'))
        section += (line.startsWith('[') ? QByteArray("[LockedSample]")
                    : line.startsWith("Database=") ? "Database=" + database.toUtf8() : line) + '\n';
    QFile ini(path("odbc.ini"));
    ASSERT_TRUE(ini.open(QIODevice::Append));
    ini.write("\n" + section);
    ini.close();

    sqlite3* lock = nullptr;
    ASSERT_EQ(sqlite3_open(database.toUtf8().constData(), &lock), SQLITE_OK);
    // The exclusive transaction keeps the export waiting on the database, so its process stays
    // alive long enough to be inspected.
    ASSERT_EQ(sqlite3_exec(lock, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
    const QString out = path("export");
    QProcess process;
    // Both `--pwdencode=` and `--pwd` are given, so the check covers the encoded and the plain
    // form on the same command line.
    start(process, {"run", "--demo", "--path", out, "--school", "12", "--dsn", "LockedSample", "--user", "u",
                    "--pwdencode=" + encoded(), "--pwd", Password}, environment());
    ASSERT_TRUE(process.waitForStarted());
    QElapsedTimer waited;
    waited.start();
    // Polls every 10 ms for up to 30 s until the status file shows the run has started.
    while (!QFile::exists(QDir(out).filePath("BridgeStatus.tmp")) && waited.elapsed() < 30000)
        QThread::msleep(10);
    // If the export had already exited, the `/proc` and `ps` snapshots below would prove nothing.
    ASSERT_EQ(process.state(), QProcess::Running);
    const QString pid = QString::number(process.processId());
    // `/proc/<pid>/cmdline` separates the arguments with NUL bytes; the search below is a plain
    // byte search.
    const QByteArray cmdline = readAll("/proc/" + pid + "/cmdline");
    QProcess ps;
    // `-ww` turns off width truncation, and `args=` prints the arguments with no header line.
    ps.start(QStringLiteral("ps"), {"-ww", "-o", "args=", "-p", pid});
    ps.waitForFinished();
    const QByteArray listed = ps.readAllStandardOutput();
    // The lock is released only after both snapshots, letting the waiting export finish.
    sqlite3_exec(lock, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(lock);

    expectNoSecret(cmdline, "/proc/<pid>/cmdline of the running export");
    expectNoSecret(listed, "ps of the running export");
    // The encoded value must be overwritten in place with as many 'x' as it had characters; a
    // 12-character encoding shows as "--pwdencode=xxxxxxxxxxxx".
    EXPECT_TRUE(cmdline.contains(QByteArray("--pwdencode=") + QByteArray(encoded().size(), 'x'))) << cmdline.constData();
    // The rest of the command line must still be readable, so the masking did not erase every
    // argument.
    EXPECT_TRUE(listed.contains("--dsn LockedSample")) << listed.constData();
    // Allows up to 120 s for the export to finish once the lock is gone.
    ASSERT_TRUE(process.waitForFinished(120000));
    EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardError().constData();
    EXPECT_EQ(status(out), "Succeeded");
}

} // namespace
