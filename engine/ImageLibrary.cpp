#include "engine/ImageLibrary.h"

#include <Magick++.h>

#include <QDir>
#include <QTemporaryDir>

#include <algorithm>
#include <condition_variable>
#include <mutex>

namespace {

// Bytes the library holds per pixel while it decodes a photo, at most: four 16-bit channels and a
// 16-bit colour index (palette, grey and CMYK images), the pixels of a palette or grey image twice
// while the decoder turns them into palette entries.
constexpr std::uint64_t BytesPerPixel = 18;
// Reservations leave an eighth of the library's memory for its own buffers (rows being decoded, a
// whole interlaced PNG), which it counts against the same limit.
constexpr std::uint64_t Reservable = photolimits::PixelMemory - photolimits::PixelMemory / 8;

struct Reservations
{
    std::mutex mutex;
    std::condition_variable released;
    std::uint64_t used = 0;
};

Reservations& reservations()
{
    static Reservations shared;
    return shared;
}

} // namespace

// ImageMagick wants one initialisation per process before its first use; the first photo of a run
// does it, so commands that never touch an image never load the library's configuration.
//
// The library's own time limit is left alone: it counts from the first image of the process, not per
// photo, and ends the whole process when it runs out. WritePhoto bounds each photo's time instead.
void PrepareImageLibrary()
{
    static const bool initialised = [] {
        // The folder lives as long as the process and is removed with whatever is left in it.
        static QTemporaryDir temporary(QDir::tempPath() + QStringLiteral("/ardentis-images-XXXXXX"));
        if (temporary.isValid())
            qputenv("MAGICK_TEMPORARY_PATH", QFile::encodeName(temporary.path()));
        Magick::InitializeMagick(nullptr);
        Magick::ResourceLimits::width(photolimits::MaxSide);
        Magick::ResourceLimits::height(photolimits::MaxSide);
        Magick::ResourceLimits::area(photolimits::MaxPixels + 1); // the library allows less than its limit
        Magick::ResourceLimits::memory(photolimits::PixelMemory);
        Magick::ResourceLimits::map(0);
        Magick::ResourceLimits::disk(0);
        // Photos are converted on the program's own threads; the library's threads would multiply its memory.
        Magick::ResourceLimits::thread(1);
        return true;
    }();
    (void)initialised;
}

PixelReservation::PixelReservation(std::uint32_t width, std::uint32_t height)
    : bytes_(std::min(std::uint64_t(width) * height * BytesPerPixel, Reservable))
{
    Reservations& shared = reservations();
    std::unique_lock<std::mutex> lock(shared.mutex);
    shared.released.wait(lock, [&] { return shared.used + bytes_ <= Reservable; });
    shared.used += bytes_;
}

PixelReservation::~PixelReservation()
{
    Reservations& shared = reservations();
    {
        const std::lock_guard<std::mutex> lock(shared.mutex);
        shared.used -= bytes_;
    }
    shared.released.notify_all();
}
