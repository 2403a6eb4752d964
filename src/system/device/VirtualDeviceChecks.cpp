// What every back-end checks before it binds, copies, draws or makes a texture: it reads the vertex formats,
// effects, state settings and texture formats of the areas above.

#include "vyr/buffers/VertexFormat.h"
#include "vyr/effects/RenderEffect.h"
#include "vyr/states/StateSettings.h"
#include "vyr/system/DeviceCaps.h"
#include "vyr/system/Sys.h"
#include "vyr/system/VirtualDevice.h"
#include "vyr/textures/FormatConvertor.h"
#include "vyr/textures/Target.h"
#include "vyr/textures/Texture.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <utility>

namespace Vyr::Devices {

namespace {

// Depth, format and mip levels are not compared; SetTargets tests the format on its own.
bool SameSizeAndSampling(const ATarget& a, const ATarget& b) {
    return a.MultiSampleType() == b.MultiSampleType() && a.MultiSampleQuality() == b.MultiSampleQuality() &&
           a.Width() == b.Width() && a.Height() == b.Height();
}

vec3<int> SubresourceSize(const IBaseRaster& raster, int subresource) {
    constexpr int kShiftMask = 31;
    int level = subresource;
    if (raster.BitmapType() == EBitmapType::Texture) {
        // A texture that is no simple one, such as a view of a buffer, has a single level.
        const auto* texture = dynamic_cast<const ASimpleTexture*>(&raster);
        // The remainder picks the level, because subresources run through the levels of one array
        // slice before the next: with 4 levels, subresource 6 is level 2 of the second slice. The
        // lower bound of 1 prevents a modulus by zero.
        level %= texture ? std::max(texture->MipLevels(), 1) : 1;
    }
    // Each level halves a side but never below 1, so 64 by 4 at level 3 gives 8 by 1. The mask
    // keeps the shift count within 0 to 31, since a raster that is no texture uses its subresource
    // number as the level.
    const auto shrink = [level](int size) { return std::max(size >> (level & kShiftMask), 1); };
    return {shrink(raster.Width()), shrink(raster.Height()), shrink(raster.Depth())};
}

// Both roundings go no lower than 2.

int RoundUpToPowerOfTwo(int size) {
    // The largest power of two that an int holds; without the cap bit_ceil could reach 2^31, which
    // does not fit. 300 becomes 512.
    constexpr int kLargest = 1 << 30;
    return static_cast<int>(std::bit_ceil(static_cast<unsigned>(std::clamp(size, 2, kLargest))));
}

int RoundDownToPowerOfTwo(int size) {
    return static_cast<int>(std::bit_floor(static_cast<unsigned>(std::max(size, 2))));
}

/// The largest size of the same shape within the limits.
vec2<int> ShrinkToLimits(vec2<int> size, float aspect, const vec3<int>& limits) {
    // Call this only for a size beyond the limits: a smaller square would be enlarged to the
    // shorter limit.
    if (size.x == size.y) {
        const int side = std::min(limits.x, limits.y);
        return {side, side};
    }
    const float limitAspect = static_cast<float>(limits.x) / static_cast<float>(limits.y);
    if (aspect > limitAspect) {
        // 4096 by 1024 against limits of 2048 by 2048 has aspect 4 over 1, so the height becomes
        // 2048 / 4 = 512. Rounding up keeps a very thin side from reaching 0.
        return {limits.x, static_cast<int>(std::ceil(static_cast<float>(limits.x) / aspect))};
    }
    if (aspect < limitAspect) {
        return {static_cast<int>(std::ceil(static_cast<float>(limits.y) * aspect)), limits.y};
    }
    return {limits.x, limits.y};
}

/// The largest size of that shape whose top level fits into so many bytes.
vec2<int> SizeForBudget(EFormat format, float aspect, int budget) {
    // The block formats, and those without a size, count as one byte.
    const int bytesPerPixel = std::max(AFormatConvertor::GetFormatDesc(format).mBitsPerPixel / 8, 1);
    // From width * height * bytes = budget and height = width / aspect follows this root. A budget
    // of 32768 with aspect 2 and 4 bytes a pixel gives 128, and then a height of 64.
    const float width =
        std::floor(std::sqrt(static_cast<float>(budget) * aspect / static_cast<float>(bytesPerPixel)));
    const float height = std::floor(width / aspect);

    constexpr auto kLargest = static_cast<float>(1 << 30);
    // The cap comes before the cast, because converting a float beyond the int range is undefined.
    const auto side = [=](float length) {
        return length >= 1.0f ? static_cast<int>(std::min(length, kLargest)) : 1;
    };
    return {side(width), side(height)};
}

} // namespace

bool AVirtualDevice::SetTargets(int count, ATarget* const* targets, ATarget* depthTarget, bool, bool) {
    // A count of 0 is valid only as a request that names no targets at all.
    if (count == 0) {
        return !targets && !depthTarget;
    }
    if (count < 0 || count > Caps()->MaxTargets() || !targets) {
        return false;
    }

    const ATarget* first = nullptr;
    // Empty slots pass. The first target present, possibly the depth target, sets the size and
    // sampling for the rest. Activate is tested last, so a target of the wrong format or size is
    // never activated, but those accepted before a refusal already have been.
    const auto accept = [&first](ATarget* target, bool asDepth) {
        if (!target) {
            return true;
        }
        first = first ? first : target;
        if (AFormatConvertor::IsDepthFormat(target->Format()) != asDepth ||
            !SameSizeAndSampling(*first, *target) || !target->Activate()) {
            return false;
        }
        target->FrameStamp(Sys::FrameStamp());
        return true;
    };
    return std::all_of(targets, targets + count, [&](ATarget* target) { return accept(target, false); }) &&
           accept(depthTarget, true);
}

bool AVirtualDevice::SetTargetsAndUnorderedAccessViews(int count, ATarget* const* targets,
                                                       ATarget* depthTarget, int viewCount, IBuffer* const*,
                                                       const unsigned*) {
    // Any request with views fails here before a target is touched.
    return viewCount <= 0 && SetTargets(count, targets, depthTarget, false, true);
}

bool AVirtualDevice::ValidateTargetFormats(EFormat a, EFormat b) {
    // Pairs are accepted in either order, but do not chain: D24S8 and D24X8 both pair with R24X8,
    // yet not with each other.
    constexpr std::pair<EFormat, EFormat> kDepthAndColorTwins[] = {
        {EFORMAT_D24S8, EFORMAT_R24G8},
        {EFORMAT_D24S8, EFORMAT_R24X8},
        {EFORMAT_D24X8, EFORMAT_R24X8},
        {EFORMAT_D32_FLOAT, EFORMAT_R32_FLOAT},
        {EFORMAT_D32_FLOAT_S8, EFORMAT_R32_FLOAT_X8},
    };
    return a == b || std::ranges::any_of(kDepthAndColorTwins, [&](const auto& twins) {
               return twins == std::pair(a, b) || twins == std::pair(b, a);
           });
}

// Only checks the request; no pixels move here, and true means that the region passed.
bool AVirtualDevice::CopyRasterRegion(IBaseRaster* source, int sourceSubresource, const vec3<int>& sourceMin,
                                      const vec3<int>& sourceMax, IBaseRaster* destination,
                                      int destinationSubresource, const vec3<int>& destinationMin) {
    if (!mValid) {
        ReportInvalid();
        return false;
    }
    if (!source || !destination || !ValidateTargetFormats(source->Format(), destination->Format()) ||
        sourceSubresource < 0 || destinationSubresource < 0) {
        return false;
    }
    // A default-usage texture without access flags counts as fixed once made, so it cannot be a
    // destination. It may still be a source.
    const bool immutable = destination->BitmapType() == EBitmapType::Texture &&
                           destination->Usage() == EResourceUsage::Default &&
                           destination->Access() == EAccessFlags::None;
    if (immutable) {
        return false;
    }

    const vec3<int> sourceSize = SubresourceSize(*source, sourceSubresource);
    const vec3<int> destinationSize = SubresourceSize(*destination, destinationSubresource);
    for (int axis = 0; axis < 3; ++axis) {
        // The maximum is exclusive, so it may equal the size, and an empty box passes.
        const bool inSource =
            0 <= sourceMin[axis] && sourceMin[axis] <= sourceMax[axis] && sourceMax[axis] <= sourceSize[axis];
        // Comparing extents instead of adding the offset avoids integer overflow. A box 64 wide
        // fits a level 128 wide at offset 64, but not at 65.
        if (!inSource || destinationMin[axis] < 0 ||
            sourceMax[axis] - sourceMin[axis] > destinationSize[axis] - destinationMin[axis]) {
            return false;
        }
    }
    return true;
}

bool AVirtualDevice::ValidateVertexFormats() const {
    if (!mValid || !IsValid()) {
        ReportInvalid();
        return false;
    }
    if (!mActiveEffect || !mSettings->VertexFormat) {
        return false;
    }

    // Either kind of colour serves a shader that wants the other.
    constexpr EVertexFormat kColors = EVertexFormat::PackedColor | EVertexFormat::FloatColor;
    EVertexFormat bound = mSettings->VertexFormat->FormatBits(true);
    if (HasAny(bound, kColors)) {
        bound |= kColors;
    }
    // The bound format may carry more than the effect requires, but nothing less.
    return HasAll(bound, mActiveEffect->RequiredVertexFormat(nullptr, nullptr).FormatBits(true));
}

// Works in a fixed order: round up to powers of two if the device needs them, shrink to its
// limits, then shrink to the budget. The flags tell which steps applied and `fitted` receives the
// size.
ETextureResize AVirtualDevice::ResizeTextureDimension(EFormat format, ETextureType type, vec2<int> size,
                                                      int budget, vec2<int>& fitted) const {
    ETextureResize result = ETextureResize::None;

    const bool powersOfTwoOnly = Caps()->NonPowOfTwoSize(type) != ENonPowerOfTwo::Full;
    if (powersOfTwoOnly) {
        const vec2<int> rounded = {RoundUpToPowerOfTwo(size.x), RoundUpToPowerOfTwo(size.y)};
        // The exchange stores the rounded size and returns the old one, so the flag is set only if
        // rounding changed something, as from 300 by 200 to 512 by 256.
        if (std::exchange(size, rounded) != rounded) {
            result |= ETextureResize::PowerOfTwo;
        }
    }

    fitted = size;
    // Taken after rounding, so later steps keep the rounded shape. The lower bounds avoid a
    // division by zero.
    const float aspect = static_cast<float>(std::max(size.x, 1)) / static_cast<float>(std::max(size.y, 1));
    if (const vec3<int> limits = Caps()->TextureSizeLimits(type); size.x > limits.x || size.y > limits.y) {
        fitted = ShrinkToLimits(size, aspect, limits);
        result |= ETextureResize::Reduced;
    }
    // A budget below 1 means that there is none.
    if (budget < 1) {
        return result;
    }

    vec2<int> affordable = SizeForBudget(format, aspect, budget);
    if (powersOfTwoOnly) {
        // Rounds down here, as rounding up could exceed the budget. For 512 by 256 at 4 bytes a
        // pixel and a budget of 100000, 223 by 111 becomes 128 by 64.
        affordable = {RoundDownToPowerOfTwo(affordable.x), RoundDownToPowerOfTwo(affordable.y)};
    }
    if (size.x > affordable.x || size.y > affordable.y) {
        result |=
            powersOfTwoOnly ? ETextureResize::PowerOfTwo | ETextureResize::Reduced : ETextureResize::Reduced;
    }
    // Takes the smaller value on each axis, so that neither the device limits nor the budget
    // undoes the other.
    fitted = {std::min(fitted.x, affordable.x), std::min(fitted.y, affordable.y)};
    return result;
}

} // namespace Vyr::Devices
