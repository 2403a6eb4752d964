#pragma once

#include "vyr/system/VirtualDevice.h"

#include <tbb/enumerable_thread_specific.h>

namespace Vyr::Devices {

/// One device for each thread, null until that thread asks. The pool holds a reference on each per-thread
/// device, and none on a root device.
class ThreadSpecificContextPool
    : public tbb::enumerable_thread_specific<AVirtualDevice*, tbb::cache_aligned_allocator<AVirtualDevice*>,
                                             tbb::ets_key_per_instance> {
public:
    ThreadSpecificContextPool() = default;
    ThreadSpecificContextPool(const ThreadSpecificContextPool&) = delete;
    ThreadSpecificContextPool& operator=(const ThreadSpecificContextPool&) = delete;
    ~ThreadSpecificContextPool();

    /// Makes the effects forget every thread's device before it releases the per-thread ones.
    void Clear();

    /// Empties all slots.
    void ReleasePerThreadDevices();

    static bool IsPerThread(const AVirtualDevice* device) { return device && device->ThreadID() != 0; }
};

} // namespace Vyr::Devices
