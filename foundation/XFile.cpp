/*
 * Keeps its own position and size beside a POSIX descriptor: every read and write goes through
 * pread or pwrite at position_, so Seek only changes a number and the descriptor's offset is never
 * used. Size comes from fstat at open when reading or appending and then grows with writes. The
 * cache holds the bytes read from one position and is dropped by any write that overlaps it.
 */
#include "foundation/XFile.h"

#include "foundation/XException.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

XFile::~XFile()
{
    if (fd_ >= 0)
        ::close(fd_);
}

void XFile::Open(const XPathSpec& spec, unsigned flags, bool readCache)
{
    if (spec.Name().empty())
        XException::Raise(0, "Can't open non-file: %s", spec.c_str());
    if (fd_ >= 0)
        Close();

    XPathSpec folder(spec.FolderPart());
    if (!folder.IsEmpty() && !folder.Exists())
        folder.Create();

    const bool read = flags & OpenRead, write = flags & OpenWrite;
    int mode = read && write ? O_RDWR : (write ? O_WRONLY : O_RDONLY);
    // Only the exact flag OpenWrite truncates; OpenWrite together with OpenAppend or OpenRead
    // keeps the contents.
    mode |= (flags == OpenWrite) ? O_CREAT | O_TRUNC : O_CREAT;
    const int fd = ::open(spec.c_str(), mode | O_CLOEXEC, 0666);
    if (fd < 0) {
        lastError_ = errno;
        XException::Raise(lastError_, "Could not open file ( %d ): %s", lastError_, spec.c_str());
    }

    spec_ = spec;
    fd_ = fd;
    flags_ = flags;
    useCache_ = readCache;
    cacheStart_ = 0;
    cacheLength_ = 0;
    position_ = 0;
    size_ = 0;
    // With OpenWrite alone the file was just emptied, so the size stays 0.
    if (flags & (OpenRead | OpenAppend)) {
        struct stat info;
        if (fstat(fd_, &info) == 0)
            size_ = info.st_size;
    }
    if ((flags & OpenAppend) && write)
        position_ = size_;
}

void XFile::Close()
{
    if (fd_ < 0)
        return;
    // fd_ is cleared before close so that a raised error still leaves the object closed and the
    // destructor does not close the number again.
    const int fd = fd_;
    fd_ = -1;
    cacheLength_ = 0;
    if (::close(fd) != 0) {
        lastError_ = errno;
        XException::Raise(lastError_, "Error closing file: %s", spec_.c_str());
    }
}

void XFile::FillCache()
{
    cacheStart_ = position_;
    cacheLength_ = 0;
    for (;;) {
        const ssize_t got = ::pread(fd_, cache_, CacheSize, position_);
        if (got >= 0) {
            cacheLength_ = std::size_t(got);
            return;
        }
        if (errno != EINTR) {
            lastError_ = errno;
            XException::Raise(lastError_, "Error reading from file: %s", spec_.c_str());
        }
    }
}

std::size_t XFile::Read(void* buffer, std::size_t size)
{
    if (useCache_ && size <= CacheSize) {
        // The cache serves a read only when all requested bytes lie inside it; otherwise it is
        // refilled from the position. For example, with bytes 0 to 1023 cached, a 100-byte read at
        // 1000 refills from 1000. Near the end of the file fewer bytes, or 0, are returned.
        const bool covered = position_ >= cacheStart_
                             && position_ + std::int64_t(size) <= cacheStart_ + std::int64_t(cacheLength_);
        if (!covered)
            FillCache();
        const std::size_t offset = std::size_t(position_ - cacheStart_);
        const std::size_t n = std::min(size, cacheLength_ - offset);
        std::memcpy(buffer, cache_ + offset, n);
        position_ += std::int64_t(n);
        return n;
    }

    std::size_t done = 0;
    char* out = static_cast<char*>(buffer);
    while (done < size) {
        // Larger reads, or any read without the cache, loop until all bytes arrive or the file
        // ends, retrying on EINTR.
        const ssize_t got = ::pread(fd_, out + done, size - done, position_);
        if (got < 0) {
            if (errno == EINTR)
                continue;
            lastError_ = errno;
            XException::Raise(lastError_, "Error reading from file: %s", spec_.c_str());
        }
        if (got == 0)
            break;
        done += std::size_t(got);
        position_ += got;
    }
    return done;
}

void XFile::Write(const void* data, std::size_t size)
{
    const char* in = static_cast<const char*>(data);
    const std::int64_t start = position_;
    std::size_t done = 0;
    while (done < size) {
        const ssize_t put = ::pwrite(fd_, in + done, size - done, position_);
        if (put < 0) {
            if (errno == EINTR)
                continue;
            lastError_ = errno;
            XException::Raise(lastError_, "Error writing to file: %s", spec_.c_str());
        }
        done += std::size_t(put);
        position_ += put;
    }
    size_ = std::max(size_, position_);
    // Cached bytes that this write replaced are stale.
    if (cacheLength_ && start < cacheStart_ + std::int64_t(cacheLength_) && position_ > cacheStart_)
        cacheLength_ = 0;
}

void XFile::Seek(std::int64_t position)
{
    // Positions past the end are allowed; a later write there leaves a hole that reads back as
    // zero bytes.
    if (position < 0)
        XException::Raise(EINVAL, "Error seeking in file: %s", spec_.c_str());
    position_ = position;
}
