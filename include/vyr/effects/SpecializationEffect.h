#pragma once

#include "vyr/effects/EffectInstance.h"
#include "vyr/effects/RenderEffect.h"
#include "vyr/effects/SpecializedEffectTable.h"

namespace Vyr::Devices {

/// An instance that remembers the key of the variant it was drawn with last.
class VYR_DEVICES_API ASpecializationEffectInstance : public EffectInstance {
public:
    ASpecializationEffectInstance(IRenderEffect& effect, unsigned id) : EffectInstance(effect, id) {}
    ASpecializationEffectInstance(const ASpecializationEffectInstance& other)
        : EffectInstance(other), mLastKey(other.LastKey()) {}
    ASpecializationEffectInstance& operator=(const ASpecializationEffectInstance& other);
    IClone* Clone() const override;

    std::int64_t LastKey() const { return mLastKey.load(std::memory_order_relaxed); }

private:
    friend class ASpecializationEffect;

    mutable std::atomic<std::int64_t> mLastKey = 0;
    /// The parameters' value changes when the values were last translated whole. Threads that draw the
    /// instance at once all read it, as they do the key.
    mutable std::atomic<std::uint64_t> mValueChanges = 0;
};

/// One shading program with preprocessor switches, which draws through a variant compiled for the switches
/// in use.
///
/// A subclass's constructor calls `InitializeSpecializationTable` and declares its parameters. Its `Update`
/// computes the instance's key, calls `UpdateSpecialization`, and then updates the current variant's effect
/// with the instance that it was handed.
class VYR_DEVICES_API ASpecializationEffect : public ARenderEffect {
public:
    ~ASpecializationEffect() override;

    void Activate(ADrawContext& context, bool nested) override;
    void Restore(ADrawContext& context, bool nested) override;
    void Terminate() override;
    /// The current variant's; 0 without one.
    int GetPassCount(ADrawContext& context) const override;
    void ActivatePass(ADrawContext& context, int pass) override;
    /// Stands for the current variant, when there is one.
    std::uint64_t SortKey() const override;

protected:
    explicit ASpecializationEffect(AVirtualDevice& device);

    /// The arguments are those of `SpecializedEffectTable`'s constructors.
    void InitializeSpecializationTable(const ShaderSource* sources, int sourceCount, const KStringA* macros,
                                       int macroCount, UString* const* semantics, int semanticCount);
    void InitializeSpecializationTable(const char* text, int length, const KStringA* macros, int macroCount,
                                       UString* const* semantics, int semanticCount, UStringA* name);
    SpecializedEffectTable& Table() const { return *mTable; }
    ShaderSource* GetShaderSource() const { return mTable->GetShaderSource(); }
    /// The variant of the last update; null before the first and after one that failed.
    const SpecializedEffect* CurrentVariant() const { return mCurrentVariant; }

    /// Makes the variant for `key` current and active, and hands out the calling thread's instance of it
    /// with the values of `instance`. False, with a warning, when the variant does not compile.
    bool UpdateSpecialization(AutoPtr<EffectInstance>& variantInstance, ADrawContext& context,
                              const ASpecializationEffectInstance& instance, std::int64_t key,
                              std::int64_t sourceMask, MacroDefinitionList* definitions);
    /// The formats of the variant for `key`, compiled if need be; the default format when that fails.
    AVertexFormat& RequiredVertexFormatForKey(std::int64_t key, std::int64_t sourceMask,
                                              MacroDefinitionList* definitions);
    AVertexFormat& StreamOutFormatForKey(std::int64_t key, std::int64_t sourceMask,
                                         MacroDefinitionList* definitions);

    /// For subclasses, while they assemble their shader text.
    Threads::Mutex mEffectMutex;

private:
    /// Copies values from `source` into the current variant's `target`, by the variant's parameter indices:
    /// `all` of them, or else those that are dirty.
    virtual void TranslateValues(ADrawContext& context, const EffectInstance& source, EffectInstance& target,
                                 bool all) = 0;

    bool IsCurrent(std::int64_t key, const MacroDefinitionList* definitions) const;
    IRenderEffect* CurrentEffect() const { return mCurrentVariant ? mCurrentVariant->Effect() : nullptr; }
    IRenderEffect* EffectForKey(std::int64_t key, std::int64_t sourceMask, MacroDefinitionList* definitions);

    std::unique_ptr<SpecializedEffectTable> mTable;
    const SpecializedEffect* mCurrentVariant = nullptr;
};

/// The base of the uber material.
class VYR_DEVICES_API UberEffect : public ASpecializationEffect {
public:
    VYR_INTERFACE(UberEffect, ASpecializationEffect, L"Vyr.Devices.UberEffect")

protected:
    using ASpecializationEffect::ASpecializationEffect;
};

class VYR_DEVICES_API UberEffectInstance : public ASpecializationEffectInstance {
public:
    VYR_INTERFACE(UberEffectInstance, ASpecializationEffectInstance, L"Vyr.Devices.UberEffectInstance")

    using ASpecializationEffectInstance::ASpecializationEffectInstance;
    IClone* Clone() const override;
};

} // namespace Vyr::Devices
