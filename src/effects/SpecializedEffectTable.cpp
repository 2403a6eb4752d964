/*
 * Holds the compiled variants of one effect and compiles a missing one on demand. A variant is
 * identified by its key and its macro definitions; the source mask is used when compiling but is
 * not compared. Lookups share a lock, while compiling and adding take it exclusively. The table
 * owns its variants, so the pointers it hands out last as long as the table does.
 */
#include "vyr/effects/SpecializedEffectTable.h"

#include "foundation/NewOrNull.h"
#include "vyr/effects/RenderEffect.h"
#include "vyr/foundation/Ranges.h"
#include "vyr/system/VirtualDevice.h"
#include "vyr/system/caches/CacheManager.h"
#include "vyr/system/caches/EffectCache.h"

#include <mutex>
#include <shared_mutex>

namespace Vyr::Devices {
namespace {

/// With fewer source records than this, all of them are always compiled.
constexpr std::size_t kFewestSelectableSources = 3;

// The remainder keeps the shift below 64, as a wider one is undefined, and the unsigned shift lets
// position 63 reach the top bit.
constexpr std::int64_t BitOf(std::size_t position) {
    return static_cast<std::int64_t>(std::uint64_t{1} << (position % 64));
}

// Two null lists are equal, but a null list differs from an empty one.
bool SameDefinitions(const MacroDefinitionList* a, const MacroDefinitionList* b) {
    return a && b ? *a == *b : a == b;
}

} // namespace

SpecializedEffect::SpecializedEffect(std::int64_t key, MacroDefinitionList* definitions,
                                     IRenderEffect* effect)
    : mKey(key), mDefinitions(definitions), mEffect(effect) {}

SpecializedEffect::SpecializedEffect(const SpecializedEffect& other) {
    *this = other;
}

SpecializedEffect& SpecializedEffect::operator=(const SpecializedEffect& other) {
    mKey = other.mKey;
    mDefinitions = other.mDefinitions;
    mEffect = other.mEffect;
    mIndices = other.mIndices;
    // The flag is read with load() because it cannot be copied like the plain members.
    mIndicesClaimed = other.mIndicesClaimed.load();
    return *this;
}

SpecializedEffect::~SpecializedEffect() = default;

SpecializedEffectTable::SpecializedEffectTable(AVirtualDevice& device, const ShaderSource* sources,
                                               int sourceCount, const KStringA* macros, int macroCount,
                                               UString* const* semantics, int semanticCount)
    : mDevice(&device),
      mSources(sources, sources + sourceCount),
      mMacros(SpanOf(macros, macroCount)),
      mSemantics(SpanOf(semantics, semanticCount)) {}

SpecializedEffectTable::SpecializedEffectTable(AVirtualDevice& device, const char* text, int length,
                                               const KStringA* macros, int macroCount,
                                               UString* const* semantics, int semanticCount, UStringA* name)
    : SpecializedEffectTable(device, nullptr, 0, macros, macroCount, semantics, semanticCount) {
    // With this single record the table stays below kFewestSelectableSources, so the source mask
    // has no effect on an effect made from text.
    mSources.push_back({text, length, {}, name, EShaderSourceKind::Effect, ALL_SHADER_STAGES});
}

SpecializedEffectTable::~SpecializedEffectTable() {
    for (const SpecializedEffect* variant : *this) {
        delete variant;
    }
}

const KStringA* SpecializedEffectTable::GetMacros(int& count) const {
    count = static_cast<int>(mMacros.size());
    return mMacros.data();
}

UString* const* SpecializedEffectTable::GetSemantics(int& count) const {
    count = static_cast<int>(mSemantics.size());
    return mSemantics.data();
}

// Searches under the shared lock first, so that threads asking for existing variants do not wait
// for each other. Returns null when compiling or adding fails; nothing is stored then, and a later
// call tries again.
const SpecializedEffect* SpecializedEffectTable::GetSpecializedEffect(std::int64_t key,
                                                                      std::int64_t sourceMask,
                                                                      MacroDefinitionList* definitions) {
    int searched = 0;
    {
        const std::shared_lock reading(mLock);
        if (const SpecializedEffect* variant = Find(key, definitions, 0)) {
            return variant;
        }
        // Variants before this index have been compared already, so the second search need only
        // cover what other threads added between the two locks.
        searched = Count();
    }

    // Compiling under the lock is what has each key compiled once.
    const std::lock_guard writing(mLock);
    if (const SpecializedEffect* variant = Find(key, definitions, searched)) {
        return variant;
    }
    IRenderEffect* effect = Compile(key, sourceMask, definitions);
    if (!effect) {
        return nullptr;
    }
    auto variant = MakeUnique<SpecializedEffect>(key, definitions, effect);
    // Before any other thread can see the variant.
    if (variant->IndicesCanBeSet()) {
        SetIndices(variant.get());
    }
    // Ownership passes to the table only once Add has succeeded; otherwise `variant` deletes the
    // new object on return.
    return Add(variant.get()) ? variant.release() : nullptr;
}

const SpecializedEffect* SpecializedEffectTable::Find(std::int64_t key,
                                                      const MacroDefinitionList* definitions,
                                                      int first) const {
    for (int i = first; i < Count(); ++i) {
        const SpecializedEffect* variant = GetAt(i);
        if (variant->Key() == key && SameDefinitions(variant->DefinitionList(), definitions)) {
            return variant;
        }
    }
    return nullptr;
}

IRenderEffect* SpecializedEffectTable::Compile(std::int64_t key, std::int64_t sourceMask,
                                               const MacroDefinitionList* definitions) {
    std::vector<ShaderMacro> macros;
    // Bit i of the key stands for macro i. Key 101 in binary defines macros 0 and 2, each with its
    // entry from `definitions`, or with null where there is none.
    for (std::size_t i = 0; i < mMacros.size(); ++i) {
        if (key & BitOf(i)) {
            macros.push_back({&mMacros[i], definitions ? definitions->FindDefinition(BitOf(i)) : nullptr});
        }
    }
    std::vector<ShaderSource> sources;
    for (std::size_t i = 0; i < mSources.size(); ++i) {
        // With two records and mask 10 in binary both are compiled; with four records the same
        // mask selects only record 1.
        if (mSources.size() < kFewestSelectableSources || (sourceMask & BitOf(i))) {
            sources.push_back(mSources[i]);
        }
    }
    return mDevice->Caches().Effects().Acquire(sources.data(), static_cast<int>(sources.size()),
                                               macros.data(), static_cast<int>(macros.size()), key, mDevice);
}

// Keeps the order of mSemantics, so that position n in the result is the variant's parameter for
// semantic n. Callers use such positions as slots.
void SpecializedEffectTable::SetIndices(SpecializedEffect* variant) const {
    std::vector<int> indices;
    for (const UString* semantic : mSemantics) {
        indices.push_back(variant->Effect()->Parameters().IndexOfSemantic(semantic));
    }
    variant->SetIndices(std::move(indices));
}

} // namespace Vyr::Devices
