#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace sampledb {

// A few small portraits encoded once in each format and reused for every photo row, which keeps
// generation fast while the photo extraction still decodes real PNG, JPEG and BMP data.
class PhotoPool {
public:
    using Bytes = std::vector<std::uint8_t>;

    PhotoPool();

    const Bytes& png(std::size_t n) const { return png_[n % png_.size()]; }
    const Bytes& jpeg(std::size_t n) const { return jpeg_[n % jpeg_.size()]; }
    const Bytes& bmp(std::size_t n) const { return bmp_[n % bmp_.size()]; }
    // Bytes that no image decoder accepts.
    const Bytes& garbage() const { return garbage_; }

    static constexpr int width = 32;
    static constexpr int height = 40;

private:
    std::vector<Bytes> png_, jpeg_, bmp_;
    Bytes garbage_;
};

} // namespace sampledb
