#pragma once

// Photos for the tests, made when the tests run so that nothing large is kept in the source tree:
// small images in every raster format through the real ImageMagick, large and hostile PNGs byte by
// byte with zlib (a decompression bomb costs nothing to make that way), and data in the formats that
// must never reach an image decoder.
#include "engine/ImageLibrary.h"

#include <Magick++.h>

#include <zlib.h>

#include <QString>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

namespace testimages {

// An image of the given size in one colour, written by ImageMagick in the given format.
inline std::string Picture(const char* format, std::size_t width = 37, std::size_t height = 23)
{
    PrepareImageLibrary();
    Magick::Image picture(Magick::Geometry(width, height), Magick::Color("orange"));
    picture.magick(format);
    Magick::Blob blob;
    picture.write(&blob);
    return std::string(static_cast<const char*>(blob.data()), blob.length());
}

// A PNG of the given size: `row` fills each row's bytes (without the filter byte); the pixel data is
// deflated at the given zlib level.
inline std::string Png(std::uint32_t width, std::uint32_t height, int colourType, int bitDepth, int level,
                       const std::function<void(std::uint32_t y, std::string& row)>& fill)
{
    const auto bigEndian = [](std::uint32_t value) {
        return std::string{char(value >> 24), char(value >> 16), char(value >> 8), char(value)};
    };
    std::string png("\x89PNG\r\n\x1a\n", 8);
    const auto chunk = [&](const char* type, const std::string& data) {
        const std::string typed = type + data;
        png += bigEndian(std::uint32_t(data.size())) + typed;
        png += bigEndian(std::uint32_t(crc32(0, reinterpret_cast<const Bytef*>(typed.data()), uInt(typed.size()))));
    };
    chunk("IHDR", bigEndian(width) + bigEndian(height) + std::string{char(bitDepth), char(colourType), 0, 0, 0});

    z_stream stream{};
    if (deflateInit(&stream, level) != Z_OK)
        throw std::runtime_error("deflateInit");
    std::string compressed;
    std::string row;
    const auto deflateAll = [&](std::string& input, int flush) {
        stream.next_in = reinterpret_cast<Bytef*>(input.data());
        stream.avail_in = uInt(input.size());
        do {
            char out[65536];
            stream.next_out = reinterpret_cast<Bytef*>(out);
            stream.avail_out = sizeof out;
            deflate(&stream, flush);
            compressed.append(out, sizeof out - stream.avail_out);
        } while (stream.avail_out == 0);
    };
    for (std::uint32_t y = 0; y < height; ++y) {
        row.assign(1, '\0'); // filter type None
        fill(y, row);
        deflateAll(row, Z_NO_FLUSH);
    }
    std::string none;
    deflateAll(none, Z_FINISH);
    deflateEnd(&stream);
    chunk("IDAT", compressed);
    chunk("IEND", std::string());
    return png;
}

// An RGB PNG of random pixels, stored without compression: about 3 bytes per pixel of data.
inline std::string NoisePng(std::uint32_t width, std::uint32_t height)
{
    std::uint64_t state = 0x9E3779B97F4A7C15u;
    return Png(width, height, 2, 8, 0, [&](std::uint32_t, std::string& row) {
        const std::size_t start = row.size();
        row.resize(start + std::size_t(width) * 3);
        for (std::size_t at = start; at < row.size(); at += sizeof state) {
            state ^= state << 13;
            state ^= state >> 7;
            state ^= state << 17;
            std::memcpy(row.data() + at, &state, std::min(sizeof state, row.size() - at));
        }
    });
}

// A black-and-white PNG of one colour: a 30000 x 30000 one takes half a megabyte and would decode to
// 900 million pixels.
inline std::string BombPng(std::uint32_t width, std::uint32_t height)
{
    return Png(width, height, 0, 1, 1, [&](std::uint32_t, std::string& row) { row.append((width + 7) / 8, '\0'); });
}

// Data that an image library would read as a picture if it were asked to guess the format: each
// holds a picture (or draws one from `localImage`, a file of the machine), and none is a raster photo.
struct Payload
{
    const char* name;
    std::string bytes;
};
inline std::vector<Payload> NonRasterPayloads(const QString& localImage)
{
    const std::string image = localImage.toStdString();
    return {
        {"SVG with an image of the server",
         "<?xml version=\"1.0\"?>\n<svg xmlns=\"http://www.w3.org/2000/svg\" "
         "xmlns:xlink=\"http://www.w3.org/1999/xlink\" width=\"40\" height=\"30\">"
         "<image xlink:href=\"" + image + "\" width=\"40\" height=\"30\"/></svg>\n"},
        {"MVG drawing a file of the server",
         "push graphic-context\nviewbox 0 0 40 30\nimage over 0,0 40,30 '" + image + "'\npop graphic-context\n"},
        {"pixel text", "# ImageMagick pixel enumeration: 2,1,255,srgb\n0,0: (255,0,0)  #FF0000  red\n"
                       "1,0: (0,0,255)  #0000FF  blue\n"},
        {"PostScript", "%!PS-Adobe-3.0\n%%BoundingBox: 0 0 40 30\nnewpath 0 0 moveto 40 30 lineto stroke\n"
                       "showpage\n%%EOF\n"},
        {"PDF", "%PDF-1.4\n1 0 obj <</Type /Catalog /Pages 2 0 R>> endobj\n"
                "2 0 obj <</Type /Pages /Kids [] /Count 0>> endobj\ntrailer <</Root 1 0 R>>\n%%EOF\n"},
    };
}

} // namespace testimages
