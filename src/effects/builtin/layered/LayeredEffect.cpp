/*
 * Draws a stack of effect instances, the layers, as one effect by laying all their passes end to
 * end. Update builds a pass map of layer and pass pairs when it is stale; ActivatePass looks up
 * the pair, activates that layer's effect and applies the layer if needed. The first pass draws
 * with a relaxed depth test, the later ones also with blending, and mSequence records which of
 * these states are committed. PassesFinished and Terminate end the nested effect's work and
 * restore the states. The required vertex format is merged from those of the layers.
 */
#include "vyr/effects/builtin/LayeredEffect.h"

#include "effects/builtin/layered/LayerStates.h"
#include "effects/builtin/layered/LayeredEffectInstanceImp.h"
#include "vyr/buffers/VertexFormat.h"
#include "vyr/effects/EffectDrawContext.h"
#include "vyr/effects/EffectScheme.h"
#include "vyr/system/VirtualDevice.h"
#include "vyr/system/caches/CacheAccess.h"
#include "vyr/textures/Target.h"

#include <algorithm>

namespace Vyr::Devices {

namespace {

/// Whether `wide` holds the same kind of number as `narrow`, and more of them.
bool IsWider(EVertexFieldType wide, EVertexFieldType narrow) {
    using enum EVertexFieldType;
    // Each pair bounds one kind of number, and the test relies on the enumerators of a kind being
    // consecutive. Float3 is wider than Float2, as both lie between Float1 and Float4, but Float4
    // is not wider than Short2, since no single pair holds them both.
    constexpr std::pair<EVertexFieldType, EVertexFieldType> kFamilies[] = {
        {Float1, Float4}, {Short2, Short4}, {Half2, Half4}, {Int1, Int4}};
    return narrow < wide && std::ranges::any_of(kFamilies, [&](const auto& family) {
               return family.first <= narrow && wide <= family.second;
           });
}

/// Adds and widens fields; answers whether there was any to add or widen.
bool Merge(std::vector<VertexField>& fields, const AVertexFormat& format) {
    bool changed = false;
    for (const VertexField& field : format.Fields()) {
        // Fields are matched by usage alone. If both formats have a usage but the types belong to
        // different families, the type already in the list stays.
        const auto own = std::ranges::find(fields, field.FieldUsage(),
                                           [](const VertexField& each) { return each.FieldUsage(); });
        if (own == fields.end()) {
            fields.push_back(field);
            changed = true;
        } else if (IsWider(field.FieldType(), own->FieldType())) {
            own->FieldType(field.FieldType());
            changed = true;
        }
    }
    return changed;
}

/// The cached format that serves `first` and all the `others`; null when `first` does.
AVertexFormat* MergedFormat(AVirtualDevice* device, const AVertexFormat& first,
                            std::vector<const AVertexFormat*> others) {
    // The order of the layers must not decide between types that cannot be merged.
    std::ranges::sort(others);
    // The first format is the starting point and keeps its types in such conflicts; only the
    // others have been sorted.
    std::vector<VertexField> fields(first.Fields().begin(), first.Fields().end());
    bool changed = false;
    for (const AVertexFormat* other : others) {
        changed |= Merge(fields, *other);
    }
    // Null tells the caller that the first format already covers the rest, so no new one is made.
    if (!changed) {
        return nullptr;
    }
    VertexFormat merged;
    for (const VertexField& field : fields) {
        merged.AddField(field);
    }
    // Offsets follow from the final order and the widened types, so they are set after sorting.
    merged.SortFields(EVtxFieldSupport::Full);
    merged.SetStdOffsets();
    return AcquireFormat(device, &merged);
}

} // namespace

LayeredEffect::LayeredEffect(AVirtualDevice& device)
    : ARenderEffect(device), mVertexFormat(AcquireFormat(&device, EVertexFormat::Position)) {
    mSequence.depthSetter.Initialization(device);
    mSequence.blendSetter.Initialization(device);
    // The layers are the effect's only own parameter, and kLayerArray is used to read them back
    // from an instance.
    Parameters().Add(new AParameter(VYR_NAME(L"Layer Array"), EParameterType::EffectInstanceArray));
}

LayeredEffect::LayeredEffect(const LayeredEffect& other) : LayeredEffect(*other.VirtualDevice()) {
    *this = other;
}

LayeredEffect& LayeredEffect::operator=(const LayeredEffect& other) {
    mVertexFormat = other.mVertexFormat;
    mSequence = other.mSequence;
    return *this;
}

LayeredEffect::~LayeredEffect() = default;

IRenderEffect* LayeredEffect::CloneEffect(AVirtualDevice& device) {
    return new LayeredEffect(device);
}

EffectInstance* LayeredEffect::NewInstance() {
    return new LayeredEffectInstanceImp(*this, GetNextInstanceID());
}

AVertexFormat& LayeredEffect::RequiredVertexFormat(const EffectInstance* instance, ShaderStageSet*) {
    // Without an instance the answer comes from the layer being drawn now, or else from the format
    // last merged.
    if (!instance) {
        const EffectInstance* nested = mSequence.nested;
        return nested ? nested->Effect()->RequiredVertexFormat(nullptr, nullptr) : *mVertexFormat;
    }
    AVertexFormat* first = nullptr;
    std::vector<const AVertexFormat*> others;
    // The first layer that has a format sets the base; null layers and repeats of the base are
    // skipped. Formats A, null, A, B give A as the base and only B to merge.
    for (const EffectInstance* layer : instance->Values().AsEffectInstanceArray(kLayerArray)) {
        AVertexFormat* format = layer ? &layer->RequiredVertexFormat(nullptr) : nullptr;
        if (!first) {
            first = format;
        } else if (format && format != first) {
            others.push_back(format);
        }
    }
    if (!first) {
        return *AcquireFormat(VirtualDevice(), EVertexFormat::Position);
    }
    AVertexFormat* merged =
        others.empty() ? nullptr : MergedFormat(VirtualDevice(), *first, std::move(others));
    if (!merged) {
        return *first;
    }
    // Kept for later calls that come without an instance.
    mVertexFormat = merged;
    return *merged;
}

void LayeredEffect::Activate(ADrawContext& context, bool nested) {
    // The effect may stay active from one peel to the next, while the host changes the targets.
    if (mSequence.committed == ECommitted::Nothing) {
        // Once later passes have begun, only the color target is bound, so saving at that point
        // would lose the second target.
        SavePeelingTargets(context, mSequence.peelingTargets);
    }
    ARenderEffect::Activate(context, nested);
}

void LayeredEffect::Update(ADrawContext& context, const EffectInstance& instance) {
    ARenderEffect::Update(context, instance);
    const auto* layered = dynamic_cast<const LayeredEffectInstanceImp*>(&instance);
    // An instance of another type, or one without layers, leaves null here. GetPassCount then
    // answers 0 and ActivatePass returns early.
    mSequence.instance = layered && layered->Layers().Count() > 0 ? layered : nullptr;
    if (!mSequence.instance) {
        return;
    }
    if (layered->ResetPassMapIfStale(VirtualDevice()->SceneStamp())) {
        RebuildPassMap(context, *layered);
    }
    // Forces the next pass to apply its layer even if that layer is already nested, since values
    // may have changed and rebuilding the map may have applied other layers in between.
    mSequence.nestedChanged = true;
}

// Only an effect that has been updated knows its number of passes.
void LayeredEffect::RebuildPassMap(ADrawContext& context, const LayeredEffectInstanceImp& instance) {
    // Layers with two passes, null and one pass give the pairs {0,0}, {0,1} and {2,0}. The layer
    // keeps its own index, so skipped ones leave a gap.
    for (int i = 0; i < instance.Layers().Count(); ++i) {
        const EffectInstance* layer = instance.Layer(i);
        const IRenderEffect* effect = layer ? layer->Effect(EffectView(context).VirtualDevice()) : nullptr;
        // This effect serves one sequence at a time, so it cannot be nested in itself.
        if (!effect || effect == this) {
            continue;
        }
        activateNested(layer, context);
        layer->Apply(context);
        for (int pass = 0, count = effect->GetPassCount(context); pass < count; ++pass) {
            instance.PassMap().push_back({i, pass});
        }
    }
}

int LayeredEffect::GetPassCount(ADrawContext&) const {
    return mSequence.instance ? static_cast<int>(mSequence.instance->PassMap().size()) : 0;
}

// Moves from one layer to the next. Two layers with the same effect neither terminate nor activate
// it; they only mark the change, so that the new layer is applied. A null layer just ends the
// present one.
void LayeredEffect::activateNested(const EffectInstance* layer, ADrawContext& context) {
    AVirtualDevice& device = EffectView(context).VirtualDevice();
    IRenderEffect* previous = mSequence.nested ? mSequence.nested->Effect(device) : nullptr;
    IRenderEffect* next = layer ? layer->Effect(device) : nullptr;
    if (previous && previous != next) {
        previous->Terminate();
    }
    if (next && next != previous) {
        next->Activate(context, true);
    }
    // The mark is only ever added to here: one set by Update must survive when the layer stays the
    // same.
    mSequence.nestedChanged |= std::exchange(mSequence.nested, layer) != layer;
}

// A layer that overrides states puts the earlier ones back when it ends, and would undo any bound meanwhile.
void LayeredEffect::DropNestedOverrides(ADrawContext& context) {
    if (mSequence.nested && mSequence.nested->HasOverrideState()) {
        activateNested(nullptr, context);
    }
}

// When the passes start over, blending from the round before is still bound. Overrides are dropped
// first, or they would bring back older states after the restore; the depth test stays committed.
void LayeredEffect::BeginFirstPass(ADrawContext& context) {
    if (mSequence.committed == ECommitted::DepthAndBlend) {
        DropNestedOverrides(context);
        mSequence.blendSetter.RestorePreviousState();
        mSequence.committed = ECommitted::Depth;
    }
    BindBothPeelingTargets(context, mSequence.peelingTargets);
}

void LayeredEffect::BeginLaterPasses(ADrawContext& context) {
    DropNestedOverrides(context);
    const EOITMode mode = EffectView(context).EffectScheme().OITMode();
    // The setter still holds the factors of the former mode and could commit them again unchanged.
    // A fresh setter makes CommitLayerBlending work them out anew.
    if (std::exchange(mSequence.blendMode, mode) != mode) {
        mSequence.blendSetter = StateSetter(VirtualDevice());
    }
    CommitLayerBlending(mSequence.blendSetter, mode);
    BindPeelingColorTarget(context, mSequence.peelingTargets);
    mSequence.committed = ECommitted::DepthAndBlend;
}

void LayeredEffect::ActivatePass(ADrawContext& context, int pass) {
    ARenderEffect::ActivatePass(context, pass);
    if (pass < 0 || pass >= GetPassCount(context)) {
        return;
    }
    AVirtualDevice& device = EffectView(context).VirtualDevice();
    // The depth test is committed once and then serves all passes until RestoreStates. In a run of
    // three passes, pass 0 leaves the state at Depth, pass 1 raises it to DepthAndBlend, and pass
    // 2 finds nothing to do.
    if (mSequence.committed == ECommitted::Nothing) {
        DropNestedOverrides(context);
        CommitLayerDepthTest(mSequence.depthSetter, *VirtualDevice());
        mSequence.committed = ECommitted::Depth;
    }
    if (pass == 0) {
        BeginFirstPass(context);
    } else if (mSequence.committed != ECommitted::DepthAndBlend) {
        BeginLaterPasses(context);
    }

    const auto [layerIndex, layerPass] = mSequence.instance->PassMap()[pass];
    // The layer that is ending has to finish its passes before activateNested replaces it.
    if (std::exchange(mSequence.lastLayer, layerIndex) != layerIndex && mSequence.nested) {
        mSequence.nested->Effect(device)->PassesFinished(context);
    }
    const EffectInstance* layer = mSequence.instance->Layer(layerIndex);
    activateNested(layer, context);
    // Consecutive passes of the same layer need no second apply, so the mark is cleared as it is
    // read.
    if (std::exchange(mSequence.nestedChanged, false)) {
        layer->Apply(context);
    }
    layer->Effect(device)->ActivatePass(context, layerPass);
}

void LayeredEffect::PassesFinished(ADrawContext& context) {
    // Later passes leave only the color target bound, so both are put back before the sequence
    // ends.
    BindBothPeelingTargets(context, mSequence.peelingTargets);
    if (mSequence.nested) {
        mSequence.nested->Effect(EffectView(context).VirtualDevice())->PassesFinished(context);
    }
    // Overrides must end before RestoreStates, since they would otherwise put back the layer
    // states after the host's had returned.
    DropNestedOverrides(context);
    RestoreStates();
}

void LayeredEffect::Terminate() {
    if (const EffectInstance* nested = std::exchange(mSequence.nested, nullptr)) {
        nested->Effect(*VirtualDevice())->Terminate();
    }
    // No layer has the index -1, so the next sequence always sees its first layer as a new one.
    mSequence.lastLayer = -1;
    // The base lets go of the instance here, after which nothing says that it still exists.
    mSequence.instance = nullptr;
    mSequence.peelingTargets = {};
    RestoreStates();
    ARenderEffect::Terminate();
}

// The depth setter has saved all three kinds of state, so this ends the blending too.
void LayeredEffect::RestoreStates() {
    // The exchange makes a second call harmless: when Terminate follows PassesFinished, the states
    // are restored only once.
    if (std::exchange(mSequence.committed, ECommitted::Nothing) != ECommitted::Nothing) {
        mSequence.depthSetter.RestorePreviousState();
    }
}

} // namespace Vyr::Devices
