#pragma once

#include "vyr/effects/EffectInstance.h"
#include "vyr/effects/RenderEffect.h"
#include "vyr/effects/parameters/ParameterTable.h"

namespace Vyr::Devices {

class SymbolSetEffectInstance;

/// Draws an `ASymbolSet`: sprites that keep their size in pixels, have the colour of their vertices, and take
/// their alpha from the red channel of a texture. The symbols' positions are taken as world positions.
///
/// It has no variants, but draws through one nested effect.
class VYR_DEVICES_API SymbolSetEffect : public ARenderEffect, public NetObjectCountImpl<SymbolSetEffect> {
public:
    VYR_OBJECT(SymbolSetEffect, ARenderEffect, L"Vyr.Devices.SymbolSetEffect")

    /// The parameters, in the order of their indices; the nested effect receives the first two by these
    /// semantics.
    static constexpr std::array kParameters = {
        Param(L"Scale", 1.0f).Sends(L"Scale"),
        Param(L"Texture", EParameterType::Texture2).SendsTexture(L"Texture", L"TextureSampler"),
        Param(L"UseDrawOrderZ", false),
    };

    /// @name The indices of the parameters
    /// @{
    static constexpr int ScaleID = RowIndex(kParameters, L"Scale");
    static constexpr int TextureID = RowIndex(kParameters, L"Texture");
    static constexpr int UseDrawOrderZID = RowIndex(kParameters, L"UseDrawOrderZ");
    /// @}

    explicit SymbolSetEffect(AVirtualDevice& device);
    /// Either kind of copy shares the nested effect, and has parameters of its own.
    SymbolSetEffect(const SymbolSetEffect& other);
    SymbolSetEffect& operator=(const SymbolSetEffect& other);
    ~SymbolSetEffect() override;
    /// The clone nests the default effect, whichever this one does.
    IRenderEffect* CloneEffect(AVirtualDevice& device) override;

    const EffectInstance& DefaultInstance() override;
    EffectInstance* NewInstance() override;
    AVertexFormat& RequiredVertexFormat(const EffectInstance* instance, ShaderStageSet* stages) override;

    void Activate(ADrawContext& context, bool nested) override;
    void Terminate() override;
    /// `instance` is one that an effect of this class has made.
    void Update(ADrawContext& context, const EffectInstance& instance) override;
    int GetPassCount(ADrawContext& context) const override;
    void ActivatePass(ADrawContext& context, int pass) override;

protected:
    /// `nested` takes the values by the semantics "Scale", "Texture" and "TextureSampler". With null the
    /// effect has no parameters and draws nothing.
    SymbolSetEffect(AVirtualDevice& device, IRenderEffect* nested);

    /// The library's own nested effect, with the technique "DrawOrderZ" or "Main"; the effect cache keeps
    /// both.
    static IRenderEffect* GetDefaultFXEffect(AVirtualDevice& device, bool drawOrder);
    /// The effect that draws this instance; may be null.
    virtual IRenderEffect* GetNestedEffect(const SymbolSetEffectInstance&) { return mNestedEffect; }

private:
    void Initialize(IRenderEffect* nested);
    void Nest(IRenderEffect* nested);
    void TranslateValues(const SymbolSetEffectInstance& source, EffectInstance& target) const;

    AutoPtr<IRenderEffect, Atomic> mNestedEffect;
    /// Among the nested effect's parameters.
    int mScaleIndex = -1;
    int mTextureIndex = -1;
    int mSamplerIndex = -1;
};

/// "Stock_SymbolSet": a `SymbolSetEffect` that honours its instances' `UseDrawOrderZ`.
class VYR_DEVICES_API SymbolSetDrawOrderEffect : public SymbolSetEffect,
                                                 public NetObjectCountImpl<SymbolSetDrawOrderEffect> {
public:
    VYR_OBJECT(SymbolSetDrawOrderEffect, SymbolSetEffect, L"Vyr.Devices.SymbolSetDrawOrderEffect")

    explicit SymbolSetDrawOrderEffect(AVirtualDevice& device) : SymbolSetEffect(device) {}
    IRenderEffect* CloneEffect(AVirtualDevice& device) override;

protected:
    IRenderEffect* GetNestedEffect(const SymbolSetEffectInstance& instance) override;
};

/// The getters answer 0, null or false when the effect has no parameters.
class VYR_DEVICES_API SymbolSetEffectInstance : public EffectInstance,
                                                public NetObjectCountImpl<SymbolSetEffectInstance> {
public:
    VYR_OBJECT(SymbolSetEffectInstance, EffectInstance, L"SymbolSetEffectInstance")

    SymbolSetEffectInstance(IRenderEffect& effect, unsigned id) : EffectInstance(effect, id) {}
    SymbolSetEffectInstance* Clone() const override;

    using EffectInstance::IsTransparent;
    bool IsTransparent(const ADrawContext&, const vec4<float>*) const override { return true; }

    /// Multiplies the corners' offsets, so that it is the size of an `ASymbolSet`'s symbols in pixels; 1 at
    /// first.
    float Scale() const;
    void Scale(float scale);
    /// Held. Set it again after changing it, so that the next draw takes the change.
    using EffectInstance::Texture;
    TextureInstance* Texture() const;
    void Texture(TextureInstance* texture);
    /// Whether depth comes from the draw order of the context and the vertices instead of from their
    /// distance.
    bool UseDrawOrderZ() const;
    void UseDrawOrderZ(bool use);
};

} // namespace Vyr::Devices
