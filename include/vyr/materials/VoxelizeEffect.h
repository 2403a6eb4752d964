#pragma once

#include "vyr/effects/builtin/BuiltInEffect.h"
#include "vyr/materials/ChannelSources.h"

#include <atomic>

namespace Vyr::Devices {

class IBuffer;

/// "Stock_Voxelize": writes the lit diffuse colour of geometry into the voxel radiance volume that cone
/// tracing reads. During a voxelizing draw the draw manager draws each item with one of these in place of
/// its material, filled from the material's values. Only Direct3D 11 has a text; elsewhere no variant can be
/// built and drawing with it draws nothing.
class VYR_DEVICES_API VoxelizeEffect : public ABuiltInEffect, public NetObjectCountImpl<VoxelizeEffect> {
public:
    VYR_OBJECT(VoxelizeEffect, ABuiltInEffect, L"Vyr.Devices.VoxelizeEffect")

    /// The slots of each channel's semantics: the value, then its map's texture, sampler state, transform,
    /// tint and invert flag.
    static constexpr int kChannelSlots = 6;

    /// The parameters, in the order of their indices. Each channel's value row names the semantics of the
    /// whole channel.
    static constexpr std::array kParameters = {
        Param(L"DiffuseColor", EParameterType::Float3, {0.5f, 0.5f, 0.5f})
            .SendsComputed({L"DiffuseColor", L"DiffuseColorMap", L"DiffuseColorMapSampler",
                            L"DiffuseColorMapTransform", L"DiffuseColorMapTint", L"DiffuseColorMapInvert"}),
        Param(L"DiffuseColorMap", EParameterType::Texture2),
        Param(L"DiffuseColorIsMap", false),
        Param(L"DiffuseColorSource", 0),
        Param(L"DiffuseColor2", EParameterType::Float3, {0.5f, 0.5f, 0.5f})
            .SendsComputed({L"DiffuseColor2", L"DiffuseColor2Map", L"DiffuseColor2MapSampler",
                            L"DiffuseColor2MapTransform", L"DiffuseColor2MapTint",
                            L"DiffuseColor2MapInvert"}),
        Param(L"DiffuseColor2Map", EParameterType::Texture2),
        Param(L"DiffuseColor2IsMap", false),
        Param(L"LerpFactor", 0.0f)
            .SendsComputed({L"LerpFactor", L"LerpFactorMap", L"LerpFactorMapSampler",
                            L"LerpFactorMapTransform", L"LerpFactorMapTint", L"LerpFactorMapInvert"}),
        Param(L"LerpFactorMap", EParameterType::Texture2),
        Param(L"LerpFactorIsMap", false),
        Param(L"DiffuseLevel", 1.0f)
            .SendsComputed({L"DiffuseLevel", L"DiffuseLevelMap", L"DiffuseLevelMapSampler",
                            L"DiffuseLevelMapTransform", L"DiffuseLevelMapTint", L"DiffuseLevelMapInvert"}),
        Param(L"DiffuseLevelMap", EParameterType::Texture2),
        Param(L"DiffuseLevelIsMap", false),
        Param(L"CutoutOpacity", 1.0f)
            .SendsComputed({L"CutoutOpacity", L"CutoutOpacityMap", L"CutoutOpacityMapSampler",
                            L"CutoutOpacityMapTransform", L"CutoutOpacityMapTint",
                            L"CutoutOpacityMapInvert"}),
        Param(L"CutoutOpacityMap", EParameterType::Texture2),
        Param(L"CutoutOpacityIsMap", false),
        Param(L"IgnoreNormals", false),
        Param(L"UsePhysicallyBasedDiffuse", false).SendsComputed({L"UsePhysicallyBasedDiffuse"}),
        Param(L"TintColor", EParameterType::Float4, {1, 1, 1, 1}).SendsComputed({L"TintColor"}),
        Param(L"DiffuseBlendMethod", 0).SendsComputed({L"DiffuseBlendMethod"}),
        Param(L"InstancedFlag", false),
        // The light records reach the shader as the system value of that semantic.
        Param(L"LightInfoArray", EParameterType::StructuredBuffer),
    };

    /// The specialisation macros, in the order of a key's bits.
    static const std::vector<KStringA>& MacroNames();

    explicit VoxelizeEffect(AVirtualDevice& device);
    /// A copy compiles variants of its own.
    VoxelizeEffect(const VoxelizeEffect& other) : VoxelizeEffect(*other.VirtualDevice()) {}

    IRenderEffect* CloneEffect(AVirtualDevice& device) override;

private:
    ABuiltInEffectInstance* MakeInstance(unsigned id) override;
    void Translate(ValueTranslator& values) const override;
};

class VYR_DEVICES_API VoxelizeEffectInstance : public ABuiltInEffectInstance,
                                               public NetObjectCountImpl<VoxelizeEffectInstance> {
public:
    VYR_OBJECT(VoxelizeEffectInstance, ABuiltInEffectInstance, L"VoxelizeEffectInstance")

    /// How the second colour meets the first.
    enum BlendEnum : std::int32_t {
        BlendNone = 0,
        BlendMultiplyRGB = 1,
        BlendRedByAlpha = 2,
        BlendLerpByAlphaAndFactor = 3,
        BlendLerpBySquaredAlpha = 4,
        BlendRedToAverage = 5,
        BlendMultiply = 6,
        BlendMultiplyAlpha = 7,
        BlendTintMix = 8,
    };

    VoxelizeEffectInstance(IRenderEffect& effect, unsigned id) : ABuiltInEffectInstance(effect, id) {}
    VoxelizeEffectInstance(const VoxelizeEffectInstance& other);
    VoxelizeEffectInstance& operator=(const VoxelizeEffectInstance& other);
    VoxelizeEffectInstance* Clone() const override;

    /// Also sets the instance's required feature level from the context's scheme.
    SpecializationKey ComputeSpecializationKey(const ADrawContext* context) const override;
    using ABuiltInEffectInstance::IsTransparent;
    bool IsTransparent(const ADrawContext& context, const vec4<float>* color) const override;
    bool HasCutoutMap() const override;

    /// @name Channels
    /// The instance holds a reference on each map. A source of a kind that the channel cannot take is
    /// ignored; a map kind without a texture reads back as white, or as 0.
    /// @{
    /// Any kind but a fragment.
    ColorSource DiffuseColor() const;
    void DiffuseColor(const ColorSource& source);
    /// A literal or a map.
    ColorSource DiffuseColor2() const;
    void DiffuseColor2(const ColorSource& source);
    /// The blend factor of `DiffuseBlendMethod`: a literal or a map, whose colour's average counts.
    FloatSource LerpFactor() const;
    void LerpFactor(FloatSource source);
    FloatSource DiffuseLevel() const;
    void DiffuseLevel(const FloatSource& source);
    /// Pixels whose cut-out falls below 0.01 write nothing.
    FloatSource CutoutOpacity() const;
    void CutoutOpacity(const FloatSource& source);
    /// @}

    bool IgnoreNormals() const;
    void IgnoreNormals(bool ignore);
    /// Divides the light by pi.
    bool UsePhysicallyBasedDiffuse() const;
    void UsePhysicallyBasedDiffuse(bool use);
    const vec4<float>& TintColor() const;
    void TintColor(const vec4<float>& tint);
    /// -1 for an instance of another effect.
    BlendEnum DiffuseBlendMethod() const;
    void DiffuseBlendMethod(BlendEnum method);
    bool InstancedFlag() const override;
    bool InstancedFlag(bool instanced) override;
    /// The scene's light records; the instance holds a reference. Always true.
    IBuffer* LightInfoArray() const;
    bool LightInfoArray(IBuffer* buffer);

    /// Whether the cut-out has to be tested, and the tint applied: as of the last key computation.
    bool CutoutNeeded() const { return mCutoutNeeded; }
    bool TintNeeded() const { return mTintNeeded; }

private:
    void UpdateComputeFlags() const;
    void StoreMap(int parameter, TextureInstance* map);
    void StoreFloatChannel(int value, int map, int isMap, const FloatSource& source);
    FloatSource FloatChannel(int value, int map, int isMap) const;

    mutable std::atomic<bool> mFlagsComputed = false;
    mutable std::atomic<bool> mCutoutNeeded = false;
    mutable std::atomic<bool> mTintNeeded = false;
    /// Nothing in the library clears it.
    bool mCutoutMakesTransparent = true;
    /// The bits of the instance's own values in the last key computed while they were dirty.
    mutable std::atomic<std::int64_t> mBaseKey = 0;
};

} // namespace Vyr::Devices
