/*
 * Sizes and allocates an image's pixel array, runs the virtual read and write on named files, and
 * turns gray or RGBF images into RGBAF. `Allocate` goes through `SetLayout`, which changes the
 * fields only after its checks pass, so a refused size leaves the old layout and pixels in place.
 */
#include "textures/images/Image.h"

#include "vyr/objects/OS.h"
#include "vyr/objects/math/Vector.h"

#include <limits>

namespace Vyr::Devices {
namespace {

int ChannelsOf(EImagePixelType type) {
    switch (type) {
        case EImagePixelType::Float: return 1;
        case EImagePixelType::RGBF: return 3;
        case EImagePixelType::RGBAF: return 4;
        default: return 0;
    }
}

} // namespace

int VyrImage::ChannelCount() const {
    return ChannelsOf(mPixelType);
}

bool VyrImage::SetLayout(EImagePixelType type, std::int64_t width, std::int64_t height) {
    constexpr std::int64_t kMaxFloats = std::numeric_limits<std::uint32_t>::max() / sizeof(float);
    const int channels = ChannelsOf(type);
    // The zero channel count and the sign tests come first because the divisions after them need
    // positive divisors. Dividing the limit, instead of multiplying the sides, keeps huge sizes
    // from overflowing.
    if (channels == 0 || width <= 0 || height <= 0 || width > kMaxFloats / channels / height) {
        return false;
    }
    mPixelType = type;
    mWidth = static_cast<int>(width);
    mHeight = static_cast<int>(height);
    return true;
}

bool VyrImage::Allocate(EImagePixelType type, std::int64_t width, std::int64_t height) {
    if (!SetLayout(type, width, height)) {
        return false;
    }
    // `SetLayout` has to run before this, since both factors are computed from the fields it sets.
    mPixels.reset(VyrAllocateArray<float>(PixelCount() * FloatsPerPixel()));
    return mPixels != nullptr;
}

bool ReadImageFile(VyrImage& image, const wchar_t* name) {
    const OS::File file = OS::ufopen(name, "rb");
    return file && image.ReadImage(file.get());
}

bool WriteImageFile(VyrImage& image, const wchar_t* name, unsigned flags) {
    OS::File file = OS::ufopen(name, "w+b");
    // Closing counts towards the result, because buffered data may only reach the disk then, and
    // that can fail.
    return file && image.WriteImage(file.get(), flags) && OS::CloseFile(std::move(file));
}

bool ConvertToRGBAF(const VyrImage& source, VyrImage& destination) {
    const bool isGray = source.PixelType() == EImagePixelType::Float;
    if ((!isGray && source.PixelType() != EImagePixelType::RGBF) ||
        !destination.Allocate(EImagePixelType::RGBAF, source.Width(), source.Height())) {
        return false;
    }

    const float* in = source.Row(0);
    float* out = destination.Row(0);
    for (std::size_t i = 0; i < source.PixelCount(); ++i, in += source.FloatsPerPixel(), out += 4) {
        for (int channel = 0; channel < 3; ++channel) {
            out[channel] = Clamp(in[isGray ? 0 : channel], 0.0f, 1.0f);
        }
        out[3] = 1.0f;
    }
    return true;
}

} // namespace Vyr::Devices
