#pragma once

#include "vyr/effects/ShaderMacros.h"
#include "vyr/effects/ShaderSource.h"
#include "vyr/objects/Threads.h"

#include <atomic>
#include <cstdint>
#include <span>
#include <vector>

namespace Vyr::Devices {

class AVirtualDevice;
class IRenderEffect;

/// One compiled variant of a specialisation effect.
class VYR_DEVICES_API SpecializedEffect {
public:
    SpecializedEffect(std::int64_t key, MacroDefinitionList* definitions, IRenderEffect* effect);
    SpecializedEffect(const SpecializedEffect& other);
    SpecializedEffect& operator=(const SpecializedEffect& other);
    ~SpecializedEffect();

    std::int64_t Key() const { return mKey; }
    /// Null for a variant that was made without definitions.
    MacroDefinitionList* DefinitionList() const { return mDefinitions; }
    IRenderEffect* Effect() const { return mEffect; }

    /// For each of the table's semantics, the index of that parameter in the variant, or -1; null until set.
    const int* ParameterIndices() const { return mIndices.empty() ? nullptr : mIndices.data(); }
    void SetIndices(std::vector<int> indices) { mIndices = std::move(indices); }
    /// True for the first caller only, who then sets the indices.
    bool IndicesCanBeSet() { return !mIndicesClaimed.exchange(true); }

private:
    std::int64_t mKey;
    AutoPtr<MacroDefinitionList> mDefinitions;
    AutoPtr<IRenderEffect> mEffect;
    std::vector<int> mIndices;
    std::atomic<bool> mIndicesClaimed = false;
};

/// Compiles one source, on demand and once each, for the combinations of its macros that are asked for. The
/// list is the variants in the order of their making; they live as long as the table.
///
/// Bit i of a key defines macro i. The arrays of macro names and semantics are not copied.
class VYR_DEVICES_API SpecializedEffectTable : public _ArrayList<SpecializedEffect*, NoLifetime> {
public:
    SpecializedEffectTable(AVirtualDevice& device, const ShaderSource* sources, int sourceCount,
                           const KStringA* macros, int macroCount, UString* const* semantics,
                           int semanticCount);
    /// For one text that is a whole effect. The text is not copied.
    SpecializedEffectTable(AVirtualDevice& device, const char* text, int length, const KStringA* macros,
                           int macroCount, UString* const* semantics, int semanticCount, UStringA* name);
    SpecializedEffectTable(const SpecializedEffectTable&) = delete;
    SpecializedEffectTable& operator=(const SpecializedEffectTable&) = delete;
    ~SpecializedEffectTable() override;

    /// The variant, with its parameter indices set; null when it does not compile. With three or more source
    /// records, bit i of `sourceMask` selects record i. `definitions` may be null, and is held. Any thread.
    const SpecializedEffect* GetSpecializedEffect(std::int64_t key, std::int64_t sourceMask,
                                                  MacroDefinitionList* definitions);
    /// Looks the table's semantics up among the variant's parameters.
    void SetIndices(SpecializedEffect* variant) const;

    ShaderSource* GetShaderSource() { return mSources.data(); }
    const KStringA* GetMacros(int& count) const;
    UString* const* GetSemantics(int& count) const;

private:
    const SpecializedEffect* Find(std::int64_t key, const MacroDefinitionList* definitions, int first) const;
    IRenderEffect* Compile(std::int64_t key, std::int64_t sourceMask, const MacroDefinitionList* definitions);

    AutoPtr<AVirtualDevice> mDevice;
    std::vector<ShaderSource> mSources;
    std::span<const KStringA> mMacros;
    std::span<UString* const> mSemantics;
    Threads::ReadWriteSpinMutex mLock;
};

} // namespace Vyr::Devices
