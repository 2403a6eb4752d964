/*
 * Carries the part of an effect's life that does not depend on its shaders: activation on the
 * device, the instance in use, the parameter sets and the constant buffers. An effect that is not
 * nested registers itself as the device's active effect after ending the previous one, while a
 * nested one leaves that registration alone. Terminating undoes this and finishes the active
 * instance. Parameter sets, constant buffers and the default instance are made or fetched on first
 * request and then kept.
 */
#include "vyr/effects/RenderEffect.h"

#include "vyr/buffers/ConstantBuffer.h"
#include "vyr/buffers/VertexFormat.h"
#include "vyr/effects/EffectDrawContext.h"
#include "vyr/effects/EffectInstance.h"
#include "vyr/system/Sys.h"
#include "vyr/system/VirtualDevice.h"
#include "vyr/system/caches/CacheManager.h"
#include "vyr/system/caches/ConstantsCache.h"
#include "vyr/system/caches/EffectCache.h"

namespace Vyr::Devices {

ARenderEffect::ARenderEffect(AVirtualDevice& device)
    : IRenderEffect(device),
      mParameters(new AParameterSet),
      mDefaultVertexFormat(new VertexFormat(EVertexFormat{})) {}

ARenderEffect::~ARenderEffect() {
    if (mActive) {
        ARenderEffect::ActiveInstance(nullptr);
        AVirtualDevice& device = *VirtualDevice();
        // Clears the registration only if it is this effect's own; a nested effect never made one.
        if (!mNested && device.IsValid() && device.ActiveEffect() == this) {
            device.ActiveEffect(nullptr);
        }
    }
    // The values of these two need the parameter set to dispose of themselves.
    mActiveInstance.Reset();
    mDefaultInstance.Reset();
}

AResourceCache* ARenderEffect::Owner() const {
    const DevCacheManager* caches = DeviceCaches();
    return caches ? &caches->Effects() : nullptr;
}

bool ARenderEffect::OnDeviceLost() {
    // Makes the next draw treat scene and instance as new, so their parameters are sent again.
    mSent.anything = false;
    return false;
}

bool ARenderEffect::DisposeOld(int frameStamp, int ageLimit, float, float) {
    // A second reference keeps the effect, however old it is.
    return RefCount() <= 1 && IsOverAge(frameStamp, ageLimit);
}

int ARenderEffect::TextureIndex(int texture) const {
    // The cast turns a negative index into a huge one, so it also yields -1.
    return static_cast<std::size_t>(texture) < mTextureIndices.size() ? mTextureIndices[texture] : -1;
}

void ARenderEffect::InitializeTextureIndexMap() {
    if (mTextureIndices.empty()) {
        ReInitializeTextureIndexMap();
    }
}

// Maps the n-th texture to its place among the instance parameters: for a number followed by two
// textures the list is 1, 2, and texture 1 gives 2. Parameters added later appear only after
// another call.
void ARenderEffect::ReInitializeTextureIndexMap() {
    mTextureIndices.clear();
    for (int i = 0; i < mParameters->Count(); ++i) {
        if ((*mParameters)[i]->IsTextureType()) {
            mTextureIndices.push_back(i);
        }
    }
}

AParameterSet* ARenderEffect::ParametersOf(EParameterActivationGroup group) {
    if (group == EParameterActivationGroup::Instance) {
        return mParameters;
    }
    // Instance parameters have their own set, so the other groups are stored one slot lower: group
    // value 3 uses slot 2.
    const auto slot = static_cast<std::size_t>(group) - 1;
    if (slot >= mGroups.size()) {
        return nullptr;
    }
    if (!mGroups[slot]) {
        mGroups[slot] = new AParameterSet;
        // The draw code tests these bits to skip the checks for groups without a set.
        mGroupBits |= GroupBit(group);
    }
    return mGroups[slot];
}

AConstantBuffer* ARenderEffect::GetConstantBuffer(const char* name) {
    const std::uint32_t hash = UStringA::HashCodeOfString(name ? name : "");
    for (AConstantBuffer* buffer : mConstantBuffers) {
        if (buffer->GetHash() == hash) {
            return buffer;
        }
    }
    AConstantBuffer* buffer = VirtualDevice()->Caches().Constants().AcquireInternal(name);
    // A failed request is not recorded, so the next call asks the cache again.
    if (buffer) {
        mConstantBuffers.emplace_back(buffer);
        buffer->ReleaseRef(); // The list's reference stands in for the one that the cache handed out.
    }
    return buffer;
}

// The default instance has ID 0 and is shared by all callers.
const EffectInstance& ARenderEffect::DefaultInstance() {
    if (!mDefaultInstance) {
        mDefaultInstance = new EffectInstance(*this, 0);
    }
    return *mDefaultInstance;
}

EffectInstance* ARenderEffect::NewInstance() {
    return new EffectInstance(*this, GetNextInstanceID());
}

std::weak_ptr<const void> ARenderEffect::LifeOf(const EffectInstance& instance) {
    return instance.mLife;
}

void ARenderEffect::ActiveInstance(const EffectInstance* instance) {
    // Every instance is finished, not only one with overridden states: a subclass may restore its own.
    if (mActiveInstance) {
        mActiveInstance->Finish(*VirtualDevice());
    }
    // An instance passed again while active is finished too, but stays active.
    if (mActiveInstance != instance) {
        mActiveInstance = instance;
    }
}

EPrimitiveType ARenderEffect::RequiredPrimitiveType(EPrimitiveType type, ShaderStageSet*) {
    if (type < EPrimitiveType::LineListAdjacency) {
        return type;
    }
    // A patch list of 3 control points becomes a triangle list; types with adjacency give None.
    return type == PatchList(1)   ? EPrimitiveType::PointList
           : type == PatchList(2) ? EPrimitiveType::LineList
           : type == PatchList(3) ? EPrimitiveType::TriangleList
                                  : EPrimitiveType::None;
}

void ARenderEffect::Activate(ADrawContext& context, bool nested) {
    // A repeated call changes nothing, not even the nested flag, until the effect is terminated.
    if (mActive) {
        return;
    }
    mActive = true;
    mNested = nested;
    if (!nested) {
        // On an invalid device both of its operations report the error.
        AVirtualDevice& device = EffectView(context).VirtualDevice();
        if (IRenderEffect* previous = device.ActiveEffect()) {
            // Terminating the previous effect clears the device's registration, so this effect
            // must register afterwards or the device would be left with none.
            previous->Terminate();
        }
        device.ActiveEffect(this);
    }
}

// Sends the last instance's parameters as well, which activation alone does not do.
void ARenderEffect::Restore(ADrawContext& context, bool nested) {
    Activate(context, nested);
    if (const EffectInstance* instance = LastInstance()) {
        Update(context, *instance);
    }
}

void ARenderEffect::Terminate() {
    if (!mActive) {
        return;
    }
    // The active instance may hold the last reference on this effect.
    const AutoPtr<const EffectInstance> keepAlive = mActiveInstance;
    ActiveInstance(nullptr);
    if (!mNested) {
        VirtualDevice()->ActiveEffect(nullptr);
    }
    mActive = false;
    mNested = false;
    mActivePass = NO_PASS;
}

} // namespace Vyr::Devices
