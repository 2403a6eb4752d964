#pragma once

#include "vyr/foundation/Fwd.h"
#include "vyr/objects/Interfaces.h"

namespace Vyr::Devices {

class ADrawContext;
class IRenderGeom;

/// Draws geometry that has no buffers on the device by streaming it through dynamic ones. Meshes hand such
/// draws to `Sys::ImmediateDrawHandler`.
class VYR_DEVICES_API IImmediateDrawHandler : public IDelete, public HeapOperators {
public:
    enum class EImmediateDrawType { Simple = 0, Legacy = 1, Deferred = 2 };

    virtual EImmediateDrawType Type() const = 0;

    /// Draws, or queues, the whole geometry with the context's active effect instance; false declines it.
    /// Meshes pass the context's world matrix as `data`.
    virtual bool Draw(ADrawContext& context, IRenderGeom* geometry, void* data) = 0;

    /// Draws whatever is still waiting. The host calls it before it ends a scene.
    virtual void End(ADrawContext& context, void* data) = 0;
};

/// Draws at once through the draw manager's `SimpleDrawManager`. It is installed unless the host has another.
class VYR_DEVICES_API SimpleImmediateDraw : public IImmediateDrawHandler {
public:
    EImmediateDrawType Type() const override { return EImmediateDrawType::Simple; }
    bool Draw(ADrawContext& context, IRenderGeom* geometry, void* data) override;
    /// Warns on a device that has neither drawn this way nor had its pool reserved.
    void End(ADrawContext& context, void* data) override;
};

/// Draws at once through the device's dynamic buffer sets, which also take large meshes.
class VYR_DEVICES_API LegacyImmediateDraw : public IImmediateDrawHandler {
public:
    EImmediateDrawType Type() const override { return EImmediateDrawType::Legacy; }
    bool Draw(ADrawContext& context, IRenderGeom* geometry, void* data) override;
    void End(ADrawContext&, void*) override {}
};

/// Queues the draws until `End`, except in a transparent pass, where their order matters. The host calls
/// `DrawManager::ReserveDynamicBufferPool` first.
class VYR_DEVICES_API DeferredImmediateDraw : public IImmediateDrawHandler {
public:
    EImmediateDrawType Type() const override { return EImmediateDrawType::Deferred; }
    bool Draw(ADrawContext& context, IRenderGeom* geometry, void* data) override;
    void End(ADrawContext& context, void* data) override;
};

} // namespace Vyr::Devices
