// The cache of the device's light records, which asks the lights area for them.

#include "vyr/system/caches/LightCache.h"

#include "vyr/buffers/MappedBuffer.h"
#include "vyr/buffers/VertexBuffer.h"
#include "vyr/draw/DrawContext.h"
#include "vyr/lights/LightInstance.h"
#include "vyr/system/VirtualDevice.h"
#include "vyr/system/caches/BufferCache.h"
#include "vyr/textures/TextureInstance.h"

#include <algorithm>
#include <cstring>

namespace Vyr::Devices {
namespace {

constexpr int kWordsPerRecord = sizeof(LightShadingData) / sizeof(float);
/// Written by the processor now and then, read by shaders as a structured buffer.
constexpr EResourceUsage kUsage =
    EResourceUsage::Dynamic | EResourceUsage::ShaderResource | EResourceUsage::Structured;

/// By kind, and records of one kind by their bytes, so that the order of the lights does not matter.
bool Precedes(const LightShadingData& a, const LightShadingData& b) {
    if (a.kind != b.kind) {
        return a.kind < b.kind;
    }
    return std::memcmp(&a, &b, sizeof a) < 0;
}

bool SameRecords(const std::vector<LightShadingData>& a, const std::vector<LightShadingData>& b) {
    return a.size() == b.size() &&
           (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof a[0]) == 0);
}

} // namespace

LightCache::LightCache(AVirtualDevice* device) : ResourceHashCache(device) {
    Name(VYR_NAME(L"LightCache"));
}

LightCache::~LightCache() = default;

void LightCache::Clear(void* client) {
    ResourceHashCache::Clear(client);
    if (!client) {
        const Threads::Lock lock(SyncRoot());
        mLightBuffer.Reset();
        mIESAtlas.Reset();
        mLastRecords.clear();
    }
}

void LightCache::GenerateLightShadingData(ADrawContext& context, const _ArrayList<LightInstance*>& lights,
                                          std::vector<LightShadingData>& records) const {
    records.assign(lights.Count(), LightShadingData{});
    for (int i = 0; i < lights.Count(); ++i) {
        if (const LightInstance* light = lights[i]) {
            light->GetShadingData(context, records[i]);
        }
    }
    std::sort(records.begin(), records.end(), Precedes);
}

void LightCache::Acquire(ADrawContext& context, const _ArrayList<LightInstance*>& lights,
                         AutoPtr<AVertexBuffer>& buffer, AutoPtr<TextureInstance>& atlas) {
    if (lights.IsEmpty()) {
        buffer.Reset();
        atlas.Reset();
        return;
    }
    // The records are made outside the lock; the scratch belongs to the drawing thread, as the lights do.
    std::vector<LightShadingData> records;
    records.swap(mScratch);
    GenerateLightShadingData(context, lights, records);

    const Threads::Lock lock(SyncRoot());
    atlas = mIESAtlas;
    buffer = SameRecords(records, mLastRecords) ? mLightBuffer.Get() : Upload(context, records);
    records.swap(mScratch);
}

AVertexBuffer* LightCache::Upload(ADrawContext& context, const std::vector<LightShadingData>& records) {
    const int count = static_cast<int>(records.size());
    if (!mLightBuffer || records.size() != mLastRecords.size()) {
        BufferCache* buffers = BufferCache::Of(&context.VirtualDevice());
        const AutoPtr<AVertexBuffer> made =
            buffers ? buffers->Acquire(nullptr, count, count * kWordsPerRecord, nullptr, kUsage,
                                       EAccessFlags::WriteDiscard, EBufferState::Device, true)
                    : nullptr;
        if (!made) {
            return nullptr;
        }
        mLightBuffer = made;
        mLastRecords.clear();
    }
    const MappedStream mapped(mLightBuffer.Get(), 0, EAccessFlags::WriteDiscard);
    if (!mapped) {
        // Nothing was written, so the next call must write.
        mLastRecords.clear();
        return mLightBuffer;
    }
    std::memcpy(mapped.Data(), records.data(), records.size() * sizeof(LightShadingData));
    // Copied rather than swapped, so that both keep their room from frame to frame.
    mLastRecords.assign(records.begin(), records.end());
    return mLightBuffer;
}

} // namespace Vyr::Devices
