#pragma once

#include "vyr/buffers/Buffer.h"
#include "vyr/effects/builtin/BuiltInEffect.h"
#include "vyr/textures/TextureInstance.h"

#include <cstddef>
#include <vector>

namespace Vyr::Devices {

class BasicMaterialEffectInstance;
class ColorSource;
class FloatSource;
class IBaseRaster;
class UberAdvancedMaterialEffectInstance;
class GraphicScheme;
class LightSetList;
class TextureInstance;

/// One material of a multi-draw basic batch, as the program reads it.
struct MultiDrawBasicMaterial {
    vec4<float> TintColor{1, 1, 1, 1};
    vec3<float> DiffuseColor{1, 1, 1};
    float Pad = 0;
    vec3<float> SpecularColor{1, 1, 1};
    float Glossiness = 32;
};
static_assert(sizeof(MultiDrawBasicMaterial) == 48);

/// "Stock_MultiDrawBasicMaterial": draws objects of many basic materials in one multi-draw call. Each
/// vertex carries the index of its material record (TEXCOORD1) and of its base texture (TEXCOORD2). Lighting
/// is Blinn-Phong per vertex with 8 lights a pass. Only Direct3D 11 has a program; elsewhere the effect draws
/// nothing.
class VYR_DEVICES_API MultiDrawBasicMaterialEffect : public ABuiltInEffect,
                                                     public NetObjectCountImpl<MultiDrawBasicMaterialEffect> {
public:
    VYR_OBJECT(MultiDrawBasicMaterialEffect, ABuiltInEffect, L"Vyr.Devices.MultiDrawBasicMaterialEffect")

    /// The program's table sizes: material records and base textures.
    static constexpr int kMaterialCount = 20;
    static constexpr int kTextureCount = 20;

    explicit MultiDrawBasicMaterialEffect(AVirtualDevice& device);

    IRenderEffect* CloneEffect(AVirtualDevice& device) override;
    /// The passes of a scheme's lights, 8 a pass; null for a scheme without lights.
    LightSetList* CreateLightSets(GraphicScheme* scheme) override;

private:
    ABuiltInEffectInstance* MakeInstance(unsigned id) override;
};

/// The materials and base textures of one multi-draw basic batch. The host fills it before drawing with it;
/// the lists are not guarded. Neither source instances nor textures are owned.
class VYR_DEVICES_API MultiDrawBasicMaterialEffectInstance
    : public ABuiltInEffectInstance,
      public NetObjectCountImpl<MultiDrawBasicMaterialEffectInstance> {
public:
    VYR_OBJECT(MultiDrawBasicMaterialEffectInstance, ABuiltInEffectInstance,
               L"MultiDrawBasicMaterialEffectInstance")

    MultiDrawBasicMaterialEffectInstance(IRenderEffect& effect, unsigned id)
        : ABuiltInEffectInstance(effect, id) {}
    MultiDrawBasicMaterialEffectInstance(const MultiDrawBasicMaterialEffectInstance& other);
    MultiDrawBasicMaterialEffectInstance& operator=(const MultiDrawBasicMaterialEffectInstance& other);
    MultiDrawBasicMaterialEffectInstance* Clone() const override;

    /// The one variant's key, whatever the context.
    SpecializationKey ComputeSpecializationKey(const ADrawContext* context) const override;
    using ABuiltInEffectInstance::IsTransparent;
    bool IsTransparent(const ADrawContext&, const vec4<float>*) const override { return false; }

    /// The index of the material's record: a new one made from its current values, or the one it already
    /// has (not refreshed). -1 for null.
    int AddSourceEffect(BasicMaterialEffectInstance* material);
    /// The index of the texture in the list, appended if it is new; -1 for null.
    int AddSourceTexture(TextureInstance* texture);

    const std::vector<BasicMaterialEffectInstance*>& SourceEffects() const { return mSourceEffects; }
    /// A table with a value that is not finite is refused with a warning, and the old one kept.
    void Materials(const std::vector<MultiDrawBasicMaterial>& materials);
    const std::vector<MultiDrawBasicMaterial>& Materials() const { return mMaterials; }
    /// Null while there are none.
    const MultiDrawBasicMaterial* MaterialsPointer() const { return mMaterials.data(); }
    /// In bytes.
    int MaterialSize() const { return static_cast<int>(mMaterials.size() * sizeof(MultiDrawBasicMaterial)); }
    void Textures(const std::vector<TextureInstance*>& textures) { mTextures = textures; }
    const std::vector<TextureInstance*>& Textures() const { return mTextures; }
    int TexturesSize() const { return static_cast<int>(mTextures.size()); }

private:
    SpecializationKey mStoredKey;
    std::vector<BasicMaterialEffectInstance*> mSourceEffects;
    std::vector<MultiDrawBasicMaterial> mMaterials;
    std::vector<TextureInstance*> mTextures;
};

/// One material of a multi-draw Sorbel batch, as the program reads it from its structured buffer. An index
/// of -1 means that the channel has no map.
struct MultiDrawSorbelMaterial {
    vec3<float> EmissiveColor{0, 0, 0};
    float AmbientLevel = 1;
    float IndexOfRefraction = 1.4f;
    std::int32_t BumpMapIndex = -1;
    std::int32_t BumpMap2Index = -1;
    std::int32_t DiffuseBlendMethod = 0;
    vec3<float> DiffuseColor{0.5f, 0.5f, 0.5f};
    std::int32_t DiffuseColorMapIndex = -1;
    vec3<float> DiffuseColor2{0, 0, 0};
    std::int32_t DiffuseColor2MapIndex = -1;
    float LerpFactor = 0;
    std::int32_t LerpFactorIndex = -1;
    float DiffuseLevel = 1;
    std::int32_t DiffuseLevelMapIndex = -1;
    float DiffuseRoughness = 0;
    float SpecularGlossiness = 1;
    std::int32_t SpecularGlossinessMapIndex = -1;
    std::int32_t HighLightType = 0;
    vec3<float> SpecularColor{1, 1, 1};
    std::int32_t SpecularColorMapIndex = -1;
    float SpecularLevel = 1;
    std::int32_t SpecularLevelMapIndex = -1;
    float SpecularLevel2 = 1;
    std::int32_t SpecularLevel2MapIndex = -1;
    float f0 = 0;
    std::int32_t f0MapIndex = -1;
    float f02 = 0;
    std::int32_t f02MapIndex = -1;
    float f1 = 1;
    std::int32_t f1MapIndex = -1;
    float Anisotropy = 1;
    float TransparencyLevelFade = 1;
    vec3<float> TransparencyColor{1, 1, 1};
    std::int32_t TransparencyColorMapIndex = -1;
    vec3<float> TransparencyColor2{1, 1, 1};
    std::int32_t TransparencyColor2MapIndex = -1;
    float TransparencyLevel = 0;
    std::int32_t TransparencyLevelMapIndex = -1;
    float TransparencyLevel2 = 0;
    std::int32_t TransparencyLevel2MapIndex = -1;
    float BumpAmount = 0.3f;
    std::int32_t BumpAmountMapIndex = -1;
    float BumpAmount2 = 0.3f;
    std::int32_t BumpAmount2MapIndex = -1;
    mat4<float> UVClipTransform; ///< The identity.
    /// Specular level, reflectivity at the normal angle, transparency colour, transparency level.
    vec4<std::int32_t> BlendMethod{0, 0, 0, 0};
    vec4<float> TintColor{1, 1, 1, 1};
    float CutoutOpacity = 1;
    std::int32_t CutoutOpacityMapIndex = -1;
    std::uint32_t RenderOption = 0;
    std::uint32_t RenderConfig = 0;
};
static_assert(sizeof(MultiDrawSorbelMaterial) == 336);
static_assert(offsetof(MultiDrawSorbelMaterial, UVClipTransform) == 224);
static_assert(offsetof(MultiDrawSorbelMaterial, RenderConfig) == 332);

/// "Stock_MultiDrawSorbelMaterial": draws objects of many uber advanced materials in one multi-draw call,
/// each vertex carrying the index of its record (TEXCOORD1). Only Direct3D 11 has a program; elsewhere the
/// effect draws nothing.
class VYR_DEVICES_API MultiDrawSorbelMaterialEffect
    : public ABuiltInEffect,
      public NetObjectCountImpl<MultiDrawSorbelMaterialEffect> {
public:
    VYR_OBJECT(MultiDrawSorbelMaterialEffect, ABuiltInEffect, L"Vyr.Devices.MultiDrawSorbelMaterialEffect")

    /// The program's texture arrays.
    static constexpr int kColorTextureCount = 40;
    static constexpr int kBumpTextureCount = 20;

    explicit MultiDrawSorbelMaterialEffect(AVirtualDevice& device);

    IRenderEffect* CloneEffect(AVirtualDevice& device) override;
    /// The passes of a scheme's lights, 8 a pass; null for a scheme without lights.
    LightSetList* CreateLightSets(GraphicScheme* scheme) override;

private:
    ABuiltInEffectInstance* MakeInstance(unsigned id) override;
};

/// The bits of a record's `RenderOption`: what the material asks of the shading.
enum class ESorbelRenderOption : std::uint32_t {
    SpecularIsMetal = 1u << 0,
    ReflectEnvironment = 1u << 1,
    IsDecalAppearance = 1u << 2,
    BumpMapIsNormal = 1u << 3,
    BumpMap2IsNormal = 1u << 4,
    BumpExcludesDiffuse = 1u << 5,
    CutoutOpacityVertexAlpha = 1u << 6, ///< Never set by a batch.
    IgnoreNormals = 1u << 7,
    EnergyConservation = 1u << 8,
    UVClipFlag = 1u << 9,
    AlphaTestEnabled = 1u << 10,
    UsePhysicallyBasedDiffuse = 1u << 11,
    DiffuseAsTransparent = 1u << 12,
};

/// The bits of a record's `RenderConfig`: the terms that the program computes for it.
enum class ESorbelRenderConfig : std::uint32_t {
    BumpMap = 1u << 0,
    BumpMap2 = 1u << 1,
    ComputeRoughness = 1u << 2,
    ComputeSpecular = 1u << 3,
    ComputeAnisotropy = 1u << 4,
    ComputeCutout = 1u << 5,
    CustomReflectivity = 1u << 6,
    FaceForward = 1u << 7, ///< Never set by a batch.
    PhongSpecular = 1u << 8,
};

/// The bits of a batch's image-based lighting configuration: the environment maps of the scheme, and their
/// shapes.
enum class ESorbelIBL : std::uint32_t {
    IrradianceLatLong = 1,
    IrradianceCube = 2,
    Gloss = 4,
    RadianceLatLong = 8,
    RadianceCube = 16,
};

/// The record table of one multi-draw Sorbel batch. The host fills it before drawing with it; the table is
/// not guarded, and a batch must not be drawn from two threads at once.
class VYR_DEVICES_API MultiDrawSorbelMaterialEffectInstance
    : public ABuiltInEffectInstance,
      public NetObjectCountImpl<MultiDrawSorbelMaterialEffectInstance> {
public:
    VYR_OBJECT(MultiDrawSorbelMaterialEffectInstance, ABuiltInEffectInstance,
               L"MultiDrawSorbelMaterialEffectInstance")

    /// What `AddSourceEffect` derived from the last record it built.
    struct ComputedFlags {
        bool valid = false;
        bool computeRoughness = false;
        bool computeSpecular = false;
        bool computeAnisotropy = false;
        bool bumpMap = false;
        bool bumpMap2 = false;
        bool computeCutout = false;
    };

    MultiDrawSorbelMaterialEffectInstance(IRenderEffect& effect, unsigned id)
        : ABuiltInEffectInstance(effect, id) {}
    MultiDrawSorbelMaterialEffectInstance* Clone() const override;

    /// The one variant's key, whatever the context. With a context it first takes the image-based lighting
    /// configuration from the context's scheme; without one the configuration stays as it was.
    SpecializationKey ComputeSpecializationKey(const ADrawContext* context) const override;
    using ABuiltInEffectInstance::IsTransparent;
    bool IsTransparent(const ADrawContext&, const vec4<float>*) const override { return false; }

    /// The index of the material's record: a new one made from its current values, with its maps collected,
    /// or the one it already has (not refreshed). -1 for null. The batch holds no reference on the material.
    int AddSourceEffect(UberAdvancedMaterialEffectInstance* material);
    /// Whether the material fits the program's colour textures beside those already collected.
    bool CanAdd(UberAdvancedMaterialEffectInstance* material) const;
    /// The material's channels that read a map; maps shared with others count again, bump maps not at all.
    static int ColorMapCount(const UberAdvancedMaterialEffectInstance& material);
    /// Appends a red record, at its defaults otherwise, with no source material; the table is then changed.
    void AddDefaultEffect();

    /// @name The collected maps, in first-use order, and what the program reads of each
    /// The batch holds its own copy of each map.
    /// @{
    const std::vector<IBaseRaster*>& ColorTextureArray() const { return mColorRasters; }
    const std::vector<mat4<float>>& ColorTransformArray() const { return mColorTransforms; }
    const std::vector<vec3<float>>& ColorBrightnessArray() const { return mColorBrightness; }
    const std::vector<int>& ColorInvertArray() const { return mColorInvert; }
    const std::vector<bool>& ColorLinearizeSRGBArray() const { return mColorLinearizeSRGB; }
    const std::vector<bool>& ColorMultiSampledArray() const { return mColorMultiSampled; }
    const std::vector<IBaseRaster*>& BumpTextureArray() const { return mBumpRasters; }
    const std::vector<mat4<float>>& BumpTransformArrayArray() const { return mBumpTransforms; }
    const std::vector<vec2<float>>& BumpOffsetArray() const { return mBumpOffsets; }
    const std::vector<int>& BumpInvertArray() const { return mBumpInvert; }
    /// @}

    /// Replaces the table; it is then changed. A table with a value that is not finite is refused with a
    /// warning, and the old one kept.
    void Materials(const std::vector<MultiDrawSorbelMaterial>& materials);
    const std::vector<MultiDrawSorbelMaterial>& Materials() const { return mMaterials; }
    /// Null while there are none.
    const MultiDrawSorbelMaterial* MaterialsPointer() const { return mMaterials.data(); }
    /// In bytes.
    int MaterialSize() const { return static_cast<int>(mMaterials.size() * sizeof(MultiDrawSorbelMaterial)); }
    /// Whether the table changed since it last reached the device.
    bool TableChanged() const { return mTableChanged; }
    const ComputedFlags& Flags() const { return mFlags; }

    /// The device buffer that the program reads the table from; the host makes it large enough. The batch
    /// holds a reference on it; any thread may exchange it.
    IBuffer* MaterialBuffer() const { return mMaterialBuffer; }
    void MaterialBuffer(IBuffer* buffer) { mMaterialBuffer = buffer; }
    /// Copies a changed table into the material buffer, from its first word, and clears the change. Copies
    /// nothing, and leaves the change, while there is no material buffer, while it is not a vertex buffer,
    /// and while it cannot be mapped for writing or is too small for the table. Runs on the drawing thread.
    void updateMaterialBuffer() const;

    /// The bits of `ESorbelIBL` that the last key computation with a context found.
    std::uint32_t IBLConfig() const { return mIBLConfig; }
    void SetIBLFlag(ESorbelIBL flag) { mIBLConfig |= ToBits(flag); }
    std::uint32_t TestIBLFlag(ESorbelIBL flag) const { return mIBLConfig & ToBits(flag); }

    static void SetRenderOptionFlag(std::uint32_t& word, ESorbelRenderOption flag) { word |= ToBits(flag); }
    static std::uint32_t TestRenderOptionFlag(std::uint32_t word, ESorbelRenderOption flag) {
        return word & ToBits(flag);
    }
    static void SetRenderConfigFlag(std::uint32_t& word, ESorbelRenderConfig flag) { word |= ToBits(flag); }
    static std::uint32_t TestRenderConfigFlag(std::uint32_t word, ESorbelRenderConfig flag) {
        return word & ToBits(flag);
    }

private:
    int AddSourceColorTexture(TextureInstance* texture);
    int AddSourceBumpTexture(TextureInstance* texture);
    static bool IsColorMap(const ColorSource& source);
    static bool IsFloatMap(const FloatSource& source);
    /// The literal into `value` or the collected map's place into `index`; nothing for another source.
    void SetColor(const ColorSource& source, vec3<float>& value, std::int32_t& index);
    void SetFloat(const FloatSource& source, float& value, std::int32_t& index);
    static void SetRenderOption(MultiDrawSorbelMaterial& record,
                                const UberAdvancedMaterialEffectInstance& material);
    void ComputeFlags(const MultiDrawSorbelMaterial& record);
    void ComputeRenderConfig(MultiDrawSorbelMaterial& record, bool customReflectivity) const;
    std::uint32_t SchemeIBLConfig(const ADrawContext& context) const;

    SpecializationKey mStoredKey;
    /// Null for a default record.
    std::vector<UberAdvancedMaterialEffectInstance*> mSourceEffects;
    std::vector<MultiDrawSorbelMaterial> mMaterials;
    std::vector<AutoPtr<TextureInstance>> mColorTextures;
    std::vector<IBaseRaster*> mColorRasters;
    std::vector<mat4<float>> mColorTransforms;
    std::vector<vec3<float>> mColorBrightness;
    std::vector<int> mColorInvert;
    std::vector<bool> mColorLinearizeSRGB;
    std::vector<bool> mColorMultiSampled;
    std::vector<AutoPtr<TextureInstance>> mBumpTextures;
    std::vector<IBaseRaster*> mBumpRasters;
    std::vector<mat4<float>> mBumpTransforms;
    std::vector<vec2<float>> mBumpOffsets;
    std::vector<int> mBumpInvert;
    ComputedFlags mFlags;
    /// Refreshed by the key computation, under the key mutex.
    mutable std::uint32_t mIBLConfig = 0;
    AutoPtr<IBuffer, Atomic> mMaterialBuffer;
    /// The binding of the table clears it when it copies a const batch to the device.
    mutable bool mTableChanged = false;
};

} // namespace Vyr::Devices
