#include "fragments/SelectorTurns.h"
#include "vyr/buffers/VertexFormat.h"
#include "vyr/fragments/EffectEx.h"
#include "vyr/fragments/FragmentEffect.h"
#include "vyr/fragments/MaterialInstance.h"
#include "vyr/objects/math/Plane.h"
#include "vyr/system/DeviceCaps.h"
#include "vyr/system/VirtualDevice.h"

namespace Vyr::Devices {
namespace {

// Made when the library is loaded. Instances share its entries.
const Threads::MutexPool<Threads::SpinMutex> sKeyMutexes(3.468721f);

/// The material's own flag of that name. The search runs from the end, where the material puts its flags, so
/// that it reads no name of the fragments' inputs, which a compile on another thread may be renaming.
int FlagIndexOf(const AParameterSet& parameters, const UString* name) {
    for (int i = parameters.Count() - 1; i >= 0; --i) {
        if (parameters[i]->Name() == name) {
            return i;
        }
    }
    return -1;
}

int SelectorValue(const SelectParameter& selector, const ParameterValues& values) {
    return selector.index >= 0 ? values.AsInt(selector.index) : selector.input->AsInt();
}

} // namespace

std::shared_mutex& SelectorTurns() {
    static std::shared_mutex turns;
    return turns;
}

AFragmentEffectInstance::AFragmentEffectInstance(IRenderEffect& effect, unsigned id)
    : EffectInstance(effect, id) {}

AFragmentEffectInstance::AFragmentEffectInstance(const AFragmentEffectInstance& other)
    : EffectInstance(other),
      NetObjectCountImpl<AFragmentEffectInstance>(),
      mRequiredFormat(other.mRequiredFormat.Get()),
      mKey(other.mKey),
      mClipPlaneKey(other.mClipPlaneKey),
      mKeyStamp(other.mKeyStamp),
      mFormatDirty(true),
      mKeySource(other.mKeySource),
      mClipPlaneKeySource(other.mClipPlaneKeySource) {
    for (const auto& [device, record] : other.mEffects) {
        // A clone shares the source's compiled instance and has no bindings. Without its keys, the first
        // update on the device gives it an instance of its own and binds this instance's values to it.
        AutoPtr<EffectEx> clone = record->Clone();
        clone->MaterialKey(nullptr);
        clone->SchemeKey(nullptr);
        mEffects.Add(device, clone);
    }
}

AFragmentEffectInstance::~AFragmentEffectInstance() {
    mEffects.Clear();
    mRequiredFormat.Reset();
}

bool AFragmentEffectInstance::ClipPlanesInUse(const AVirtualDevice* device) {
    const ADeviceCaps* caps = device ? device->Caps() : nullptr;
    if (!caps || !caps->ClipPlanesOnDevice()) {
        return false;
    }
    const XPlaneSet<float>* planes = device->ClipPlanes();
    return planes && planes->Count() > 0;
}

Threads::SpinMutex& AFragmentEffectInstance::SpinLock() const {
    return sKeyMutexes.MutexFor(this);
}

UString* AFragmentEffectInstance::Key(std::int64_t stamp, MaterialInstance& material,
                                      AVirtualDevice* device) const {
    const bool clipPlanes = ClipPlanesInUse(device);
    KeySource source;
    {
        const Threads::Lock lock(SpinLock());
        if (Values().IsDirty() || mKeyStamp != stamp) {
            mKey = nullptr;
            mClipPlaneKey = nullptr;
        }
        if (UString* key = clipPlanes ? mClipPlaneKey : mKey) {
            return key;
        }
        // Moved, not copied, so that a new stamp over the same values allocates nothing.
        source = std::move(clipPlanes ? mClipPlaneKeySource : mKeySource);
    }
    // The selectors are read under their shared lock, which is taken outside the spin lock: a compile holds
    // it exclusively for long, and others that share this instance's pool entry would spin all that time.
    UString* const previous = source.key;
    {
        const std::shared_lock reading(SelectorTurns());
        if (!SourceMatches(source, material)) {
            RecordSource(source, material, GenerateKey(material, clipPlanes));
        }
    }
    const Threads::Lock lock(SpinLock());
    UString* const key = source.key;
    (clipPlanes ? mClipPlaneKey : mKey) = key;
    (clipPlanes ? mClipPlaneKeySource : mKeySource) = std::move(source);
    mKeyStamp = stamp;
    // The same values over a new stamp give the same key, which needs no new format.
    mFormatDirty = mFormatDirty || key != previous;
    return key;
}

UString* AFragmentEffectInstance::GenerateKey(MaterialInstance& material, bool clipPlanes) const {
    const AParameterSet& built = material.BuildParameters();
    UString* name = material.Name();
    KString text(name);
    const SelectParameterList& selectors = material.SelectParams();
    if (!selectors.IsEmpty()) {
        // The name stands twice: effects are cached under this text.
        text.Add(name);
        for (const SelectParameter& selector : selectors) {
            text.Add(L'_', SelectorValue(selector, Values()));
        }
    }
    if (Values().AsBool(FlagIndexOf(built, MaterialInstance::gInstancedFlag))) {
        text.Add(L"_instanced");
    }
    if (Values().AsBool(FlagIndexOf(built, MaterialInstance::gMultiDrawFlag))) {
        text.Add(L"_multidraw");
    }
    if (clipPlanes) {
        text.Add(L"_clippingPlane");
    }
    return Intern(text.View());
}

bool AFragmentEffectInstance::SourceMatches(const KeySource& source, MaterialInstance& material) const {
    const AParameterSet& built = material.BuildParameters();
    if (!source.key || source.material != material.Name()) {
        return false;
    }
    const SelectParameterList& selectors = material.SelectParams();
    if (std::ssize(source.selectors) != selectors.Count()) {
        return false;
    }
    for (int i = 0; i < selectors.Count(); ++i) {
        if (source.selectors[i] != SelectorValue(selectors[i], Values())) {
            return false;
        }
    }
    return source.instanced == Values().AsBool(FlagIndexOf(built, MaterialInstance::gInstancedFlag)) &&
           source.multiDraw == Values().AsBool(FlagIndexOf(built, MaterialInstance::gMultiDrawFlag));
}

void AFragmentEffectInstance::RecordSource(KeySource& source, MaterialInstance& material,
                                           UString* key) const {
    const AParameterSet& built = material.BuildParameters();
    source.material = material.Name();
    source.selectors.clear();
    for (const SelectParameter& selector : material.SelectParams()) {
        source.selectors.push_back(SelectorValue(selector, Values()));
    }
    source.instanced = Values().AsBool(FlagIndexOf(built, MaterialInstance::gInstancedFlag));
    source.multiDraw = Values().AsBool(FlagIndexOf(built, MaterialInstance::gMultiDrawFlag));
    source.key = key;
}

ReturnPtr<EffectEx> AFragmentEffectInstance::GetCachedEffect(AVirtualDevice* device) const {
    if (!device) {
        return nullptr;
    }
    const Threads::Lock lock(SpinLock());
    const AutoPtr<EffectEx>* record = mEffects.Find(static_cast<int>(device->ThreadID()));
    return record ? record->Get() : nullptr;
}

void AFragmentEffectInstance::SetCachedEffect(AVirtualDevice* device, AutoPtr<EffectEx>& record) const {
    if (device) {
        const Threads::Lock lock(SpinLock());
        mEffects.Add(static_cast<int>(device->ThreadID()), record);
        mEffectsRevision.fetch_add(1, std::memory_order_relaxed);
    }
}

void AFragmentEffectInstance::ClearCachedEffect(AVirtualDevice* device) {
    if (device) {
        const Threads::Lock lock(SpinLock());
        mEffects.Remove(static_cast<int>(device->ThreadID()));
        mEffectsRevision.fetch_add(1, std::memory_order_relaxed);
    }
}

int AFragmentEffectInstance::FlagIndex(UString* name) const {
    const IRenderEffect* effect = Effect();
    return effect ? FlagIndexOf(effect->Parameters(), name) : -1;
}

bool AFragmentEffectInstance::Flag(UString* name) const {
    const int index = FlagIndex(name);
    return index >= 0 && Values().AsBool(index);
}

bool AFragmentEffectInstance::Flag(UString* name, bool on) {
    const int index = FlagIndex(name);
    if (index < 0) {
        return false;
    }
    Values().AsBool(index, on);
    return true;
}

bool AFragmentEffectInstance::InstancedFlag(bool on) {
    return Flag(VYR_NAME(L"Instanced"), on);
}

bool AFragmentEffectInstance::InstancedFlag() const {
    return Flag(VYR_NAME(L"Instanced"));
}

bool AFragmentEffectInstance::MultiDrawFlag(bool on) {
    return Flag(VYR_NAME(L"MultiDraw"), on);
}

bool AFragmentEffectInstance::MultiDrawFlag() const {
    return Flag(VYR_NAME(L"MultiDraw"));
}

bool AFragmentEffectInstance::SupportsMultiDraw() const {
    return FlagIndex(VYR_NAME(L"MultiDraw")) >= 0;
}

} // namespace Vyr::Devices
