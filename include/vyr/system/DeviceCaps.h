#pragma once

#include "vyr/foundation/Object.h"
#include "vyr/objects/Formats.h"
#include "vyr/objects/KString.h"
#include "vyr/objects/Threads.h"
#include "vyr/objects/math/Vector.h"
#include "vyr/system/Types.h"

#include <array>
#include <cstdint>
#include <map>
#include <tuple>

namespace Vyr::Devices {

// In the four records below `a >= b` means "a offers all that b does". It is no ordering.

/// The limits of one shader stage.
struct VYR_DEVICES_API ShaderDesc {
    float Version = 0.0f; ///< The shader model.
    int ConstSlots = 0;
    int ConstsPerSlot = 0;
    int Instructions = 0;
    int Textures = 0;
    int ExtraCount = 0; ///< The back-end's own; never compared.

    bool operator==(const ShaderDesc& other) const;
    bool operator>=(const ShaderDesc& other) const;
};

/// The size limits of one kind of texture.
struct VYR_DEVICES_API TexDesc {
    int MaxWidth = 0;
    int MaxHeight = 0;
    int MaxDepth = 0;
    bool NonPowOfTwoSize = false;

    bool operator==(const TexDesc&) const = default;
    bool operator>=(const TexDesc& other) const;
};

/// What one floating-point format can be used for, named by the values of `ERasterUsage`.
struct VYR_DEVICES_API FPFormatDesc {
    bool Usage8 = false;  ///< Texture.
    bool Usage16 = false; ///< Cube texture.
    bool Usage32 = false; ///< Volume texture.
    bool Usage1 = false;  ///< Render target.

    bool operator==(const FPFormatDesc&) const = default;
    bool operator>=(const FPFormatDesc& other) const;
};

/// The features of a device. Of the shader stages only vertex, geometry and pixel are compared.
struct VYR_DEVICES_API FeatureDesc {
    /// The formats that `FloatFormats` describes.
    static constexpr std::array kFloatFormats = {EFORMAT_R32_FLOAT,          EFORMAT_R32G32_FLOAT,
                                                 EFORMAT_R32G32B32A32_FLOAT, EFORMAT_R16_FLOAT,
                                                 EFORMAT_R16G16_FLOAT,       EFORMAT_R16G16B16A16_FLOAT};

    std::array<ShaderDesc, kShaderTypeCount> Shaders = {};
    bool ShortIndex = false; ///< Only 16-bit indices: a limitation, not a feature.
    int MaxVertexIndex = 0;
    int MaxPrimitives = 0;
    int MaxStreams = 0;
    int MaxTexcoords = 0;
    int MaxClipPlanes = 0;
    TexDesc NormalTexture = {};
    TexDesc CubeTexture = {};
    TexDesc VolumeTexture = {};
    std::array<FPFormatDesc, kFloatFormats.size()> FloatFormats = {};
    int MaxTargets = 0;
    int MaxUAVs = 0;
    bool TargetsDifferentFormats = false;
    int MaxMultiSampleCount = 0;

    // What these measure is the back-end's business; they must meet the minimal feature table all the same.
    int RequiredFlagA = 0;
    int ExtraLimitA = 0;
    int ExtraLimitB = 0;
    bool RequiredFlagB = false;
    bool RequiredFlagC = false;

    ShaderDesc& Shader(EShaderType stage) { return Shaders[static_cast<std::size_t>(stage)]; }
    const ShaderDesc& Shader(EShaderType stage) const { return Shaders[static_cast<std::size_t>(stage)]; }

    /// The limits for a texture type; all but cubes and volumes are normal.
    TexDesc& Texture(ETextureType type);
    const TexDesc& Texture(ETextureType type) const;

    bool operator==(const FeatureDesc& other) const;
    bool operator>=(const FeatureDesc& other) const;
    bool operator<(const FeatureDesc& other) const { return !(*this >= other); }
    bool operator>(const FeatureDesc& other) const { return *this >= other && *this != other; }
    bool operator<=(const FeatureDesc& other) const { return !(*this > other); }
};

/// What a capability file says about a device beside its features.
struct DeviceInfo {
    KString FeatureLevel;
    KString DeviceName;
    KString DeviceID;
    KString Driver;
    KString API;
    float APIVersion = 0.0f;
    int VendorID = 0;
};

/// How far a device takes texture sizes that are no powers of two.
enum class ENonPowerOfTwo { None = 0, Conditional = 1, Full = 2 };

/// What a device can do.
///
/// A back-end's subclass fills `mFeatures`, calls `SetFloatFeatures` and `CheckFeatureLevel`, and answers
/// the pure queries. The queries about limits answer from `mFeatures` unless overridden.
class VYR_DEVICES_API ADeviceCaps : public IDelete, public NetObjectCountImpl<ADeviceCaps> {
public:
    VYR_COUNTED(ADeviceCaps)

    static constexpr std::uint64_t LargeDeviceBufferSize = 0x7FFFFFFF;

    ADeviceCaps(const ADeviceCaps&) = delete;
    ADeviceCaps& operator=(const ADeviceCaps&) = delete;

    /// The highest level whose minimum, and that of every level below it, the device meets.
    EFeatureLevel SupportsFeatureLevel() const { return mFeatureLevel; }

    /// The least that a device of the level offers.
    static const FeatureDesc& MinimalFeatures(EFeatureLevel level);

    /// \name Identity
    ///@{
    virtual KString DeviceName() const = 0;
    virtual KString Driver() const = 0;
    virtual KString DeviceID() const = 0;
    virtual unsigned VendorID() const = 0;
    virtual KString APIName() const = 0;
    virtual float APIVersion() const = 0;
    ///@}

    /// \name Pixel formats
    ///@{
    virtual bool SupportsFormat(EFormat format, ERasterUsage usage) const = 0;
    virtual bool SupportsMultiSampleFormat(EFormat format, ERasterUsage usage, int sampleCount,
                                           int quality) const = 0;

    /// The format itself when the device has it; else the smallest one that loses nothing; else the one
    /// that loses least; else `EFORMAT_UNKNOWN`. Answers are remembered. Any thread may ask.
    EFormat GetCompatibleFormat(EFormat format, ERasterUsage usage, int sampleCount = 1,
                                int quality = 0) const;

    /// The first of the formats that the device has, or `EFORMAT_UNKNOWN`.
    EFormat BestFormat(int count, const EFormat* formats, ERasterUsage usage, int sampleCount = 1,
                       int quality = 0) const;
    ///@}

    /// \name Limits
    ///@{
    virtual bool ShortIndex() const { return mFeatures.ShortIndex; }
    virtual int MaxVertexIndex() const { return mFeatures.MaxVertexIndex; }
    virtual int MaxPrimitives() const { return mFeatures.MaxPrimitives; }
    virtual int MaxStreams() const { return mFeatures.MaxStreams; }
    virtual int MaxTexcoords() const { return mFeatures.MaxTexcoords; }
    virtual int MaxClipPlanes(bool /*inShader*/ = false) const { return mFeatures.MaxClipPlanes; }
    virtual int MaxTargets() const { return mFeatures.MaxTargets; }
    virtual int MaxUAVs() const { return mFeatures.MaxUAVs; }
    virtual bool TargetsDifferentFormats() const { return mFeatures.TargetsDifferentFormats; }
    virtual int MaxMultiSampleCount() const { return mFeatures.MaxMultiSampleCount; }
    std::uint64_t MaxDeviceBufferSize() const { return mMaxDeviceBufferSize; }

    /// The largest width, height and depth.
    virtual vec3<int> TextureSizeLimits(ETextureType type) const;
    virtual ENonPowerOfTwo NonPowOfTwoSize(ETextureType type) const;

    virtual float ShaderVersion(EShaderType stage) const { return mFeatures.Shader(stage).Version; }
    virtual int ConstSlots(EShaderType stage) const { return mFeatures.Shader(stage).ConstSlots; }
    virtual int ConstsPerSlot(EShaderType stage) const { return mFeatures.Shader(stage).ConstsPerSlot; }
    virtual int MaxInstructions(EShaderType stage) const { return mFeatures.Shader(stage).Instructions; }
    virtual int MaxTextures(EShaderType stage) const { return mFeatures.Shader(stage).Textures; }

    /// The compile target of a stage for the language "HLSL" or "GLSL".
    virtual KString ShaderProfile(UString* language, float languageVersion, EShaderType stage) const = 0;
    ///@}

    /// \name Conventions
    ///@{

    /// Where a pixel's centre lies within it. At exactly 0 projections get a half-pixel offset.
    virtual float PixelCenterOffset() const = 0;

    /// Whether clip depth runs from 0 to w, as the library's does, and not from -w to w.
    virtual bool ClipDepthZeroToOne() const = 0;

    /// Whether a target's first row is its top. If not, a screen quad that shows one has v running upwards.
    virtual bool TargetRowsTopDown() const = 0;

    /// Whether user clip planes are handed to the device before a material draws.
    virtual bool ClipPlanesOnDevice() const = 0;

    /// Whether several threads may draw at once, so that meshes must lock themselves.
    virtual bool SupportsMultiThreading() const = 0;

    /// Whether the device wants `FinishCommands(Execute)` after each batch of immediate draws.
    virtual bool FinishAfterBatch() const { return false; }

    /// Whether a dynamic buffer must be discarded the first time that each command list maps it.
    virtual bool DiscardPerCommandList() const { return false; }
    ///@}

    /// \name Optional features
    ///@{
    virtual bool SupportsInstanceData() const = 0;

    /// Whether instance streams belong in device memory.
    virtual bool SupportsInstanceDataOnDevice() const = 0;
    virtual bool SupportsMultiDraw() const { return false; }
    virtual bool SupportsSeparateAlphaBlendState() const { return true; }
    virtual bool SupportsBundle() const { return false; }
    virtual bool SupportHWCmdList() const { return false; }
    virtual bool SupportVRRendering() const { return false; }
    ///@}

    /// \name The capability file
    ///@{

    /// Appends the "CIP" element that describes the device.
    static void WriteCIPSection(StringBuilderA& out, const ADeviceCaps* caps);

    /// Writes nothing when the file cannot be opened.
    void ToXMLFile(const KString& path) const;

    /// Overwrites the members that the file names. A file that cannot be found or parsed changes nothing.
    static void FromXMLFile(const KString& path, DeviceInfo& info, FeatureDesc& features);
    ///@}

protected:
    ADeviceCaps() = default;

    /// Fills `mFeatures.FloatFormats` from `SupportsFormat`.
    void SetFloatFeatures();

    /// Derives the feature level from `mFeatures`.
    void CheckFeatureLevel();

    FeatureDesc mFeatures;
    EFeatureLevel mFeatureLevel = EFeatureLevel::Null;
    std::uint64_t mMaxDeviceBufferSize = LargeDeviceBufferSize;

private:
    /// Format, usage, sample count and quality.
    using CompatibleFormatKey = std::tuple<EFormat, ERasterUsage, int, int>;

    static constexpr int kFeatureLevelCount = 10;
    static const std::array<FeatureDesc, kFeatureLevelCount> mMinimalFeatureTable;

    static KString FeatureLevelToKString(EFeatureLevel level);
    static int FeatureLevelToIndex(EFeatureLevel level);
    static EFeatureLevel IndexToFeatureLevel(int index);

    bool Supports(EFormat format, ERasterUsage usage, int sampleCount, int quality) const;
    EFormat FindCompatibleFormat(EFormat format, ERasterUsage usage, int sampleCount, int quality) const;

    mutable Threads::Mutex mFormatLock;
    mutable std::map<CompatibleFormatKey, EFormat> mCompatibleFormats;
};

} // namespace Vyr::Devices
