#pragma once

#include "vyr/effects/builtin/BuiltInEffect.h"

#include <vector>

namespace Vyr::Devices {

class BasicMaterialEffectInstance;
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
    void Materials(const std::vector<MultiDrawBasicMaterial>& materials) { mMaterials = materials; }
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

} // namespace Vyr::Devices
