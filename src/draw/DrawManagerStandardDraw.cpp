// The road of every render item: from its effect instance to the passes of an effect over its geometry.
// It brings the keys of the graphic scheme and of the stage set up to date, and so reaches up to the
// fragments.

#include "draw/DrawContextDependents.h"
#include "draw/DrawSteps.h"
#include "draw/ItemMatrices.h"
#include "vyr/draw/DrawContext.h"
#include "vyr/draw/DrawManager.h"
#include "vyr/draw/RenderGeom.h"
#include "vyr/draw/RenderItem.h"
#include "vyr/effects/EffectInstance.h"
#include "vyr/effects/RenderEffect.h"
#include "vyr/fragments/GraphicScheme.h"
#include "vyr/fragments/ShaderStageSet.h"
#include "vyr/objects/Scope.h"
#include "vyr/objects/math/Plane.h"
#include "vyr/system/VirtualDevice.h"

#include <typeinfo>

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
    const std::int64_t sceneStamp = context.VirtualDevice().SceneStamp();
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

namespace {

/// The standard draw's steps, inlined into the item's own draw and `DrawStandard`, so that the road spans few
/// calls and lines.
[[gnu::always_inline]] inline void DrawStandardSteps(ADrawContext& context, IRenderGeom* geometry,
                                                     const EffectInstance* active) {
    const EffectInstance* instance = geometry ? InstanceToDraw(context, active) : nullptr;
    if (!instance) [[unlikely]] {
        return;
    }
    if (instance->DrawOwnRounds(context)) [[unlikely]] {
        return;
    }
    const ScopedInstancing instancing(context, *instance, *geometry);
    GraphicScheme& scheme = context.ActiveGraphicScheme();
    // Only a setting of cone tracing can ask for a voxelizing draw.
    const EffectInstance* drawn = instance;
    if (scheme.VoxelConeTracing()) [[unlikely]] {
        if (const EffectInstance* substitute = VoxelizeSubstitute(context, *instance, *geometry)) {
            drawn = substitute;
        }
    }
    UpdateKeys(context, scheme);
    if (!scheme.UnlimitedLightEnable()) [[likely]] {
        return ForEachPass(context, *drawn, [&] { geometry->Draw(context, context.ActiveGeomLOD()); });
    }
    // Passes of separated lights draw the material itself.
    DrawLightPasses(context, *instance, [&] { DrawManager::DrawEffectPasses(context, *instance, geometry); });
}

void RunDrawMethod(ADrawContext& context) {
    if (const DrawMethod draw = context.ActiveDrawMethod()) {
        draw(context);
    }
}

} // namespace

void DrawStandard(ADrawContext& context, IRenderGeom* geometry, const EffectInstance* active) {
    DrawStandardSteps(context, geometry, active);
}

// Inlined into the item's steady draw and its general one, the only callers.
[[gnu::always_inline]] inline const EffectInstance* ADrawContext::ActivateItem(
    IRenderItem* item, IRenderGeom* geometry, const EffectInstance* instance, SharedMatrix* world,
    ItemMatrices* kept, DrawMethod method) {
    using enum ECached;
    // Read afresh at the first request, as the block of another item would be: no epoch is 0.
    mKept = kept;
    mKeptEpoch = 0;
    // Items mostly share their geometry, and often their world, with the one drawn before.
    if (mActiveItem.Get() != item) {
        mActiveItem = item;
    }
    if (geometry != mActiveGeometry.Get()) [[unlikely]] {
        mActiveGeometry = geometry;
    }
    mActiveEffectInstance = mOverrideEffectInstance ? mOverrideEffectInstance : instance;
    if (!world) [[unlikely]] {
        world = SharedMatrix::Identity();
    }
    if (Slot(World).Get() != world) {
        Slot(World) = world;
    }
    mActiveDrawMethod = method;
    // All that derives from the item is among its own bits, which only the drawing thread changes.
    static_assert(Dependents::kOfItem == kItemBits);
    mItemBits.store((mItemBits.load(std::memory_order_relaxed) & ~kItemBits) | Bit(ActiveItem) |
                        Bit(ActiveGeometry) | Bit(ActiveEffectInstance) | Bit(World) | Bit(ActiveDrawMethod),
                    std::memory_order_relaxed);
    return mActiveEffectInstance;
}

// Here rather than with the rest of the item, so that its steady draw takes in the standard draw's steps.
void RenderItem::Draw(ADrawContext& context, bool makeActive) {
    // The effect asks for the world and what derives from it well after this: fetching them now lets their
    // cache misses overlap with the steps of the draw in between.
    ItemMatrices* kept = mKeptMatrices.load(std::memory_order_acquire);
    if (kept) {
        kept->Prefetch();
    }
    SharedMatrix* world = mWorldMatrix.Get();
    if (world) {
        __builtin_prefetch(world->m);
        __builtin_prefetch(world->m + 15);
    }
    // An item of this class itself, not of one that overrides its getters, has their answers in its members.
    // Made active with them at once, as the standard draw asks for all of them right after.
    if (makeActive && &typeid(*this) == &typeid(RenderItem) && !mClippingPlanes.Get() &&
        mDrawMethod == DrawManager::StdDraw && !context.ClippingPlanes() && !context.OverrideDrawMethod())
        [[likely]] {
        IRenderGeom* geometry = mGeometry.Get();
        const EffectInstance* active =
            context.ActivateItem(this, geometry, mEffectInstance.Get(), world, kept, DrawManager::StdDraw);
        return DrawStandardSteps(context, geometry, active);
    }
    DrawGeneral(context, makeActive);
}

void RenderItem::DrawGeneral(ADrawContext& context, bool makeActive) {
    APlaneSetBase* ownPlanes = ClippingPlanes();
    if (makeActive) {
        // The context would read the method from this item at its first request: the item hands it over
        // at once, and the draw calls it without asking the context again.
        if (!ownPlanes && !context.ClippingPlanes() && !context.OverrideDrawMethod()) {
            const DrawMethod draw = DrawMethodCB();
            // The standard draw asks at once for what else the context would read from this item; another
            // method may change the item first.
            if (draw == DrawManager::StdDraw) {
                IRenderGeom* geometry = RenderGeometry();
                const EffectInstance* active =
                    context.ActivateItem(this, geometry, EffectInst(), WorldMatrix(),
                                         mKeptMatrices.load(std::memory_order_acquire), draw);
                return DrawStandard(context, geometry, active);
            }
            context.ActiveItem(this);
            context.ActiveDrawMethod(draw);
            if (draw) {
                draw(context);
            }
            return;
        }
        context.ActiveItem(this);
    }
    if (!ownPlanes && !context.ClippingPlanes()) {
        return RunDrawMethod(context);
    }

    const AutoPtr<APlaneSetBase> contextPlanes = context.ClippingPlanes();
    const ScopeExit restorePlanes([&] { context.ClippingPlanes(contextPlanes); });
    if (IgnoreDCClippingPlanes()) {
        context.ClippingPlanes(ownPlanes);
    } else {
        context.AddClippingPlanes(ownPlanes);
    }
    RunDrawMethod(context);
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
