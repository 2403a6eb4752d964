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

} // namespace Vyr::Devices
