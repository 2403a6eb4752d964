/*
 * Moves the pixels of a texture between the device and a page file on disk, and estimates the
 * memory they take. DisposeOld starts a page-out under device memory pressure, PageToDisk tries
 * Evict first and writes a file only if that fails, and Activate reverses whichever of the two was
 * used. An empty mPageFileName records an eviction and sends Activate to MakeResident, while
 * mOwnsPageFile tells whether there is a file to find or delete. Both directions run under a mutex
 * chosen by the object's address.
 */
#include "vyr/objects/ObjModel.h"
#include "vyr/system/FileHandler.h"
#include "vyr/system/Sys.h"
#include "vyr/system/VirtualDevice.h"
#include "vyr/system/caches/CacheManager.h"
#include "vyr/system/caches/TextureCache.h"
#include "vyr/textures/FormatConvertor.h"
#include "vyr/textures/Texture.h"

#include <algorithm>
#include <bit>

namespace Vyr::Devices {
namespace {

// Activate calls HasPageFile with the lock held, and HasPageFile locks the mutex of the same
// object again, so these mutexes have to be re-entrant.
const Threads::MutexPool<> sPagingMutexes;

} // namespace

std::atomic<std::uint64_t> ASimpleTexture::mUniqueID = 0;

ASimpleTexture::ASimpleTexture(AVirtualDevice* device)
    : ARenderTexture(device), mPageFileName(NewPageFileName()) {}

ASimpleTexture::ASimpleTexture(const ASimpleTexture& other)
    : ARenderTexture(other), NetObjectCountImpl<ASimpleTexture>(other), mPageFileName(NewPageFileName()) {
    // The page file's name and ownership are not part of what is copied, so two textures never
    // delete or overwrite each other's file.
    CopyLevelDescription(other);
}

ASimpleTexture& ASimpleTexture::operator=(const ASimpleTexture& other) {
    if (this != &other) {
        ARenderTexture::operator=(other);
        CopyLevelDescription(other);
        // The file holds the pixels from before the assignment, so it must not be reloaded
        // afterwards.
        DeletePageFile();
    }
    return *this;
}

ASimpleTexture::~ASimpleTexture() {
    DeletePageFile();
}

void ASimpleTexture::CopyLevelDescription(const ASimpleTexture& other) {
    mParent = other.mParent;
    mPriority = other.mPriority;
    mMipLevels = other.mMipLevels;
    mMaxAvailableLevel = other.mMaxAvailableLevel;
    mArraySlices = other.mArraySlices;
    mEnvMapType = other.mEnvMapType;
    mFileName = other.mFileName;
    mIsActivated = other.IsActivated();
    mLoadStamp = other.GetLoadStamp();
    mAverageColor = other.mAverageColor;
    mRestoreCallback = other.mRestoreCallback;
}

int ASimpleTexture::CalcMipLevels(int width, int height, int depth) {
    // The bit width of the longest side is the length of the chain down to one texel: 256 x 64
    // gives 9 levels. The 0 in the list keeps negative sides from turning into huge unsigned
    // numbers, and gives 0 levels.
    return static_cast<int>(std::bit_width(static_cast<unsigned>(std::max({width, height, depth, 0}))));
}

vec3<int> ASimpleTexture::LevelSize(int mip) const {
    // Shifting an int by 32 or more is undefined, hence the clamp. Sides stop at 1: level 7 of 256
    // x 64 is 2 x 1.
    const int shift = std::clamp(mip, 0, 31);
    return Max(vec3<int>(mWidth >> shift, mHeight >> shift, mDepth >> shift), vec3<int>(1));
}

std::uint64_t ASimpleTexture::ComputeSize() const {
    const AFormatConvertor* formats = VirtualDevice() ? VirtualDevice()->FormatDesc() : nullptr;
    std::uint64_t bitsPerTexel = 0;
    if (AFormatConvertor::BytesPerBlock(mFormat) > 0) {
        bitsPerTexel = AFormatConvertor::GetFormatDesc(mFormat).mBitsPerPixel;
    } else if (formats) {
        bitsPerTexel = 8 * std::max(formats->DeviceBytesPerPixel(mFormat), 0);
    }

    std::uint64_t bytes = 0;
    for (int mip = 0; mip < mMipLevels; ++mip) {
        const vec3<int> size = LevelSize(mip);
        // The 64-bit factor comes first, so the whole product is computed in 64 bits. A 256 x 256
        // level at 4 bits per texel counts 32768 bytes.
        bytes += bitsPerTexel * size.x * size.y * size.z * mArraySlices / 8;
    }
    return bytes;
}

std::uint64_t ASimpleTexture::SizeInMemory(EMemoryScope scope) const {
    const auto sizeIf = [this](bool isThere) { return isThere ? ComputeSize() : 0; };
    switch (scope) {
        // A texture that is active and still has its page file is counted once, not twice.
        case EMemoryScope::All: return sizeIf(IsActivated() || HasPageFile(EFileSearch::PageFileProbe));
        case EMemoryScope::System: return 0;
        case EMemoryScope::Device: return sizeIf(IsActivated());
        case EMemoryScope::PageFile: return sizeIf(HasPageFile(EFileSearch::PageFileProbe));
    }
    ObjModel::Warning(L"Invalid memory scope for ASimpleTexture");
    return 0;
}

bool ASimpleTexture::DisposeOld(int frame, int maxAge, float, float devicePressure) {
    if (Usage() == EResourceUsage::Dynamic || HasAny(State(), EResourceState::InUse) || maxAge < 0) {
        return false;
    }
    if ((devicePressure >= ObjModel::mThresholdForGPUMemoryPaging && IsOverAge(frame, maxAge)) ||
        devicePressure >= ObjModel::mThresholdForHighGPUMemoryPressure) {
        PageToDisk();
    }
    // The result stays false even after a page-out: the object lives on without its device
    // resource, and Activate can bring it back.
    return false;
}

bool ASimpleTexture::Evict() {
    return false;
}

bool ASimpleTexture::MakeResident() {
    return false;
}

KString ASimpleTexture::NewPageFileName() const {
    // The atomic increment gives concurrent constructors different numbers. Without device caches
    // the number is spent, but the name stays empty.
    const std::uint64_t id = ++mUniqueID;
    DevCacheManager* caches = DeviceCaches();
    if (!caches) {
        return {};
    }
    const TextureCache& cache = caches->Textures();
    return cache.TextureCachePath() + L"SimpleTexture" + id + cache.TextureCacheFileType();
}

bool ASimpleTexture::HasPageFile(EFileSearch purpose) const {
    const Threads::Lock lock(sPagingMutexes.MutexFor(this));
    IFileHandler* files = mOwnsPageFile ? Sys::FileHandler() : nullptr;
    // The handler hands over the string it found, so the unique_ptr frees it once it has been
    // tested.
    return files && std::unique_ptr<KString>(files->FindFile(mPageFileName, purpose));
}

void ASimpleTexture::DeletePageFile() {
    // Ownership is cleared before the file is deleted, so a repeated call does nothing.
    if (IFileHandler* files = std::exchange(mOwnsPageFile, false) ? Sys::FileHandler() : nullptr) {
        files->DeleteFile(mPageFileName);
    }
}

bool ASimpleTexture::PageToDisk() {
    if (!IsActivated()) {
        return true;
    }
    const Threads::Lock lock(sPagingMutexes.MutexFor(this));
    // Another thread may have paged the texture out between the first test and the lock.
    if (!IsActivated()) {
        return true;
    }

    DeletePageFile();
    if (Evict()) {
        // The empty name makes Activate call MakeResident instead of looking for a file.
        mPageFileName.Clear();
        mIsActivated = false;
        return true;
    }

    if (mPageFileName.IsEmpty()) {
        mPageFileName = NewPageFileName();
    }
    // Without a file handler the file could never be found again.
    if (mPageFileName.IsEmpty() || !Sys::FileHandler()) {
        return false;
    }
    // Ownership is claimed before writing, so that DeletePageFile also removes a file that was
    // only partly written.
    mOwnsPageFile = true;
    if (!WriteToFile(mPageFileName)) {
        DeletePageFile();
        return false;
    }
    // The device resource goes only after the write has succeeded; until then a failure leaves the
    // texture active.
    DisposeResource();
    mIsActivated = false;
    return true;
}

bool ASimpleTexture::Activate() {
    if (IsActivated()) {
        return true;
    }
    const Threads::Lock lock(sPagingMutexes.MutexFor(this));
    if (IsActivated()) {
        return true;
    }

    if (mPageFileName.IsEmpty()) {
        mIsActivated = MakeResident();
        return IsActivated();
    }
    if (!HasPageFile(EFileSearch::PageFile)) {
        return false;
    }

    // A back-end may name the texture after the file that it reloads.
    UString* const fileName = mFileName;
    UString* const name = Name();
    const bool reloaded = ReloadFromFile(mPageFileName, mWidth, mHeight, mDepth, mFormat, mMipLevels);
    mFileName = fileName;
    Name(name);
    return reloaded;
}

} // namespace Vyr::Devices
