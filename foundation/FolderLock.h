#pragma once

#include <QString>

#include <chrono>

// An exclusive lock on a folder between processes: one run at a time may work in an export folder
// (its table files, update files, attendance cache and state). The lock is the operating system's
// lock (flock) on a lock file in the folder, so it ends with the process however the process ends;
// the file itself stays and is never deleted (deleting it would let a second run lock a new file
// while the first still holds the old one). While held, the file names the holder for the message
// of a run that waits.
class FolderLock
{
public:
    // The environment variable that sets how long a run waits for the lock, in seconds.
    static constexpr const char* WaitVariable = "ARDENTIS_LOCK_WAIT";
    static constexpr int DefaultWaitSeconds = 300;
    static constexpr int MaximumWaitSeconds = 86400;

    FolderLock() = default;
    ~FolderLock(); // releases the lock
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;

    // The wait set by ARDENTIS_LOCK_WAIT (whole seconds, 0 or more; at most a day), else the
    // default. A value that is not a number is reported through problem and the default is used.
    static std::chrono::seconds ConfiguredWait(QString* problem = nullptr);

    // Takes the lock on folder/fileName (created when missing), waiting up to wait while another
    // process holds it. True when this object holds it; false when the wait ran out. Raises
    // XException when the file cannot be created or locked at all, and when a termination request
    // (Termination) arrives while waiting.
    bool Acquire(const QString& folder, const QString& fileName, std::chrono::milliseconds wait);
    bool IsHeld() const noexcept { return fd_ >= 0; }
    // Who held the lock when Acquire last found it taken ("process 1234 since 2025-03-14 05:30:02"),
    // or empty text when the holder did not say.
    const QString& Holder() const noexcept { return holder_; }
    void Release() noexcept;

private:
    static QString ReadHolder(int fd);
    void WriteHolder() noexcept;

    int fd_ = -1;
    QString holder_;
};
