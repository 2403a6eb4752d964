/*
 * Presents several textures, each with its own LOD value, as one texture that is asked for by
 * level. The levels sit packed at the front of a fixed array, in the order they were added, and
 * requests go to the level whose LOD value is nearest. A lookup table from LOD to index is built
 * on demand, so each change to the array has to mark it invalid. Missing levels come from the
 * device's texture cache, and levels that are no longer stamped can age out.
 */
#include "vyr/textures/LODTexture.h"

#include "vyr/objects/ObjModel.h"
#include "vyr/system/caches/CacheManager.h"
#include "vyr/system/caches/TextureCache.h"

#include <algorithm>
#include <cstdlib>

namespace Vyr::Devices {

LODTexture::LODTexture(AVirtualDevice* device) : ARenderTexture(device) {}

LODTexture::LODTexture(AVirtualDevice* device, const KString& fileName, UString* name)
    : ARenderTexture(device), mFileName(fileName) {
    ARenderTexture::Name(name);
}

LODTexture::~LODTexture() {
    // An attachment may still look at the levels as it goes.
    ClearAttachments();
}

std::uint64_t LODTexture::SizeInMemory(EMemoryScope scope) const {
    std::uint64_t bytes = 0;
    for (int i = 0; i < mCount; ++i) {
        bytes += mLevels[i]->SizeInMemory(scope);
    }
    return bytes;
}

bool LODTexture::DisposeOld(int frame, int maxAge, float, float) {
    for (int i = 0; i < mCount;) {
        // After a removal the next level slides into slot i, so the index moves on only when the
        // level stays.
        if (!mLevels[i]->IsOverAge(frame, maxAge) || !RemoveLODAt(i)) {
            ++i;
        }
    }
    return false;
}

void LODTexture::DisposeResource() {
    // Clearing the slots drops the references held here; the count and the lookup table must
    // follow, or later lookups would reach null levels.
    mLevels.fill(nullptr);
    mCount = 0;
    mClosestIsValid = false;
}

int LODTexture::FindClosest(int lod) const {
    constexpr int kTooDistant = 1000;
    int closest = -1;
    int smallestDistance = kTooDistant;
    for (int i = 0; i < mCount; ++i) {
        // The strict comparison lets the earlier slot win a tie: with levels 4 and 6, a request
        // for 5 gets whichever was added first. An empty array gives -1.
        if (const int distance = std::abs(mLevels[i]->LODValue() - lod); distance < smallestDistance) {
            closest = i;
            smallestDistance = distance;
        }
    }
    return closest;
}

int LODTexture::IndexOfClosest(int lod) const {
    if (lod < 0 || lod > kMaxLOD) {
        return -1;
    }
    if (!mClosestIsValid) {
        // Fills the whole table at once, so that lookups cost one array read until the levels
        // change again.
        for (int value = 0; value <= kMaxLOD; ++value) {
            mClosest[value] = FindClosest(value);
        }
        mClosestIsValid = true;
    }
    return mClosest[lod];
}

int LODTexture::IndexOfLOD(int lod) const {
    const int index = IndexOfClosest(lod);
    if (index < 0) {
        ObjModel::Error(L"bad lod");
    }
    // Testing the closest level is enough, because an exact match has distance 0 and can't lose to
    // another value.
    return index >= 0 && mLevels[index]->LODValue() == lod ? index : -1;
}

int LODTexture::IndexOfBest() const {
    return IndexOfClosest(kMaxLOD);
}

int LODTexture::ClosestLODValue(int lod) const {
    if (lod < 0 || lod > kMaxLOD) {
        ObjModel::Error(L"bad lod");
    }
    const int index = IndexOfClosest(lod);
    return index < 0 ? -1 : mLevels[index]->LODValue();
}

ARenderTexture* LODTexture::TextureByLOD(int lod) const {
    return TextureByIndex(IndexOfClosest(lod));
}

ARenderTexture* LODTexture::BestTexture() const {
    return TextureByLOD(kMaxLOD);
}

ARenderTexture* LODTexture::TextureByIndex(int index) const {
    return index >= 0 && index < mCount ? mLevels[index].Get() : nullptr;
}

ARenderTexture* LODTexture::operator[](int index) const {
    return TextureByIndex(index);
}

bool LODTexture::AddLOD(ARenderTexture* texture) {
    // Duplicates are not refused; of two levels with the same LOD value, lookups find the earlier
    // one.
    if (!texture || mCount == kLODCount) {
        return false;
    }
    mLevels[mCount++] = texture;
    mClosestIsValid = false;
    return true;
}

ReturnPtr<ARenderTexture> LODTexture::CreateTextureLOD(int lod) {
    // An exact match is needed here; the closest level would hide the fact that the requested one
    // is absent.
    if (ARenderTexture* level = TextureByIndex(IndexOfLOD(lod))) {
        return level;
    }
    if (!Name()) {
        return nullptr;
    }

    AutoPtr<ASimpleTexture> level;
    if (DevCacheManager* caches = DeviceCaches()) {
        caches->Textures().Acquire(level, Name(), EResizeMethod::Default, lod);
    }
    if (!level) {
        ObjModel::Warning(L"bad texture create");
        return nullptr;
    }
    AddLOD(level);
    return level;
}

bool LODTexture::RemoveLOD(ARenderTexture* texture) {
    // The search stops at mCount, so the null slots behind it can't match a null argument. A
    // texture that isn't found yields mCount, which RemoveLODAt refuses.
    const auto found = std::find(mLevels.begin(), mLevels.begin() + mCount, texture);
    return RemoveLODAt(static_cast<int>(found - mLevels.begin()));
}

bool LODTexture::RemoveLODAt(int index) {
    if (index < 0 || index >= mCount) {
        return false;
    }
    // Closes the gap and keeps the order: removing index 1 of 4 moves slots 2 and 3 down, and slot
    // 3 is then emptied.
    std::move(mLevels.begin() + index + 1, mLevels.begin() + mCount, mLevels.begin() + index);
    mLevels[--mCount].Reset();
    mClosestIsValid = false;
    return true;
}

void LODTexture::ClearLODs() {
    DisposeResource();
}

void LODTexture::StampLOD(int lod, int frame) {
    // Stamps the closest level, the one TextureByLOD would hand out, so that levels out of use
    // grow old and DisposeOld can drop them.
    if (ARenderTexture* level = TextureByLOD(lod)) {
        level->FrameStamp(frame);
    }
    FrameStamp(frame);
}

} // namespace Vyr::Devices
