// The cache of the device's light records, which asks the lights area for them.

#include "vyr/system/caches/LightCache.h"

#include "vyr/buffers/MappedBuffer.h"
#include "vyr/buffers/VertexBuffer.h"
#include "vyr/draw/DrawContext.h"
#include "vyr/lights/LightInstance.h"
#include "vyr/lights/LightTypes.h"
#include "vyr/lights/PhotometricLight.h"
#include "vyr/system/VirtualDevice.h"
#include "vyr/system/caches/BufferCache.h"
#include "vyr/system/caches/CacheManager.h"
#include "vyr/system/caches/IESCache.h"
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

PhotometricLight* PhotometricOf(const LightInstance* light) {
    const auto* instance = dynamic_cast<const PhotometricLightInstance*>(light);
    return instance ? instance->LightObject() : nullptr;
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
                                          std::vector<LightShadingData>& records,
                                          AutoPtr<TextureInstance>& atlas) const {
    // The profiles of the photometric lights, which share one atlas.
    IESModeSet profiles;
    for (LightInstance* light : lights) {
        PhotometricLight* photometric = PhotometricOf(light);
        if (photometric) {
            photometric->UpdateData(&context);
            if (auto* profile = dynamic_cast<IESLightingMode*>(photometric->LightingMode())) {
                profiles.insert(profile);
            }
        }
    }
    IESCache& iesCache = context.VirtualDevice().Caches().IESLightingModes();
    if (!profiles.empty()) {
        iesCache.Acquire(profiles, atlas);
    }
    records.assign(lights.Count(), LightShadingData{});
    for (int i = 0; i < lights.Count(); ++i) {
        const LightInstance* light = lights[i];
        if (!light || !light->GetShadingData(context, records[i])) {
            continue;
        }
        const PhotometricLight* photometric = PhotometricOf(light);
        if (auto* profile =
                photometric ? dynamic_cast<IESLightingMode*>(photometric->LightingMode()) : nullptr) {
            int layer = 0;
            vec2<float> origin{0, 0}, size{0, 0};
            if (iesCache.GetAtlasInfo(profile, layer, origin, size)) {
                records[i].atlasIndex = layer;
                records[i].atlasOrigin[0] = origin.x;
                records[i].atlasOrigin[1] = origin.y;
                records[i].atlasSize[0] = size.x;
                records[i].atlasSize[1] = size.y;
            }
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
    // The records are made outside the lock, in the scratch, which is taken and given back under it: a
    // thread that finds it taken makes its own.
    std::vector<LightShadingData> records;
    AutoPtr<TextureInstance> newAtlas;
    {
        const Threads::Lock lock(SyncRoot());
        records.swap(mScratch);
        newAtlas = mIESAtlas;
    }
    GenerateLightShadingData(context, lights, records, newAtlas);

    const Threads::Lock lock(SyncRoot());
    mIESAtlas = newAtlas;
    atlas = newAtlas;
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
