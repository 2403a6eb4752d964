// The web texture of an IES lighting mode, and the samples that every mode of one file shares.

#include "vyr/lights/LightingMode.h"
#include "vyr/objects/ObjModel.h"
#include "vyr/objects/UString.h"
#include "vyr/system/DeviceCaps.h"
#include "vyr/system/TextureTypes.h"
#include "vyr/system/VirtualDevice.h"
#include "vyr/system/caches/CacheAccess.h"
#include "vyr/system/caches/CacheManager.h"
#include "vyr/system/caches/TextureCache.h"
#include "vyr/textures/FormatConvertor.h"
#include "vyr/textures/Texture.h"

#include <algorithm>
#include <iterator>
#include <mutex>
#include <unordered_map>

namespace Vyr::Devices {

namespace {

// The samples of each texture key that a mode still holds, so that a mode of a file that another mode has
// textured finds them beside the cached texture. The map holds none of them: they go with the last mode
// that uses them, and the entries of keys whose samples have gone with the next change. Modes of several
// threads generate at once.
struct SampleDataMap {
    // The buffer's length stands beside the weak pointer, which cannot tell it, so that a web of
    // another size is not taken for this one.
    struct Entry {
        std::weak_ptr<float[]> samples;
        std::size_t floats = 0;
    };

    /// Drops the entries whose samples no mode holds any more. Under the lock.
    void Prune() {
        for (auto entry = samples.begin(); entry != samples.end();) {
            // Erasing invalidates the iterator, so the loop goes on from the one that erase
            // returns.
            entry = entry->second.samples.expired() ? samples.erase(entry) : std::next(entry);
        }
    }

    // Guards the map, not the floats: a mode reads its samples through its own shared pointer.
    std::mutex lock;
    // Hashed and compared by pointer, not by text, so that storing and finding both have to pass
    // the key through Intern.
    std::unordered_map<UString*, Entry> samples;
};

// The initialization of a local static runs once, even when several threads come here first.
SampleDataMap& SharedSamples() {
    static SampleDataMap* const map =
        new (std::nothrow) SampleDataMap; // outlives every mode, also those of static objects
    return *map;
}

// The lookup and the creation both describe the web through this function, so that they ask the
// cache for the same texture.
TextureAttribute WebAttribute(int width, int height, EFormat format) {
    TextureAttribute attribute;
    attribute.width = width;
    attribute.height = height;
    attribute.depth = 1;
    attribute.format = format;
    attribute.mipLevels = 1;
    attribute.type = ETextureType::Texture2D;
    return attribute;
}

} // namespace

// Loads the file if no data is held, settles format and size, then takes the web from the cache or
// samples and caches it. On success mTexture, the samples and a new mTextureInstance belong
// together. A return of false before the cache step leaves the earlier texture instance as it was.
bool IESLightingMode::GenerateTexture(AVirtualDevice* device) {
    if (!mData) {
        if (!mFileName) {
            ObjModel::Warning(L"IES data is not ready");
            return false;
        }
        // A load that failed has said why, with the file: the same file unchanged is not read again, nor
        // the failure told twice.
        if (!mFailedLoad.IsEmpty() && mFailedLoad == FileState(mFileName)) {
            return false;
        }
        if (!LoadFile()) {
            return false;
        }
    }
    if (!device || !device->Caps() || !device->HasCaches()) {
        return false;
    }
    // The device may answer with a format of more channels than the one asked for. The size of its
    // pixel then gives the floats per texel: 16 bytes make 4 components, of which Sample fills the
    // first.
    const EFormat format =
        device->Caps()->GetCompatibleFormat(EFORMAT_R32_FLOAT, ERasterUsage::Texture, 1, 0);
    const int bytesPerPixel = AFormatConvertor::BytesPerPixel(format);
    if (format == EFORMAT_UNKNOWN || bytesPerPixel < 4) {
        return false;
    }
    const int components = bytesPerPixel / 4;
    int width = 0, height = 0;
    if (!WebTextureSize(width, height)) {
        WarnOfNoWeb(KString().Add(L"Its grid is finer than a web may be: at most ", kMaxWebSide,
                                  L" samples a side and ", kMaxWebSamples, L" in all."));
        return false;
    }
    const KString size = KString().Add(width, L" x ", height);
    const vec3<int> limits = device->Caps()->TextureSizeLimits(ETextureType::Texture2D);
    // Checked before sampling, so that no web is computed that the device could not hold.
    if (width > limits.x || height > limits.y) {
        WarnOfNoWeb(KString().Add(L"Its web of ", size,
                                  L" samples is larger than the device's largest texture, ", limits.x, L" x ",
                                  limits.y, L"."));
        return false;
    }
    // Either path sets mTexture and leaves the samples in mSampleData. Sampling comes before
    // caching, because CacheSampleData hands that buffer to the texture cache.
    if (!GetCachedSampleData(width, height, components, format, device)) {
        if (!Sample(width, height, components)) {
            WarnOfNoWeb(KString().Add(L"There is no memory for its web of ", size, L" samples."));
            return false;
        }
        if (!CacheSampleData(width, height, components, format, device)) {
            WarnOfNoWeb(KString().Add(L"The device did not make its texture of ", size, L" samples."));
            return false;
        }
    }
    RenewWeb();
    mTextureInstance = new TextureInstance(mTexture);
    // Clamped: a wrapping sampler would blend the web's first and last vertical angles, its two poles, at
    // the light's axis.
    mTextureInstance->SamplerState(
        AcquireSamplerState(device, ETextureFilter::Linear, ETextureAddress::Clamp));
    return true;
}

void IESLightingMode::WarnOfNoWeb(const KString& why) const {
    ObjModel::Warning(L"Generate IES web texture fail.", mFileName ? mFileName->Text() : L"", why.Text());
}

// Fills a web whose columns run over 180 degrees of vertical angle and whose rows run over 360
// degrees of horizontal angle. Needs mData and the symmetry that was chosen for it, and a width
// and height of 2 at least, which WebTextureSize ensures.
bool IESLightingMode::Sample(int width, int height, int components) {
    FreeSamples();
    const std::size_t floats = static_cast<std::size_t>(width) * height * components;
    // The parentheses set the floats to zero: the loop writes one component of a texel, and the
    // others keep that 0.
    mSampleData.reset(new (std::nothrow) float[floats]());
    if (!mSampleData) {
        return false;
    }
    mSampleFloats = floats;
    mSampleCount = width * height;
    GonioType type;
    int nv = 0, nh = 0;
    mData->GetPhotoData(type, nv, nh);
    const bool typeC = type == GonioType::TypeC;
    // One less than the count, so that the first and last samples fall on both ends of the range:
    // 181 columns are 1 degree apart, from 0 to 180.
    const double vStep = 180.0 / (width - 1), hStep = 360.0 / (height - 1);
    // Type C angles run from 0 to 180 and 0 to 360, those of the other types from -90 to 90 and
    // -180 to 180, as their samplers expect.
    const double vOffset = typeC ? 0 : -90, hOffset = typeC ? 0 : -180;
    const IESData& data = *mData;
    // Chosen once, before the loop. It stays null for axis symmetry, whose sampler takes one
    // angle, and for double symmetry outside type C, which is refused below.
    double (IESData::*sampler)(double, double) const = nullptr;
    switch (mSymmetry) {
        case Symmetry::NoSymmetry: sampler = &IESData::SampleDataNoSymmetry; break;
        case Symmetry::SingleSymmetry:
            sampler =
                typeC ? &IESData::SampleDataSingleSymmetryTypeC : &IESData::SampleDataSingleSymmetryTypeAB;
            break;
        case Symmetry::DoubleSymmetry:
            if (typeC) {
                sampler = &IESData::SampleDataDoubleSymmetry;
            }
            break;
        case Symmetry::AxisSymmetry: break;
    }
    const bool axial = typeC && mSymmetry == Symmetry::AxisSymmetry;
    if (!sampler && !axial) {
        FreeSamples();
        return false;
    }
    float* texel = mSampleData.get();
    for (int j = 0; j < height; ++j) {
        for (int i = 0; i < width; ++i, texel += components) {
            // Each angle comes from its index rather than from a running sum, so rounding errors
            // do not add up. With 181 by 361 samples of type C, column 90 of row 270 is vertical
            // 90, horizontal 270. An end that rounds slightly past 360 is within the samplers'
            // kEpsilon.
            const double v = i * vStep + vOffset, h = j * hStep + hOffset;
            *texel = static_cast<float>(axial ? data.SampleDataAxisSymmetry(v) : (data.*sampler)(v, h));
        }
    }
    return true;
}

// Succeeds only when the texture and its samples are both still there; otherwise the mode's
// members stay unchanged and the caller samples the file's data.
bool IESLightingMode::GetCachedSampleData(int width, int height, int components, EFormat format,
                                          AVirtualDevice* device) {
    if (mTextureKey.IsEmpty()) {
        return false;
    }
    AutoPtr<ASimpleTexture> texture;
    // Asks without samples and without CreateOnMiss: this is a lookup, and CacheSampleData does
    // the creating.
    const ETextureResult found = device->Caches().Textures().Acquire(
        mTextureKey, WebAttribute(width, height, format), nullptr, EResizeMethod::KeepSize, texture, nullptr,
        device, ETextureCacheFlags::None);
    if (found != ETextureResult::Success || !texture) {
        return false;
    }
    const std::size_t floats = static_cast<std::size_t>(width) * height * components;
    SampleDataMap& map = SharedSamples();
    std::lock_guard guard(map.lock);
    const auto entry = map.samples.find(Intern(mTextureKey.View()));
    if (entry == map.samples.end() || entry->second.floats != floats) {
        return false;
    }
    // Taking a shared pointer tests and holds the samples in one step. Testing expired() first
    // would let the last other mode release them in between.
    std::shared_ptr<float[]> samples = entry->second.samples.lock();
    if (!samples) {
        return false;
    }
    mTexture = texture;
    mSampleData = std::move(samples);
    mSampleFloats = floats;
    mSampleCount = width * height;
    return true;
}

// Makes the texture from the samples just computed and lets other modes find them. If there is no
// texture the samples go too, so that a mode does not keep a web it cannot show.
bool IESLightingMode::CacheSampleData(int width, int height, int components, EFormat format,
                                      AVirtualDevice* device) {
    if (mTextureKey.IsEmpty()) {
        return false;
    }
    AutoPtr<ASimpleTexture> texture;
    const ETextureResult made = device->Caches().Textures().Acquire(
        mTextureKey, WebAttribute(width, height, format), mSampleData.get(), EResizeMethod::KeepSize, texture,
        nullptr, device, ETextureCacheFlags::CreateOnMiss);
    if (made != ETextureResult::Success || !texture) {
        FreeSamples();
        return false;
    }
    const std::size_t floats = static_cast<std::size_t>(width) * height * components;
    UString* key = Intern(mTextureKey.View());
    SampleDataMap& map = SharedSamples();
    // Locked only after the texture is made, so that other threads do not wait for the device's
    // work.
    std::lock_guard guard(map.lock);
    map.Prune();
    // Replaces an entry that the key may already have. The map keeps just a weak pointer, so this
    // mode remains an owner of the buffer.
    map.samples[key] = {mSampleData, floats};
    mTexture = texture;
    return true;
}

// The memory of the samples in the map, counted once for a key however many modes share them: 181
// by 361 texels of one float are 65341 floats, or 261364 bytes. Pruning first leaves out buffers
// that are already gone.
std::size_t IESLightingMode::SharedSampleBytes() {
    SampleDataMap& map = SharedSamples();
    std::lock_guard guard(map.lock);
    map.Prune();
    std::size_t bytes = 0;
    for (const auto& [key, entry] : map.samples) {
        bytes += entry.floats * sizeof(float);
    }
    return bytes;
}

} // namespace Vyr::Devices
