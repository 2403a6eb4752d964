/*
 * Holds one effect instance for each level of detail and passes calls on to one of them. Drawing
 * uses the instance nearest to the context's active level, which `MapLevels` has worked out
 * beforehand for each level. Questions and settings that come without a level go to
 * `BestEffectInstance` instead, so they may concern another instance than the one being drawn.
 * Each change of `mItems` has to be followed by `MapLevels`, since lookups read `mNearest` and not
 * the items.
 */
#include "vyr/effects/builtin/LODEffectInstance.h"

#include "vyr/buffers/VertexFormat.h"
#include "vyr/effects/EffectDrawContext.h"

#include <algorithm>
#include <cstdlib>

namespace Vyr::Devices {

LODEffectInstance::LODEffectInstance(AVirtualDevice& device) : EffectInstance(0, device) {}

LODEffectInstance::LODEffectInstance(const LODEffectInstance& other) = default;

LODEffectInstance& LODEffectInstance::operator=(const LODEffectInstance& other) = default;

LODEffectInstance::~LODEffectInstance() = default;

LODEffectInstance* LODEffectInstance::Clone() const {
    return new LODEffectInstance(*this);
}

bool LODEffectInstance::AddEffectInstance(int lod, EffectInstance* instance) {
    // A level takes one item. The nearest item of a level is at distance 0 exactly when the level
    // is filled, so `mNearest` also serves to find duplicates: with an item at level 2 alone,
    // adding at 3 succeeds and adding at 2 fails.
    if (!IsLevel(lod) || (mNearest[lod] && mNearest[lod]->LODValue() == lod)) {
        return false;
    }
    const AutoPtr<LODEffectInstanceItem> item = new LODEffectInstanceItem(instance, lod);
    if (!item || !mItems.Add(item)) {
        return false;
    }
    MapLevels();
    return true;
}

template <class Predicate>
bool LODEffectInstance::RemoveItems(Predicate matches) {
    const int before = mItems.Count();
    // Runs from the back, because removing an item moves those behind it, which have been visited
    // already.
    for (int i = before - 1; i >= 0; --i) {
        if (matches(*(*this)[i])) {
            mItems.RemoveAt(i);
        }
    }
    // Without this, `mNearest` would go on naming the removed items.
    MapLevels();
    return mItems.Count() != before;
}

bool LODEffectInstance::RemoveEffectInstance(int lod) {
    return RemoveItems([=](const LODEffectInstanceItem& item) { return item.LODValue() == lod; });
}

bool LODEffectInstance::RemoveEffectInstance(EffectInstance* instance) {
    // The same instance may stand at several levels, and this removes it from all of them.
    return RemoveItems([=](const LODEffectInstanceItem& item) { return item.EffectInst() == instance; });
}

void LODEffectInstance::MapLevels() {
    for (int lod = 0; lod < LEVEL_COUNT; ++lod) {
        // Of two items equally near, `min_element` picks the one that comes first in `mItems`.
        // With levels 0 and 2 filled, level 1 is at distance 1 from both, so their order in the
        // list decides. An empty list yields `end()`, and thus null.
        const auto nearest = std::ranges::min_element(
            mItems, {}, [=](const LODEffectInstanceItem* item) { return std::abs(item->LODValue() - lod); });
        mNearest[lod] = nearest != mItems.end() ? *nearest : nullptr;
    }
}

EffectInstance* LODEffectInstance::EffectInstanceByLOD(int lod) const {
    // Null for a number that is no level, for an empty list and for an item that holds no
    // instance.
    return IsLevel(lod) && mNearest[lod] ? mNearest[lod]->EffectInst() : nullptr;
}

void LODEffectInstance::Apply(ADrawContext& context) const {
    if (const EffectInstance* instance = EffectInstanceByLOD(EffectView(context).ActiveShaderLOD())) {
        instance->Apply(context);
    }
    // The stamp is set even if no instance was applied. `Apply` is const, hence the cast.
    const_cast<LODEffectInstance*>(this)->FrameStamp(EffectView(context).FrameStamp());
}

bool LODEffectInstance::ValueEquals(const EffectInstance* other) const {
    const auto itemsEqual = [](const LODEffectInstanceItem* a, const LODEffectInstanceItem* b) {
        const EffectInstance* instance = a->EffectInst();
        // Equal pointers settle the matter first, which also makes two items without instances
        // equal and spares a comparison of an instance with itself.
        return a->LODValue() == b->LODValue() &&
               (instance == b->EffectInst() || (instance && instance->ValueEquals(b->EffectInst())));
    };
    const auto* levels = InterfaceCast<LODEffectInstance>(other);
    // The items are compared in list order, so the same levels in another order count as
    // different. The cast gives null for an instance of another class, and the result is then
    // false.
    return levels && std::ranges::equal(mItems, levels->mItems, itemsEqual);
}

std::uint64_t LODEffectInstance::SizeInMemory(EMemoryScope scope) const {
    // The object itself lies in system memory and is left out for other scopes; the held instances
    // are asked in each case and decide for themselves.
    std::uint64_t size = scope == EMemoryScope::All || scope == EMemoryScope::System ? sizeof(*this) : 0;
    for (const LODEffectInstanceItem* item : mItems) {
        size += item->EffectInst() ? item->EffectInst()->SizeInMemory(scope) : 0;
    }
    return size;
}

int LODEffectInstance::TextureCount() const {
    const EffectInstance* best = BestEffectInstance();
    // -1 tells that there is no instance to ask, as distinct from an instance with 0 textures.
    // `MarginSize` uses -1 in the same way.
    return best ? best->TextureCount() : -1;
}

TextureInstance* LODEffectInstance::Texture(int texture) const {
    const EffectInstance* best = BestEffectInstance();
    return best ? best->Texture(texture) : nullptr;
}

void LODEffectInstance::IsTransparent(bool transparent) {
    // With no instance the value is dropped, not kept for one that is added later. The other
    // setters that forward to the best instance do the same.
    if (EffectInstance* best = BestEffectInstance()) {
        best->IsTransparent(transparent);
    }
}

bool LODEffectInstance::IsTransparent(const ADrawContext& context, const vec4<float>* color) const {
    const EffectInstance* best = BestEffectInstance();
    return best && best->IsTransparent(context, color);
}

vec2<int> LODEffectInstance::MarginSize(const vec2<int>& viewportSize) const {
    EffectInstance* best = BestEffectInstance();
    return best ? best->MarginSize(viewportSize) : vec2<int>(-1);
}

AVertexFormat& LODEffectInstance::RequiredVertexFormat(ShaderStageSet* stages) const {
    if (const EffectInstance* best = BestEffectInstance()) {
        return best->RequiredVertexFormat(stages);
    }
    // The result is a reference, so an object must exist even when there is no instance. The empty
    // format is made on first need and kept for later calls; `stages` is left untouched here.
    if (!mEmptyFormat) {
        mEmptyFormat = new VertexFormat;
    }
    return *mEmptyFormat;
}

EPrimitiveType LODEffectInstance::RequiredPrimitiveType(EPrimitiveType type, ShaderStageSet* stages) const {
    const EffectInstance* best = BestEffectInstance();
    return best ? best->RequiredPrimitiveType(type, stages) : EPrimitiveType::None;
}

unsigned LODEffectInstance::InstanceID() const {
    const EffectInstance* best = BestEffectInstance();
    return best ? best->InstanceID() : 0;
}

IRenderEffect* LODEffectInstance::Effect() const {
    const EffectInstance* best = BestEffectInstance();
    return best ? best->Effect() : nullptr;
}

IRenderEffect* LODEffectInstance::Effect(AVirtualDevice& device) const {
    const EffectInstance* best = BestEffectInstance();
    return best ? best->Effect(device) : nullptr;
}

IEffectData* LODEffectInstance::EffectData() const {
    const EffectInstance* best = BestEffectInstance();
    return best ? best->EffectData() : nullptr;
}

void LODEffectInstance::EffectData(IEffectData* data) {
    if (EffectInstance* best = BestEffectInstance()) {
        best->EffectData(data);
    }
}

EFeatureLevel LODEffectInstance::RequiredFeatureLevel() const {
    const EffectInstance* best = BestEffectInstance();
    return best ? best->RequiredFeatureLevel() : EFeatureLevel::Null;
}

void LODEffectInstance::RequiredFeatureLevel(EFeatureLevel level) {
    if (EffectInstance* best = BestEffectInstance()) {
        best->RequiredFeatureLevel(level);
    }
}

} // namespace Vyr::Devices
