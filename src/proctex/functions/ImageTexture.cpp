/*
 * Shows an image as a texture. `StartEvaluationImp` loads it and takes ownership of the pixels,
 * `Evaluate` picks the nearest texel without filtering, scales its colour and may invert it, and
 * `EndEvaluationImp` releases the pixels. While no block is held, as when there is no file name or
 * image handler, `Evaluate` gives opaque black.
 */
#include "vyr/proctex/functions/ImageTexture.h"

#include "proctex/TextureMath.h"
#include "vyr/objects/ObjModel.h"
#include "vyr/system/DeviceCaps.h"
#include "vyr/system/Sys.h"
#include "vyr/system/VirtualDevice.h"
#include "vyr/textures/FormatConvertor.h"

#include <cstring>

namespace Vyr::Devices {
namespace {

constexpr vec4<float> kOpaqueBlack{0, 0, 0, 1};

vec4<float> DecodeBytes(const std::uint8_t* texel, EFormat format) {
    const vec4<float> v = vec4<float>(vec4<std::uint8_t>::Load(texel)) / 255;
    switch (format) {
        case EFORMAT_R8G8B8A8_UNORM: return v;
        // The fourth byte of an X format carries no alpha, so 1 takes its place.
        case EFORMAT_R8G8B8X8: return {v.x, v.y, v.z, 1};
        case EFORMAT_B8G8R8A8: return {v.z, v.y, v.x, v.w};
        case EFORMAT_B8G8R8X8: return {v.z, v.y, v.x, 1};
        default: ObjModel::Warning(L"Currently not supported."); return kOpaqueBlack;
    }
}

int NearestTexel(float coordinate, int size) {
    // At size 4, 0.3 gives texel 1, while 1.0 would give 4 and is held to 3. A size of 0 gives -1,
    // which `Sample` rejects.
    return Min(TruncateToInt(static_cast<float>(size) * coordinate), size - 1);
}

} // namespace

ImageTexture::ImageTexture() : ATextureFunction(VYR_NAME(L"Image"), ETextureFunctionType::Texture2D) {}

void ImageTexture::StartEvaluationImp(const vec2<int>& size, AVirtualDevice& device) {
    // Dropped before the early return, so that pixels of an earlier run cannot show up in this
    // one.
    mPixels.block.reset();
    IImageHandler* handler = Sys::ImageHandler();
    if (!mFilename || !handler) {
        return;
    }
    const EFormat format = device.Caps()->GetCompatibleFormat(EFORMAT_B8G8R8X8, ERasterUsage::Texture);
    mPixels.block.reset(handler->LoadImage(mDescription, KString(mFilename), size.x, size.y, 1, format));
}

void ImageTexture::EndEvaluationImp() {
    mPixels.block.reset();
}

vec4<float> ImageTexture::Sample(const vec2<float>& uv) const {
    const int texelSize = AFormatConvertor::BytesPerPixel(mDescription.format);
    const std::ptrdiff_t column = NearestTexel(uv.x, mDescription.width);
    // The vertical axis is flipped: v 1 reads row 0, the first in memory.
    const std::ptrdiff_t row = NearestTexel(1 - uv.y, mDescription.height);
    if (column < 0 || row < 0 || (texelSize != sizeof(std::uint32_t) && texelSize != sizeof(vec4<float>))) {
        return kOpaqueBlack;
    }

    const std::uint8_t* texel = static_cast<const std::uint8_t*>(mPixels.block->Data()) +
                                row * mDescription.bytesPerRow + column * texelSize;
    if (texelSize == sizeof(std::uint32_t)) {
        return DecodeBytes(texel, mDescription.format);
    }
    vec4<float> color;
    std::memcpy(&color, texel, sizeof color);
    return color;
}

vec4<float> ImageTexture::Evaluate(const vec3<float>& point) const {
    if (!mPixels.block) {
        return kOpaqueBlack;
    }
    const vec2<float> uv = ToFunctionSpace(point).xy();
    if (IsClipped(uv)) {
        return {};
    }
    const vec4<float> color =
        Clamp(Sample(WrapToUnitSquare(uv)) * vec4(mRGBAmount, 1.0f), BlackColor, WhiteColor);
    // Clamping comes before inverting: 0.7 at an amount of 2 is cut from 1.4 to 1 and inverts to
    // 0, not -0.4. Inverting also sets alpha to 1.
    return mInvert ? vec4(1 - color.xyz(), 1.0f) : color;
}

bool ImageTexture::CreateKey(StringBuilder& key) const {
    return WriteKey(key, *this, mFilename, int{mInvert}, mRGBAmount);
}

} // namespace Vyr::Devices
