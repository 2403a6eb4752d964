#pragma once

#include "vyr/effects/builtin/BuiltInEffect.h"

namespace Vyr::Devices {

/// "Stock_MipmapGenerationEffect": an HLSL compute effect that fills up to four mip levels of a texture from
/// the level above them. The back-end that uses it dispatches one group for each 8 x 8 texels of the first
/// of them, and advances `SrcMipLevel` by `GeneratedMipCount` until the chain is complete.
class VYR_DEVICES_API MipmapGenerationEffect : public ABuiltInEffect,
                                               public NetObjectCountImpl<MipmapGenerationEffect> {
public:
    VYR_OBJECT(MipmapGenerationEffect, ABuiltInEffect, L"Vyr.Devices.MipmapGenerationEffect")

    /// The parameters, in the order of their indices. The source texture is also bound as each of the four
    /// outputs, and the level as the count of levels to write.
    static constexpr std::array kParameters = {
        Param(L"SrcMip", EParameterType::Texture2)
            .Empty()
            .SendsComputed({L"SrcMip", L"SrcMipSampler", L"OutMip1", L"OutMip2", L"OutMip3", L"OutMip4"}),
        Param(L"SrcMipLevel", EParameterType::Int).SendsComputed({L"SrcMipLevel", L"NumMipLevels"}),
        Param(L"TexelSize", EParameterType::Float2).Sends(L"TexelSize"),
    };

    explicit MipmapGenerationEffect(AVirtualDevice& device);
    /// A copy compiles variants of its own.
    MipmapGenerationEffect(const MipmapGenerationEffect& other)
        : MipmapGenerationEffect(*other.VirtualDevice()) {}

    IRenderEffect* CloneEffect(AVirtualDevice& device) override;

private:
    ABuiltInEffectInstance* MakeInstance(unsigned id) override;
    void Translate(ValueTranslator& values) const override;
    /// Also tells the back-end which level each output binds, as the `Index` of the variant's parameter.
    void UpdateVariant(ADrawContext& context, const ABuiltInEffectInstance& instance,
                       const EffectInstance& variantInstance) override;
};

class VYR_DEVICES_API MipmapGenerationEffectInstance
    : public ABuiltInEffectInstance,
      public NetObjectCountImpl<MipmapGenerationEffectInstance> {
public:
    VYR_OBJECT(MipmapGenerationEffectInstance, ABuiltInEffectInstance, L"MipmapGenerationEffectInstance")

    MipmapGenerationEffectInstance(IRenderEffect& effect, unsigned id) : ABuiltInEffectInstance(effect, id) {}
    MipmapGenerationEffectInstance* Clone() const override;

    SpecializationKey ComputeSpecializationKey(const ADrawContext* context) const override;
    using ABuiltInEffectInstance::IsTransparent;
    bool IsTransparent(const ADrawContext&, const vec4<float>*) const override { return false; }

    /// The texture that is read and written. If its sampler linearizes sRGB, the writes are encoded again.
    TextureInstance* SrcMip() const;
    void SrcMip(TextureInstance* texture);
    int SrcMipLevel() const;
    void SrcMipLevel(int level);
    /// One over the size of the level below `SrcMipLevel`.
    vec2<float> TexelSize() const;
    void TexelSize(vec2<float> size);
    /// How many levels a dispatch fills, as of the last update that had a texture; -1 before that.
    int GeneratedMipCount() const { return mGeneratedMipCount; }

private:
    mutable int mGeneratedMipCount = -1;
};

} // namespace Vyr::Devices
