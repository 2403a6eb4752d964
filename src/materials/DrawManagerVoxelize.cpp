// The voxelizing draw: the one place where the draw manager knows the material families, whose values it
// copies into the stock voxelize effect, so it stands with them.

#include "draw/DrawSteps.h"
#include "vyr/draw/DrawManager.h"
#include "vyr/draw/RenderGeom.h"
#include "vyr/fragments/GraphicScheme.h"
#include "vyr/lights/VoxelConeTracingSetting.h"
#include "vyr/materials/MarvaneMaterialEffect.h"
#include "vyr/materials/UberAdvancedMaterialEffect.h"
#include "vyr/materials/VoxelizeEffect.h"
#include "vyr/system/caches/CacheManager.h"
#include "vyr/system/caches/EffectCache.h"

namespace Vyr::Devices {

namespace {

/// Reaches the protected translations.
struct Voxelizing : DrawManager {
    using DrawManager::TranslateEffectInstanceParams;
};

// Answers the context's voxelize instance. The first call makes it from the stock effect and
// leaves it in the context, so later calls take the early return. Null when the cache yields no
// such effect.
VoxelizeEffectInstance* VoxelizeInstanceOf(ADrawContext& context) {
    if (auto* own = InterfaceCast<VoxelizeEffectInstance>(context.VoxelizeEffectInstance())) {
        return own;
    }
    IRenderEffect* effect =
        context.VirtualDevice().Caches().Effects().Acquire(VYR_NAME(L"Stock_Voxelize"), nullptr);
    if (!effect) {
        return nullptr;
    }
    const AutoPtr<EffectInstance> instance = effect->NewInstance();
    // The context receives the instance while the local pointer still holds it. Reading it back
    // makes the answer the one that the context keeps.
    context.VoxelizeEffectInstance(instance);
    return InterfaceCast<VoxelizeEffectInstance>(context.VoxelizeEffectInstance());
}

} // namespace

// Answers the instance to draw with in place of `instance`, or null when there is no substitute:
// no tracing setting, another mode, no stock effect, or a material of neither family. The
// context's one instance is written over each time, so an answer carries its material's values
// only until the next substitution in that context.
const EffectInstance* VoxelizeSubstitute(ADrawContext& context, const EffectInstance& instance,
                                         IRenderGeom& geometry) {
    const VoxelConeTracingSetting* tracing = context.ActiveGraphicScheme().VoxelConeTracing();
    if (!tracing || tracing->Mode() != EVoxelConeTracingMode::DrawVoxelize) {
        return nullptr;
    }
    const auto* uber = InterfaceCast<const UberAdvancedMaterialEffectInstance>(&instance);
    // This comes before the Marvane test, so in voxelize mode even a material of neither family
    // causes the instance to be made.
    VoxelizeEffectInstance* voxelize = VoxelizeInstanceOf(context);
    if (!voxelize) {
        return nullptr;
    }
    if (uber) {
        Voxelizing::TranslateEffectInstanceParams(voxelize, uber);
        return voxelize;
    }
    if (const auto* marvane = InterfaceCast<const MarvaneMaterialEffectInstance>(&instance)) {
        // The uber translation copies the flag from the material; here it depends on whether the
        // geometry answers to the interface.
        const bool instanced = geometry.GetInterface(VYR_NAME(L"InstancedMesh")) != nullptr;
        Voxelizing::TranslateEffectInstanceParams(voxelize, marvane, instanced);
        return voxelize;
    }
    return nullptr;
}

// The blend method is cast without a check, so a method added to one effect's enum needs the same
// number in the other.
void DrawManager::TranslateEffectInstanceParams(VoxelizeEffectInstance* voxelize,
                                                const UberAdvancedMaterialEffectInstance* material) {
    using Blend = VoxelizeEffectInstance::BlendEnum;
    voxelize->DiffuseColor(material->DiffuseColor());
    voxelize->DiffuseColor2(material->DiffuseColor2());
    voxelize->UsePhysicallyBasedDiffuse(material->UsePhysicallyBasedDiffuse());
    voxelize->LerpFactor(material->LerpFactor());
    voxelize->DiffuseLevel(material->DiffuseLevel());
    voxelize->TintColor(material->TintColor());
    voxelize->InstancedFlag(material->InstancedFlag());
    // Both effects number their blend methods alike.
    voxelize->DiffuseBlendMethod(static_cast<Blend>(material->DiffuseBlendMethod()));
    voxelize->CutoutOpacity(material->CutoutOpacity());
    voxelize->IgnoreNormals(material->IgnoreNormals());
    voxelize->LightInfoArray(material->LightInfoArray());
}

void DrawManager::TranslateEffectInstanceParams(VoxelizeEffectInstance* voxelize,
                                                const MarvaneMaterialEffectInstance* material,
                                                bool instanced) {
    using Blend = VoxelizeEffectInstance::BlendEnum;
    voxelize->DiffuseColor(material->DiffuseSource());
    voxelize->InstancedFlag(instanced);
    // An uber material drawn earlier may have left this true in the shared instance, so it is
    // written even though it is constant here.
    voxelize->UsePhysicallyBasedDiffuse(false);
    // A Marvane material has none of these; what an earlier material left would otherwise stay.
    voxelize->DiffuseColor2(ColorSource(vec3<float>(0.5f, 0.5f, 0.5f)));
    voxelize->LerpFactor(FloatSource(0.0f));
    voxelize->DiffuseLevel(FloatSource(1.0f));
    voxelize->TintColor({1, 1, 1, 1});
    voxelize->DiffuseBlendMethod(Blend::BlendNone);
    voxelize->CutoutOpacity(FloatSource(1.0f));
    voxelize->IgnoreNormals(false);
}

} // namespace Vyr::Devices
