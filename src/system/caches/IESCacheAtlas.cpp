// Packing the web textures of the IES profiles that a set of lights uses into one layered atlas. The atlas
// and its texture belong to the textures above, and the profiles' lighting modes to the lights.

#include "vyr/lights/LightingMode.h"
#include "vyr/system/DeviceCaps.h"
#include "vyr/system/TextureTypes.h"
#include "vyr/system/VirtualDevice.h"
#include "vyr/system/caches/CacheManager.h"
#include "vyr/system/caches/IESCache.h"
#include "vyr/system/caches/TextureCache.h"
#include "vyr/textures/Atlas.h"
#include "vyr/textures/FormatConvertor.h"
#include "vyr/textures/Texture.h"

#include <algorithm>
#include <cstring>
#include <memory>

namespace Vyr::Devices {

namespace {

// One layer of the atlas, without a raster behind it.
class Page : public NonUniformAtlas {
public:
    // CreateAtlas writes one texel beyond every edge of a chart, so the guard band has to leave
    // room for it.
    explicit Page(int side) : NonUniformAtlas(nullptr, IESCache::kColumnWidth, IESCache::kGuardBand) {
        SetSize({side, side});
        ClearCharts();
    }
};

} // namespace

bool IESCache::IsCurrentSet(const IESModeSet& modes) const {
    // With equal sizes, finding every chart's mode in the set proves that both hold the same
    // modes.
    if (modes.size() != mCharts.size()) {
        return false;
    }
    // A mode of the set is alive, and so is its web; a chart's mode may have gone and another come to lie
    // where it lay.
    return std::all_of(mCharts.begin(), mCharts.end(), [&](const ChartMap::value_type& chart) {
        // The chart's pointer serves as a key and is not followed, since its mode may be gone; the
        // serial is read through the set's own pointer.
        const auto mode = modes.find(chart.first);
        return mode != modes.end() && (*mode ? (*mode)->WebSerial() : 0) == chart.second.web;
    });
}

bool IESCache::PlaceCharts(ChartMap& charts, int side, int& layers) {
    Page page(side);
    int layer = 0;
    for (auto& [mode, record] : charts) {
        if (!record.texture) {
            continue;
        }
        const vec2<int> size(record.width, record.height);
        Chart* chart = page.Add(nullptr, &size, 0, nullptr);
        // Just one page is open at a time, and earlier layers are not tried again. If two charts
        // fill a page, three of them get layers 0, 0 and 1, and the count is 2. A chart that an
        // empty page refuses fails the whole placing.
        if (!chart) {
            page.ClearCharts();
            ++layer;
            chart = page.Add(nullptr, &size, 0, nullptr);
            if (!chart) {
                return false;
            }
        }
        record.x = chart->Origin().x;
        record.y = chart->Origin().y;
        record.layer = layer;
    }
    layers = layer + 1;
    return true;
}

bool IESCache::CreateAtlas(ChartMap& charts, int side, int layers) {
    AVirtualDevice* device = VirtualDevice();
    if (!device || !device->Caps() || !device->HasCaches()) {
        return false;
    }
    const EFormat format =
        device->Caps()->GetCompatibleFormat(EFORMAT_R32_FLOAT, ERasterUsage::Texture, 1, 0);
    const int bytesPerPixel = AFormatConvertor::BytesPerPixel(format);
    if (format == EFORMAT_UNKNOWN || bytesPerPixel < 4) {
        return false;
    }
    // The device may offer a wider format than one float. At 16 bytes a texel the stride is 4
    // floats, of which the first gets the sample and the rest stay zero.
    const std::size_t stride = static_cast<std::size_t>(bytesPerPixel / 4);
    const std::size_t layerTexels = static_cast<std::size_t>(side) * side;
    // The parentheses zero the array, which also clears the gaps between charts; nothrow turns a
    // lack of memory into the null tested below.
    const std::unique_ptr<float[]> pixels(new (std::nothrow) float[layerTexels * layers * stride]());
    if (!pixels) {
        return false;
    }
    for (auto& [mode, record] : charts) {
        if (record.data) {
            float* layer = pixels.get() + layerTexels * record.layer * stride;
            // A border of one texel repeats the chart's edge, so that filtering at the edge stays inside.
            for (int row = -1; row <= record.height; ++row) {
                const int sourceRow = std::clamp(row, 0, record.height - 1);
                for (int column = -1; column <= record.width; ++column) {
                    // For a chart 4 texels wide, columns -1 to 4 read source columns 0, 0, 1, 2,
                    // 3, 3.
                    const int sourceColumn = std::clamp(column, 0, record.width - 1);
                    const std::size_t source =
                        (static_cast<std::size_t>(record.width) * sourceRow + sourceColumn) * record.stride;
                    // The origin must be at least 1 on both axes, or the border would fall outside
                    // the layer. With side 10 and origin (1, 1), the corner at row -1 and column
                    // -1 lands on texel 0.
                    const std::size_t target =
                        (static_cast<std::size_t>(record.y + row) * side + (record.x + column)) * stride;
                    layer[target] = record.data[source];
                }
            }
        }
        record.texture = nullptr;
        record.data = nullptr;
    }
    TextureAttribute attribute;
    attribute.width = side;
    attribute.height = side;
    attribute.depth = 1;
    attribute.format = format;
    attribute.mipLevels = 1;
    attribute.arraySize = layers;
    attribute.type = ETextureType::Texture2DArray;
    AutoPtr<ASimpleTexture> texture;
    if (device->Caches().Textures().Acquire(attribute, pixels.get(), EResizeMethod::KeepSize, texture,
                                            nullptr, device) != ETextureResult::Success ||
        !texture) {
        return false;
    }
    // Replaced as the last step, so that any failure above leaves the previous atlas in use.
    mAtlas = new TextureInstance(texture);
    return true;
}

bool IESCache::Acquire(const IESModeSet& modes, AutoPtr<TextureInstance>& atlas) {
    // Held to the end, so that GetAtlasInfo cannot see new charts beside the old atlas or its old
    // size.
    const Threads::Lock lock(SyncRoot());
    if (IsCurrentSet(modes)) {
        atlas = mAtlas;
        return true;
    }
    ChartMap charts;
    int width = 0, height = 0;
    for (IESLightingMode* mode : modes) {
        ChartRecord record;
        record.web = mode ? mode->WebSerial() : 0;
        if (ASimpleTexture* texture = mode ? mode->SimpleTexture() : nullptr) {
            const int bytesPerPixel = AFormatConvertor::BytesPerPixel(texture->Format());
            const vec3<int> size = texture->LevelSize(0);
            const std::size_t floats = static_cast<std::size_t>(size.x) * size.y * (bytesPerPixel / 4);
            // The samples must cover the whole top level: 4 by 2 texels of 16 bytes need 32
            // floats, and with 31 the profile gets an empty chart.
            if (bytesPerPixel >= 4 && mode->SampleData() && mode->SampleFloatCount() >= floats) {
                record.texture = texture;
                record.data = mode->SampleData();
                record.stride = bytesPerPixel / 4;
                record.width = size.x;
                record.height = size.y;
                width = std::max(width, size.x);
                height = std::max(height, size.y);
            }
        }
        // A mode without usable samples, even a null one, is recorded too; otherwise the sizes
        // would differ in IsCurrentSet and the same set would be packed again on the next call.
        charts.emplace(mode, record);
    }
    if (width == 0 || height == 0) {
        // Nothing to pack: the last atlas stays, and the new profiles have empty charts.
        mCharts = std::move(charts);
        atlas = mAtlas;
        return true;
    }
    // The largest width and height may come from different charts: 256 by 100 and 64 by 180 give
    // 256 plus the margin.
    const int side = std::max(width, height) + kPageMargin;
    int layers = 0;
    // Placing comes first because the copying needs the origins and layers it writes into the
    // records.
    if (!PlaceCharts(charts, side, layers) || !CreateAtlas(charts, side, layers)) {
        // The last atlas and the charts that describe it stay; the next call tries again.
        atlas = mAtlas;
        return false;
    }
    for (auto& [mode, record] : charts) {
        if (!record.width) {
            // The web serial survives the reset, so that the empty chart still counts as current.
            record = ChartRecord{.web = record.web};
        }
        // The stored charts may outlive the modes, so they must not keep pointers into them.
        record.texture = nullptr;
        record.data = nullptr;
    }
    mCharts = std::move(charts);
    mAtlasWidth = side;
    mAtlasHeight = side;
    mAtlasLayers = layers;
    atlas = mAtlas;
    return true;
}

bool IESCache::GetAtlasInfo(IESLightingMode* mode, int& layer, vec2<float>& origin, vec2<float>& size) const {
    const Threads::Lock lock(SyncRoot());
    const auto found = mCharts.find(mode);
    // A mode whose web has changed since the packing is refused, as its chart shows the old
    // samples.
    if (found == mCharts.end() || found->second.web != (mode ? mode->WebSerial() : 0)) {
        return false;
    }
    const ChartRecord& record = found->second;
    layer = record.layer;
    // Until an atlas has been made there is no size to divide by, and a known mode gets an empty
    // rectangle.
    if (mAtlasWidth <= 0 || mAtlasHeight <= 0) {
        origin = {0, 0};
        size = {0, 0};
        return true;
    }
    const float width = static_cast<float>(mAtlasWidth), height = static_cast<float>(mAtlasHeight);
    // Texels become fractions of the page, without the border: on a side of 200, a chart at x 50
    // with width 100 gives 0.25 and 0.5.
    origin = {record.x / width, record.y / height};
    size = {record.width / width, record.height / height};
    return true;
}

} // namespace Vyr::Devices
