#pragma once

#include "foundation/XPathSpec.h"

#include <cstddef>
#include <cstdint>

// A file opened through a path specification, with an optional read cache of 1,024 bytes for many
// small reads. Positions and sizes are tracked here: every write advances the position and extends
// the known size. Failures are raised as XException naming the path and carrying the system error.
class XFile
{
public:
    enum Flags : unsigned {
        OpenRead = 1,
        OpenWrite = 2,
        OpenAppend = 4, // keep the contents; with OpenWrite, start writing at the end
    };
    static constexpr std::size_t CacheSize = 1024;

    XFile() = default;
    ~XFile(); // closes without raising
    XFile(const XFile&) = delete;
    XFile& operator=(const XFile&) = delete;

    // Creates the folder chain when missing. OpenWrite alone creates the file anew (an existing one is
    // emptied); every other combination opens an existing file or creates a missing one. Raises
    // "Can't open non-file: %s" for a folder specification and "Could not open file ( %d ): %s".
    void Open(const XPathSpec& spec, unsigned flags, bool readCache = false);
    // Raises "Error closing file: %s".
    void Close();
    bool IsOpen() const { return fd_ >= 0; }

    // Reads up to size bytes at the position; returns how many were read (0 at the end).
    // Raises "Error reading from file: %s".
    std::size_t Read(void* buffer, std::size_t size);
    // Writes all bytes at the position. Raises "Error writing to file: %s".
    void Write(const void* data, std::size_t size);

    std::int64_t Position() const { return position_; }
    std::int64_t Size() const { return size_; }
    void Seek(std::int64_t position);
    void SeekToEnd() { position_ = size_; }

    const XPathSpec& Spec() const { return spec_; }
    // errno of the last failing system call, 0 if none.
    int LastError() const { return lastError_; }

private:
    void FillCache();

    XPathSpec spec_;
    int fd_ = -1;
    unsigned flags_ = 0;
    bool useCache_ = false;
    char cache_[CacheSize];
    std::int64_t cacheStart_ = 0;
    std::size_t cacheLength_ = 0;
    std::int64_t position_ = 0;
    std::int64_t size_ = 0;
    int lastError_ = 0;
};
