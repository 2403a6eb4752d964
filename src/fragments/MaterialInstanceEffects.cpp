// The material's compiled effects: how it asks the effect cache for them and hands them its values.
// An effect asked for under a scheme that traces cones takes the setting's stages, and so reaches up to the
// lights.

#include "vyr/draw/DrawContext.h"
#include "vyr/effects/RenderEffect.h"
#include "vyr/fragments/EffectEx.h"
#include "vyr/fragments/Fragment.h"
#include "vyr/fragments/FragmentEffect.h"
#include "vyr/fragments/GraphicScheme.h"
#include "vyr/fragments/MaterialInstance.h"
#include "vyr/fragments/ShaderStageSet.h"
#include "vyr/lights/VoxelConeTracingSetting.h"
#include "vyr/system/DeviceCaps.h"
#include "vyr/system/VirtualDevice.h"
#include "vyr/system/caches/CacheManager.h"
#include "vyr/system/caches/EffectCache.h"

#include <atomic>
#include <mutex>

namespace Vyr::Devices {
namespace {

// One scheme for the whole process, whichever device asks first. The pointer accounts for one
// reference, taken when the scheme is made and given back by `ClearEmptyGraphicScheme`; the mutex
// is needed only for making it.
std::atomic<GraphicScheme*> gEmptyScheme{nullptr};
std::mutex gEmptySchemeMutex;

} // namespace

GraphicScheme& MaterialInstance::EmptyGraphicScheme(AVirtualDevice& device) {
    if (GraphicScheme* scheme = gEmptyScheme.load(std::memory_order_acquire)) {
        return *scheme;
    }
    const std::lock_guard lock(gEmptySchemeMutex);
    // A second look under the lock: another thread may have stored a scheme since the first load,
    // and without this check a second one would replace it and leave its reference unreleased.
    GraphicScheme* scheme = gEmptyScheme.load(std::memory_order_acquire);
    if (!scheme) {
        scheme = new GraphicScheme;
        scheme->AddRef();
        // Not even an ambient shader.
        scheme->RemoveAllInstances();
        // The keys are brought up to date before the release store, so a thread that picks up the
        // pointer without the lock sees a finished scheme.
        scheme->UpdateCompositeKey(device.SceneStamp());
        scheme->UpdateActivateCompositeKey(device.SceneStamp());
        gEmptyScheme.store(scheme, std::memory_order_release);
    }
    return *scheme;
}

void MaterialInstance::ClearEmptyGraphicScheme() {
    // The exchange lets just one caller obtain the pointer and release it. `EmptyGraphicScheme`
    // hands out plain references that hold no count, so none of them may still be in use here.
    if (GraphicScheme* scheme = gEmptyScheme.exchange(nullptr, std::memory_order_acq_rel)) {
        scheme->ReleaseRef();
    }
}

IRenderEffect* MaterialInstance::CreateEffect(AVirtualDevice& device, GraphicScheme* scheme,
                                              ShaderStageSet* stageSet,
                                              const AFragmentEffectInstance& instance) {
    // The setting is taken from the scheme the caller passed, before the empty scheme replaces a
    // null one; without a scheme the stage set goes on unchanged. The result is null when the
    // device has no caches.
    if (VoxelConeTracingSetting* coneTracing = scheme ? scheme->VoxelConeTracing() : nullptr) {
        stageSet = coneTracing->ApplyShaderStageSet(stageSet);
    }
    if (!scheme) {
        scheme = &EmptyGraphicScheme(device);
    }
    return device.HasCaches() ? device.Caches().Effects().Acquire(this, instance, scheme, stageSet, &device)
                              : nullptr;
}

// Scheme key `A` and stage key `B` give `A_B`; without a stage key the scheme key is returned as
// it is. The cache remembers just the last pair and compares it by pointer, so a material drawn
// alternately under two pairs joins them anew each time.
UString* MaterialInstance::SchemeKeyFor(UString* schemeKey, const ShaderStageSet* stageSet) {
    UString* stageKey = stageSet ? stageSet->CompositeKey() : nullptr;
    if (!stageKey || ViewOf(stageKey).empty()) {
        return schemeKey;
    }
    // Joined once for each pair, so that a steady draw interns nothing.
    {
        const Threads::Lock lock(mSchemeKeyTurn);
        if (mSchemeKeyCache.schemeKey == schemeKey && mSchemeKeyCache.stageKey == stageKey) {
            return mSchemeKeyCache.joined;
        }
    }
    // Joining happens outside the lock. Two threads that miss together intern the same text, and
    // the later one merely decides which pair the cache keeps.
    UString* joined = Intern(KString().Add(schemeKey, '_', stageKey).View());
    const Threads::Lock lock(mSchemeKeyTurn);
    mSchemeKeyCache = {schemeKey, stageKey, joined};
    return joined;
}

// Returns true when the effect was set up anew and false when the one passed in still fits both
// keys. A null `effect` is filled in here.
bool MaterialInstance::CreateEffectAndMaps(ADrawContext& context, AutoPtr<EffectEx>& effect,
                                           const AFragmentEffectInstance& instance) {
    AVirtualDevice& device = context.VirtualDevice();
    const std::int64_t stamp = device.SceneStamp();
    GraphicScheme& scheme = context.ActiveGraphicScheme();
    ShaderStageSet* stageSet = context.LocalShaderStageSet();
    // Both keys must be refreshed for this stamp before `SchemeKeyFor` reads them, or the
    // comparison below could accept an effect made for an earlier state.
    scheme.UpdateActivateCompositeKey(stamp);
    if (stageSet) {
        stageSet->UpdateCompositeKey(stamp);
    }
    const ADeviceCaps* caps = device.Caps();
    // Done ahead of the early return, so that the planes reach the device even when the effect is
    // kept.
    if (caps && caps->ClipPlanesOnDevice() && context.ClippingPlanes()) {
        device.SetClipPlanes(context.ClippingPlanesInWorldLocale(), context);
    }
    UString* schemeKey = SchemeKeyFor(scheme.ActivateCompositeKey(), stageSet);
    UString* effectKey = instance.Key(stamp, *this, &device);
    if (effect && effect->SchemeKey() == schemeKey && effect->MaterialKey() == effectKey) {
        return false;
    }
    if (!effect) {
        effect = new EffectEx(&device);
    }
    IRenderEffect* compiled = CreateEffect(device, &scheme, stageSet, instance);
    // The keys are stored even if no effect was obtained, so further calls with the same keys
    // return false without asking the cache again.
    effect->RenderEffect(compiled ? compiled->NewInstance() : nullptr);
    effect->MaterialKey(effectKey);
    effect->SchemeKey(schemeKey);
    if (compiled) {
        UString* name = Name();
        for (AFragment* fragment : FragmentsInNameOrder()) {
            if (fragment) {
                effect->DefineCBs(this, name, *fragment, fragment->Name(), 0);
            }
        }
        scheme.DefineCBs(effect);
    }
    return true;
}

void MaterialInstance::Activate(ADrawContext& context, EffectEx* effect, const ParameterValues& values,
                                bool force) {
    // The material's values go in before the scheme and the effect are activated. `effect` is used
    // unchecked and must not be null.
    effect->UpdateCBs(context, this, Name(), &values, force);
    ActivateScheme(context, effect, force);
}

// Separate from `Activate`, so that a caller can switch the scheme and effect on without updating
// the material's own values.
void MaterialInstance::ActivateScheme(ADrawContext& context, EffectEx* effect, bool force) {
    context.ActiveGraphicScheme().Activate(context, effect, force);
    effect->Activate(context);
}

} // namespace Vyr::Devices
