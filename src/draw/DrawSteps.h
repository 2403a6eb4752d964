#pragma once

// The steps that the standard draw shares with immediate and screen drawing.

#include "vyr/buffers/VertexFormat.h"
#include "vyr/draw/DrawContext.h"
#include "vyr/effects/EffectInstance.h"
#include "vyr/effects/RenderEffect.h"
#include "vyr/foundation/Primitives.h"
#include "vyr/system/VirtualDevice.h"

namespace Vyr::Devices {

/// The active instance, or the one that it stands for at the context's level of detail; null for none.
const EffectInstance* InstanceToDraw(const ADrawContext& context);

/// In the scheme's voxelizing mode, the context's voxelize instance (made on first use) filled from a
/// material that can be voxelized that way; else null, and the instance draws itself. The one place where
/// drawing reaches up to the material families.
const EffectInstance* VoxelizeSubstitute(ADrawContext& context, const EffectInstance& instance,
                                         IRenderGeom& geometry);

/// Brings up to date the keys by which effects find the variant for the scene's lights and stages.
void UpdateSchemeKeys(const ADrawContext& context);
/// The same for the scheme that the caller found active.
void UpdateSchemeKeys(const ADrawContext& context, GraphicScheme& scheme);

/// The standard draw of `geometry` with `active`, the context's active instance, which it has just been
/// asked for: null draws nothing.
void DrawStandard(ADrawContext& context, IRenderGeom* geometry, const EffectInstance* active);

/// Activates the instance's effect for the context's device, and calls `draw` within each of its passes.
template <class Draw>
[[gnu::always_inline]] inline void ForEachPass(ADrawContext& context, const EffectInstance& instance,
                                               Draw draw) {
    AVirtualDevice& device = context.VirtualDevice();
    IRenderEffect* effect = instance.Effect(device);
    if (!effect) {
        return;
    }
    if (!device.DrawsInScene()) [[unlikely]] {
        device.TellDrawnOutsideScene();
    }
    effect->Activate(context, false);
    instance.Apply(context);
    const int passCount = effect->GetPassCount(context);
    for (int pass = 0; pass < passCount; ++pass) {
        effect->ActivatePass(context, pass);
        draw();
    }
    effect->PassesFinished(context);
}

/// Calls `draw` once, or in unlimited-light mode once per light set that the instance's effect splits the
/// scheme's lights into: the first time as the material draws, the others added on top. The states and the
/// unlit scale are as before afterwards.
void DrawLightPassesOf(ADrawContext& context, const EffectInstance& instance, void (*draw)(void*),
                       void* user);

template <class Draw>
void DrawLightPasses(ADrawContext& context, const EffectInstance& instance, Draw draw) {
    DrawLightPassesOf(
        context, instance, [](void* user) { (*static_cast<Draw*>(user))(); }, &draw);
}

/// Tells the effects of a draw without a geometry what kind of colours its vertices have.
inline void AnnounceColorKind(ADrawContext& context, const AVertexFormat& format) {
    context.VertexColorDWORD(format.SizeOf(EVertexFieldUsage::Color) == 1);
}

} // namespace Vyr::Devices
