/*
 * Measures what a frame costs per cached resource, with 100,000 resources set against 1,000 on the
 * null device. FullCache fills itself with IdleResource objects, whose DisposeOld adds to a static
 * count before doing the base class's work. EndFrames reports that count as the items processed,
 * so rows of different size compare per visit and not per frame.
 */
#include "Row.h"
#include "RunningSystem.h"
#include "vyr/system/VirtualDevice.h"
#include "vyr/system/caches/CacheManager.h"

#include <limits>

namespace Vyr::Bench {
namespace {

using namespace Devices;

/// Counts the crawl's visits to all of its kind.
class IdleResource final : public IDeviceResource {
public:
    static inline std::int64_t visits = 0;

    bool DisposeOld(int now, int ageLimit, float systemPressure, float devicePressure) override {
        ++visits;
        return IDeviceResource::DisposeOld(now, ageLimit, systemPressure, devicePressure);
    }

    int CurObjectCount() const override { return 0; }
    AResourceCache* Owner() const override { return nullptr; }
    UString* Name() const override { return nullptr; }
    void Name(UString*) override {}
    std::uint64_t SizeInMemory(EMemoryScope) const override { return 0; }
    bool OnDeviceLost() override { return true; }
    bool OnDeviceDispose() override { return true; }
    bool OnDeviceRestored() override { return true; }
    void DisposeResource() override {}
};

class FullCache final : public ResourceCache<ResourceListWithOwning> {
public:
    FullCache(AVirtualDevice* device, int count) : ResourceCache(device) {
        // The largest limit there is, so that resources do not grow too old as frames pass and
        // their number stays at count.
        AgeLimit(std::numeric_limits<int>::max());
        for (int i = 0; i < count; ++i) {
            InternalAdd(new IdleResource);
        }
    }
};

template <int ResourceCount>
void EndFrames(benchmark::State& state) {
    const RunningSystem system(DeviceNames::Null());
    AVirtualDevice* device = &system.Device();
    device->Caches().AddResourceCache(new FullCache(device, ResourceCount));

    // The count is static and outlasts a run, so each run starts it again from zero.
    IdleResource::visits = 0;
    for (auto _ : state) {
        device->BeginFrame();
        device->EndFrame();
    }
    state.SetItemsProcessed(IdleResource::visits);
}

const Row kCrawl("system.crawl", 2.0, EndFrames<100'000>, EndFrames<1'000>);

} // namespace
} // namespace Vyr::Bench
