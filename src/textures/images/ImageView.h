#pragma once

#include "vyr/objects/ObjModel.h"
#include "vyr/textures/images/Resampler.h"

#include <cstddef>
#include <cstdint>
#include <type_traits>

namespace Vyr::Utilities {

/// Rows of pixels in somebody else's memory. `Byte` is const for pixels that are only read.
template <class Byte>
struct ImageView {
    using Void = std::conditional_t<std::is_const_v<Byte>, const void, void>;

    ImageView(Void* pixels, const vec2<int>& size, int pitch, int bytesPerPixel)
        : pixels(static_cast<Byte*>(pixels)), size(size), pitch(pitch), bytesPerPixel(bytesPerPixel) {}

    bool IsEmpty() const { return size.x <= 0 || size.y <= 0; }
    Byte* Pixel(int x, int y) const {
        return pixels + std::ptrdiff_t{y} * pitch + std::ptrdiff_t{x} * bytesPerPixel;
    }

    Byte* pixels;
    vec2<int> size;
    int pitch;
    int bytesPerPixel;
};

using SourceImage = ImageView<const std::uint8_t>;
using DestinationImage = ImageView<std::uint8_t>;

/// Pixels are moved and filtered only with these two channel types. Warns of any other.
inline bool RequireBytesOrFloats(EChannelType type) {
    const bool isSupported = type == EChannelType::UInt8 || type == EChannelType::Float32;
    if (!isSupported) {
        ObjModel::Warning(L"Currently not supported");
    }
    return isSupported;
}

} // namespace Vyr::Utilities
