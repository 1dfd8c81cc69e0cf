/*
 * Builds the pool's sample images once, at construction: each variant number picks a background
 * and a face colour, draws a simple head-and-shoulders figure with ImageMagick and encodes it in
 * memory. The constructor gives variants 0–5 to PNG, 6–9 to JPEG and 10–11 to BMP, so no two
 * images share a variant. It also stores a fixed text as non-image bytes.
 */
#include "PhotoPool.h"

#include <Magick++.h>

#include <array>
#include <cstring>

namespace sampledb {

namespace {

PhotoPool::Bytes encode(std::size_t variant, const char* format)
{
    static constexpr std::array backgrounds{"#8fb3d9", "#d9c58f", "#a3d98f", "#d98fa8", "#b9b9b9", "#c9a0ff"};
    static constexpr std::array faces{"#f1c27d", "#e0ac69", "#c68642", "#8d5524", "#ffdbac", "#a16e4b"};

    Magick::Image image(Magick::Geometry(PhotoPool::width, PhotoPool::height),
                        Magick::Color(backgrounds[variant % backgrounds.size()]));
    // Variant / 2 makes neighbouring variants share a face: variant 7 gets background 7 % 6 = 1
    // and face 3.
    image.fillColor(Magick::Color(faces[(variant / 2) % faces.size()]));
    image.strokeColor(Magick::Color("#404040"));
    image.draw(Magick::DrawableEllipse(16, 16, 9, 11, 0, 360));
    image.draw(Magick::DrawableRectangle(4, 30, 28, 40));
    image.magick(format);
    // Keep the bytes identical from run to run: no creation-time chunks or other metadata.
    image.strip();
    image.defineValue("png", "exclude-chunks", "date,time");
    image.quality(85);
    Magick::Blob blob;
    image.write(&blob);
    const auto* data = static_cast<const std::uint8_t*>(blob.data());
    // Copies the bytes out of the blob, which is destroyed on return.
    return PhotoPool::Bytes(data, data + blob.length());
}

} // namespace

PhotoPool::PhotoPool()
{
    // Must run before the first Magick::Image is built in encode.
    Magick::InitializeMagick(nullptr);
    for (std::size_t i = 0; i < 6; ++i)
        png_.push_back(encode(i, "PNG"));
    for (std::size_t i = 0; i < 4; ++i)
        jpeg_.push_back(encode(i + 6, "JPEG"));
    for (std::size_t i = 0; i < 2; ++i)
        bmp_.push_back(encode(i + 10, "BMP3"));
    const char text[] = "this is not an image, just some bytes";
    garbage_.assign(text, text + std::strlen(text));
}

} // namespace sampledb
