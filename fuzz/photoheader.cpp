// Fuzzes the reading of a photo's format and image size from its first bytes (the data comes from
// a database that many people can write to, and decides which image decoder may see it).
//
// Input: photo data.
//
// Checks: reading never goes outside the data (the sanitizers watch); data that is no raster format
// has no size; a size has both sides or neither; more bytes after the data never change a format
// once recognised, nor a size once read (a header cut short may only gain its size).

#include "FuzzSupport.h"

#include "engine/PhotoFormat.h"

#include <QByteArray>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const std::string what = fuzz::Printable(fuzz::AsText(data, std::min<std::size_t>(size, 64)));

    const PhotoHeader header = ReadPhotoHeader(bytes);
    if (header.format == PhotoFormat::None)
        FUZZ_CHECK(header.width == 0 && header.height == 0, what);
    FUZZ_CHECK((header.width == 0) == (header.height == 0), what);
    FUZZ_CHECK((header.format == PhotoFormat::None) == (*CoderName(header.format) == '\0'), what);

    const PhotoHeader extended = ReadPhotoHeader(bytes + QByteArray(64, '\xFF'));
    if (header.format != PhotoFormat::None)
        FUZZ_CHECK(extended.format == header.format, what);
    if (header.width != 0)
        FUZZ_CHECK(extended.width == header.width && extended.height == header.height, what);
    return 0;
}
