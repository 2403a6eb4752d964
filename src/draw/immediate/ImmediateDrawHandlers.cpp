/*
 * Sends an immediate draw to the drawing system in one of three ways: straight to the pool,
 * through a mesh's own vertex and index buffers, or into a queue. The pooled and queued ways leave
 * work behind for End, which flushes it. The queued way is used only outside the transparent pass.
 */
#include "draw/DrawSteps.h"
#include "vyr/buffers/IndexBuffer.h"
#include "vyr/buffers/VertexBuffer.h"
#include "vyr/draw/DrawManager.h"
#include "vyr/draw/ImmediateDrawHandler.h"
#include "vyr/draw/RenderGeom.h"
#include "vyr/draw/SimpleDrawManager.h"
#include "vyr/system/Sys.h"

namespace Vyr::Devices {
namespace {

// Without an active instance the context's override is used, which may be null.
const EffectInstance* InstanceOf(const ADrawContext& context) {
    return context.ActiveEffectInstance() ? InstanceToDraw(context) : context.OverrideEffectInstance();
}

bool DrawThroughPool(ADrawContext& context, IRenderGeom* geometry) {
    return Sys::Drawing().ImmediateDraw(context, InstanceOf(context), geometry, context.WorldMatrix());
}

} // namespace

bool SimpleImmediateDraw::Draw(ADrawContext& context, IRenderGeom* geometry, void*) {
    return DrawThroughPool(context, geometry);
}

void SimpleImmediateDraw::End(ADrawContext& context, void*) {
    Sys::Drawing().SimpleDrawManager().Flush(context);
}

bool LegacyImmediateDraw::Draw(ADrawContext& context, IRenderGeom* geometry, void*) {
    const auto* const mesh = InterfaceCast<IConsolidateableGeom>(geometry);
    if (mesh) {
        Sys::Drawing().ImmediateDraw(context, mesh->SafeVertexBuffer(), mesh->SafeIndexBuffer(),
                                     mesh->PrimitiveType(), InstanceOf(context));
    }
    return mesh != nullptr;
}

bool DeferredImmediateDraw::Draw(ADrawContext& context, IRenderGeom* geometry, void*) {
    if (!context.TransparentPass()) {
        return Sys::Drawing().EnqueueImmediateDraw(InstanceOf(context), geometry, context.WorldMatrix());
    }
    // Blending depends on what is already drawn, so earlier queued draws go out first and this one
    // skips the queue, which does not keep the order between its groups.
    Sys::Drawing().FlushQueue(context);
    return DrawThroughPool(context, geometry);
}

void DeferredImmediateDraw::End(ADrawContext& context, void*) {
    if (context.TransparentPass()) {
        Sys::Drawing().SimpleDrawManager().Flush(context);
    }
    Sys::Drawing().FlushQueue(context);
}

} // namespace Vyr::Devices
