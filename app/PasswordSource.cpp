#include "app/PasswordSource.h"

#include <QFile>
#include <QStringDecoder>

#include <cerrno>
#include <cstring>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

namespace passwordsource {
namespace {

// More than any password; what goes on without a line end is no password file.
constexpr std::size_t LongestLine = 4096;

QString systemError(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

// "the password file /x" at the start of a sentence.
QString sentence(const QString& what)
{
    return what.left(1).toUpper() + what.mid(1);
}

// Closes the descriptor, and forgets the bytes read.
class Source
{
public:
    Source(int descriptor, bool owned) : descriptor_(descriptor), owned_(owned) {}
    ~Source()
    {
        explicit_bzero(line_.data(), line_.size());
        if (owned_ && descriptor_ >= 0)
            ::close(descriptor_);
    }
    Source(const Source&) = delete;
    Source& operator=(const Source&) = delete;

    int Descriptor() const { return descriptor_; }

    // The first line, read one byte at a time so that nothing after it is taken from a shared stream.
    std::optional<QString> FirstLine(const QString& what, QString& problem)
    {
        line_.reserve(LongestLine + 1);
        for (;;) {
            char c = 0;
            const ssize_t got = ::read(descriptor_, &c, 1);
            if (got < 0 && errno == EINTR)
                continue;
            if (got < 0) {
                const int error = errno;
                problem = "Cannot read " + what + ": " + systemError(error) + ".";
                return std::nullopt;
            }
            if (got == 0 || c == '\n')
                break;
            if (line_.size() == LongestLine) {
                problem = sentence(what) + " holds no line end within " + QString::number(LongestLine) + " bytes.";
                return std::nullopt;
            }
            line_.push_back(c);
        }
        if (!line_.empty() && line_.back() == '\r')
            line_.pop_back();
        if (line_.empty()) {
            problem = sentence(what) + " holds no password.";
            return std::nullopt;
        }
        QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        QString password = utf8.decode(QByteArrayView(line_.data(), qsizetype(line_.size())));
        if (utf8.hasError()) {
            problem = sentence(what) + " is not UTF-8 text.";
            return std::nullopt;
        }
        return password;
    }

private:
    int descriptor_;
    bool owned_;
    std::string line_;
};

// Opens without following into a device or waiting on a pipe; only regular files pass.
std::optional<QString> fromRegularFile(const QString& path, const QString& what, bool ownerOnly, QString& problem)
{
    Source source(::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK), true);
    if (source.Descriptor() < 0) {
        const int error = errno;
        problem = "Cannot open " + what + ": " + systemError(error) + ".";
        return std::nullopt;
    }
    struct stat status = {};
    if (::fstat(source.Descriptor(), &status) != 0) {
        const int error = errno;
        problem = "Cannot read " + what + ": " + systemError(error) + ".";
        return std::nullopt;
    }
    if (!S_ISREG(status.st_mode)) {
        problem = sentence(what) + " is not a regular file.";
        return std::nullopt;
    }
    if (ownerOnly && (status.st_mode & (S_IRWXG | S_IRWXO)) != 0) {
        problem = QStringLiteral("%1 is open to other accounts (mode %2): only its owner may read it (chmod 600).")
                      .arg(sentence(what))
                      .arg(status.st_mode & 07777, 4, 8, QLatin1Char('0'));
        return std::nullopt;
    }
    return source.FirstLine(what, problem);
}

} // namespace

std::optional<QString> FromFile(const QString& path, QString& problem)
{
    return fromRegularFile(path, "the password file " + path, true, problem);
}

std::optional<QString> FromStandardInput(QString& problem)
{
    Source source(STDIN_FILENO, false);
    termios terminal = {};
    const bool echoing = ::tcgetattr(STDIN_FILENO, &terminal) == 0 && (terminal.c_lflag & ECHO);
    if (echoing) {
        termios silent = terminal;
        silent.c_lflag &= ~tcflag_t(ECHO);
        ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &silent);
    }
    std::optional<QString> password = source.FirstLine(QStringLiteral("standard input"), problem);
    if (echoing)
        ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &terminal);
    return password;
}

std::optional<QString> FromCredential(const QString& name, QString& problem)
{
    const QString folder = qEnvironmentVariable("CREDENTIALS_DIRECTORY");
    if (folder.isEmpty()) {
        problem = "No systemd credentials were passed to the program (CREDENTIALS_DIRECTORY is not set), so the "
                  "credential " + name + " cannot be read.";
        return std::nullopt;
    }
    if (name.contains(u'/') || name == QLatin1String(".") || name == QLatin1String("..")) {
        problem = "\"" + name + "\" is not a credential name.";
        return std::nullopt;
    }
    // systemd lets only the service's account read its credentials, sometimes through an access
    // control list that the mode shows as group access, so the mode is not checked here.
    return fromRegularFile(folder + u'/' + name, "the credential " + name, false, problem);
}

} // namespace passwordsource
