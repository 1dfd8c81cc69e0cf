// A recognisable password through every command and every failure path of the program: it must
// appear in no line on standard output or standard error and in no file the program leaves behind
// (log files, status files, state, cache, export files), neither plain nor in the host's encoding.

#include "SecurityCli.h"

#include "app/PasswordDecoder.h"

namespace {

const QString Password = QStringLiteral("Zq7-Secret;{pw}'x");

class SecretsCliTest : public SecurityCliTest {
protected:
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
        for (const QString& secret : {Password, encoded(), Password.section(';', 0, 0)})
            EXPECT_FALSE(text.contains(secret.toUtf8())) << secret.toStdString() << " in " << where;
    }

    void expectNoSecretAnywhere(const Result& result, const QString& what)
    {
        expectNoSecret(result.out, "standard output of " + what.toStdString());
        expectNoSecret(result.err, "standard error of " + what.toStdString());
        for (const auto& [file, bytes] : files())
            if (!file.endsWith(QLatin1String("odbc.ini")))
                expectNoSecret(bytes, file.toStdString() + " after " + what.toStdString());
    }
};

TEST_F(SecretsCliTest, NoCommandShowsOrStoresThePassword)
{
    const QString out = path("export");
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
        expectNoSecretAnywhere(result, arguments.first() + " " + arguments.at(1));
    }
    EXPECT_EQ(status(out), "Succeeded");
    EXPECT_TRUE(QFile::exists(QDir(out).filePath("Ardentis.PDE")));
}

TEST_F(SecretsCliTest, NoFailureShowsOrStoresThePassword)
{
    struct Case {
        QString name;
        QStringList arguments;
        int exitCode;
    };
    const QString out = path("export");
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
        if (c.exitCode >= 0)
            EXPECT_EQ(result.exitCode, c.exitCode) << c.name.toStdString();
        expectNoSecretAnywhere(result, c.name);
    }
}

} // namespace
