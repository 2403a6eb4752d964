/*
 * Turns a pattern file into a texture with one texel for each record, and finds the record nearest
 * to a position along the line. The texture carries its file name and a callback, so its contents
 * can be read from the file again when the device is restored.
 */
#include "geometry/lines/LinePatternFile.h"
#include "vyr/geometry/LineStyleHelper.h"
#include "vyr/system/DeviceCaps.h"
#include "vyr/system/VirtualDevice.h"
#include "vyr/system/caches/CacheManager.h"
#include "vyr/system/caches/TextureCache.h"
#include "vyr/textures/Texture.h"

#include <cmath>
#include <cstring>
#include <span>

namespace Vyr::Utilities {

using namespace Devices;

namespace {

bool ReloadPattern(ASimpleTexture* texture, std::uint64_t byteCount, void* data) {
    const std::optional<LinePattern> pattern = ReadLinePatternFile(ViewOf(texture->GetFileName()));
    // The copy fills exactly byteCount bytes, so a file whose number of records has changed since
    // the texture was created is refused.
    if (!pattern || std::span(pattern->records).size_bytes() != byteCount) {
        return false;
    }
    std::memcpy(data, pattern->records.data(), byteCount);
    return true;
}

} // namespace

bool NewLineStyleHelper::CreateLinePatternTexture(AVirtualDevice* device, const wchar_t* path,
                                                  AutoPtr<ASimpleTexture>& texture, float& headerValue) {
    // Emptied first, so that a missing device, path or pattern does not leave the caller with an
    // earlier texture.
    texture.Reset();
    const std::optional<LinePattern> pattern = device && path ? ReadLinePatternFile(path) : std::nullopt;
    if (!pattern) {
        return false;
    }
    headerValue = pattern->headerValue;

    const TextureAttribute attribute{
        .width = static_cast<int>(pattern->records.size()),
        .format = device->Caps()->GetCompatibleFormat(EFORMAT_R32G32B32A32_FLOAT, ERasterUsage::Texture)};
    if (device->Caches().Textures().Acquire(attribute, pattern->records.data(), EResizeMethod::KeepSize,
                                            texture) != ETextureResult::Success) {
        return false;
    }
    // ReloadPattern finds its file through this name alone.
    texture->SetFileName(Intern(path));
    texture->DeviceRestoredCallback(ReloadPattern);
    return true;
}

// Measures from t to the nearer of a record's x and y. For t = 8, the record (0, 10) is 2 away and
// (13, 20) is 5 away, so the first is returned. On a tie the earlier record wins; without records
// the result is a zero vector.
vec4<float> NewLineStyleHelper::GetNearestDashRange(const _ArrayList<vec4<float>>& records, float t) {
    constexpr float kFar = 1e30f;
    vec4<float> nearest(0);
    float nearestDistance = kFar;
    for (const vec4<float>& record : records) {
        const float distance = std::fmin(std::abs(record.x - t), std::abs(record.y - t));
        if (distance < nearestDistance) {
            nearest = record;
            nearestDistance = distance;
        }
    }
    return nearest;
}

} // namespace Vyr::Utilities
