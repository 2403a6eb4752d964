// A device's capabilities ask the format table of the textures above which formats hold depth or are
// compressed.

#include "vyr/system/DeviceCaps.h"

#include "vyr/textures/FormatConvertor.h"

#include <algorithm>
#include <iterator>
#include <limits>

namespace Vyr::Devices {

namespace {

struct NamedLevel {
    EFeatureLevel level;
    const wchar_t* text;
};

/// In the order of the minimal feature table.
constexpr NamedLevel kLevels[] = {
    {EFeatureLevel::Null, L"Feature Level NULL"},    {EFeatureLevel::Level2_0, L"Feature Level 2_0"},
    {EFeatureLevel::Level2_1, L"Feature Level 2_1"}, {EFeatureLevel::Level3_0, L"Feature Level 3_0"},
    {EFeatureLevel::Level3_1, L"Feature Level 3_1"}, {EFeatureLevel::Level4_0, L"Feature Level 4_0"},
    {EFeatureLevel::Level4_1, L"Feature Level 4_1"}, {EFeatureLevel::Level4_5, L"Feature Level 4_5"},
    {EFeatureLevel::Level5_0, L"Feature Level 5_0"}, {EFeatureLevel::Level5_1, L"Feature Level 5_1"},
};

// Null for a level outside the table; the callers turn that into a text or an index of their own.
const NamedLevel* FindLevel(EFeatureLevel level) {
    const NamedLevel* found = std::ranges::find(kLevels, level, &NamedLevel::level);
    return found != std::end(kLevels) ? found : nullptr;
}

/// The colour twins of the depth formats, and the block formats, have no substitutes.
bool CanBeSubstituted(EFormat format) {
    return format != EFORMAT_R24G8 && format != EFORMAT_R24X8 &&
           !AFormatConvertor::IsBlockCompressedFormat(format);
}

/// What a substitute loses, as bit counts of 0 or less: in all, then in red, green and blue. The greater
/// one, compared in that order, is the better.
using Loss = std::array<int, 4>;

// Surplus bits in one channel never make up for missing ones in another, as each difference is
// capped at 0. For a wanted 8-8-8-8 format, a 10-10-10-2 one gives {-6, 0, 0, 0}: only alpha
// loses. Alpha has no place of its own and counts in the total alone.
Loss LossOf(const FormatDesc& substitute, const FormatDesc& wanted) {
    const int red = std::min(substitute.mRedBits - wanted.mRedBits, 0);
    const int green = std::min(substitute.mGreenBits - wanted.mGreenBits, 0);
    const int blue = std::min(substitute.mBlueBits - wanted.mBlueBits, 0);
    const int alpha = std::min(substitute.mAlphaBits - wanted.mAlphaBits, 0);
    return {red + green + blue + alpha, red, green, blue};
}

int ChannelBits(const FormatDesc& desc) {
    return desc.mRedBits + desc.mGreenBits + desc.mBlueBits + desc.mAlphaBits;
}

} // namespace

// Feature levels

KString ADeviceCaps::FeatureLevelToKString(EFeatureLevel level) {
    const NamedLevel* found = FindLevel(level);
    return found ? found->text : L"Invalid Level";
}

int ADeviceCaps::FeatureLevelToIndex(EFeatureLevel level) {
    const NamedLevel* found = FindLevel(level);
    // An unlisted level gets index 0, the same as Null, so MinimalFeatures can index its table
    // with the result unchecked.
    return found ? static_cast<int>(found - kLevels) : 0;
}

EFeatureLevel ADeviceCaps::IndexToFeatureLevel(int index) {
    static_assert(std::size(kLevels) == kFeatureLevelCount);
    return index >= 0 && index < kFeatureLevelCount ? kLevels[index].level : EFeatureLevel::Null;
}

const FeatureDesc& ADeviceCaps::MinimalFeatures(EFeatureLevel level) {
    return mMinimalFeatureTable[FeatureLevelToIndex(level)];
}

// Climbs the levels from the lowest and stops at the first whose minimum is not met, so a higher
// row counts only if those below it hold too. mFeatures must be filled in before. Row 0 is not
// tested: Null is the answer when even the first real level fails.
void ADeviceCaps::CheckFeatureLevel() {
    mFeatureLevel = EFeatureLevel::Null;
    for (int i = 1; i < kFeatureLevelCount && mFeatures >= mMinimalFeatureTable[i]; ++i) {
        mFeatureLevel = IndexToFeatureLevel(i);
    }
}

void ADeviceCaps::SetFloatFeatures() {
    // Each result lands at the index of its format in kFloatFormats, so FloatFormats must have at
    // least as many places.
    std::ranges::transform(
        FeatureDesc::kFloatFormats, mFeatures.FloatFormats.begin(), [this](EFormat format) {
            return FPFormatDesc{.Usage8 = SupportsFormat(format, ERasterUsage::Texture),
                                .Usage16 = SupportsFormat(format, ERasterUsage::CubeTexture),
                                .Usage32 = SupportsFormat(format, ERasterUsage::VolumeTexture),
                                .Usage1 = SupportsFormat(format, ERasterUsage::RenderTarget)};
        });
}

// Textures

vec3<int> ADeviceCaps::TextureSizeLimits(ETextureType type) const {
    const TexDesc& limits = mFeatures.Texture(type);
    return {limits.MaxWidth, limits.MaxHeight, limits.MaxDepth};
}

ENonPowerOfTwo ADeviceCaps::NonPowOfTwoSize(ETextureType type) const {
    return mFeatures.Texture(type).NonPowOfTwoSize ? ENonPowerOfTwo::Full : ENonPowerOfTwo::None;
}

// Pixel formats

bool ADeviceCaps::Supports(EFormat format, ERasterUsage usage, int sampleCount, int quality) const {
    return SupportsFormat(format, usage) && SupportsMultiSampleFormat(format, usage, sampleCount, quality);
}

// The caller's order is the order of preference: the first supported format wins, and an empty
// list gives EFORMAT_UNKNOWN.
EFormat ADeviceCaps::BestFormat(int count, const EFormat* formats, ERasterUsage usage, int sampleCount,
                                int quality) const {
    for (int i = 0; i < count; ++i) {
        if (Supports(formats[i], usage, sampleCount, quality)) {
            return formats[i];
        }
    }
    return EFORMAT_UNKNOWN;
}

EFormat ADeviceCaps::GetCompatibleFormat(EFormat format, ERasterUsage usage, int sampleCount,
                                         int quality) const {
    // Bad arguments are turned away before the map is touched, so they leave no entries in it.
    if (format <= EFORMAT_UNKNOWN || format > EFORMAT_DONTCARE || sampleCount < 0 ||
        sampleCount > ToBits(EMultiSampleType::SixteenSamples) || quality < 0) {
        return EFORMAT_UNKNOWN;
    }
    const Threads::Lock lock(mFormatLock);
    // The new entry is a placeholder until the search has filled it; the lock spans both steps, so
    // no other thread can read it too early. EFORMAT_UNKNOWN is remembered like other answers, and
    // a vain search is not repeated.
    const auto [entry, isNew] = mCompatibleFormats.try_emplace({format, usage, sampleCount, quality});
    if (isNew) {
        entry->second = FindCompatibleFormat(format, usage, sampleCount, quality);
    }
    return entry->second;
}

EFormat ADeviceCaps::FindCompatibleFormat(EFormat format, ERasterUsage usage, int sampleCount,
                                          int quality) const {
    const bool isDepth = AFormatConvertor::IsDepthFormat(format);
    // Refused even if the device could do it: a depth format is never offered for a plain texture.
    if (isDepth && usage == ERasterUsage::Texture) {
        return EFORMAT_UNKNOWN;
    }
    if (Supports(format, usage, sampleCount, quality)) {
        return format;
    }
    if (!CanBeSubstituted(format)) {
        return EFORMAT_UNKNOWN;
    }

    // A substitute must lose fewer than 64 bits in all, since the comparison with this starting
    // value is strict.
    constexpr int kUnbearableLoss = -64;
    EFormat lossless = EFORMAT_UNKNOWN;
    int fewestBits = std::numeric_limits<int>::max();
    EFormat lossy = EFORMAT_UNKNOWN;
    Loss leastLoss = {kUnbearableLoss, 0, 0, 0};

    const FormatDesc& wanted = AFormatConvertor::GetFormatDesc(format);
    for (int value = 0; value <= EFORMAT_DONTCARE; ++value) {
        const auto candidate = static_cast<EFormat>(value);
        const FormatDesc& desc = AFormatConvertor::GetFormatDesc(candidate);
        // A substitute must share the kind of the wanted format, agree with it on depth, and have
        // at least as many bits per pixel.
        if (desc.mKind != wanted.mKind || AFormatConvertor::IsDepthFormat(candidate) != isDepth ||
            desc.mBitsPerPixel < wanted.mBitsPerPixel || !Supports(candidate, usage, sampleCount, quality)) {
            continue;
        }
        const Loss loss = LossOf(desc, wanted);
        // Among lossless formats the one with the fewest channel bits wins, and the earlier value
        // on a tie. A lossless one that is not smaller may land in the branch below, which does no
        // harm, because lossless is preferred at the end.
        if (loss == Loss{} && ChannelBits(desc) < fewestBits) {
            lossless = candidate;
            fewestBits = ChannelBits(desc);
        } else if (loss > leastLoss) {
            lossy = candidate;
            leastLoss = loss;
        }
    }
    return lossless != EFORMAT_UNKNOWN ? lossless : lossy;
}

} // namespace Vyr::Devices
