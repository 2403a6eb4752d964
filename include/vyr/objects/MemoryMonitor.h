#pragma once

#include "vyr/objects/Threads.h"

#include <atomic>
#include <vector>

namespace Vyr::Objects {

/// Keeps account of the bytes that resources hold in system and in device memory. May be used from any
/// thread.
class VYR_OBJECTS_API AMemoryMonitor {
public:
    static constexpr std::uint64_t DEFAULT_SYSTEM_LIMIT = std::uint64_t{2} << 30;
    static constexpr std::uint64_t DEFAULT_DEVICE_LIMIT = std::uint64_t{1} << 30;

    void AddToSystemMemory(std::int64_t bytes) { mSystem.used += bytes; }
    void ReduceFromSystemMemory(std::int64_t bytes) { mSystem.used -= bytes; }
    std::int64_t SystemMemory() const { return mSystem.used; }

    void AddToDeviceMemory(std::int64_t bytes) { mDevice.used += bytes; }
    void ReduceFromDeviceMemory(std::int64_t bytes) { mDevice.used -= bytes; }
    std::int64_t DeviceMemory() const { return mDevice.used; }
    /// Replaces the running total by a measured figure.
    void SetDeviceMemory(std::int64_t bytes) { mDevice.used = bytes; }

    /// The limits now in force, which may lie below those configured in `ObjModel` for a while.
    std::uint64_t SystemMemoryLimit() const { return mSystem.limit; }
    void SystemMemoryLimit(std::uint64_t bytes) { mSystem.limit = bytes; }
    std::uint64_t DeviceMemoryLimit() const { return mDevice.limit; }
    void DeviceMemoryLimit(std::uint64_t bytes) { mDevice.limit = bytes; }

    /// Memory in use over its limit: 0 when nothing is used, above 1 when the limit is exceeded.
    float SystemMemoryPressure() const { return mSystem.Pressure(); }
    float DeviceMemoryPressure() const { return mDevice.Pressure(); }

private:
    struct Account {
        float Pressure() const {
            const std::int64_t bytes = used;
            const std::uint64_t allowed = limit;
            return bytes > 0 ? static_cast<float>(bytes) / static_cast<float>(allowed > 0 ? allowed : 1)
                             : 0.0f;
        }

        std::atomic<std::int64_t> used;
        std::atomic<std::uint64_t> limit;
    };

    Account mSystem{0, DEFAULT_SYSTEM_LIMIT};
    Account mDevice{0, DEFAULT_DEVICE_LIMIT};
};

/// A holder of memory that can be asked to give some of it back.
class VYR_OBJECTS_API IFreeCrawlable {
public:
    virtual ~IFreeCrawlable() = default;

    /// Examines that share (0 to 100) of its entries and drops the ones that are too old.
    virtual void FreeCrawl(float percentage) = 0;
    virtual void ClearResourceCaches() = 0;
};

/// Passes requests for a crawl on to the registered holders. May be used from any thread: once `Remove`
/// returns, no other thread is crawling that holder.
class VYR_OBJECTS_API AMemoryScheduler {
public:
    /// `owner` is the device that the holder serves, or null. No reference is taken on either.
    void Add(const void* owner, IFreeCrawlable* holder);
    void Remove(const void* owner, IFreeCrawlable* holder);
    /// Forgets every holder of one owner.
    void Remove(const void* owner);
    /// Forgets every holder.
    void Reset();

    void FreeCrawl(float percentage);
    /// Crawls only the device's holders and those that belong to no device.
    void DeviceFreeCrawl(const void* device, float percentage);

    /// Whether the end of a device's frame should crawl with `DeviceFreeCrawl`; false at first.
    bool CrawlPerDevice() const { return mCrawlPerDevice; }
    void CrawlPerDevice(bool perDevice) { mCrawlPerDevice = perDevice; }

    /// The factor on every cache's age limit; 1 at first.
    float CrawlScale() const { return mCrawlScale; }
    void CrawlScale(float scale) { mCrawlScale = scale; }

private:
    struct Entry {
        bool operator==(const Entry&) const = default;

        const void* owner;
        IFreeCrawlable* holder;
    };

    template <class Predicate>
    void CrawlWhere(float percentage, Predicate wanted);

    Threads::Mutex mMutex;
    std::vector<Entry> mEntries;
    std::atomic<bool> mCrawlPerDevice = false;
    std::atomic<float> mCrawlScale = 1.0f;
};

} // namespace Vyr::Objects
