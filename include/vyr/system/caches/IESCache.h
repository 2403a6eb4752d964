#pragma once

#include "vyr/objects/KString.h"
#include "vyr/objects/math/Vector.h"
#include "vyr/system/caches/ResourceCache.h"

#include <cstdint>
#include <map>
#include <set>

namespace Vyr::Devices {

class ASimpleTexture;
class IESLightingMode;
class IESLightingModeItem;
class TextureInstance;

/// The profiles of one atlas, in the order of their addresses.
using IESModeSet = std::set<IESLightingMode*>;

/// Loads each IES file once per content, and packs the web textures of the profiles that a set of lights uses
/// into one layered float texture, the atlas, with a one-texel clamped border around each chart.
///
/// Any thread may acquire; files are read outside the lock, atlases are built under it.
class VYR_DEVICES_API IESCache : public ResourceHashCache<ResourceListWithOwning>,
                                 public NetObjectCountImpl<IESCache> {
public:
    VYR_COUNTED(IESCache)

    /// Texels of space that the page keeps around each chart, and the width of its columns.
    static constexpr int kPageMargin = 4;
    static constexpr int kColumnWidth = 4;
    static constexpr int kGuardBand = 2;

    explicit IESCache(AVirtualDevice* device);
    ~IESCache() override;

    bool Add(IDeviceResource* resource) { return InternalAdd(resource); }

    /// The profile of a file, which is read and given its web texture when it is new or changed on disk.
    /// False, leaving `mode` as it was, when the file cannot be found, read or textured.
    ///
    /// A change shows in the file's status (its times to the nanosecond, size and number); a file changed
    /// less than `kSettleSeconds` before it was last looked at, which a file system of coarse times may
    /// rewrite without a trace in its status, is compared by content as well. A profile superseded by a
    /// newer version of its file leaves the cache once nothing else holds it: at once, or at a later crawl.
    bool Acquire(const KString& fileName, AutoPtr<IESLightingMode>& mode);

    /// How long after a change a file's status is trusted to show any further one.
    static constexpr int kSettleSeconds = 3;

    /// The atlas of these profiles, built again only when the set differs from the last one. False, with
    /// the last atlas and its charts kept, when its texture cannot be made; the next call tries again.
    bool Acquire(const IESModeSet& modes, AutoPtr<TextureInstance>& atlas);

    /// Where a profile of the current atlas lies, as fractions of a layer. False, leaving the outputs, for a
    /// profile that is not in it; zero origin and size for one that has no texture.
    bool GetAtlasInfo(IESLightingMode* mode, int& layer, vec2<float>& origin, vec2<float>& size) const;

    int AtlasWidth() const { return mAtlasWidth; }
    int AtlasHeight() const { return mAtlasHeight; }
    int AtlasLayers() const { return mAtlasLayers; }

    using ResourceHashCache<ResourceListWithOwning>::IndexOf;
    /// The first entry equal by value to the item; -1 for null or none.
    int IndexOf(const IESLightingModeItem* item) const;

    /// Drops the profiles that newer versions of their files have superseded and that nothing else holds;
    /// the others stay, whatever their age.
    using ResourceHashCache<ResourceListWithOwning>::FreeCrawl;
    void FreeCrawl(int count, int ageLimit) override;

protected:
    /// Looks the key up in the IES cache of the device's caches.
    bool FindInCache(AutoPtr<IESLightingModeItem>& item, UString* key, AVirtualDevice* device);

private:
    /// Kept by the mode's address, which a later mode may have: the web's serial tells whose chart it is.
    struct ChartRecord {
        std::uint64_t web = 0;             ///< `AWebLightingMode::WebSerial` of the charted web.
        ASimpleTexture* texture = nullptr; ///< Only while the atlas is built.
        const float* data = nullptr;       ///< Only while the atlas is built.
        int stride = 0;                    ///< In 32-bit values per texel.
        int x = 0, y = 0, width = 0, height = 0;
        int layer = 0;
    };
    using ChartMap = std::map<IESLightingMode*, ChartRecord>;

    /// Whether the cached item still holds what its file holds now, when its status alone cannot say.
    bool SameContent(IESLightingModeItem& item, UString* file, bool settled);
    /// Marks the items of `file` under keys other than `key` as superseded, and drops those that nothing
    /// holds. Under the lock.
    void DropSuperseded(UString* file, UString* key);
    static bool IsHeld(const IESLightingModeItem& item);

    bool IsCurrentSet(const IESModeSet& modes) const;
    static bool PlaceCharts(ChartMap& charts, int side, int& layers);
    bool CreateAtlas(ChartMap& charts, int side, int layers);

    ChartMap mCharts;
    int mAtlasWidth = 0;
    int mAtlasHeight = 0;
    int mAtlasLayers = 0;
    AutoPtr<TextureInstance> mAtlas;
};

} // namespace Vyr::Devices
