// The road of every render item: from its effect instance to the passes of an effect over its geometry.
// It brings the keys of the graphic scheme and of the stage set up to date, and so reaches up to the
// fragments.

#include "draw/DrawSteps.h"
#include "vyr/draw/DrawContext.h"
#include "vyr/draw/DrawManager.h"
#include "vyr/draw/RenderGeom.h"
#include "vyr/effects/EffectInstance.h"
#include "vyr/effects/RenderEffect.h"
#include "vyr/fragments/GraphicScheme.h"
#include "vyr/fragments/ShaderStageSet.h"
#include "vyr/system/VirtualDevice.h"

namespace Vyr::Devices {

namespace {

/// An instance that overrides those of all items cannot know which of their meshes are instanced, so it is
/// switched to instancing for the draw of each one that is.
class ScopedInstancing {
public:
    ScopedInstancing(const ADrawContext& context, const EffectInstance& instance, IRenderGeom& geometry) {
        if (context.OverrideEffectInstance()) [[unlikely]] {
            Switch(instance, geometry);
        }
    }

    ScopedInstancing(const ScopedInstancing&) = delete;
    ScopedInstancing& operator=(const ScopedInstancing&) = delete;

    ~ScopedInstancing() {
        if (mSwitched) [[unlikely]] {
            SwitchBack();
        }
    }

private:
    // Out of the way of the items' own instances, which never switch.
    [[gnu::noinline, gnu::cold]] void Switch(const EffectInstance& instance, IRenderGeom& geometry) {
        if (!geometry.GetInterface(VYR_NAME(L"InstancedMesh"))) {
            return;
        }
        ParameterValues& values = instance.Values();
        mIndex = values.Parameters().IndexOfName(VYR_NAME(L"EffectInstanced"));
        if (mIndex >= 0 && !values.AsBool(mIndex)) {
            mSwitched = &values;
            values.AsBool(mIndex, true);
        }
    }

    [[gnu::noinline, gnu::cold]] void SwitchBack() { mSwitched->AsBool(mIndex, false); }

    ParameterValues* mSwitched = nullptr;
    int mIndex = -1;
};

} // namespace

namespace {

/// The instance that `instance` stands for at the context's level of detail.
const EffectInstance* InstanceToDraw(const ADrawContext& context, const EffectInstance* instance) {
    for (const EffectInstance* next = nullptr;
         instance && (next = instance->InstanceForDraw(context.ActiveShaderLOD())) != instance;) {
        instance = next;
    }
    return instance;
}

[[gnu::always_inline]] inline void UpdateKeys(const ADrawContext& context, GraphicScheme& scheme) {
    const int sceneStamp = context.VirtualDevice().SceneStamp();
    // Clearing a set that is not there changes nothing.
    if (scheme.ActivateLightSet()) {
        scheme.ActivateLightSet(nullptr);
    }
    scheme.UpdateCompositeKey(sceneStamp);
    if (ShaderStageSet* stages = context.LocalShaderStageSet()) {
        stages->UpdateCompositeKey(sceneStamp);
    }
}

} // namespace

const EffectInstance* InstanceToDraw(const ADrawContext& context) {
    return InstanceToDraw(context, context.ActiveEffectInstance());
}

void UpdateSchemeKeys(const ADrawContext& context) {
    UpdateKeys(context, context.ActiveGraphicScheme());
}

void UpdateSchemeKeys(const ADrawContext& context, GraphicScheme& scheme) {
    UpdateKeys(context, scheme);
}

// Every item's draw runs this: its steps are inlined here, so that the road spans few calls and lines.
void DrawStandard(ADrawContext& context, IRenderGeom* geometry, const EffectInstance* active) {
    const EffectInstance* instance = geometry ? InstanceToDraw(context, active) : nullptr;
    if (!instance) {
        return;
    }
    if (instance->DrawOwnRounds(context)) {
        return;
    }
    const ScopedInstancing instancing(context, *instance, *geometry);
    GraphicScheme& scheme = context.ActiveGraphicScheme();
    // Only a setting of cone tracing can ask for a voxelizing draw.
    const EffectInstance* substitute =
        scheme.VoxelConeTracing() ? VoxelizeSubstitute(context, *instance, *geometry) : nullptr;
    UpdateKeys(context, scheme);
    if (!scheme.UnlimitedLightEnable()) [[likely]] {
        return ForEachPass(context, substitute ? *substitute : *instance,
                           [&] { geometry->Draw(context, context.ActiveGeomLOD()); });
    }
    // Passes of separated lights draw the material itself.
    DrawLightPasses(context, *instance, [&] { DrawManager::DrawEffectPasses(context, *instance, geometry); });
}

void DrawManager::StdDraw(ADrawContext& context) {
    IRenderGeom* geometry = context.ActiveGeometry();
    DrawStandard(context, geometry, geometry ? context.ActiveEffectInstance() : nullptr);
}

void DrawManager::StdDrawPass(ADrawContext& context, const EffectInstance& instance) {
    if (IRenderGeom* geometry = context.ActiveGeometry()) {
        instance.Apply(context);
        geometry->Draw(context, context.ActiveGeomLOD());
    }
}

void DrawManager::DrawEffectPasses(ADrawContext& context, const EffectInstance& instance,
                                   IRenderGeom* geometry) {
    ForEachPass(context, instance, [&] { geometry->Draw(context, context.ActiveGeomLOD()); });
}

} // namespace Vyr::Devices
