#include "foundation/AtomicFile.h"

#include "foundation/XException.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace AtomicFile {
namespace {

[[noreturn]] void RaiseFor(int error, const char* what, const QString& path)
{
    XException::Raise(error, "%s %s (%s)", what, QFile::encodeName(path).constData(), std::strerror(error));
}

void WriteAll(int fd, const char* data, qsizetype length, const QString& path)
{
    while (length > 0) {
        const ssize_t written = ::write(fd, data, std::size_t(length));
        if (written < 0) {
            if (errno == EINTR)
                continue;
            RaiseFor(errno, "Could not write", path);
        }
        data += written;
        length -= written;
    }
}

// Read once: changing the mask to read it is not safe once other threads may create files.
mode_t ProcessUmask()
{
    static const mode_t mask = [] {
        const mode_t current = ::umask(0);
        ::umask(current);
        return current;
    }();
    return mask;
}

void SyncFile(int fd, const QString& path)
{
    if (::fsync(fd) != 0)
        RaiseFor(errno, "Could not write to disk:", path);
}

} // namespace

void SyncFolder(const QString& folder)
{
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        RaiseFor(errno, "Could not open folder", folder);
    const int synced = ::fsync(fd);
    const int error = errno;
    ::close(fd);
    // Some file systems cannot sync a folder at all; they keep renames in order anyway.
    if (synced != 0 && error != EINVAL && error != EROFS)
        RaiseFor(error, "Could not write to disk:", folder);
}

QString WriteBeside(const QString& path, QByteArrayView bytes)
{
    const QFileInfo target(path);
    // Hidden, and named after the target, so that a leftover of a killed process is recognisable.
    QByteArray temporary =
        QFile::encodeName(target.absolutePath() + QStringLiteral("/.") + target.fileName() + QStringLiteral(".XXXXXX"));
    const int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0)
        RaiseFor(errno, "Could not create a file beside", path);
    try {
        WriteAll(fd, bytes.data(), bytes.size(), path);
        SyncFile(fd, path);
        // mkostemp makes the file private; the target gets what a new file gets.
        if (::fchmod(fd, 0666 & ~ProcessUmask()) != 0)
            RaiseFor(errno, "Could not set the permissions of", path);
    } catch (...) {
        ::close(fd);
        ::unlink(temporary.constData());
        throw;
    }
    if (::close(fd) != 0) {
        const int error = errno;
        ::unlink(temporary.constData());
        RaiseFor(error, "Could not write", path);
    }
    return QFile::decodeName(temporary);
}

void Write(const QString& path, QByteArrayView bytes)
{
    const QByteArray temporary = QFile::encodeName(WriteBeside(path, bytes));
    if (::rename(temporary.constData(), QFile::encodeName(path).constData()) != 0) {
        const int error = errno;
        ::unlink(temporary.constData());
        RaiseFor(error, "Could not replace", path);
    }
    SyncFolder(QFileInfo(path).absolutePath());
}

} // namespace AtomicFile
