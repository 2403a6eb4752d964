/*
 * Shared helpers for the texture and target tests: repeatable test bytes, access to a surface's
 * memory, ways to force paging or a full disk, and a fixture that reaches the device's two caches.
 * ReadSurface goes through WithSurface, which maps, hands over the bytes and unmaps. Textures from
 * the fixture are held by a counted pointer, while targets are plain pointers into the cache.
 */
#pragma once

#include "support/ScratchFolder.h"
#include "support/SystemFixture.h"
#include "vyr/system/ImageHandler.h"
#include "vyr/system/caches/CacheAccess.h"
#include "vyr/system/caches/CacheManager.h"
#include "vyr/system/caches/TargetCache.h"
#include "vyr/system/caches/TextureCache.h"
#include "vyr/textures/FormatConvertor.h"
#include "vyr/textures/MappableRaster.h"
#include "vyr/textures/Target.h"
#include "vyr/textures/Texture.h"

#include <sys/resource.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>

namespace Vyr::Devices {

using testing::ElementsAre;
using testing::IsEmpty;
using Vyr::Test::DeviceTest;
using Vyr::Test::ScratchFolder;

using Bytes = std::vector<std::uint8_t>;
using Pixels = AutoPtr<IMemoryWrapper<void>>;

// The same seed gives the same bytes, so expected data can be made again. Bits 8 to 15 of each
// number are used, as the lowest bits of such a generator are weak.
inline Bytes RandomBytes(std::size_t count, unsigned seed = 1) {
    std::minstd_rand random(seed);
    Bytes bytes(count);
    std::generate(bytes.begin(), bytes.end(), [&] { return static_cast<std::uint8_t>(random() >> 8); });
    return bytes;
}

inline Bytes BytesAt(const void* data, std::size_t count) {
    return {static_cast<const std::uint8_t*>(data), static_cast<const std::uint8_t*>(data) + count};
}

/// While it lives, no file of the process can grow beyond so many bytes.
class FullDisk {
public:
    // Ignoring the signal makes a write past the limit fail with an error; by default it would end
    // the process.
    explicit FullDisk(rlim_t bytes) : mHandler(std::signal(SIGXFSZ, SIG_IGN)) {
        getrlimit(RLIMIT_FSIZE, &mLimit);
        // Only the soft limit is lowered. A process without privileges could not raise the hard
        // one again.
        const rlimit limit{bytes, mLimit.rlim_max};
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FullDisk() {
        // The limit goes first, so the old handler is not back while a write can still hit it.
        setrlimit(RLIMIT_FSIZE, &mLimit);
        std::signal(SIGXFSZ, mHandler);
    }

private:
    void (*mHandler)(int);
    rlimit mLimit;
};

/// Has the crawl visit a resource under the highest pressure on the device's memory.
inline bool Squeeze(IDeviceResource* resource) {
    // An age limit of 0 and a device pressure of 1. The result tells whether the cache may drop
    // the resource.
    return resource->DisposeOld(Sys::FrameStamp(), 0, 0.0f, 1.0f);
}

/// Maps one surface of a texture and hands its bytes to `use`.
template <class Use>
void WithSurface(ASimpleTexture* texture, int index, EAccessFlags access, Use use) {
    const AutoPtr<AMappableRaster> raster = texture->FaceRaster(index);
    int slicePitch = 0;
    auto* bytes = static_cast<std::uint8_t*>(raster ? raster->Map(access, nullptr, &slicePitch) : nullptr);
    ASSERT_TRUE(bytes);
    // Surfaces are numbered slice by slice, with the levels of a slice together: with 3 levels,
    // index 4 is level 1 of slice 1. The span covers all depth slices of that level and is valid
    // only during the call.
    use(std::span(bytes, slicePitch * texture->LevelSize(index % texture->MipLevels()).z));
    raster->Unmap();
}

inline Bytes ReadSurface(ASimpleTexture* texture, int index = 0) {
    // Stays empty if the surface cannot be mapped.
    Bytes bytes;
    WithSurface(texture, index, EAccessFlags::Read,
                [&](auto surface) { bytes.assign(surface.begin(), surface.end()); });
    return bytes;
}

class TextureFixture : public DeviceTest {
protected:
    using DeviceTest::DeviceTest;

    TextureCache& Textures() const { return mDevice->Caches().Textures(); }
    TargetCache& Targets() const { return mDevice->Caches().Targets(); }

    AutoPtr<ASimpleTexture> NewTexture(const TextureAttribute& attribute, const void* data = nullptr) const {
        AutoPtr<ASimpleTexture> texture;
        // A failed expectation does not stop the test, so the result may be null.
        EXPECT_EQ(Textures().Acquire(attribute, data, EResizeMethod::Default, texture),
                  ETextureResult::Success);
        return texture;
    }

    ATarget* PageableTarget(EFormat format, int side = 4) const {
        return Targets().AcquireTarget(side, side, format, EMultiSampleType::SampleNone, 0, 1, false,
                                       EAccessFlags::None, true, false, true);
    }

    ScratchFolder mFolder;
};

} // namespace Vyr::Devices
