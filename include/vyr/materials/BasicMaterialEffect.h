#pragma once

#include "vyr/effects/builtin/BuiltInEffect.h"

#include <atomic>

namespace Vyr::Devices {

class GraphicScheme;
class LightSet;
class LightSetList;
class MacroDefinitionList;

/// "Stock_BasicMaterial", and with `extraLights` "Stock_BasicMaterialExtraLights": the stock lit material.
/// Lighting is Blinn-Phong per vertex; textures, shadows and reflections are applied per pixel. A pass takes
/// 8 lights, or 32 with extra lights; `CreateLightSets` splits a scheme's lights into passes of so many.
class VYR_DEVICES_API BasicMaterialEffect : public ABuiltInEffect,
                                            public NetObjectCountImpl<BasicMaterialEffect> {
public:
    VYR_OBJECT(BasicMaterialEffect, ABuiltInEffect, L"Vyr.Devices.BasicMaterialEffect")

    /// Where the ambient or diffuse colour comes from.
    enum ColorSource : std::int32_t { ColorSourceParameter = 0, ColorSourceExtra = 1, ColorSourceVertex = 2 };
    /// How the base texture meets the diffuse colour.
    enum TextureBlendMode : std::int32_t { TextureBlendModulate = 0, TextureBlendDecal = 1 };
    /// Quadratic patches have 9 control points, cubic ones 16; a rational point's weight is its w.
    enum BezierPatchType : std::int32_t {
        BezierPatchNone = 0,
        BezierPatchQuadratic = 1,
        BezierPatchRationalQuadratic = 2,
        BezierPatchCubic = 3,
        BezierPatchRationalCubic = 4
    };

    /// The parameters, in the order of their indices.
    static constexpr std::array kParameters = {
        Param(L"Tint Color", EParameterType::ColorAlpha, {1, 1, 1, 1}).Sends(L"Tint").When("TINT"),
        Param(L"Emissive Color", EParameterType::Color, {0, 0, 0}).Sends(L"Emissive"),
        Param(L"Ambient Color", EParameterType::Color, {1, 1, 1})
            .Sends(L"Ambient")
            .Unless("AMBIENT_VERTEX_COLORS"),
        Param(L"Ambient Color Source", ColorSourceParameter),
        Param(L"Diffuse Color", EParameterType::Color, {1, 1, 1})
            .Sends(L"Diffuse")
            .Unless("DIFFUSE_VERTEX_COLORS", "DIFFUSE_EXTRA_COLOR"),
        Param(L"Diffuse Color Source", ColorSourceParameter),
        Param(L"Specular Color", EParameterType::Color, {1, 1, 1}).Sends(L"Specular").When("SPECULAR"),
        Param(L"Glossiness", 32.0f).Slider(1, 128, 10).Sends(L"SpecularPower").When("SPECULAR"),
        Param(L"Opacity", 1.0f).Slider(0, 1, 0.1f).Sends(L"Opacity").Unless("DIFFUSE_VERTEX_COLORS_ALPHA"),
        Param(L"Base Texture", EParameterType::Texture2)
            .SendsTexture(L"BaseTexture", L"BaseTextureSampler", L"BaseTextureTransform", nullptr,
                          L"BaseTextureTint")
            .When("BASE_TEXTURE"),
        Param(L"Base Texture Alpha Flag", false).Sends(L"BaseTextureAlphaFlag").When("BASE_TEXTURE"),
        Param(L"Base Texture Blend Mode", TextureBlendModulate),
        Param(L"Environment Texture", EParameterType::Texture2)
            .SendsTexture(L"EnvironmentTexture", L"EnvironmentTextureSampler")
            .When("REFLECTION")
            .Unless("USE_IBL"),
        Param(L"Reflection Blend", 0.0f).Slider(0, 1, 0.1f).Sends(L"ReflectionBlend").When("REFLECTION"),
        Param(L"Instanced Flag", false),
        Param(L"UV Clip Flag", false),
        Param(L"UV Clip Transform", EParameterType::Matrix, kIdentityMatrix)
            .Sends(L"UVClipTransform")
            .When("UV_CLIP"),
        // The sharp map of image-based lighting reaches a variant from the scheme, not from here; the
        // semantics only hold their places among the variants' slots.
        Param(L"Use IBL Flag", false).SendsComputed({L"IBLSharpTexture", L"IBLSharpTextureSampler"}),
        Param(L"VertexColorAlphaFlag", false),
        Param(L"UseDrawOrderZ", false),
        Param(L"UseSimpleInstancedDraw", false),
        Param(L"PN Triangle Tessellation Enabled", false),
        Param(L"Bezier Patch Tessellation Enabled", BezierPatchNone),
        Param(L"Stream Out Enabled", false),
        Param(L"Cutout Opacity", 0.0f).Sends(L"CutoutOpacity").When("CUTOUT"),
    };

    /// The specialisation macros, in the order of a key's bits.
    static const std::vector<KStringA>& MacroNames();

    BasicMaterialEffect(AVirtualDevice& device, bool extraLights);
    /// A copy compiles variants of its own.
    BasicMaterialEffect(const BasicMaterialEffect& other);

    IRenderEffect* CloneEffect(AVirtualDevice& device) override;
    AVertexFormat& RequiredVertexFormat(const EffectInstance* instance, ShaderStageSet* stages) override;
    AVertexFormat& StreamOutFormat(const EffectInstance* instance) override;
    void Update(ADrawContext& context, const EffectInstance& instance) override;
    /// The passes in which the scheme's lights are drawn, kept in the scheme's light-set table; null for a
    /// scheme without lights.
    LightSetList* CreateLightSets(GraphicScheme* scheme) override;

    /// True for a pass of 32 lights rather than 8.
    bool ExtraLights() const { return mExtraLights; }
    /// Whether keys carry the light counts as macro values, rather than as single or multiple lights.
    bool CompileWithDefinitionLists() const { return mCompileWithDefinitionLists; }
    /// Whether this device's text draws a scheme's lights from its light buffer in many-light mode. Where it
    /// does not, such a scheme is drawn through the light list, and the first such draw says so once.
    bool DrawsManyLights() const;
    void WarnOfFewerLights() const;

protected:
    void CompileWithDefinitionLists(bool on) { mCompileWithDefinitionLists = on; }

private:
    ABuiltInEffectInstance* MakeInstance(unsigned id) override;
    SpecializationKey KeyForDefinitions(const EffectInstance* instance, MacroDefinitionList& definitions);

    const bool mExtraLights;
    bool mCompileWithDefinitionLists = false;
    mutable std::atomic<bool> mWarnedOfFewerLights = false;
};

class VYR_DEVICES_API BasicMaterialEffectInstance : public ABuiltInEffectInstance,
                                                    public NetObjectCountImpl<BasicMaterialEffectInstance> {
public:
    VYR_OBJECT(BasicMaterialEffectInstance, ABuiltInEffectInstance, L"BasicMaterialEffectInstance")

    BasicMaterialEffectInstance(IRenderEffect& effect, unsigned id) : ABuiltInEffectInstance(effect, id) {}
    BasicMaterialEffectInstance(const BasicMaterialEffectInstance& other);
    BasicMaterialEffectInstance& operator=(const BasicMaterialEffectInstance& other);
    BasicMaterialEffectInstance* Clone() const override;

    /// The key with this instance's effect's extra-lights switch and no definitions.
    SpecializationKey ComputeSpecializationKey(const ADrawContext* context) const override;
    EPrimitiveType RequiredPrimitiveType(EPrimitiveType type, ShaderStageSet* stages) const override;
    using ABuiltInEffectInstance::IsTransparent;
    /// A cut-out material never is; otherwise its opacity, the alpha of `color` (else of the context's extra
    /// colour), the vertex alpha and the base texture's alpha may make it so.
    bool IsTransparent(const ADrawContext& context, const vec4<float>* color) const override;

    /// The key of the last computation.
    SpecializationKey StoredKey() const;

    /// @name Colours
    /// The setters refuse, with a warning, a value that has a component out of range: below 0, or for the
    /// ambient, diffuse and specular colours above 1.
    /// @{
    const vec4<float>& TintColor() const;
    void TintColor(const vec4<float>& tint);
    const vec3<float>& EmissiveColor() const;
    void EmissiveColor(const vec3<float>& color);
    const vec3<float>& AmbientColor() const;
    void AmbientColor(const vec3<float>& color);
    /// -1 for an instance of another effect. The extra colour is refused with a warning.
    BasicMaterialEffect::ColorSource AmbientColorSource() const;
    void AmbientColorSource(BasicMaterialEffect::ColorSource source);
    const vec3<float>& DiffuseColor() const;
    void DiffuseColor(const vec3<float>& color);
    BasicMaterialEffect::ColorSource DiffuseColorSource() const;
    void DiffuseColorSource(BasicMaterialEffect::ColorSource source);
    /// Black switches the highlight, and reflection, off.
    const vec3<float>& SpecularColor() const;
    void SpecularColor(const vec3<float>& color);
    /// The highlight's exponent; at least 0.
    float Glossiness() const;
    void Glossiness(float exponent);
    /// @}

    /// @name Alpha
    /// @{
    /// Within 0 to 1.
    float Opacity() const;
    void Opacity(float opacity);
    /// Pixels whose alpha falls below it are not drawn; 0 draws all. At least 0.
    float CutoutOpacity() const;
    void CutoutOpacity(float opacity);
    /// With vertex diffuse colours, their alpha takes the place of `Opacity`.
    bool VertexColorAlphaFlag() const;
    void VertexColorAlphaFlag(bool use);
    /// @}

    /// @name Textures
    /// The instance holds a reference on each texture; null removes it.
    /// @{
    TextureInstance* BaseTexture() const;
    void BaseTexture(TextureInstance* texture);
    /// Multiplies the alpha by the base texture's.
    bool BaseTextureAlphaFlag() const;
    void BaseTextureAlphaFlag(bool use);
    BasicMaterialEffect::TextureBlendMode BaseTextureBlendMode() const;
    void BaseTextureBlendMode(BasicMaterialEffect::TextureBlendMode mode);
    /// A cube map, or a 2:1 latitude-longitude image, reflected with `ReflectionBlend`.
    TextureInstance* EnvironmentTexture() const;
    void EnvironmentTexture(TextureInstance* texture);
    /// Within 0 to 1.
    float ReflectionBlend() const;
    void ReflectionBlend(float blend);
    /// Reflects the scheme's image-based lighting instead of the environment texture.
    bool UseIBLFlag() const;
    void UseIBLFlag(bool use);
    /// Drops the pixels whose texture coordinates, through the transform, leave 0 to 1.
    bool UVClipFlag() const;
    void UVClipFlag(bool clip);
    const mat4<float>& UVClipTransform() const;
    void UVClipTransform(const mat4<float>& transform);
    /// @}

    /// @name Geometry
    /// @{
    /// Each instance brings its matrix in texture coordinates 1 to 7, or with `UseSimpleInstancedDraw` its
    /// scale and offset in 1 and 2.
    bool InstancedFlag() const override;
    bool InstancedFlag(bool instanced) override;
    bool UseSimpleInstancedDraw() const;
    void UseSimpleInstancedDraw(bool simple);
    /// Layers by the context's and the vertices' draw order instead of by depth.
    bool UseDrawOrderZ() const;
    void UseDrawOrderZ(bool use);
    /// @}

    /// @name Tessellation
    /// The setters do nothing below feature level 5_0. PN triangles and Bezier patches exclude each other:
    /// switch the one off before the other on.
    /// @{
    bool PNTriangleEnabled() const;
    void PNTriangleEnabled(bool enabled);
    BasicMaterialEffect::BezierPatchType BezierPatchEnabled() const;
    void BezierPatchEnabled(BasicMaterialEffect::BezierPatchType type);
    /// Writes the tessellated triangles to the output stream instead of drawing them; not on OpenGL.
    bool StreamOutEnabled() const;
    void StreamOutEnabled(bool enabled);
    /// @}

private:
    friend class BasicMaterialEffect;

    /// The lights counted by kind: directional, point, spot.
    using LightCounts = std::array<unsigned, 3>;

    /// Computes and stores the key. The context may be null; `definitions`, when given, receives the light
    /// counts as the values of the counted macros. `effect` is this instance's own, as a basic material, or
    /// null; only a context's key asks it. Under the instance's pooled mutex.
    SpecializationKey ComputeSpecializationKey(const ADrawContext* context, const BasicMaterialEffect* effect,
                                               bool extraLights, MacroDefinitionList* definitions) const;
    SpecializationKey MaterialPart(bool& raisesLevel) const;
    /// Answers whether the stored light bits still hold.
    bool LightPart(ADrawContext& context, const BasicMaterialEffect* effect, bool extraLights,
                   MacroDefinitionList* definitions, SpecializationKey& key) const;
    void SetTessellation(int parameter, int value, bool on);

    /// What the last key computation saw of the scene.
    struct KeyState {
        std::int64_t sceneStamp = 0;
        std::uint8_t receiveShadow = 1;
        LightCounts lightCounts = {0, 0, 0};
        LightSet* lightSet = nullptr;
        /// Whether the values that made the material bits of `key` ask for feature level 5_0.
        bool raisesLevel = false;
        SpecializationKey key;
    };
    mutable KeyState mKeyState;
};

/// The light passes of a material that draws at most `maxPerPass` lights a pass, for the scheme and
/// `effectKey`, the effect's name followed by that number ("BasicMaterial8"). Each shadow-casting light opens
/// a set of its own; every other light joins the first set with room whose shadowed light admits its kind, or
/// opens one; the scheme's other instances join every set. The scheme's light-set table keeps the list; null
/// without lights.
VYR_DEVICES_API LightSetList* CreateMaterialLightSets(GraphicScheme* scheme, int maxPerPass,
                                                      UString* effectKey);

} // namespace Vyr::Devices
