/*
 * Works out the answers about formats and shader profiles that take more than reading a field. The
 * format tests build on one another: multisampling asks for plain support, which in turn asks
 * whether the format is native.
 */
#include "common/memory/MemoryDeviceCaps.h"

namespace Vyr::Devices {

namespace {

// Both hull stages share a prefix, and a stage not listed counts as a vertex stage.
const wchar_t* ProfilePrefix(EShaderType stage) {
    switch (stage) {
        case EShaderType::Geometry: return L"gs";
        case EShaderType::Pixel: return L"ps";
        case EShaderType::Hull:
        case EShaderType::HullConstant: return L"hs";
        case EShaderType::Domain: return L"ds";
        case EShaderType::Compute: return L"cs";
        default: return L"vs";
    }
}

} // namespace

MemoryDeviceCaps::MemoryDeviceCaps(const SimulatedCaps& answers) : mAnswers(answers) {
    mFeatures = answers.features;
    SetFloatFeatures();
    CheckFeatureLevel();
}

bool MemoryDeviceCaps::IsNativeFormat(EFormat format) const {
    // The range test has to come first, since it guards the index into `missingFormats`.
    return format > EFORMAT_UNKNOWN && format < EFORMAT_DONTCARE && !mAnswers.missingFormats[format];
}

bool MemoryDeviceCaps::SupportsFormat(EFormat format, ERasterUsage usage) const {
    const bool asTarget = HasAny(usage, ERasterUsage::RenderTarget | ERasterUsage::SwapChain);
    // A depth format goes with depth usage only, and any other format only without it.
    // Block-compressed formats are refused as targets.
    return IsNativeFormat(format) && IsDepthFormat(format) == HasAny(usage, ERasterUsage::DepthStencil) &&
           !(asTarget && IsBlockCompressedFormat(format));
}

bool MemoryDeviceCaps::SupportsMultiSampleFormat(EFormat format, ERasterUsage usage, int sampleCount,
                                                 int quality) const {
    // A count of 1 or less means no multisampling and passes whatever the maximum is.
    return SupportsFormat(format, usage) && (sampleCount <= 1 || sampleCount <= MaxMultiSampleCount()) &&
           quality == 0;
}

// The pixel stage's version serves for all stages: version 5 gives `vs_5_0` for a vertex stage.
KString MemoryDeviceCaps::ShaderProfile(UString*, float, EShaderType stage) const {
    return KString().Add(ProfilePrefix(stage), '_', static_cast<int>(ShaderVersion(EShaderType::Pixel)),
                         "_0");
}

} // namespace Vyr::Devices
