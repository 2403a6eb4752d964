#pragma once

#include "vyr/system/VirtualDevice.h"

#include <tbb/enumerable_thread_specific.h>

#include <memory>

namespace Vyr::Devices {

/// One device for each thread, null until that thread asks. The pool holds a reference on each per-thread
/// device, and none on a root device. Its tables come from the standard allocator, whose hand-overs between
/// threads the thread sanitizer sees (the task library's own pool reuses a freed table unseen).
class ThreadSpecificContextPool
    : public tbb::enumerable_thread_specific<AVirtualDevice*, std::allocator<AVirtualDevice*>,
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
