/*
 * Takes an exclusive flock on a lock file in the folder, trying without blocking every 100 ms
 * until the wait runs out, so that a termination request can end the wait. The current holder's
 * first line is read the first time the lock is found taken, and the new holder writes its own
 * line once it has the lock. Release closes the descriptor, which ends the lock.
 */
#include "foundation/FolderLock.h"

#include "foundation/Termination.h"
#include "foundation/XException.h"

#include <QByteArray>
#include <QDateTime>
#include <QDir>
#include <QFile>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <thread>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace {

constexpr std::chrono::milliseconds PollInterval{100};

} // namespace

FolderLock::~FolderLock()
{
    Release();
}

// An unset or blank variable gives the default; "90" gives 90 s, "100000" is cut to 86400, and
// "-5" or "abc" fill problem and give the default.
std::chrono::seconds FolderLock::ConfiguredWait(QString* problem)
{
    const QByteArray text = qgetenv(WaitVariable).trimmed();
    if (text.isEmpty())
        return std::chrono::seconds(DefaultWaitSeconds);
    bool ok = false;
    const int seconds = text.toInt(&ok);
    if (ok && seconds >= 0)
        return std::chrono::seconds(std::min(seconds, MaximumWaitSeconds));
    if (problem)
        *problem = QStringLiteral("%1=%2 is not a number of seconds; waiting %3 s.")
                       .arg(QLatin1String(WaitVariable), QString::fromLocal8Bit(text))
                       .arg(DefaultWaitSeconds);
    return std::chrono::seconds(DefaultWaitSeconds);
}

bool FolderLock::Acquire(const QString& folder, const QString& fileName, std::chrono::milliseconds wait)
{
    // A lock this object already holds is released first, so a second Acquire does not leak its
    // descriptor.
    Release();
    holder_.clear();
    const QByteArray name = QFile::encodeName(QDir(folder).filePath(fileName));
    // O_CLOEXEC keeps a started child process from inheriting the descriptor, which would keep the
    // lock held after this process ends.
    const int fd = ::open(name.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0)
        XException::Raise(errno, "Could not open the lock file %s (%s)", name.constData(), std::strerror(errno));

    const auto deadline = std::chrono::steady_clock::now() + wait;
    for (;;) {
        // EWOULDBLOCK means another process holds the lock and EINTR an interrupted try; both lead
        // to another try, any other error raises.
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0)
            break;
        const int error = errno;
        if (error != EWOULDBLOCK && error != EINTR) {
            ::close(fd);
            XException::Raise(error, "Could not lock %s (%s)", name.constData(), std::strerror(error));
        }
        if (holder_.isEmpty())
            holder_ = ReadHolder(fd);
        if (Termination::Requested()) {
            ::close(fd);
            Termination::StopIfRequested();
        }
        // The deadline is checked only after a try, so a wait of zero still tries once.
        if (std::chrono::steady_clock::now() >= deadline) {
            ::close(fd);
            return false;
        }
        std::this_thread::sleep_for(PollInterval);
    }
    fd_ = fd;
    WriteHolder();
    return true;
}

void FolderLock::Release() noexcept
{
    if (fd_ < 0)
        return;
    ::close(fd_); // closing the only descriptor of the open file releases its lock
    fd_ = -1;
}

QString FolderLock::ReadHolder(int fd)
{
    char text[200];
    const ssize_t got = ::pread(fd, text, sizeof text, 0);
    return got > 0 ? QString::fromLatin1(text, got).section(QLatin1Char('\n'), 0, 0).trimmed() : QString();
}

void FolderLock::WriteHolder() noexcept
{
    // Only a help for the message of a waiting run: a failure here (a full disk) is no reason to fail.
    const QByteArray text = QStringLiteral("process %1 since %2\n")
                                .arg(::getpid())
                                .arg(QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")))
                                .toLatin1();
    // Truncating first leaves no tail of a longer line written by an earlier holder.
    if (::ftruncate(fd_, 0) == 0) {
        [[maybe_unused]] const ssize_t written = ::pwrite(fd_, text.constData(), std::size_t(text.size()), 0);
    }
}
