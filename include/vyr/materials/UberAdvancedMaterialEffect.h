#pragma once

#include "vyr/effects/SpecializationEffect.h"
#include "vyr/effects/parameters/ParameterTable.h"
#include "vyr/materials/ChannelSources.h"

namespace Vyr::Devices {

class ACreationParameters;
class AdvancedMaterial;
class IBuffer;

/// "Stock_UberAdvancedMaterial": the advanced material as one program specialised by macros rather than
/// built from shade fragments. The draw picks, and on first use compiles, the variant of the instance's key.
class VYR_DEVICES_API UberAdvancedMaterialEffect : public UberEffect,
                                                   public NetObjectCountImpl<UberAdvancedMaterialEffect> {
public:
    VYR_OBJECT(UberAdvancedMaterialEffect, UberEffect, L"Vyr.Devices.UberAdvancedMaterialEffect")

    /// The parameters, in the order of their indices.
    static constexpr std::array kParameters = {
        Param(L"EmissiveColor", EParameterType::Float3, {0, 0, 0}),
        Param(L"DiffuseColor", EParameterType::Float3, {0.5f, 0.5f, 0.5f}),
        Param(L"DiffuseColorMap", EParameterType::Texture2).Empty(),
        Param(L"DiffuseColorIsMap", false),
        Param(L"DiffuseColorSource", 0),
        Param(L"DiffuseColor2", EParameterType::Float3, {0, 0, 0}),
        Param(L"DiffuseColor2Map", EParameterType::Texture2).Empty(),
        Param(L"DiffuseColor2IsMap", false),
        Param(L"LerpFactor", 0.0f),
        Param(L"LerpFactorMap", EParameterType::Texture2).Empty(),
        Param(L"LerpFactorIsMap", false),
        Param(L"DiffuseLevel", 1.0f),
        Param(L"DiffuseLevelMap", EParameterType::Texture2).Empty(),
        Param(L"DiffuseLevelIsMap", false),
        Param(L"DiffuseRoughness", 0.0f),
        Param(L"SpecularColor", EParameterType::Float3, {1, 1, 1}),
        Param(L"SpecularColorMap", EParameterType::Texture2).Empty(),
        Param(L"SpecularColorIsMap", false),
        Param(L"SpecularLevel", 1.0f),
        Param(L"SpecularLevelMap", EParameterType::Texture2).Empty(),
        Param(L"SpecularLevelIsMap", false),
        Param(L"SpecularLevel2", 1.0f),
        Param(L"SpecularLevel2Map", EParameterType::Texture2).Empty(),
        Param(L"SpecularLevel2IsMap", false),
        Param(L"SpecularGlossiness", 1.0f),
        Param(L"SpecularGlossinessMap", EParameterType::Texture2).Empty(),
        Param(L"SpecularGlossinessIsMap", false),
        Param(L"HighlightType", 0),
        Param(L"SpecularIsMetal", false),
        Param(L"ReflectEnvironment", true),
        Param(L"CustomReflectivity", false),
        Param(L"F0", 0.0f),
        Param(L"F0Map", EParameterType::Texture2).Empty(),
        Param(L"F0IsMap", false),
        Param(L"F02", 0.0f),
        Param(L"F02Map", EParameterType::Texture2).Empty(),
        Param(L"F02IsMap", false),
        Param(L"F1", 1.0f),
        Param(L"F1Map", EParameterType::Texture2).Empty(),
        Param(L"F1IsMap", false),
        Param(L"AmbientLevel", 1.0f),
        Param(L"Anisotropy", 1.0f),
        Param(L"TransparencyColor", EParameterType::Float3, {1, 1, 1}),
        Param(L"TransparencyColorMap", EParameterType::Texture2).Empty(),
        Param(L"TransparencyColorIsMap", false),
        Param(L"TransparencyColorSource", 0),
        Param(L"TransparencyColor2", EParameterType::Float3, {1, 1, 1}),
        Param(L"TransparencyColor2Map", EParameterType::Texture2).Empty(),
        Param(L"TransparencyColor2IsMap", false),
        Param(L"TransparencyLevel", 0.0f),
        Param(L"TransparencyLevelMap", EParameterType::Texture2).Empty(),
        Param(L"TransparencyLevelIsMap", false),
        Param(L"TransparencyLevel2", 0.0f),
        Param(L"TransparencyLevel2Map", EParameterType::Texture2).Empty(),
        Param(L"TransparencyLevel2IsMap", false),
        Param(L"TransparencyLevelFade", 1.0f),
        Param(L"IsDecalAppearance", false),
        Param(L"IndexOfRefraction", 1.4f),
        Param(L"BumpMap", EParameterType::Texture2).Empty(),
        Param(L"BumpMap2", EParameterType::Texture2).Empty(),
        Param(L"BumpMapIsNormal", false),
        Param(L"BumpMap2IsNormal", false),
        Param(L"BumpAmount", 0.3f),
        Param(L"BumpAmountMap", EParameterType::Texture2).Empty(),
        Param(L"BumpAmountIsMap", false),
        Param(L"BumpAmount2", 0.3f),
        Param(L"BumpAmount2Map", EParameterType::Texture2).Empty(),
        Param(L"BumpAmount2IsMap", false),
        Param(L"BumpExcludesDiffuse", false),
        Param(L"CutoutOpacity", 1.0f),
        Param(L"CutoutOpacityMap", EParameterType::Texture2).Empty(),
        Param(L"CutoutOpacityIsMap", false),
        Param(L"CutoutOpacityVertexAlpha", false),
        Param(L"IgnoreNormals", false),
        Param(L"EnergyConservation", true),
        Param(L"UVClipFlag", false),
        Param(L"UVClipTransform", EParameterType::Float4x4, kIdentityMatrix),
        Param(L"AlphaTestEnabled", true),
        Param(L"UsePhysicallyBasedDiffuse", false),
        Param(L"TintColor", EParameterType::Float4, {1, 1, 1, 1}),
        Param(L"DiffuseBlendMethod", 0),
        Param(L"SpecularLevelBlendMethod", 0),
        Param(L"F0BlendMethod", 0),
        Param(L"DiffuseAsTransparent", false),
        Param(L"InstancedFlag", false),
        Param(L"TransparencyColorBlendMethod", 0),
        Param(L"TransparencyLevelBlendMethod", 0),
        Param(L"LightInfoArray", EParameterType::StructuredBuffer),
        Param(L"IESArray", EParameterType::Texture2).Empty(),
        Param(L"IESSampler", EParameterType::Sampler),
    };
    static_assert(kParameters.size() == 90);

    /// The macros of the program, in the order of a key's bits.
    static constexpr int kMacroCount = 60;
    /// The semantics of the variants' parameters that receive the material's values.
    static constexpr int kSemanticCount = 138;

    explicit UberAdvancedMaterialEffect(AVirtualDevice& device);
    /// A copy compiles variants of its own.
    UberAdvancedMaterialEffect(const UberAdvancedMaterialEffect& other)
        : UberAdvancedMaterialEffect(*other.VirtualDevice()) {}

    /// A new effect of that device, with fresh defaults.
    IRenderEffect* CloneEffect(AVirtualDevice& device) override;
    const EffectInstance& DefaultInstance() override;
    EffectInstance* NewInstance() override;
    AVertexFormat& RequiredVertexFormat(const EffectInstance* instance, ShaderStageSet* stages) override;
    /// `instance` is an `UberAdvancedMaterialEffectInstance`.
    void Update(ADrawContext& context, const EffectInstance& instance) override;

    /// The text that a device made with these parameters compiles; it lasts as long as the process.
    void InitalizeShaderSource(const ACreationParameters* parameters, const char** text, unsigned& length);

    static const KStringA* MacroNames();
    static UString* const* Semantics();

private:
    void TranslateValues(ADrawContext& context, const EffectInstance& source, EffectInstance& target,
                         bool all) override;

    AutoPtr<EffectInstance> mDefaultInstance;
};

/// One material as the values of the uber effect's parameters, with typed channels over them.
class VYR_DEVICES_API UberAdvancedMaterialEffectInstance
    : public UberEffectInstance,
      public NetObjectCountImpl<UberAdvancedMaterialEffectInstance> {
public:
    VYR_OBJECT(UberAdvancedMaterialEffectInstance, UberEffectInstance, L"UberAdvancedMaterialEffectInstance")

    enum HighlightTypeEnum : std::int32_t { Ward = 0, BlinnPhong = 1 };

    /// How a channel combines with its second channel.
    enum BlendEnum : std::int32_t {
        NoBlend = 0,
        MultiplyColorAndMap = 1,
        MultiplyFloatAndMapAlpha = 2,
        LerpColorToMap = 3,
        LerpColorToMapAlpha = 4,
        LerpFloatToMap = 5,
        MultiplyColors = 6,
        MultiplyAlphaAndMapAlpha = 7,
        TintMix = 8,
    };

    UberAdvancedMaterialEffectInstance(IRenderEffect& effect, unsigned id);
    UberAdvancedMaterialEffectInstance(const UberAdvancedMaterialEffectInstance& other);
    UberAdvancedMaterialEffectInstance& operator=(const UberAdvancedMaterialEffectInstance& other);
    ~UberAdvancedMaterialEffectInstance() override;
    IClone* Clone() const override;

    /// @name Channels
    /// A setter ignores the kinds that its channel does not take.
    /// @{
    ColorSource DiffuseColor() const;
    void DiffuseColor(const ColorSource& source);
    ColorSource DiffuseColor2() const;
    void DiffuseColor2(const ColorSource& source);
    FloatSource LerpFactor() const;
    void LerpFactor(FloatSource source);
    FloatSource DiffuseLevel() const;
    void DiffuseLevel(const FloatSource& source);
    ColorSource SpecularColor() const;
    void SpecularColor(const ColorSource& source);
    FloatSource SpecularLevel() const;
    void SpecularLevel(const FloatSource& source);
    FloatSource SpecularLevel2() const;
    void SpecularLevel2(const FloatSource& source);
    FloatSource SpecularGlossiness() const;
    void SpecularGlossiness(const FloatSource& source);
    FloatSource CustomReflectivityAtNormalAngle() const;
    void CustomReflectivityAtNormalAngle(const FloatSource& source);
    FloatSource CustomReflectivityAtNormalAngle2() const;
    void CustomReflectivityAtNormalAngle2(const FloatSource& source);
    FloatSource CustomReflectivityAtGrazingAngle() const;
    void CustomReflectivityAtGrazingAngle(const FloatSource& source);
    ColorSource TransparencyColor() const;
    void TransparencyColor(const ColorSource& source);
    ColorSource TransparencyColor2() const;
    void TransparencyColor2(const ColorSource& source);
    FloatSource TransparencyLevel() const;
    void TransparencyLevel(const FloatSource& source);
    FloatSource TransparencyLevel2() const;
    void TransparencyLevel2(const FloatSource& source);
    FloatSource BumpAmount() const;
    void BumpAmount(const FloatSource& source);
    FloatSource BumpAmount2() const;
    void BumpAmount2(const FloatSource& source);
    FloatSource CutoutOpacity() const;
    void CutoutOpacity(const FloatSource& source);
    /// @}

    /// @name Plain properties
    /// @{
    const vec3<float>& EmissiveColor() const;
    void EmissiveColor(const vec3<float>& color);
    float DiffuseRoughness() const;
    void DiffuseRoughness(float roughness);
    HighlightTypeEnum HighlightType() const;
    void HighlightType(HighlightTypeEnum type);
    bool SpecularIsMetal() const;
    void SpecularIsMetal(bool metal);
    bool ReflectEnvironment() const;
    void ReflectEnvironment(bool reflect);
    bool CustomReflectivity() const;
    void CustomReflectivity(bool custom);
    float AmbientLevel() const;
    void AmbientLevel(float level);
    float Anisotropy() const;
    void Anisotropy(float anisotropy);
    float TransparencyLevelFade() const;
    void TransparencyLevelFade(float fade);
    bool IsDecalAppearance() const;
    void IsDecalAppearance(bool decal);
    float IndexOfRefraction() const;
    void IndexOfRefraction(float ior);
    TextureInstance* BumpMap() const;
    void BumpMap(TextureInstance* map);
    TextureInstance* BumpMap2() const;
    void BumpMap2(TextureInstance* map);
    bool BumpMapIsNormal() const;
    void BumpMapIsNormal(bool isNormal);
    bool BumpMapIsNormal2() const;
    void BumpMapIsNormal2(bool isNormal);
    bool BumpExcludesDiffuse() const;
    void BumpExcludesDiffuse(bool excludes);
    bool IgnoreNormals() const;
    void IgnoreNormals(bool ignore);
    bool EnergyConservation() const;
    void EnergyConservation(bool conserve);
    bool UVClipFlag() const;
    void UVClipFlag(bool clip);
    mat4<float> UVClipTransform() const;
    void UVClipTransform(const mat4<float>& transform);
    bool AlphaTestEnabled() const;
    void AlphaTestEnabled(bool enabled);
    bool UsePhysicallyBasedDiffuse() const;
    void UsePhysicallyBasedDiffuse(bool physical);
    const vec4<float>& TintColor() const;
    void TintColor(const vec4<float>& tint);
    BlendEnum DiffuseBlendMethod() const;
    void DiffuseBlendMethod(BlendEnum method);
    BlendEnum SpecularLevelBlendMethod() const;
    void SpecularLevelBlendMethod(BlendEnum method);
    BlendEnum ReflectivityAtNormalAngleBlendMethod() const;
    void ReflectivityAtNormalAngleBlendMethod(BlendEnum method);
    bool UseDiffuseAsTransparent() const;
    void UseDiffuseAsTransparent(bool use);
    BlendEnum TransparencyColorBlendMethod() const;
    void TransparencyColorBlendMethod(BlendEnum method);
    BlendEnum TransparencyLevelBlendMethod() const;
    void TransparencyLevelBlendMethod(BlendEnum method);
    /// Always true.
    bool InstancedFlag(bool instanced) override;
    bool InstancedFlag() const override;
    /// Holds a reference on the buffer. Always true.
    bool LightInfoArray(IBuffer* buffer);
    IBuffer* LightInfoArray() const;
    /// @}

    bool CutoutIsTransparent() const { return mCutoutIsTransparent; }
    void CutoutIsTransparent(bool transparent) { mCutoutIsTransparent = transparent; }

    /// Holds one reference on the asset, through the asset's own counting.
    halvex::platform::assets::IAssetInstance* Asset() const override { return mAsset; }
    void Asset(halvex::platform::assets::IAssetInstance* asset) override;

    /// Answered from the current values.
    bool HasCutoutMap() const override;
    using EffectInstance::IsTransparent;
    bool IsTransparent(const ADrawContext& context, const vec4<float>* color) const override;

    /// The variant's key for a draw in `context`, which may be null: then only the material's own bits.
    /// Keeps the parts that depend on the material and on the scheme for the next call.
    std::int64_t ComputeSpecializationKey(const ADrawContext* context) const;

    /// Writes the channels into `material` through its setters, which keep their ranges: a refused value
    /// leaves the material's field as it was. The second channels, lerp factor, blend methods, tint, ambient
    /// level, fade, decal flag and asset have no place there; the material's fields that the instance does
    /// not hold stay. Always true.
    bool GetAdvancedMaterial(AdvancedMaterial& material) const;

    /// Which parts of the shading the material needs, as the last key computation found them.
    struct ComputeFlags {
        bool diffuse = false;
        bool diffuseRoughness = false;
        bool specular = false;
        bool anisotropic = false;
        bool transparency = false;
        bool bump = false;
        bool secondBump = false;
        bool cutout = false;
        bool tint = false;
    };
    const ComputeFlags& Flags() const { return mFlags; }

private:
    friend class UberAdvancedMaterialEffect;

    void UpdateComputeFlags() const;
    std::int64_t MaterialBits() const;
    std::int64_t SchemeBits(GraphicScheme& scheme, bool coneTracing) const;
    void Reset();

    template <class T>
    T Get(int index) const;
    template <class T>
    void Set(int index, const T& value);
    ColorSource GetColor(int value, int map, int isMap) const;
    FloatSource GetFloat(int value, int map, int isMap) const;
    void SetColor(int value, int map, int isMap, const ColorSource& source);
    void SetFloat(int value, int map, int isMap, const FloatSource& source);

    mutable ComputeFlags mFlags;
    bool mCutoutIsTransparent = true;
    mutable UString* mSchemeKey = nullptr;
    /// The scheme part and the two values it depends on besides the scheme.
    mutable std::int64_t mSchemePart = 0;
    mutable bool mSchemeSpecular = false;
    mutable bool mSchemeReflect = false;
    mutable std::int64_t mMaterialPart = 0;
    /// Whether the last translation sent the transparency values.
    mutable bool mTransparencySent = false;
    halvex::platform::assets::IAssetInstance* mAsset = nullptr;
};

} // namespace Vyr::Devices
