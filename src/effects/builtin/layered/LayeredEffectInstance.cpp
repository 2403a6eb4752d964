// A layered instance draws each of its layers through the standard draw, and so reaches up to the draw
// manager and the draw context.

#include "effects/builtin/layered/LayerStates.h"
#include "effects/builtin/layered/LayeredEffectInstanceImp.h"
#include "vyr/draw/DrawContext.h"
#include "vyr/draw/DrawManager.h"
#include "vyr/effects/EffectData.h"
#include "vyr/fragments/GraphicScheme.h"
#include "vyr/system/VirtualDevice.h"
#include "vyr/textures/Target.h"

namespace Vyr::Devices {

namespace {

/// The states that an instance overrides stay bound until its effect moves on, and the states from before
/// then come back. That has to be over before the layers' states are bound or taken away.
void FinishActiveInstance(AVirtualDevice& device) {
    if (const AutoPtr<IRenderEffect> effect = device.ActiveEffect()) {
        effect->ActiveInstance(nullptr);
    }
}

} // namespace

const EffectInstanceArray& LayeredEffectInstance::Layers() const {
    return Values().AsEffectInstanceArray(kLayerArray);
}

void LayeredEffectInstance::AddLayer(EffectInstance* layer) {
    if (layer) {
        Values().AddEffectInstance(kLayerArray, layer);
    }
}

void LayeredEffectInstance::InsertLayer(int index, EffectInstance* layer) {
    if (layer) {
        Values().InsertEffectInstance(kLayerArray, index, layer);
    }
}

void LayeredEffectInstance::RemoveLayerAt(int index) {
    Values().RemoveEffectInstanceAt(kLayerArray, index);
}

bool LayeredEffectInstance::RemoveLayer(EffectInstance* layer) {
    return Contains(layer) && Values().RemoveEffectInstanceAt(kLayerArray, IndexOfLayer(layer));
}

void LayeredEffectInstance::ClearLayers() {
    Values().AsEffectInstanceArray(kLayerArray, nullptr);
}

bool LayeredEffectInstance::DrawsLayer(int index) const {
    switch (IsDecal() ? VoxelConeTracingStage() : EVoxelConeTracingStage::None) {
        case EVoxelConeTracingStage::None: return true;
        case EVoxelConeTracingStage::Voxelization: return index == 0;
        case EVoxelConeTracingStage::ConeTracing: return index > 0;
    }
    return false;
}

void LayeredEffectInstance::AdvanceStage() {
    if (VoxelConeTracingStage() == EVoxelConeTracingStage::Voxelization) {
        VoxelConeTracingStage(EVoxelConeTracingStage::ConeTracing);
    } else if (VoxelConeTracingStage() == EVoxelConeTracingStage::ConeTracing) {
        VoxelConeTracingStage(EVoxelConeTracingStage::None);
    }
}

// A decal's second draw no longer finds the second target on the device.
PeelingTargets LayeredEffectInstance::TargetsToRestore(const ADrawContext& context) {
    PeelingTargets bound;
    SavePeelingTargets(context, bound);
    if (!mDecalTargets[0]) {
        return bound;
    }
    const PeelingTargets earlier = std::exchange(mDecalTargets, {});
    return bound[0] == earlier[0] && !bound[1] ? earlier : bound;
}

void LayeredEffectInstance::Draw(ADrawContext& context) {
    AVirtualDevice& device = context.VirtualDevice();
    StateSetter depthSetter(&device);
    StateSetter blendSetter(&device);
    FinishActiveInstance(device);
    CommitLayerDepthTest(depthSetter, device);
    const PeelingTargets targets = TargetsToRestore(context);

    const EffectInstanceArray& layers = Layers();
    bool isBlending = false;
    for (int i = 0; i < layers.Count(); ++i) {
        if (layers[i] && i > 0 && !std::exchange(isBlending, true)) {
            CommitLayerBlending(blendSetter, context.ActiveGraphicScheme().OITMode());
            BindPeelingColorTarget(context, targets);
        }
        if (layers[i] && DrawsLayer(i)) {
            context.ActiveEffectInstance(layers[i]);
            DrawManager::StdDraw(context);
            FinishActiveInstance(device);
        }
    }

    const bool hasLayersToCome = IsDecal() && VoxelConeTracingStage() == EVoxelConeTracingStage::Voxelization;
    if (hasLayersToCome) {
        mDecalTargets = targets;
    } else {
        BindBothPeelingTargets(context, targets);
    }
    AdvanceStage();
    // It has saved all three kinds of state, so this ends the blending too.
    depthSetter.RestorePreviousState();
}

IClone* LayeredEffect::LayeredEffectInstanceImp::Clone() const {
    EffectInstance* copy = Effect()->NewInstance();
    copy->Values().AsEffectInstanceArray(kLayerArray, &Layers());
    copy->IsTransparent(mIsTransparent);
    if (const IEffectData* data = EffectData()) {
        copy->EffectData(static_cast<IEffectData*>(data->Clone()));
    }
    return copy;
}

std::uint64_t LayeredEffect::LayeredEffectInstanceImp::SizeInMemory(EMemoryScope scope) const {
    const bool countsSystemMemory = scope == EMemoryScope::All || scope == EMemoryScope::System;
    std::uint64_t size =
        countsSystemMemory ? sizeof(*this) + Layers().Capacity() * sizeof(EffectInstance*) : 0;
    for (const EffectInstance* layer : Layers()) {
        size += layer ? layer->SizeInMemory(scope) : 0;
    }
    return size;
}

bool LayeredEffect::LayeredEffectInstanceImp::IsTransparent(const ADrawContext& context,
                                                            const vec4<float>* color) const {
    for (const EffectInstance* layer : Layers()) {
        if (layer) {
            return layer->IsTransparent(context, color);
        }
    }
    return false;
}

int LayeredEffect::LayeredEffectInstanceImp::TextureCount() const {
    const Threads::Lock lock(mLock);
    return static_cast<int>(TextureMap().size());
}

TextureInstance* LayeredEffect::LayeredEffectInstanceImp::Texture(int texture) const {
    const Threads::Lock lock(mLock);
    const std::vector<LayerMapEntry>& map = TextureMap();
    return texture >= 0 && texture < std::ssize(map) ? Layer(map[texture].layer)->Texture(map[texture].index)
                                                     : nullptr;
}

void LayeredEffect::LayeredEffectInstanceImp::InvalidateLayerMaps() {
    const Threads::Lock lock(mLock);
    MarkMapsStale();
}

bool LayeredEffect::LayeredEffectInstanceImp::ResetPassMapIfStale(std::int64_t sceneStamp) const {
    const Threads::Lock lock(mLock);
    CheckForChanges();
    if (std::exchange(mPassStamp, sceneStamp) == sceneStamp) {
        return false;
    }
    mPassMap.clear();
    return true;
}

void LayeredEffect::LayeredEffectInstanceImp::MarkMapsStale() const {
    mPassStamp = kStale;
    mTextureMapIsStale = true;
}

void LayeredEffect::LayeredEffectInstanceImp::CheckForChanges() const {
    if (Values().IsDirty()) {
        MarkMapsStale();
        Values().ClearDirty();
    }
}

auto LayeredEffect::LayeredEffectInstanceImp::TextureMap() const -> const std::vector<LayerMapEntry>& {
    CheckForChanges();
    if (std::exchange(mTextureMapIsStale, false)) {
        mTextureMap.clear();
        for (int layer = 0; layer < Layers().Count(); ++layer) {
            const int count = Layer(layer) ? Layer(layer)->TextureCount() : 0;
            for (int texture = 0; texture < count; ++texture) {
                mTextureMap.push_back({layer, texture});
            }
        }
    }
    return mTextureMap;
}

} // namespace Vyr::Devices
