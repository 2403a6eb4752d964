// The road from a Marvane material to an instance: the effect that the device's cache keeps for the
// material's key, made on a miss from the material's graphs, and a new instance with the material's values.

#include "materials/CachedEffects.h"
#include "vyr/effects/EffectKeys.h"
#include "vyr/effects/parameters/ParameterValues.h"
#include "vyr/fragments/Fragment.h"
#include "vyr/materials/MarvaneMaterial.h"
#include "vyr/materials/MarvaneMaterialEffect.h"
#include "vyr/materials/MarvaneNames.h"
#include "vyr/materials/MaterialSources.h"
#include "vyr/objects/ClassFactory.h"
#include "vyr/objects/ObjModel.h"
#include "vyr/states/DeviceState.h"
#include "vyr/states/OverrideDeviceState.h"
#include "vyr/system/ShadingTarget.h"
#include "vyr/system/VirtualDevice.h"
#include "vyr/system/caches/CacheManager.h"
#include "vyr/system/caches/EffectCache.h"

namespace Vyr::Devices {

namespace {

/// The slots' fragments, each with the reference that the graph builder gave it.
struct HeldSlots {
    ~HeldSlots() {
        for (AFragment* fragment : slots) {
            if (fragment) {
                fragment->ReleaseRef();
            }
        }
    }
    AFragment* operator[](EMarvaneSlot slot) const { return slots[static_cast<int>(slot)]; }

    MarvaneGraphSlots slots{};
};

/// Whether the device's language has a text for the tiling fragments; the tiling map stands for all nine.
bool HasTilingTexts(AVirtualDevice& device) {
    const ShadingTarget target = ShadingTarget::Of(device.ClassName());
    const AutoPtr<ShadeFragment> map = ObjModel::Factory().CreateAs<ShadeFragment>(MarvaneNames().TilingMap);
    return map && map->Implementation(VYR_NAME(L"VyrRenderer"), target.language, target.languageVersion,
                                      map->ActiveVersion()) != nullptr;
}

} // namespace

EffectInstance* MarvaneMaterial::ToEffectInstance(AVirtualDevice& device) {
    const bool leaveOut = mTiled && !HasTilingTexts(device);
    if (leaveOut != mTilingLeftOut) {
        mTilingLeftOut = leaveOut;
        MarkDirty();
        // Said when the tiling is first left out, not at each conversion, which a host may make every frame.
        if (leaveOut) {
            ObjModel::Warning(
                L"Marvane material: this device has no tiling fragments; the material is "
                L"converted without its tiling.");
        }
    }
    return MarvaneMaterialBase::ToEffectInstance(device);
}

EffectInstance* MarvaneMaterialBase::ToEffectInstance(AVirtualDevice& device) {
    const auto prepare = [&] {
        UpdateComputeFlags();
        return CreateKey();
    };
    const auto newInstance = [&](IRenderEffect& effect) { return NewInstance(effect); };
    // Held, so that the effect stays while the material may reuse it.
    const auto build = [&](UString* key) {
        AutoPtr<MarvaneMaterialEffect> effect;
        // Fragments that no graph took go when the build ends.
        const MarvaneGraphScope scope;
        HeldSlots s;
        if (!CreateGraphs(s.slots, key)) {
            return effect;
        }
        effect = new MarvaneMaterialEffect(device);
        effect->Name(key);
        using S = EMarvaneSlot;
        effect->Initialize(s[S::Shader], s[S::Normal], s[S::Normal2], nullptr, nullptr, s[S::Gloss],
                           s[S::Gloss2], s[S::RotationAngle], s[S::RotationAngle2], s[S::Reflectance],
                           s[S::Reflectance2], s[S::Roughness], s[S::Roughness2], s[S::Anisotropy],
                           s[S::Anisotropy2]);
        return effect;
    };
    return InstanceThroughCache(device, !mDirty, mCachedDevice, mCachedEffect, prepare, build, newInstance);
}

EffectInstance* MarvaneMaterial::NewInstance(IRenderEffect& effect) {
    EffectInstance* instance = effect.NewInstance();
    if (!instance) {
        return nullptr;
    }
    WriteValues(instance->Values().Parameters(), instance->Values());
    if (auto* marvane = dynamic_cast<MarvaneMaterialEffectInstance*>(instance)) {
        if (mType == Opaque) {
            marvane->DiffuseSource(mOpaqueDiffuse);
        } else if (mType == Layered) {
            marvane->DiffuseSource(mTopDiffuse);
        }
    }
    if (mType == Glazing) {
        const AutoPtr<ARasterizerState> culling = new ARasterizerState(effect.VirtualDevice());
        culling->CullMode(mBackfaceCulling ? ECull::Back : ECull::None, true);
        instance->OverrideState().RasterizerState(culling);
    }
    return instance;
}

} // namespace Vyr::Devices
