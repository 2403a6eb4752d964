/*
 * Keeps the parameter values, override state and flags that go with one use of a render effect,
 * and governs how they are copied, compared and released. Copy construction and assignment share
 * CopyContents, which copies the values and the override state but refers to the same effect. The
 * nested effect data and the instanced variant are raw pointers in atomics, so their setters swap
 * them and release the old one. Much of the rest forwards to the effect.
 */
#include "vyr/effects/EffectInstance.h"

#include "effects/CopyOf.h"
#include "foundation/NewOrNull.h"
#include "vyr/effects/EffectData.h"
#include "vyr/effects/RenderEffect.h"
#include "vyr/states/OverrideDeviceState.h"
#include "vyr/system/VirtualDevice.h"
#include "vyr/system/caches/CacheManager.h"
#include "vyr/system/caches/EffectCache.h"
#include "vyr/system/caches/EffectInstanceCache.h"

namespace Vyr::Devices {
namespace {

// Instances have no mutex of their own; SyncRoot picks one from this pool by address.
const Threads::MutexPool<> sMutexes;
std::atomic<std::uint64_t> sLastSerial = 0;

// Two nulls are equal, and a null `a` differs from any `b` that exists.
template <class T>
bool SameValue(const std::unique_ptr<T>& a, const std::unique_ptr<T>& b) {
    return a ? a->ValueEquals(b.get()) : !b;
}

} // namespace

// The misspelling is part of the name.
UString* const EffectInstance::mpInstancedEffectInstTag = Intern(L"InstancedEfectInstanceTag");

// With id 0 the effect is only pointed to and not held, so such an instance does not keep it
// alive.
EffectInstance::EffectInstance(IRenderEffect& effect, unsigned id)
    : IDeviceResource(effect.VirtualDevice()),
      mEffect(&effect),
      mHeldEffect(id != 0 ? &effect : nullptr),
      mID(id),
      mValues(MakeUnique<ParameterValues>(effect.Parameters())) {}

// Has neither effect nor values, which is why other methods test for null before using them.
EffectInstance::EffectInstance(unsigned id, AVirtualDevice& device) : IDeviceResource(&device), mID(id) {}

EffectInstance::EffectInstance(const EffectInstance& other)
    : ITextures(), IValueEquals(), IClone(), IDeviceResource(other), NetObjectCountImpl(other) {
    CopyContents(other);
}

EffectInstance& EffectInstance::operator=(const EffectInstance& other) {
    if (this != &other) {
        IDeviceResource::operator=(other);
        CopyContents(other);
        // To the effects that have drawn it, this is now another instance. Its values are new to whatever
        // kept a copy of the old ones under its place, even where the other's were drawn and so left clean.
        if (mValues) {
            mValues->MarkAllChanged();
        }
        mLife = std::make_shared<char>();
        mSerial = NextSerial();
    }
    return *this;
}

// Serials start at 1, since fetch_add returns the value before the addition. Relaxed order is
// enough because only uniqueness matters.
std::uint64_t EffectInstance::NextSerial() {
    return sLastSerial.fetch_add(1, std::memory_order_relaxed) + 1;
}

// Nothing else frees these two raw pointers: the setters delete the data and give back the
// reference to the variant.
EffectInstance::~EffectInstance() {
    EffectData(nullptr);
    EffectInstance::InstancedEffectInst(nullptr);
}

// Unlike an original with id 0, a copy always holds its effect.
void EffectInstance::CopyContents(const EffectInstance& other) {
    // The other may be held only by what this instance is about to drop, so all of that goes last.
    const AutoPtr<IRenderEffect> oldEffect = std::exchange(mHeldEffect, other.mEffect);
    // Locals are destroyed in reverse, so the old values go before the effect whose parameters
    // they were made from.
    const std::unique_ptr<ParameterValues> oldValues = std::exchange(mValues, CopyOf(other.mValues));
    mEffect = other.mEffect;
    // A copy gets an ID of its own from the effect; only without an effect is the other's taken
    // over.
    mID = mEffect ? mEffect->GetNextInstanceID() : other.mID;
    mOverrideState = CopyOf(other.mOverrideState);
    // For NestedEffectData the clone is a new, empty one, so the instances kept for each thread
    // are not copied.
    EffectData(other.EffectData() ? static_cast<IEffectData*>(other.EffectData()->Clone()) : nullptr);
    mIsTransparent = other.mIsTransparent;
    mIsTranslucent = other.mIsTranslucent;
    mIsInvisible = other.mIsInvisible;
    mHasCutoutMap = other.mHasCutoutMap;
    mIsDecal = other.mIsDecal;
    mVoxelConeTracingStage = other.mVoxelConeTracingStage;
    mRequiredFeatureLevel = other.mRequiredFeatureLevel;
    // Qualified calls avoid virtual dispatch, as this also runs from the copy constructor.
    EffectInstance::Name(other.mName);
    EffectInstance::InstancedEffectInst(other.EffectInstance::InstancedEffectInst());
}

IClone* EffectInstance::Clone() const {
    return new EffectInstance(*this);
}

// Equal instances may still differ in ID, name and nested effect data.
bool EffectInstance::ValueEquals(const EffectInstance* other) const {
    return other == this ||
           (other && mEffect == other->mEffect && mIsTransparent == other->mIsTransparent &&
            mIsTranslucent == other->mIsTranslucent && mIsInvisible == other->mIsInvisible &&
            SameValue(mValues, other->mValues) && SameValue(mOverrideState, other->mOverrideState));
}

AResourceCache* EffectInstance::Owner() const {
    const DevCacheManager* caches = DeviceCaches();
    return caches ? &caches->EffectInsts() : nullptr;
}

// The name is fixed while the instance is in a cache.
void EffectInstance::Name(UString* name) {
    if (CacheIndex() == kNotCached) {
        mName = name;
    }
}

std::uint64_t EffectInstance::SizeInMemory(EMemoryScope scope) const {
    return sizeof(EffectInstance) + (mValues ? mValues->SizeInMemory(scope) : 0) +
           (mOverrideState ? mOverrideState->SizeInMemory(scope) : 0);
}

IRenderEffect* EffectInstance::EffectFromCache(AVirtualDevice& cacheOwner, AVirtualDevice& device) const {
    return cacheOwner.Caches().Effects().Acquire(mEffect, &device);
}

// Looks in the cache of the instance's own device for the effect to use on `device`.
IRenderEffect* EffectInstance::GetContextEffect(AVirtualDevice& device) const {
    return EffectFromCache(*VirtualDevice(), device);
}

int EffectInstance::TextureCount() const {
    return mEffect ? mEffect->TextureCount() : 0;
}

TextureInstance* EffectInstance::Texture(int texture) const {
    return mEffect ? mValues->AsTexture(mEffect->TextureIndex(texture)) : nullptr;
}

// Needs an instance with an effect, unlike TextureCount.
AVertexFormat& EffectInstance::RequiredVertexFormat(ShaderStageSet* stages) const {
    return mEffect->RequiredVertexFormat(this, stages);
}

EPrimitiveType EffectInstance::RequiredPrimitiveType(EPrimitiveType type, ShaderStageSet* stages) const {
    return mEffect->RequiredPrimitiveType(type, stages);
}

void EffectInstance::Finish(AVirtualDevice& device) const {
    if (mOverrideState) {
        mOverrideState->Restore(device);
    }
}

// Created on first request; from then on Finish has a state to restore.
OverrideDeviceState& EffectInstance::OverrideState() {
    if (!mOverrideState) {
        mOverrideState = MakeUnique<OverrideDeviceState>();
    }
    return *mOverrideState;
}

// The variant may be this instance itself. That case is not counted, since a reference to itself
// would keep it alive for ever. The new reference is taken before the swap, so setting the same
// variant again never drops its last one.
void EffectInstance::InstancedEffectInst(EffectInstance* variant) {
    if (variant && variant != this) {
        variant->AddRef();
    }
    if (EffectInstance* old = mInstancedVariant.exchange(variant); old && old != this) {
        old->ReleaseRef();
    }
}

// Takes ownership of the data. Setting the pointer already held must not delete it.
void EffectInstance::EffectData(IEffectData* data) {
    if (IEffectData* old = mEffectData.exchange(data); old && old != data) {
        old->Delete();
    }
}

void EffectInstance::InitNestedEffectData(IRenderEffect&) const {
    if (!EffectData()) {
        const Threads::Lock lock(SyncRoot());
        // Checked again under the lock, since another thread may have stored the data in between.
        // The release order makes the finished object visible along with the pointer.
        if (!EffectData()) {
            mEffectData.store(new (std::nothrow) NestedEffectData, std::memory_order_release);
        }
    }
}

// Empties the data but keeps the object for further use.
void EffectInstance::ClearThreadSpecificInstances() {
    if (IEffectData* data = EffectData()) {
        data->Clear();
    }
}

Threads::Mutex& EffectInstance::SyncRoot() const {
    return sMutexes.MutexFor(this);
}

const EffectInstanceArray& EffectInstanceArray::Empty() {
    // Built on the first call, which the language makes thread-safe, and then shared by all
    // callers.
    static const EffectInstanceArray empty;
    return empty;
}

} // namespace Vyr::Devices
