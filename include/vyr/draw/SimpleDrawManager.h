#pragma once

#include "vyr/foundation/Fwd.h"

#include <memory>

namespace Vyr::Devices {

class ADrawContext;
class AVirtualDevice;
class EffectInstance;
class IRenderGeom;

/// Streams whole meshes through a `DynamicBufferPool` for each device, at once or from a queue.
///
/// Several threads may draw and enqueue at a time. Everything else is for one thread, while no other does.
class VYR_DEVICES_API SimpleDrawManager {
public:
    SimpleDrawManager();
    /// A copy has the queued draws, and no pools.
    SimpleDrawManager(const SimpleDrawManager& other);
    SimpleDrawManager& operator=(const SimpleDrawManager&) = delete;
    virtual ~SimpleDrawManager();

    /// False, with a warning, for a geometry that fits no buffer. A null matrix is the identity.
    bool ImmediateDraw(ADrawContext& context, const EffectInstance* instance, IRenderGeom* geometry,
                       SharedMatrix* world);
    /// Draws what the device's pool still holds. Warns when the device has never had one.
    void Flush(ADrawContext& context);

    /// \name The queue
    ///@{

    /// Holds all three until the draw is flushed or cleared.
    bool EnqueueImmediateDraw(const EffectInstance* instance, IRenderGeom* geometry, SharedMatrix* world);
    /// Draws the queue, group by group; only the draws of one effect instance and class of primitives keep
    /// their order. Until the device's pool is initialised the queue stays as it is.
    void FlushQueue(ADrawContext& context);
    /// Drops the queue, with a warning for each group.
    void ClearQueue();
    ///@}

    /// \name The pools
    ///@{

    /// See `DynamicBufferPool::Initialize`.
    void InitializeDynamicBufferPool(AVirtualDevice* device, unsigned vertexFloats, unsigned indexCount,
                                     unsigned bufferCount, bool ring, bool shortIndices, bool staging,
                                     bool dynamic);
    /// Frees the buffers of one device's pool, or of all. The next `ImmediateDraw` makes new ones.
    void ClearDynamicBufferPool(AVirtualDevice* device);
    void ClearDynamicBufferPool();

    /// Each reaches all buffers of all pools, and is true when all of them answer true.
    bool OnDeviceLost();
    bool OnDeviceDispose();
    bool OnDeviceRestored();
    ///@}

private:
    struct Tables;

    void ReleaseDynamicBufferPool();

    const std::unique_ptr<Tables> mTables;
};

} // namespace Vyr::Devices
