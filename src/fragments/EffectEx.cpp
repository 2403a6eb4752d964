/*
 * Carries the parameter values of fragment instances into the values of a render effect.
 * `DefineCBs` must come first: it records, under a unique name, which parameter of an instance's
 * block feeds which parameter of the effect. `UpdateCBs` then copies along these bindings, using
 * remembered stamps, targets and locales to skip what is still current. The bindings are indices
 * into one particular effect, so setting another effect discards them.
 */
#include "vyr/fragments/EffectEx.h"

#include "fragments/SelectorTurns.h"
#include "fragments/UniformName.h"
#include "vyr/draw/DrawContext.h"
#include "vyr/effects/EffectInstance.h"
#include "vyr/effects/RenderEffect.h"
#include "vyr/effects/parameters/ParameterValues.h"
#include "vyr/fragments/Fragment.h"
#include "vyr/fragments/FragmentInstance.h"
#include "vyr/objects/math/Locale.h"
#include "vyr/system/VirtualDevice.h"

#include <algorithm>
#include <utility>

namespace Vyr::Devices {
namespace {

/// The way from the locale of an instance's values to the one in which the context draws.
struct LocaleChange {
    const ALocale* from;
    const ALocale* to;

    // Calculated in double precision and narrowed only at the end, so that large offsets between
    // locales do not lose digits midway.
    vec3<float> operator()(const vec3<float>& position) const {
        return vec3<float>(ALocaleStrategy::TransformPoint(vec3<double>(position), from, to));
    }

    mat4<float> operator()(const mat4<float>& matrix) const {
        return ALocaleStrategy::CalculateViewTransform(to, matrix, from).ToMat4<float>();
    }
};

template <class Value>
void StoreConverted(const AParameter& source, LocaleChange convert, ParameterValues& target, int index) {
    const int count = source.CellArraySize();
    // A count of 0 marks a single value. An array without elements stores nothing, and the target
    // keeps what it had.
    if (count == 0) {
        target.Value(index, convert(source.Value<Value>()));
    } else if (const Value* elements = source.Array<Value>()) {
        std::vector<Value> converted(static_cast<std::size_t>(count));
        std::transform(elements, elements + count, converted.begin(), convert);
        target.Array(index, converted.data(), count);
    }
}

/// False, with nothing stored, for a parameter that does not depend on a locale.
bool StoreIfLocaleDependent(const AParameter& source, LocaleChange change, ParameterValues& target,
                            int index) {
    if (!source.IsLocaleDependent()) {
        return false;
    }
    // Types other than positions and matrices have no conversion here; they answer false, and the
    // caller treats them like parameters without a locale.
    switch (source.Type()) {
        case EParameterType::Float3: StoreConverted<vec3<float>>(source, change, target, index); return true;
        case EParameterType::Float4x4:
        case EParameterType::Matrix: StoreConverted<mat4<float>>(source, change, target, index); return true;
        default: return false;
    }
}

} // namespace

/// One parameter of a block and the parameter of the effect that it feeds.
struct EffectEx::SParamDesc {
    // Index into the instance's parameter set for the block, and likewise into values handed to
    // `UpdateCBs`.
    int blockParameter;
    // Index into the effect's parameters, used unchanged for its values.
    int effectParameter;
};

/// The bindings of one of an instance's parameter sets.
struct EffectEx::ConstantBlockDesc {
    int blockIndex = -1;
    std::vector<SParamDesc> parameters = {};
    // Compared by address only, to notice that the instance now has another constant block.
    const IParameterActivationTarget* lastTarget = nullptr;
    std::int64_t lastStamp = -1;

    /// A value that the source leaves to its parameter is the parameter's own, which the compiled effect's
    /// default need no longer be.
    void CopyCells(const ParameterValues& source, bool all, ParameterValues& target) const {
        for (const auto [from, to] : parameters) {
            const AParameter* parameter = source.Parameters()[from];
            if (!parameter || !(all || source.IsDirty(from))) {
                continue;
            }
            if (source.HasValue(from)) {
                target.CopyValue(to, source, from);
            } else {
                target.CopyValue(to, parameter);
            }
        }
    }

    /// Without `all`, copies only what depends on the locale.
    void CopyParameters(const AParameterSet& source, bool all, LocaleChange change,
                        ParameterValues& target) const {
        for (const auto [from, to] : parameters) {
            const AParameter* parameter = source[from];
            // The order of the tests matters: the call stores the converted value as it answers,
            // so it must run whether or not `all` is set. Testing `all` first would skip the
            // locale-dependent values when only the locale has changed.
            if (parameter && !StoreIfLocaleDependent(*parameter, change, target, to) && all) {
                target.CopyValue(to, parameter);
            }
        }
    }
};

/// What is defined under one unique name, and what was last copied under it.
struct EffectEx::InstanceDesc {
    UString* name = nullptr;
    std::vector<ConstantBlockDesc> blocks = {};
    // Holding a reference keeps the address from being reused, so a new instance can't be mistaken
    // for the last one.
    AutoPtr<AFragmentInstanceBase> lastInstance = {};
    std::int64_t lastStamp = -1;
    const ALocale* lastWorldLocale = nullptr;
    std::uint64_t lastValueChanges = 0;
};

EffectEx::EffectEx(AVirtualDevice* device) : mDevice(device) {}

// The bindings are not copied: the new object needs its own `DefineCBs` calls before `UpdateCBs`
// does anything. Assignment, in contrast, takes them over.
EffectEx::EffectEx(const EffectEx& other)
    : ARefCounted(),
      NetObjectCountImpl(),
      mRenderEffect(other.mRenderEffect),
      mMaterialKey(other.mMaterialKey),
      mSchemeKey(other.mSchemeKey),
      mDevice(other.mDevice) {}

EffectEx& EffectEx::operator=(const EffectEx& other) {
    if (this != &other) {
        mInstances = other.mInstances;
        mRenderEffect = other.mRenderEffect;
        mMaterialKey = other.mMaterialKey;
        mSchemeKey = other.mSchemeKey;
        mDevice = other.mDevice;
        ++mWrites;
    }
    return *this;
}
EffectEx::~EffectEx() = default;

void EffectEx::RenderEffect(EffectInstance* instance) {
    mRenderEffect = instance;
    mInstances.clear();
    ++mWrites;
}

// Names are compared by pointer. The answer points into a vector, so it holds only until an
// instance is added or the list is cleared.
EffectEx::InstanceDesc* EffectEx::Find(UString* name) {
    const auto found = std::ranges::find(mInstances, name, &InstanceDesc::name);
    return found != mInstances.end() ? &*found : nullptr;
}

// Creates the instance entry and the block entry when they are missing. The reference is good only
// until either list grows.
EffectEx::ConstantBlockDesc& EffectEx::BlockOf(UString* name, int block) {
    InstanceDesc* instance = Find(name);
    auto& blocks = (instance ? *instance : mInstances.emplace_back(InstanceDesc{.name = name})).blocks;
    const auto found = std::ranges::find(blocks, block, &ConstantBlockDesc::blockIndex);
    return found != blocks.end() ? *found : blocks.emplace_back(ConstantBlockDesc{.blockIndex = block});
}

void EffectEx::DefineCBs(AFragmentInstanceBase* instance, UString* name, const AFragment& fragment,
                         UString* prefix, int block) {
    if (!instance || !mRenderEffect) {
        return;
    }
    const IRenderEffect* effect = mDevice ? mRenderEffect->Effect(*mDevice) : mRenderEffect->Effect();
    if (!effect) {
        return;
    }
    const AParameterSet& blockParameters = instance->Parameters(block);
    ConstantBlockDesc& description = BlockOf(name, block);
    ++mWrites;
    // The fragment may be shared with a material that another device compiles now, which renames its inputs
    // for the while.
    const std::shared_lock reading(SelectorTurns());
    for (const AParameter* input : fragment.Inputs()) {
        // An input that the block does not hold has no value to copy from.
        const int from = blockParameters.IndexOf(input);
        if (from < 0) {
            continue;
        }
        // Inputs that can't be shared are looked up under a name made with the prefix, which tells
        // apart fragments that use the same input name. Shareable ones go by their plain name, so
        // equal names feed one effect parameter.
        const UString* effectName =
            input->IsNotSharableParam() ? FragmentInputUniformName(prefix, input->Name()) : input->Name();
        // An input that the effect does not list gets no binding, so updates spend no time on it.
        // Bindings are appended, so several fragments can contribute to one block.
        if (const int to = effect->Parameters().IndexOfName(effectName); to >= 0) {
            description.parameters.push_back({from, to});
        }
    }
}

void EffectEx::UpdateCBs(ADrawContext& context, AFragmentInstanceBase* instance, UString* name,
                         const ParameterValues* values, bool force) {
    InstanceDesc* description = instance ? Find(name) : nullptr;
    if (!description) {
        return;
    }
    // The remembered stamps describe the previous instance and say nothing about this one, so
    // everything is copied.
    if (description->lastInstance != instance) {
        description->lastInstance = instance;
        force = true;
    }
    if (values) {
        // The values that the instance leaves to its parameters may have changed there.
        const std::uint64_t changes = AParameter::ValueChanges();
        // The exchange runs even when `force` is already set, so the count is up to date for the
        // next call.
        force |= std::exchange(description->lastValueChanges, changes) != changes;
    }
    const ALocale* worldLocale = context.WorldLocale();
    const std::int64_t modified = instance->ModifiedTag(AFragmentInstanceBase::WHOLE_INSTANCE);
    const bool allBlocksStale =
        force || (values ? values->IsDirty() : description->lastWorldLocale != worldLocale);
    // A tag equal to the stamp counts as copied: after a copy at stamp 7, a tag of 7 returns here
    // and a tag of 8 goes on.
    if (!allBlocksStale && modified <= description->lastStamp) {
        return;
    }

    const LocaleChange change{instance->Locale(), worldLocale};
    const std::int64_t stamp = context.VirtualDevice().SceneStamp();
    ++mWrites;
    // Needs no null test: bindings are made only while an effect is set, and replacing the effect
    // clears them.
    ParameterValues& target = mRenderEffect->Values();
    for (int i = 0; i < std::ssize(description->blocks); ++i) {
        ConstantBlockDesc& block = description->blocks[i];
        const bool blockChanged =
            block.lastTarget != instance->ConstantBlock(i) || modified > block.lastStamp;
        if (!allBlocksStale && !blockChanged) {
            continue;
        }
        block.lastTarget = instance->ConstantBlock(i);
        block.lastStamp = stamp;
        if (values) {
            // Handed-in values are copied without conversion between locales. Unless forced, only
            // their dirty cells go over.
            block.CopyCells(*values, force, target);
        } else if (block.blockIndex < instance->ParameterSetCount()) {
            // When nothing but the world locale has changed, `all` is false and just the
            // locale-dependent parameters are converted again.
            block.CopyParameters(instance->Parameters(block.blockIndex), force || blockChanged, change,
                                 target);
        }
    }
    // The scene's stamp is remembered, not the instance's tag; later tags are measured against the
    // moment of copying.
    description->lastStamp = stamp;
    description->lastWorldLocale = change.to;
}

} // namespace Vyr::Devices
