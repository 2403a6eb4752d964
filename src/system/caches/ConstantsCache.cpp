// The constants cache makes the constant buffers of the buffers above, through which effects send their
// parameters.

#include "vyr/system/caches/ConstantsCache.h"

#include "vyr/buffers/ConstantBuffer.h"
#include "vyr/effects/parameters/ParameterActivation.h"
#include "vyr/objects/Text.h"

#include <algorithm>
#include <optional>

namespace Vyr::Devices {
namespace {

// Each marker ends in an underscore, so none is the beginning of another and the order of the
// table does not matter: _VYR_FRAMELOC_X already differs from _VYR_FRAME_ at its eleventh
// character.
constexpr std::pair<std::string_view, eUpdateFrequency> kMarkers[] = {
    {"_VYR_SCENE_", eUpdateFrequency::Scene},          {"_VYR_FRAME_", eUpdateFrequency::Frame},
    {"_VYR_FRAMELOC_", eUpdateFrequency::FrameLocale}, {"_VYR_EFFECT_", eUpdateFrequency::Effect},
    {"_VYR_OBJ_", eUpdateFrequency::Object},           {"_VYR_CUSTOM_", eUpdateFrequency::Custom},
};

std::optional<eUpdateFrequency> FrequencyOf(std::string_view name) {
    for (const auto& [marker, frequency] : kMarkers) {
        // substr stops at the end of the name, so a name shorter than the marker simply compares
        // unequal.
        if (EqualsNoCase(name.substr(0, marker.size()), marker)) {
            return frequency;
        }
    }
    return std::nullopt;
}

} // namespace

ConstantsCache::ConstantsCache(AVirtualDevice* device) : ResourceCache(device) {
    Name(VYR_NAME(L"ConstantsCache"));
}

ConstantsCache::~ConstantsCache() = default;

AConstantBuffer* ConstantsCache::AcquireInternal(const char* name) {
    const std::optional<eUpdateFrequency> frequency = name ? FrequencyOf(name) : std::nullopt;
    // This has to come before the lookup below, whose operator[] would insert an empty entry for a
    // name without a marker.
    if (!frequency) {
        return nullptr;
    }
    // Two names with one hash share a buffer: effects look their buffers up by the hash alone.
    AutoPtr<AConstantBuffer>& buffer = mBuffers[UStringA::HashCodeOfString(name)];
    if (!buffer) {
        buffer = new AConstantBuffer(name, *frequency);
        // The target is taken once, when the buffer is made; a later SetProxyTarget does not reach
        // it.
        buffer->mTarget = mProxyTarget;
    }
    // This reference is the caller's, on top of the map's own, and is given back through Release.
    buffer->AddRef();
    return buffer;
}

void ConstantsCache::Release(AConstantBuffer* buffer) {
    if (!buffer || !Find(buffer->GetHash())) {
        return;
    }
    if (buffer->RefCount() > 1) {
        buffer->ReleaseRef();
    } else {
        mBuffers.erase(buffer->GetHash());
    }
}

AConstantBuffer* ConstantsCache::Find(std::uint32_t hash) const {
    const auto entry = mBuffers.find(hash);
    return entry != mBuffers.end() ? entry->second.Get() : nullptr;
}

// Only looks: unlike AcquireInternal it makes no buffer and adds no reference.
AConstantBuffer* ConstantsCache::Acquire(const char* name) const {
    return name ? Find(UStringA::HashCodeOfString(name)) : nullptr;
}

void ConstantsCache::SetProxyTarget(IParameterActivationTarget* target) {
    mProxyTarget = target;
    // Earlier targets stay owned, since buffers made under them may still point to them. A target
    // that is set again is not listed twice, as two owners would delete it twice.
    if (std::ranges::none_of(mProxyTargets, [target](const auto& owned) { return owned.get() == target; })) {
        mProxyTargets.emplace_back(target);
    }
}

} // namespace Vyr::Devices
