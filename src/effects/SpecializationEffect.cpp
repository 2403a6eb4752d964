/*
 * Runs an effect through variants of itself that are compiled for a key of macro bits.
 * UpdateSpecialization picks the variant from the table, activates it, and brings a nested
 * instance of that variant up to date with the values of the outer instance. The calls for passes,
 * restoring and termination are then forwarded to the current variant. Until a variant has been
 * chosen, and after a failed choice, there is none, and these calls fall back to the base class or
 * do nothing more.
 */
#include "vyr/effects/SpecializationEffect.h"

#include "foundation/NewOrNull.h"
#include "vyr/effects/EffectData.h"
#include "vyr/effects/EffectDrawContext.h"
#include "vyr/objects/ObjModel.h"

namespace Vyr::Devices {

ASpecializationEffectInstance& ASpecializationEffectInstance::operator=(
    const ASpecializationEffectInstance& other) {
    EffectInstance::operator=(other);
    mLastKey = other.LastKey();
    return *this;
}

IClone* ASpecializationEffectInstance::Clone() const {
    return new ASpecializationEffectInstance(*this);
}

IClone* UberEffectInstance::Clone() const {
    return new UberEffectInstance(*this);
}

ASpecializationEffect::ASpecializationEffect(AVirtualDevice& device) : ARenderEffect(device) {}

ASpecializationEffect::~ASpecializationEffect() {
    // The effect cache keeps the variant, which must not stay active for the next effect that shares it.
    if (IRenderEffect* variant = IsActive() ? CurrentEffect() : nullptr) {
        variant->Terminate();
    }
}

void ASpecializationEffect::InitializeSpecializationTable(const ShaderSource* sources, int sourceCount,
                                                          const KStringA* macros, int macroCount,
                                                          UString* const* semantics, int semanticCount) {
    // Cleared before the table is replaced, because the old table deletes its variants and the
    // pointer would dangle.
    mCurrentVariant = nullptr;
    mTable = MakeUnique<SpecializedEffectTable>(*VirtualDevice(), sources, sourceCount, macros, macroCount,
                                                semantics, semanticCount);
}

void ASpecializationEffect::InitializeSpecializationTable(const char* text, int length,
                                                          const KStringA* macros, int macroCount,
                                                          UString* const* semantics, int semanticCount,
                                                          UStringA* name) {
    mCurrentVariant = nullptr;
    mTable = MakeUnique<SpecializedEffectTable>(*VirtualDevice(), text, length, macros, macroCount, semantics,
                                                semanticCount, name);
}

// Activates no variant yet: which one is needed depends on the key, which is known only when
// UpdateSpecialization runs.
void ASpecializationEffect::Activate(ADrawContext& context, bool nested) {
    ARenderEffect::Activate(context, nested);
}

void ASpecializationEffect::Restore(ADrawContext& context, bool nested) {
    ARenderEffect::Activate(context, nested);
    if (IRenderEffect* variant = CurrentEffect()) {
        variant->Restore(context, true);
    }
}

void ASpecializationEffect::Terminate() {
    if (IRenderEffect* variant = CurrentEffect()) {
        variant->Terminate();
    }
    ARenderEffect::Terminate();
}

// Zero passes until a variant has been chosen.
int ASpecializationEffect::GetPassCount(ADrawContext& context) const {
    const IRenderEffect* variant = CurrentEffect();
    return variant ? variant->GetPassCount(context) : 0;
}

void ASpecializationEffect::ActivatePass(ADrawContext& context, int pass) {
    ARenderEffect::ActivatePass(context, pass);
    if (IRenderEffect* variant = CurrentEffect()) {
        variant->ActivatePass(context, pass);
    }
}

// Uses the address of the variant's effect, so that effects which share one cached variant get
// equal keys.
std::uint64_t ASpecializationEffect::SortKey() const {
    const IRenderEffect* variant = CurrentEffect();
    return variant ? reinterpret_cast<std::uintptr_t>(variant) : ARenderEffect::SortKey();
}

// Unlike the table's lookup, a request without definitions is content with a variant that has some.
bool ASpecializationEffect::IsCurrent(std::int64_t key, const MacroDefinitionList* definitions) const {
    if (!mCurrentVariant || mCurrentVariant->Key() != key) {
        return false;
    }
    const MacroDefinitionList* current = mCurrentVariant->DefinitionList();
    return !definitions || (current && *current == *definitions);
}

bool ASpecializationEffect::UpdateSpecialization(AutoPtr<EffectInstance>& variantInstance,
                                                 ADrawContext& context,
                                                 const ASpecializationEffectInstance& instance,
                                                 std::int64_t key, std::int64_t sourceMask,
                                                 MacroDefinitionList* definitions) {
    // The old variant is terminated before the lookup replaces the pointer, as it could not be
    // reached afterwards.
    if (!IsCurrent(key, definitions)) {
        if (IRenderEffect* previous = CurrentEffect()) {
            previous->Terminate();
        }
        mCurrentVariant = mTable->GetSpecializedEffect(key, sourceMask, definitions);
        // The current variant is now null, so the next call does not match in IsCurrent and tries
        // the table again. `variantInstance` is left untouched.
        if (!mCurrentVariant) {
            ObjModel::Warning(L"Failed to update effect.");
            return false;
        }
    }
    IRenderEffect& variant = *mCurrentVariant->Effect();
    // Done on every call, also when the variant stayed the same.
    variant.Activate(context, true);

    // Must come before EffectData() is dereferenced and cast to the nested type in the next step.
    instance.InitNestedEffectData(*this);
    auto& nested = static_cast<NestedEffectData&>(*instance.EffectData());
    // A new key means that the values were last translated for another variant, so the dirty marks
    // alone do not tell what has to be sent.
    bool translateAll = instance.LastKey() != key;
    if (translateAll) {
        instance.mLastKey.store(key, std::memory_order_relaxed);
    }
    const bool multiThread = EffectView(context).MultiThread();
    if (multiThread) {
        nested.TakeDirtyMarks(instance);
    }

    EffectInstance* local = nested.LocalInstance();
    // A local instance belongs to one variant's effect and its parameters. One made for another
    // variant is replaced, and the new one has received nothing yet, so everything is translated.
    if (!local || local->Effect() != &variant) {
        local = variant.NewInstance();
        nested.LocalInstance(local);
        translateAll = true;
    }
    translateAll |= multiThread && local->Values().IsDirty();
    // A value that the instance leaves to the effect may have changed in the effect's parameter.
    if (const std::uint64_t changes = AParameter::ValueChanges();
        instance.mValueChanges.load(std::memory_order_relaxed) != changes) [[unlikely]] {
        instance.mValueChanges.store(changes, std::memory_order_relaxed);
        translateAll = true;
    }
    variantInstance = local;

    ParameterValues& values = instance.Values();
    // The marks are cleared after the translation, because TranslateValues may still need them to
    // tell which values changed. Without a change and without a reason to translate all, the local
    // instance keeps what it has.
    if (translateAll || values.IsDirty()) {
        TranslateValues(context, instance, *local, translateAll);
        if (values.IsDirty()) {
            values.ClearDirty();
        }
    }
    return true;
}

// Leaves mCurrentVariant alone, so asking for a format neither switches nor terminates the variant
// in use. It can still compile a variant that the table does not have yet. Null when that fails.
IRenderEffect* ASpecializationEffect::EffectForKey(std::int64_t key, std::int64_t sourceMask,
                                                   MacroDefinitionList* definitions) {
    const SpecializedEffect* variant = IsCurrent(key, definitions)
                                           ? mCurrentVariant
                                           : mTable->GetSpecializedEffect(key, sourceMask, definitions);
    return variant ? variant->Effect() : nullptr;
}

AVertexFormat& ASpecializationEffect::RequiredVertexFormatForKey(std::int64_t key, std::int64_t sourceMask,
                                                                 MacroDefinitionList* definitions) {
    IRenderEffect* variant = EffectForKey(key, sourceMask, definitions);
    // A variant that cannot be compiled yields the default format, so the caller gets a valid
    // reference either way.
    return variant ? variant->RequiredVertexFormat(nullptr, nullptr) : DefaultVertexFormat();
}

AVertexFormat& ASpecializationEffect::StreamOutFormatForKey(std::int64_t key, std::int64_t sourceMask,
                                                            MacroDefinitionList* definitions) {
    IRenderEffect* variant = EffectForKey(key, sourceMask, definitions);
    return variant ? variant->StreamOutFormat(nullptr) : DefaultVertexFormat();
}

} // namespace Vyr::Devices
