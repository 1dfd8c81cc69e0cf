#include "engine/PhotoFormat.h"

#include <cstdlib>
#include <string_view>

namespace {

// Reads the header's fields at offsets into the data; a field beyond the end reads as 0, so a
// header cut short gives no size rather than a read outside the data.
class HeaderBytes
{
public:
    explicit HeaderBytes(QByteArrayView data) : data_(data) {}

    bool StartsWith(std::string_view text) const
    {
        return data_.size() >= qsizetype(text.size()) && data_.first(qsizetype(text.size())) == QByteArrayView(text);
    }
    bool Has(std::int64_t offset, std::int64_t count) const
    {
        return offset >= 0 && count >= 0 && offset <= data_.size() - count;
    }
    std::uint32_t Byte(std::int64_t at) const { return Has(at, 1) ? std::uint8_t(data_[qsizetype(at)]) : 0; }
    std::uint32_t U16(std::int64_t at, bool bigEndian) const
    {
        if (!Has(at, 2))
            return 0;
        return bigEndian ? Byte(at) << 8 | Byte(at + 1) : Byte(at + 1) << 8 | Byte(at);
    }
    std::uint32_t U32(std::int64_t at, bool bigEndian) const
    {
        if (!Has(at, 4))
            return 0;
        return bigEndian ? U16(at, true) << 16 | U16(at + 2, true) : U16(at + 2, false) << 16 | U16(at, false);
    }

private:
    QByteArrayView data_;
};

PhotoHeader sized(PhotoFormat format, std::uint32_t width, std::uint32_t height)
{
    if (width == 0 || height == 0)
        return {format, 0, 0};
    return {format, width, height};
}

PhotoHeader png(const HeaderBytes& h)
{
    if (!h.StartsWith(std::string_view("\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR", 16)))
        return {PhotoFormat::Png};
    return sized(PhotoFormat::Png, h.U32(16, true), h.U32(20, true));
}

// The first image descriptor, after the global colour table and any extension blocks.
PhotoHeader gif(const HeaderBytes& h)
{
    const std::uint32_t flags = h.Byte(10);
    std::int64_t at = 13 + ((flags & 0x80) ? 3 << ((flags & 7) + 1) : 0);
    while (h.Has(at, 1)) {
        const std::uint32_t block = h.Byte(at);
        if (block == 0x2C)
            return sized(PhotoFormat::Gif, h.U16(at + 5, false), h.U16(at + 7, false));
        if (block != 0x21)
            break;
        at += 2; // introducer and label, then sub-blocks up to an empty one
        for (std::uint32_t length = h.Byte(at); h.Has(at, 1) && length != 0; length = h.Byte(at))
            at += 1 + length;
        at += 1;
    }
    return {PhotoFormat::Gif};
}

// Known bitmap header sizes: OS/2 1.x (12, 16-bit sizes), OS/2 2.x (16, 64), Windows (40 and later).
PhotoHeader bmp(const HeaderBytes& h)
{
    const std::uint32_t headerSize = h.U32(14, false);
    if (headerSize == 12)
        return sized(PhotoFormat::Bmp, h.U16(18, false), h.U16(20, false));
    for (const std::uint32_t known : {16u, 40u, 52u, 56u, 64u, 108u, 124u}) {
        if (headerSize != known)
            continue;
        // A negative height is a top-down bitmap; a negative width is no bitmap.
        const auto width = std::int32_t(h.U32(18, false));
        const std::int64_t height = std::llabs(std::int64_t(std::int32_t(h.U32(22, false))));
        return sized(PhotoFormat::Bmp, width > 0 ? std::uint32_t(width) : 0, std::uint32_t(height));
    }
    return {}; // "BM" alone is too weak a signature
}

// The first start-of-frame marker (SOF0 to SOF15; C4, C8 and CC are other markers).
PhotoHeader jpeg(const HeaderBytes& h)
{
    std::int64_t at = 2;
    while (h.Has(at, 2) && h.Byte(at) == 0xFF) {
        const std::uint32_t marker = h.Byte(at + 1);
        if (marker == 0xFF) { // fill byte
            ++at;
            continue;
        }
        if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD8)) { // markers without a segment
            at += 2;
            continue;
        }
        if (marker == 0xD9 || marker == 0xDA) // end of image, or a scan before any frame
            break;
        const std::uint32_t length = h.U16(at + 2, true);
        if (length < 2)
            break;
        if (marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC)
            return sized(PhotoFormat::Jpeg, h.U16(at + 7, true), h.U16(at + 5, true));
        at += 2 + length;
    }
    return {PhotoFormat::Jpeg};
}

// ImageWidth (256) and ImageLength (257) of the first image directory, as SHORT or LONG.
PhotoHeader tiff(const HeaderBytes& h, bool bigEndian)
{
    const std::int64_t directory = h.U32(4, bigEndian);
    const std::uint32_t entries = h.U16(directory, bigEndian);
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    for (std::uint32_t i = 0; i < entries && h.Has(directory + 2 + 12 * std::int64_t(i), 12); ++i) {
        const std::int64_t entry = directory + 2 + 12 * std::int64_t(i);
        const std::uint32_t tag = h.U16(entry, bigEndian);
        const std::uint32_t type = h.U16(entry + 2, bigEndian);
        if ((tag != 256 && tag != 257) || h.U32(entry + 4, bigEndian) != 1 || (type != 3 && type != 4))
            continue;
        std::uint32_t& side = tag == 256 ? width : height;
        if (side == 0) // a repeated tag does not count, as for the decoder
            side = type == 3 ? h.U16(entry + 8, bigEndian) : h.U32(entry + 8, bigEndian);
    }
    return sized(PhotoFormat::Tiff, width, height);
}

} // namespace

PhotoHeader ReadPhotoHeader(QByteArrayView data)
{
    const HeaderBytes h(data);
    if (h.StartsWith("\xFF\xD8\xFF"))
        return jpeg(h);
    if (h.StartsWith("\x89PNG\r\n\x1a\n"))
        return png(h);
    if (h.StartsWith("GIF87a") || h.StartsWith("GIF89a"))
        return gif(h);
    if (h.StartsWith("BM"))
        return bmp(h);
    if (h.StartsWith(std::string_view("II*\0", 4)))
        return tiff(h, false);
    if (h.StartsWith(std::string_view("MM\0*", 4)))
        return tiff(h, true);
    return {};
}

const char* CoderName(PhotoFormat format)
{
    switch (format) {
    case PhotoFormat::Jpeg: return "JPEG";
    case PhotoFormat::Png: return "PNG";
    case PhotoFormat::Bmp: return "BMP";
    case PhotoFormat::Gif: return "GIF";
    case PhotoFormat::Tiff: return "TIFF";
    case PhotoFormat::None: break;
    }
    return "";
}
