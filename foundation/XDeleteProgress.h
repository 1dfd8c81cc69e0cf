#pragma once

#include <cstdint>

// Told how many files a running deletion has removed so far, at most every 125 milliseconds, so that
// a long clean-up can keep a host informed without a call per file.
class XDeleteProgress
{
public:
    virtual ~XDeleteProgress() = default;
    virtual void FilesDeleted(std::uint32_t count) = 0;
};
