#pragma once

#include <QString>

#include <array>
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

// What became of one photo given to WritePhoto.
enum class PhotoResult
{
    Written,
    NoData,        // empty or null image data: nothing to write
    Exists,        // the file exists already and is kept
    NotRaster,     // not a JPEG, PNG, BMP, GIF or TIFF image
    TooManyBytes,  // more data than photolimits::MaxBytes (not even read from the database)
    TooManyPixels, // wider or higher than photolimits::MaxSide, or more than photolimits::MaxPixels
    Unreadable,    // the decoder refused the data (damaged, cut short, beyond the library's memory)
    TooSlow,       // converting took longer than photolimits::MaxTime
    NotWritten,    // the photo folder or the file could not be written
};
inline constexpr std::size_t PhotoResultCount = std::size_t(PhotoResult::NotWritten) + 1;

// The photos of one routine by result, for the one log line that says which were skipped and why.
class PhotoTally
{
public:
    // `row` orders the names shown: photos may finish in any order, the log lists them in row order.
    void Count(PhotoResult result, const QString& photoName, std::uint64_t row);
    int Number(PhotoResult result) const { return counts_[std::size_t(result)]; }
    int Skipped() const;
    // "" when no photo was skipped, otherwise for example "2 photos skipped: 1 not a JPEG, PNG, BMP,
    // GIF or TIFF image (100036); 1 larger than 32 MiB (100003)."; each reason names its first photos.
    QString SkippedText() const;

private:
    std::array<int, PhotoResultCount> counts_{};
    std::array<std::vector<std::pair<std::uint64_t, QString>>, PhotoResultCount> names_;
};
