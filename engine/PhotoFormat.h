#pragma once

#include <QByteArrayView>

#include <cstdint>

// The raster formats that photos may come in, recognised from the data itself. Anyone who can
// change a photo in the database chooses its bytes, so only these formats ever reach the image
// library, each by its own decoder: vector, script and document formats (SVG, MVG, PostScript, PDF,
// text) would let a photo read files of the server or run for as long as it likes.
enum class PhotoFormat
{
    None, // not one of the formats below
    Jpeg,
    Png,
    Bmp,
    Gif,
    Tiff,
};

// What a photo's first bytes say: its format and the size of its (first) image. Width and height
// are 0 when the header is cut short or does not say; such data is not a readable photo.
struct PhotoHeader
{
    PhotoFormat format = PhotoFormat::None;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
};

// Reads the signature and the image size from the header of the data, without decoding anything:
// JPEG (the first start-of-frame marker), PNG (IHDR), BMP (the bitmap header), GIF (the first image
// descriptor) and TIFF (the first image directory).
PhotoHeader ReadPhotoHeader(QByteArrayView data);

// The image library's name of the format's decoder: "JPEG", "PNG", "BMP", "GIF", "TIFF"; "" for None.
const char* CoderName(PhotoFormat format);
