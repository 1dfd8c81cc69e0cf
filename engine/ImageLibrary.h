#pragma once

#include <chrono>
#include <cstdint>

// The image library (ImageMagick) as this program uses it. A photo comes from a database that many
// people can write to, so what one photo may cost is set here by the program, not left to the
// machine's image policy (which can only lower these limits further).
namespace photolimits {

// Larger photo data is not read from the database at all.
inline constexpr std::uint64_t MaxBytes = 32 * 1024 * 1024;
// Larger images are not decoded: the library holds up to 18 bytes a pixel while it decodes one (a
// palette or grey image has its pixels twice for a moment), so a 12-megapixel photo needs up to 225 MB.
inline constexpr std::uint32_t MaxSide = 12000;
inline constexpr std::uint64_t MaxPixels = 12'500'000;
// Decoding and encoding one photo may take this long; then it is abandoned.
inline constexpr std::chrono::milliseconds MaxTime{30'000};
// The decoded pixels of all photos converted at the same time, as the image library counts them. Pixels
// never go to disk: what does not fit in memory fails.
inline constexpr std::uint64_t PixelMemory = 240 * 1024 * 1024;
// Photo data read from the database and not yet converted, over all conversion threads.
inline constexpr std::uint64_t QueuedBytes = 32 * 1024 * 1024;

} // namespace photolimits

// Initialises the image library once per process, sets the limits above, and gives it a private
// temporary folder that is removed when the process ends. WritePhoto calls it itself; call it before
// writing photos from several threads.
void PrepareImageLibrary();

// The share of photolimits::PixelMemory that one photo of the given size needs while it is decoded
// and encoded. Constructing it waits until the photo fits beside those converted at the same time, so
// whether a photo can be converted never depends on which photos other threads are converting.
class PixelReservation
{
public:
    PixelReservation(std::uint32_t width, std::uint32_t height);
    ~PixelReservation();
    PixelReservation(const PixelReservation&) = delete;
    PixelReservation& operator=(const PixelReservation&) = delete;

private:
    std::uint64_t bytes_;
};
