// The password of a scheduled job from a file only its owner can use, from standard input, and from
// a systemd credential: what is read, and what is refused with which reason.
#include "app/PasswordSource.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// Sets the mode explicitly because the mode a new file gets depends on the umask. It uses EXPECT
// rather than ASSERT because gtest's ASSERT macros only work in functions returning void.
QString write(const QString& path, const QByteArray& bytes, mode_t mode)
{
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    file.close();
    EXPECT_EQ(::chmod(QFile::encodeName(path).constData(), mode), 0);
    return path;
}

// The password, or the problem prefixed with "refused: ".
QString outcome(const std::optional<QString>& password, const QString& problem)
{
    // Folds success and refusal into one string so each table row states either outcome in one
    // column.
    return password ? *password : "refused: " + problem;
}

// The expected text, with the path in place of %1 where it names one.
QString withPath(const QString& expected, const QString& path)
{
    // QString::arg on text without a placeholder emits a Qt warning, so messages that name no path
    // are compared unchanged.
    return expected.contains(QLatin1String("%1")) ? expected.arg(path) : expected;
}

// Sets the variable for the object's lifetime and unsets it on destruction, so later tests see it
// unset.
class CredentialsDirectory
{
public:
    explicit CredentialsDirectory(const QString& folder) { qputenv("CREDENTIALS_DIRECTORY", folder.toUtf8()); }
    ~CredentialsDirectory() { qunsetenv("CREDENTIALS_DIRECTORY"); }
};

} // namespace

// Any group or other bit refuses the file, even write-only ones such as 0620 and 0601, and the
// mode is quoted in octal. Only the first line is taken, with CR and LF removed and spaces kept,
// and a final line end is optional. An empty first line, bytes that are not UTF-8, and 5000 bytes
// with no line end within 4096 are refused.
TEST(PasswordSource, FileOnlyItsOwnerCanUse)
{
    QTemporaryDir dir;
    const struct
    {
        QByteArray content;
        mode_t mode;
        QString expected;
    } cases[] = {
        {"s3cret\n", 0600, "s3cret"},
        {"s3cret", 0400, "s3cret"},
        {"s3cret\r\nsecond line\n", 0600, "s3cret"},
        {" spaced pw \n", 0600, " spaced pw "},
        {"p\xc3\xa4sswort\n", 0600, QString::fromUtf8("p\xc3\xa4sswort")},
        {"s3cret\n", 0644, "refused: The password file %1 is open to other accounts (mode 0644): only its owner may "
                           "read it (chmod 600)."},
        {"s3cret\n", 0640, "refused: The password file %1 is open to other accounts (mode 0640): only its owner may "
                           "read it (chmod 600)."},
        {"s3cret\n", 0620, "refused: The password file %1 is open to other accounts (mode 0620): only its owner may "
                           "read it (chmod 600)."},
        {"s3cret\n", 0601, "refused: The password file %1 is open to other accounts (mode 0601): only its owner may "
                           "read it (chmod 600)."},
        {"\n", 0600, "refused: The password file %1 holds no password."},
        {"", 0600, "refused: The password file %1 holds no password."},
        {"\xff\xfe\n", 0600, "refused: The password file %1 is not UTF-8 text."},
        {QByteArray(5000, 'a'), 0600, "refused: The password file %1 holds no line end within 4096 bytes."},
    };
    // Numbers both the file names and the failure labels, so a failing row can be found by its
    // position.
    int i = 0;
    for (const auto& c : cases) {
        const QString path = write(dir.filePath(QString::number(++i)), c.content, c.mode);
        QString problem;
        EXPECT_EQ(outcome(passwordsource::FromFile(path, problem), problem), withPath(c.expected, path)) << i;
    }
}

// A symbolic link is followed to the file it names. A FIFO or a folder is refused for its type,
// and a missing path reports the system error text.
TEST(PasswordSource, OnlyARegularFileIsAPasswordFile)
{
    QTemporaryDir dir;
    const QString target = write(dir.filePath("target"), "s3cret\n", 0600);
    ASSERT_TRUE(QFile::link(target, dir.filePath("link")));
    const QString pipe = dir.filePath("pipe");
    // A FIFO with no writer: if the reader tried to read it as a file, it would block, so the case
    // also shows the type is refused first.
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    ASSERT_TRUE(QDir(dir.path()).mkdir("folder"));
    const std::pair<QString, QString> cases[] = {
        {dir.filePath("link"), "s3cret"}, // the file it names is checked
        {pipe, "refused: The password file %1 is not a regular file."}, // and nobody waits on it
        {dir.filePath("folder"), "refused: The password file %1 is not a regular file."},
        {dir.filePath("missing"), "refused: Cannot open the password file %1: No such file or directory."},
    };
    for (const auto& [path, expected] : cases) {
        QString problem;
        EXPECT_EQ(outcome(passwordsource::FromFile(path, problem), problem), withPath(expected, path));
    }
}

// The first line only: whatever follows stays in the stream for its next reader.
TEST(PasswordSource, StandardInputUpToItsFirstLineEnd)
{
    // The 20 bytes are "from stdin\n" (11) plus "next line" (9). The write end is closed so the
    // reader sees end of stream.
    int ends[2];
    ASSERT_EQ(::pipe(ends), 0);
    ASSERT_EQ(::write(ends[1], "from stdin\nnext line", 20), 20);
    ::close(ends[1]);
    // Standard input is swapped to the pipe and restored before any expectation, so a failure
    // cannot leave the process reading the pipe.
    const int saved = ::dup(STDIN_FILENO);
    ::dup2(ends[0], STDIN_FILENO);
    QString problem;
    const std::optional<QString> password = passwordsource::FromStandardInput(problem);
    char rest[32] = {};
    // Reads what the source left behind. Getting all nine bytes of "next line" shows it consumed
    // only the first 11 bytes.
    const ssize_t left = ::read(STDIN_FILENO, rest, sizeof rest);
    ::dup2(saved, STDIN_FILENO);
    ::close(saved);
    ::close(ends[0]);
    EXPECT_EQ(outcome(password, problem), "from stdin");
    EXPECT_EQ(QByteArray(rest, int(left)), "next line");
}

// Before the variable is set, the credential is refused with a reason. After it is set, a name is
// looked up in that folder, and names that could leave it ("../x", "..") are refused before any
// open.
TEST(PasswordSource, SystemdCredential)
{
    QTemporaryDir dir;
    // systemd may grant the service's account access through an ACL, which shows as group access.
    write(dir.filePath("dbpassword"), "s3cret\n", 0440);
    QString problem;
    // Mode 0440 would be refused by FromFile, but here it is accepted.
    EXPECT_EQ(outcome(passwordsource::FromCredential("dbpassword", problem), problem),
              "refused: No systemd credentials were passed to the program (CREDENTIALS_DIRECTORY is not set), so the "
              "credential dbpassword cannot be read.");
    const CredentialsDirectory credentials(dir.path());
    const std::pair<QString, QString> cases[] = {
        {"dbpassword", "s3cret"},
        {"../dbpassword", "refused: \"../dbpassword\" is not a credential name."},
        {"..", "refused: \"..\" is not a credential name."},
        {"other", "refused: Cannot open the credential other: No such file or directory."},
    };
    for (const auto& [name, expected] : cases)
        EXPECT_EQ(outcome(passwordsource::FromCredential(name, problem), problem), expected);
}
