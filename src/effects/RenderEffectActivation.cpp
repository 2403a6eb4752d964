// Decides, for every draw, which of an effect's parameters the device has to be sent again, and applies the
// drawn instance. It asks the draw context itself what changed and for the device, as the effects' view of it
// would cost a call through a thunk at each question.

#include "effects/parameters/SystemParameterRows.h"
#include "vyr/draw/DrawContext.h"
#include "vyr/effects/EffectDrawContext.h"
#include "vyr/effects/EffectInstance.h"
#include "vyr/effects/EffectScheme.h"
#include "vyr/effects/RenderEffect.h"
#include "vyr/effects/parameters/ParameterActivation.h"
#include "vyr/states/OverrideDeviceState.h"
#include "vyr/system/Sys.h"
#include "vyr/system/VirtualDevice.h"
#include "vyr/textures/Texture.h"

#include <algorithm>

namespace Vyr::Devices {
namespace {

void ActivateParameter(ADrawContext& context, const AParameter* parameter, const ParameterValues* values,
                       int index, IParameterActivationTarget* target) {
    if (const ParameterActivationFunction activate = parameter->ActivationFunction()) {
        activate(context, parameter, values, index, target);
    }
}

/// An instance parameter without an activation context has no binding in the compiled program.
void ActivateIfBound(ADrawContext& context, const AParameter& parameter, const ParameterValues& values,
                     int index, IParameterActivationTarget* target) {
    if (parameter.ActivationContext()) {
        ActivateParameter(context, &parameter, &values, index, target);
    }
}

/// Counts as a use of the texture, which brings it back when it was paged out. True when what the device was
/// given for `parameter` is then out of date: another raster, as when the instance was given one in place, or
/// the same loaded anew.
bool TouchTexture(const TextureInstance* instance, int lod, const AParameter& parameter, bool single) {
    IBaseRaster* raster = instance ? instance->TheTextureByLOD(lod) : nullptr;
    if (single && raster != parameter.TextureActivated()) {
        return true;
    }
    if (!raster || raster->BitmapType() != EBitmapType::Texture) {
        return false;
    }
    raster->DeviceObject(true, false, false);
    const auto* texture = InterfaceCast<ASimpleTexture>(raster);
    return texture &&
           (texture->GetLoadStamp() > parameter.GetTextureActivateStamp() || !texture->IsActivated());
}

/// A group that is due, whole.
[[gnu::noinline]] void ActivateGroup(ADrawContext& context, const AParameterSet& group,
                                     IParameterActivationTarget* target) {
    for (const AParameter* parameter : group) {
        ActivateParameter(context, parameter, nullptr, 0, target);
    }
}

} // namespace

[[gnu::always_inline]] inline void EffectInstance::UpdateEffect(ADrawContext& context,
                                                                IRenderEffect& effect) const {
    effect.Update(context, *this);
    // The stamp records a use; it is no part of the instance's value.
    const_cast<EffectInstance*>(this)->FrameStamp(Sys::FrameStamp());
}

void EffectInstance::Apply(ADrawContext& context) const {
    AVirtualDevice& device = context.VirtualDevice();
    if (IRenderEffect* effect = Effect(device)) {
        effect->ActiveInstance(this);
        if (mOverrideState) {
            mOverrideState->Resolve(device);
        }
        UpdateEffect(context, *effect);
    }
}

void EffectInstance::Update(ADrawContext& context) const {
    if (IRenderEffect* effect = Effect(context.VirtualDevice())) {
        UpdateEffect(context, *effect);
    }
}

[[gnu::always_inline]] inline bool ARenderEffect::ActivateItemRows(ADrawContext& context,
                                                                   IParameterActivationTarget* target) {
    const AParameterSet* group = ParametersItem();
    if (!group) {
        return false;
    }
    if (mItemRows.changes != AParameter::ActivationChanges()) {
        ReadItemRows(*group);
    }
    if (!mItemRows.fits) {
        for (const AParameter* parameter : *group) {
            ActivateParameter(context, parameter, nullptr, 0, target);
        }
        return true;
    }
    SendItemRows(context, target);
    return true;
}

[[gnu::always_inline]] inline void ARenderEffect::SendItemRows(ADrawContext& context,
                                                               IParameterActivationTarget* target) {
    for (int i = 0; i < mItemRows.count; ++i) {
        const ItemRows::Row& row = mItemRows.rows[static_cast<std::size_t>(i)];
        const AParameter* parameter = row.parameter;
        if (row.matrix != 0) {
            // The row's function sends the same matrix the same way.
            const auto matrix = static_cast<EItemMatrix>(row.matrix);
            target->ActivateMatrixElements(*parameter, ItemMatrix(std::as_const(context), matrix)->Data());
        } else {
            row.activate(context, parameter, nullptr, 0, target);
        }
    }
}

// The instance drawn last, by its place and serial, with its values as they were sent, in the same scene,
// locale and level of detail, on an effect without textures and without groups that are checked at every
// draw, whose item rows stand: then those rows are all that a draw has to send, as every other check would
// find nothing due. A group is never removed, and rows are read only from one, so rows that stand tell it.
[[gnu::always_inline]] inline bool ARenderEffect::SendsItemRowsAlone(ADrawContext& context,
                                                                     const EffectInstance& instance) const {
    constexpr unsigned kEveryDrawBits =
        GroupBit(EParameterActivationGroup::Lighting) | GroupBit(EParameterActivationGroup::LightingLocale) |
        GroupBit(EParameterActivationGroup::Clipping) | GroupBit(EParameterActivationGroup::AlphaTest);
    const ParameterValues& values = instance.Values();
    return mSent.anything && &instance == mSent.instance && instance.mSerial == mSent.instanceSerial &&
           !values.IsDirty() && values.Revision() == mSent.revision &&
           context.ActiveTextureLOD() == mSent.textureLOD && values.TextureLOD() == mSent.textureLOD &&
           (mGroupBits & kEveryDrawBits) == 0 && mTextureIndices.empty() &&
           mItemRows.changes == AParameter::ActivationChanges() && mItemRows.fits &&
           context.WorldLocale() == mSent.worldLocale &&
           context.VirtualDevice().SceneStamp() == mSent.sceneStamp;
}

// Flattened, so that the matrices' getters lie in its lines.
[[gnu::flatten]] bool ARenderEffect::ActivateParameters(ADrawContext& context, const EffectInstance& instance,
                                                        IParameterActivationTarget* target) {
    if (SendsItemRowsAlone(context, instance)) [[likely]] {
        SendItemRows(context, target);
        return true;
    }
    return ActivateDueParameters(context, instance, target);
}

[[gnu::noinline]] bool ARenderEffect::ActivateDueParameters(ADrawContext& context,
                                                            const EffectInstance& instance,
                                                            IParameterActivationTarget* target) {
    bool activated = ActivateSystemGroups(context, target);

    // The drawn instance's serial tells whether it is the one drawn last, without the watch on its life.
    const bool instanceChanged =
        !mSent.anything || &instance != mSent.instance || instance.mSerial != mSent.instanceSerial;
    activated |= ActivateInstanceValues(context, instance, instanceChanged, target);
    if (instanceChanged) {
        mSent.instance = &instance;
        mSent.instanceSerial = instance.mSerial;
        mSent.instanceLife = instance.mLife;
    } else if (!mTextureIndices.empty()) {
        RefreshTextures(context, instance.Values(), target);
    }

    mSent.anything = true;
    return activated;
}

// A steady draw sends the item's group alone: the checks of the others are made where they have a set.
[[gnu::always_inline]] inline bool ARenderEffect::ActivateSystemGroups(ADrawContext& context,
                                                                       IParameterActivationTarget* target) {
    constexpr unsigned kLightingBits =
        GroupBit(EParameterActivationGroup::Lighting) | GroupBit(EParameterActivationGroup::LightingLocale);
    constexpr unsigned kDrawStateBits =
        GroupBit(EParameterActivationGroup::Clipping) | GroupBit(EParameterActivationGroup::AlphaTest);

    const std::int64_t sceneStamp = context.VirtualDevice().SceneStamp();
    const ALocale* worldLocale = context.WorldLocale();
    const bool newScene = std::exchange(mSent.sceneStamp, sceneStamp) != sceneStamp || !mSent.anything;
    const bool newLocale = std::exchange(mSent.worldLocale, worldLocale) != worldLocale;
    bool activated = false;
    if (newScene || newLocale || (mGroupBits & kLightingBits) != 0) [[unlikely]] {
        activated = ActivateFrameGroups(context, target, newScene, newLocale);
    }
    activated |= ActivateItemRows(context, target);
    if ((mGroupBits & kDrawStateBits) != 0) [[unlikely]] {
        activated |= ActivateDrawStateGroups(context, target);
    }
    return activated;
}

[[gnu::noinline]] bool ARenderEffect::ActivateFrameGroups(ADrawContext& context,
                                                          IParameterActivationTarget* target, bool newScene,
                                                          bool newLocale) {
    bool activated = false;
    const auto activateIf = [&](bool due, const AParameterSet* group) {
        if (due && group) {
            ActivateGroup(context, *group, target);
            activated = true;
        }
    };
    activateIf(newScene, ParametersFrame());
    activateIf(newScene || newLocale, ParametersFrameLocale());

    const bool newLighting = (ParametersLighting() || ParametersLightingLocale()) && LightingChanged(context);
    activateIf(newScene || newLighting || newLocale, ParametersLightingLocale());
    activateIf(newScene || newLighting, ParametersLighting());
    return activated;
}

[[gnu::noinline]] bool ARenderEffect::ActivateDrawStateGroups(ADrawContext& context,
                                                              IParameterActivationTarget* target) {
    bool activated = false;
    const auto activateIf = [&](bool due, const AParameterSet* group) {
        if (due && group) {
            ActivateGroup(context, *group, target);
            activated = true;
        }
    };
    activateIf(ParametersClipping() && ClippingDue(context), ParametersClipping());
    activateIf(ParametersAlphaTest() && AlphaTestDue(context), ParametersAlphaTest());
    return activated;
}

void ARenderEffect::ReadItemRows(const AParameterSet& group) {
    // Read first: a change while the rows are read leaves them out of date at the next draw.
    mItemRows.changes = AParameter::ActivationChanges();
    mItemRows.count = 0;
    mItemRows.fits = group.Count() <= ItemRows::kCapacity;
    if (!mItemRows.fits) {
        return;
    }
    for (const AParameter* parameter : group) {
        if (const ParameterActivationFunction activate = parameter->ActivationFunction()) {
            mItemRows.rows[static_cast<std::size_t>(mItemRows.count++)] = {
                activate, parameter, static_cast<std::uint8_t>(ItemMatrixOf(activate))};
        }
    }
}

bool ARenderEffect::LightingChanged(ADrawContext& context) {
    const IEffectScheme& scheme = context.EffectScheme();
    const LightSet* lights = scheme.ActivateLightSet();
    const bool changed = &scheme != mSent.scheme || lights != mSent.lightSet;
    mSent.scheme = &scheme;
    mSent.lightSet = lights;
    return changed;
}

bool ARenderEffect::ClippingDue(ADrawContext& context) {
    const bool clipping = context.ClippingPlanes() != nullptr;
    return std::exchange(mSent.clipping, clipping) || clipping || !mSent.anything;
}

bool ARenderEffect::AlphaTestDue(ADrawContext& context) {
    const AlphaTest now{context.AlphaTestEnabled(), context.AlphaTestFunction(),
                        context.AlphaTestReference()};
    const AlphaTest& sent = mSent.alphaTest;
    const bool due = !mSent.anything || now.enabled != sent.enabled ||
                     (now.enabled && (now.function != sent.function || now.reference != sent.reference));
    if (due) {
        mSent.alphaTest = now;
    }
    return due;
}

// The instance may be that of this effect's equivalent on another device. Its values then go through this
// effect's parameters, which know this device's bindings, and its dirty marks are left to its own effect.
[[gnu::always_inline]] inline bool ARenderEffect::ActivateInstanceValues(ADrawContext& context,
                                                                         const EffectInstance& instance,
                                                                         bool all,
                                                                         IParameterActivationTarget* target) {
    ParameterValues& values = instance.Values();
    const int lod = context.ActiveTextureLOD();
    const bool lodChanged = std::exchange(mSent.textureLOD, lod) != lod;
    if (lod != values.TextureLOD()) {
        values.TextureLOD(lod);
    }

    const bool ownInstance = instance.Effect() == this;
    const bool revised = std::exchange(mSent.revision, values.Revision()) != values.Revision();
    const bool dirty = ownInstance && values.IsDirty();
    all |= !ownInstance && revised;
    if (!all && !dirty && !lodChanged) {
        return false;
    }

    if (all) {
        SendAllValues(context, values, target);
    } else {
        for (int i = 0, count = std::min(values.Count(), mParameters->Count()); i < count; ++i) {
            const AParameter& parameter = *(*mParameters)[i];
            if ((dirty && values.IsDirty(i)) || (lodChanged && parameter.IsTextureType())) {
                ActivateIfBound(context, parameter, values, i, target);
            }
        }
    }
    if (dirty) {
        values.ClearDirty();
    }
    return true;
}

void ARenderEffect::SendAllValues(ADrawContext& context, const ParameterValues& values,
                                  IParameterActivationTarget* target) {
    if (mInstanceRowsChanges != AParameter::ActivationChanges()) {
        // Read first: a change while the rows are read leaves them out of date at the next draw.
        mInstanceRowsChanges = AParameter::ActivationChanges();
        mInstanceRows.clear();
        for (int i = 0; i < mParameters->Count(); ++i) {
            const AParameter& parameter = *(*mParameters)[i];
            if (const ParameterActivationFunction activate = parameter.ActivationFunction();
                activate && parameter.ActivationContext()) {
                mInstanceRows.push_back({activate, &parameter, i});
            }
        }
    }
    for (const InstanceRow& row : mInstanceRows) {
        if (row.index >= values.Count()) {
            break;
        }
        const AParameter* parameter = row.parameter;
        row.activate(context, parameter, &values, row.index, target);
    }
}

void ARenderEffect::RefreshTextures(ADrawContext& context, const ParameterValues& values,
                                    IParameterActivationTarget* target) {
    for (const int index : mTextureIndices) {
        const AParameter& parameter = *(*mParameters)[index];
        const int entries = std::min(parameter.CellArraySize(), MAX_TEXTURE_ARRAY_ENTRIES);
        bool stale =
            entries == 0 && TouchTexture(values.AsTexture(index), values.TextureLOD(), parameter, true);
        for (int entry = 0; entry < entries; ++entry) {
            stale |= TouchTexture(values.AsTextureInstanceArray(index, entry), values.TextureLOD(), parameter,
                                  false);
        }
        if (stale) {
            ActivateIfBound(context, parameter, values, index, target);
        }
    }
}

} // namespace Vyr::Devices
