/*
 * Lights a material from its surroundings by feeding up to six shader fragments, for irradiance,
 * transmitted irradiance and two specular lobes, into the material's inputs. Setters store the
 * fragments, Key turns them into a text that tells graph variants apart, UniqueID lists their
 * names, and ConnectToGraph and DefineCBs later find those names again by slot number. The
 * numbering is worked out afresh from which fragments are present, so that set must not change
 * between UniqueID and the calls that receive its names. With a shadower, helper graphs are
 * spliced between the irradiance and specular terms and the material.
 */
#include "vyr/lights/IBLInstance.h"

#include "fragments/ValueTypes.h"
#include "vyr/draw/DrawContext.h"
#include "vyr/fragments/EffectEx.h"
#include "vyr/fragments/FragmentGraph.h"
#include "vyr/fragments/GraphicScheme.h"
#include "vyr/fragments/MaterialInstance.h"
#include "vyr/objects/ClassFactory.h"
#include "vyr/objects/KString.h"
#include "vyr/objects/ObjModel.h"

namespace Vyr::Devices {
namespace {

AutoPtr<AFragment> Make(UString* name) {
    return ObjModel::Factory().CreateAs<AFragment>(name);
}

/// The graph of that name from the class factory, registered first from its members when it is missing:
/// each member feeds the named input of the next, and the last one's output is the graph's.
AutoPtr<AFragment> ShadowGraph(UString* name,
                               std::initializer_list<std::pair<const wchar_t*, const wchar_t*>> chain) {
    // Once the name is registered, later calls skip the chain and just make another instance. The
    // chain needs at least one member, since its last one is taken for the output.
    ClassFactory& factory = ObjModel::Factory();
    if (!factory.Contains(name)) {
        const AutoPtr<FragmentGraph> graph = new FragmentGraph;
        graph->Name(name);
        std::vector<AutoPtr<AFragment>> members;
        for (const auto& [member, feeds] : chain) {
            AutoPtr<AFragment> fragment = Make(Intern(member));
            // A missing member ends the call before the graph is registered, so the name stays
            // free and a later call can try again.
            if (!fragment) {
                return nullptr;
            }
            // The first member has no predecessor, so its input name goes unused.
            if (!members.empty() && feeds) {
                FragmentGraph::Connect(members.back()->Output(0), fragment->Input(Intern(feeds)));
            }
            members.push_back(fragment);
        }
        graph->AddGraph(members.back()->Output(0), false);
        factory.AddObject(graph.Get());
    }
    return Make(name);
}

/// The base name, followed for a graph by the value of each of its selectors.
void AddWithSelectors(KString& key, UString* baseName, const AFragment* fragment) {
    // A graph with base name "spec" whose two selectors hold 1 and 0 adds "spec_1_0", a plain
    // fragment just "spec". Graphs that differ in nothing but a selector's value thus get
    // different keys.
    key.Add(baseName);
    const auto* graph = InterfaceCast<FragmentGraph>(fragment);
    if (!graph || fragment->FragmentType() != EFragmentType::Graph) {
        return;
    }
    for (const AFragment* member : graph->Fragments()) {
        if (member->FragmentType() == EFragmentType::Selector) {
            key.Add('_', SelectorValue(member->Input(0)));
        }
    }
}

/// Gives the fragment the name of its slot, when it has one.
void NameFrom(AFragment* fragment, UString** names, int slot) {
    // A slot of -1 marks a fragment that was absent when the slots were counted, and must not
    // index `names`.
    if (fragment && slot >= 0) {
        fragment->Name(names[slot]);
    }
}

/// Feeds the material's input from the fragment's first output, when both are there.
void Feed(AFragment* fragment, AFragment* material, UString* input,
          _ArrayList<InParameter*>& connectedInputs) {
    // The material is dereferenced unchecked and must not be null, while the fragment may be.
    InParameter* target = material->Input(input);
    if (fragment && target) {
        FragmentGraph::Connect(fragment->Output(0), target);
        connectedInputs.Add(target);
    }
}

OutParameter* FirstOutput(const AFragment* fragment) {
    return fragment ? fragment->Output(0) : nullptr;
}

/// Feeds the fragment's input of that name from `source`, when both are there.
void FeedInput(OutParameter* source, AFragment* fragment, UString* input,
               _ArrayList<InParameter*>& connectedInputs) {
    // A null source or fragment ends as a null target, so callers can pass optional shaders
    // straight through.
    InParameter* target = fragment && source ? fragment->Input(input) : nullptr;
    if (target) {
        FragmentGraph::Connect(source, target);
        connectedInputs.Add(target);
    }
}

} // namespace

IBLInstance::IBLInstance() {
    mBaseName.Name(InterfaceID());
}

// A pending shadower change is taken over too, so the copy's first Key call builds the key anew.
// The counting base is default-constructed because the copy counts as an object of its own.
IBLInstance::IBLInstance(const IBLInstance& other)
    : EnvironmentInstance(other),
      NetObjectCountImpl<IBLInstance>(),
      mIrradiance(other.mIrradiance),
      mIrradianceName(other.mIrradianceName),
      mSpecular(other.mSpecular),
      mSpecularCopy(other.mSpecularCopy),
      mSpecularName(other.mSpecularName),
      mSpecularCopyName(other.mSpecularCopyName),
      mTransmitted(other.mTransmitted),
      mTransmittedName(other.mTransmittedName),
      mUseImportanceSampling(other.mUseImportanceSampling),
      mImportance(other.mImportance),
      mImportanceCopy(other.mImportanceCopy),
      mImportanceName(other.mImportanceName),
      mImportanceCopyName(other.mImportanceCopyName),
      mShadower(other.mShadower),
      mIrradianceShadowGraph(other.mIrradianceShadowGraph),
      mSpecularShadowGraphs{other.mSpecularShadowGraphs[0], other.mSpecularShadowGraphs[1]},
      mShadowIrradiance(other.mShadowIrradiance),
      mShadowerChanged(other.mShadowerChanged) {
    mBaseName = other.mBaseName;
}

IBLInstance::~IBLInstance() = default;

AParameterSet& IBLInstance::Parameters(int index) {
    // The index is a position in this table: 1 gives the inputs of the specular fragment. The
    // order has to agree with the ESet values that DefineCBs passes along with this instance.
    AFragment* shaders[SET_COUNT] = {mIrradiance,  mSpecular,   mSpecularCopy,
                                     mTransmitted, mImportance, mImportanceCopy};
    AFragment* shader = index >= 0 && index < SET_COUNT ? shaders[index] : nullptr;
    // An absent shader or an index out of range yields the empty set, so the returned reference
    // can be used without a check.
    return shader ? shader->Inputs() : mEmptyParams;
}

void IBLInstance::IrradianceShader(AFragment* fragment) {
    mIrradiance = fragment;
    if (fragment) {
        // The given name is saved before the fragment is renamed on the next line. The key is
        // built from the saved base name, so it does not depend on the unique one.
        mIrradianceName.Name(fragment->Name());
        fragment->Name(mIrradianceName.UniqueName());
    }
}

void IBLInstance::TransmittedIrradianceShader(AFragment* fragment) {
    mTransmitted = fragment;
    if (fragment) {
        // As with the irradiance, the base name has to be read before the fragment receives its
        // unique name.
        mTransmittedName.Name(fragment->Name());
        fragment->Name(mTransmittedName.UniqueName());
    }
}

void IBLInstance::SpecularShader(AFragment* fragment) {
    mSpecular = fragment;
    if (!fragment) {
        // The second lobe must not go on lighting with the fragment that was taken away.
        mSpecularCopy.Reset();
        return;
    }
    mSpecularName.Name(fragment->Name());
    fragment->Name(mSpecularName.UniqueName());
    mSpecularCopyName.Name(VYR_NAME(L"environmentSpecular2"));
    // The second lobe needs a fragment of its own, because its inputs are wired to the material's
    // second set of shaders. The copy is made from the fragment as it is now; later changes to the
    // fragment's wiring are not repeated on it here.
    const AutoPtr<AFragment> copy = static_cast<AFragment*>(fragment->Clone());
    if (copy) {
        copy->Name(VYR_NAME(L"environmentSpecular2"));
    }
    mSpecularCopy = copy;
}

void IBLInstance::ImportanceSamplingShader(AFragment* fragment) {
    mImportance = fragment;
    if (!fragment) {
        mImportanceCopy.Reset();
        return;
    }
    // Unlike the specular fragment, this one keeps its given name for now; ConnectSpecularLobes
    // renames it from its slot when it is used.
    mImportanceName.Name(fragment->Name());
    mImportanceCopyName.Name(VYR_NAME(L"environmentSpecularImportanceSampling2"));
    const AutoPtr<AFragment> copy = static_cast<AFragment*>(fragment->Clone());
    if (copy) {
        copy->Name(VYR_NAME(L"environmentSpecularImportanceSampling2"));
    }
    mImportanceCopy = copy;
}

void IBLInstance::Shadower(AShadower* shadower) {
    if (shadower != mShadower.Get()) {
        // Key is forced to rebuild by this flag alone, whatever the stamps say. Setting the same
        // shadower again leaves the flag as it was.
        mShadowerChanged = true;
        CountChange();
    }
    mShadower = shadower;
    // Taking the shadower away leaves the helper graphs in place, so a later shadower finds them
    // ready.
    if (shadower) {
        CreateAdditionalShadowGraph();
    }
}

// Creates what is still missing and keeps what is there, so it can run on repeated Shadower calls.
// A graph that could not be made stays null, and ConnectShadowGraph then leaves the term
// unshadowed.
void IBLInstance::CreateAdditionalShadowGraph() {
    if (auto* shadower = dynamic_cast<IBLShadower*>(mShadower.Get())) {
        shadower->ChangeColorCombineFragment();
    }
    if (!mIrradianceShadowGraph) {
        // The shadow fraction from the first member becomes the factor of the blend in the second.
        mIrradianceShadowGraph =
            ShadowGraph(VYR_NAME(L"gEnvIrradianceShadow"),
                        {{L"MarvaneEnvShadowFrac", nullptr}, {L"lerpFloat3", L"factor"}});
    }
    if (!mSpecularShadowGraphs[0]) {
        // The lobes need separate instances, since each is wired to its own normal and its own
        // material input. The second pass finds the name registered and merely makes another
        // instance.
        for (auto& graph : mSpecularShadowGraphs) {
            if (!graph) {
                graph =
                    ShadowGraph(VYR_NAME(L"gEnvSpecularShadow"), {{L"ReflectionVw", nullptr},
                                                                  {L"MarvaneEnvShadowFrac", L"viewVector"},
                                                                  {L"lerpFloat3", L"factor"}});
            }
        }
    }
    // This one fragment is shared: the shadower feeds it, and its outputs feed the irradiance
    // graph and both specular graphs.
    if (!mShadowIrradiance) {
        mShadowIrradiance = Make(VYR_NAME(L"irradiance"));
    }
}

// Absent fragments get -1 and use up no number. With a shadower fragment, an irradiance fragment
// and a specular pair, the slots are 1, 2, 3 and 4, the rest are -1, and the count is 5.
IBLInstance::NameSlots IBLInstance::Slots() const {
    // The order in which UniqueID names the fragments.
    NameSlots slots;
    // Slot 0 belongs to the instance's own base name, which UniqueID adds first. The final count
    // therefore equals the number of names in the block.
    int next = 1;
    const auto take = [&next](bool present) { return present ? next++ : -1; };
    const AShadower* shadower = mShadower;
    slots.shadower = take(shadower && shadower->ShaderFragment());
    slots.irradiance = take(mIrradiance != nullptr);
    slots.specular = take(mSpecular != nullptr);
    slots.specularCopy = take(mSpecularCopy != nullptr);
    slots.importance = take(mImportance != nullptr);
    slots.importanceCopy = take(mImportanceCopy != nullptr);
    slots.transmitted = take(mTransmitted != nullptr);
    slots.count = next;
    return slots;
}

void IBLInstance::UniqueID(UniqueIDGenerator& generator, ListOfPUStrings& names) {
    names.Add(generator.MakeUnique(mBaseName));
    // The condition has to stay the same as for the shadower's slot; otherwise the names after it
    // would shift by one.
    if (const AShadower* shadower = mShadower; shadower && shadower->ShaderFragment()) {
        BaseName name;
        name.Name(shadower->ShaderFragment()->InternalName());
        names.Add(generator.MakeUnique(name));
    }
    // Transmitted comes last here as it does in Slots, although it stands before importance in
    // Parameters. Reordering one list without the other would give fragments each other's names.
    const std::pair<const AFragment*, BaseName*> named[] = {
        {mIrradiance, &mIrradianceName},         {mSpecular, &mSpecularName},
        {mSpecularCopy, &mSpecularCopyName},     {mImportance, &mImportanceName},
        {mImportanceCopy, &mImportanceCopyName}, {mTransmitted, &mTransmittedName}};
    for (const auto& [fragment, name] : named) {
        if (fragment) {
            names.Add(generator.MakeUnique(*name));
        }
    }
}

void IBLInstance::Activate(ADrawContext& context, EffectEx* effect, UString**& names, bool force) {
    // The names are passed by reference from one call to the next, so the instance must go before
    // its shadower.
    AFragmentInstance::Activate(context, effect, names, force);
    AShadower* shadower = mShadower;
    if (shadower && context.ActiveGraphicScheme().ReceiveShadow()) {
        shadower->Activate(context, effect, names, force);
    }
}

UString* IBLInstance::Key(std::int64_t stamp, const GraphicScheme&) {
    // With a key from stamp 5 and a modification at 7, a call at 7 rebuilds and records 7, and a
    // second call at 7 returns the cached key. The comparison with `stamp` limits rebuilds for
    // modifications to one per stamp.
    if (mShadowerChanged || !mKey || (mKeyStamp < ModifiedTag(WHOLE_INSTANCE) && mKeyStamp != stamp)) {
        mKey = generateKey();
        mKeyStamp = stamp;
        mShadowerChanged = false;
    }
    return mKey;
}

UString* IBLInstance::generateKey() {
    const AShadower* shadower = mShadower;
    // The importance-sampling fragment and the shadower change the graph as much as the others.
    if (!mIrradiance && !mSpecular && !mSpecularCopy && !mTransmitted && !mImportance && !shadower) {
        return mBaseName.Name();
    }
    KString key(mBaseName.Name());
    const std::pair<const AFragment*, const BaseName*> parts[] = {
        {mIrradiance, &mIrradianceName},         {mSpecular, &mSpecularName},
        {mSpecularCopy, &mSpecularCopyName},     {mImportance, &mImportanceName},
        {mImportanceCopy, &mImportanceCopyName}, {mTransmitted, &mTransmittedName}};
    for (const auto& [fragment, name] : parts) {
        // The separator is added for an absent part too, which keeps positions fixed. A lone
        // irradiance fragment "A" gives the base name, "_A" and five more underscores; without
        // them it would share a key with a transmitted fragment "A".
        key.Add('_');
        if (fragment) {
            AddWithSelectors(key, name->Name(), fragment);
        }
    }
    // The switch decides which branch ConnectSpecularLobes takes, so graphs built with it on and
    // off need different keys. Without an importance fragment it has no effect and stays out.
    if (mImportance && mUseImportanceSampling) {
        key.Add("_ImportanceSampling");
    }
    if (const AFragment* fragment = shadower ? shadower->ShaderFragment() : nullptr) {
        key.Add('_');
        AddWithSelectors(key, fragment->Name(), fragment);
    }
    return Intern(key.View());
}

bool IBLInstance::ConnectToGraph(AFragment*&, MaterialInstance* material, AAttachable&,
                                 _ArrayList<InParameter*>& connectedInputs, UString** names,
                                 const GraphicScheme&) {
    AFragment* target = material ? material->ShaderFragment() : nullptr;
    if (!target) {
        // Having nothing to connect to counts as success, not as failure.
        return true;
    }
    if (InParameter* selector = target->Input(VYR_NAME(L"environmentSelector"))) {
        selector->AsInt(1);
    }
    // The slots index the block of names that UniqueID produced for this same set of fragments.
    const NameSlots slots = Slots();
    ConnectShadowerToIrradiance(names, slots, connectedInputs);
    ConnectIrradiance(*material, *target, names, slots, connectedInputs);
    ConnectSpecularLobes(*material, *target, names, slots, connectedInputs);
    NameFrom(mTransmitted, names, slots.transmitted);
    // The transmitted term goes straight to the material; no shadow graph is put in its way.
    Feed(mTransmitted, target, VYR_NAME(L"TransIrradianceEnv"), connectedInputs);
    return true;
}

void IBLInstance::ConnectShadowerToIrradiance(UString** names, const NameSlots& slots,
                                              _ArrayList<InParameter*>& connectedInputs) {
    AFragment* shadow = mShadower ? mShadower->ShaderFragment() : nullptr;
    if (!shadow) {
        return;
    }
    // The fragment gets its name even if the connection below is not made.
    NameFrom(shadow, names, slots.shadower);
    OutParameter* combined = shadow->Output(VYR_NAME(L"iblShadowColorCombine"));
    AFragment* irradiance = mShadowIrradiance;
    InParameter* input = irradiance ? irradiance->Input(VYR_NAME(L"irradiance")) : nullptr;
    // An existing connection on the first input is left alone, so the combined shadow colour is
    // not wired in a second time.
    if (combined && input && irradiance->Input(0) && !irradiance->Input(0)->Connection()) {
        FragmentGraph::Connect(combined, input);
        connectedInputs.Add(input);
    }
}

void IBLInstance::ConnectIrradiance(MaterialInstance& material, AFragment& target, UString** names,
                                    const NameSlots& slots, _ArrayList<InParameter*>& connectedInputs) {
    AFragment* irradiance = mIrradiance;
    if (!irradiance) {
        return;
    }
    NameFrom(irradiance, names, slots.irradiance);
    InParameter* dest = target.Input(VYR_NAME(L"IrradianceEnv"));
    if (!dest) {
        return;
    }
    OutParameter* normal = FirstOutput(material.NormalShader());
    FeedInput(normal, irradiance, VYR_NAME(L"Nw"), connectedInputs);
    // This must come before the final connection, because it may redirect `dest`. The path is then
    // irradiance, the graph's "start", the graph's output, "IrradianceEnv"; if no graph can be
    // wired, `dest` is unchanged and the term feeds the material directly.
    if (mShadower) {
        ConnectEnvIrradianceWithShadowFragment(normal, dest, connectedInputs);
    }
    FragmentGraph::Connect(irradiance->Output(0), dest);
    connectedInputs.Add(dest);
}

void IBLInstance::ConnectSpecularLobes(MaterialInstance& material, AFragment& target, UString** names,
                                       const NameSlots& slots, _ArrayList<InParameter*>& connectedInputs) {
    struct Lobe {
        AFragment* normal;
        AFragment* gloss;
        AFragment* rotationAngle;
        AFragment* reflectance;
        AFragment* roughness;
        AFragment* anisotropy;
        // Gloss is left out because importance sampling does not read it; it only feeds the plain
        // specular fragment's exponent.
        bool Complete() const { return normal && rotationAngle && reflectance && roughness && anisotropy; }
    };
    const Lobe lobes[2] = {
        {material.NormalShader(), material.GlossShader(), material.RotationAngleShader(),
         material.ReflectanceShader(), material.RoughnessShader(), material.AnisotropyShader()},
        {material.NormalShader2(), material.GlossShader2(), material.RotationAngleShader2(),
         material.ReflectanceShader2(), material.RoughnessShader2(), material.AnisotropyShader2()}};
    struct LobeTerms {
        AFragment* importance;
        int importanceSlot;
        AFragment* specular;
        int specularSlot;
        UString* input;
        UString* fresnel;
        AFragment* shadowGraph;
    };
    const LobeTerms terms[2] = {
        {mImportance, slots.importance, mSpecular, slots.specular, VYR_NAME(L"SpecularEnv"),
         VYR_NAME(L"FresnelApplied"), mSpecularShadowGraphs[0]},
        {mImportanceCopy, slots.importanceCopy, mSpecularCopy, slots.specularCopy, VYR_NAME(L"SpecularEnv1"),
         VYR_NAME(L"FresnelApplied2"), mSpecularShadowGraphs[1]}};

    for (int i = 0; i < 2; ++i) {
        // The lobes are decided separately: if the second one lacks an anisotropy shader, it falls
        // back to the specular copy while the first may still use importance sampling.
        const Lobe& lobe = lobes[i];
        const LobeTerms& term = terms[i];
        InParameter* dest = target.Input(term.input);
        // Without its input the second lobe names nothing and connects nothing.
        if (i == 1 && !dest) {
            return;
        }
        AFragment* shader = nullptr;
        if (mUseImportanceSampling && lobe.Complete() && term.importance) {
            shader = term.importance;
            // Naming comes before the test of `dest`, so the first lobe's fragment is named even
            // when the material has no input for it.
            NameFrom(shader, names, term.importanceSlot);
            if (!dest) {
                continue;
            }
            const std::pair<AFragment*, UString*> inputs[] = {
                {lobe.normal, VYR_NAME(L"Nw")},
                {lobe.rotationAngle, VYR_NAME(L"tangentRotationAngle")},
                {lobe.reflectance, VYR_NAME(L"reflect")},
                {lobe.roughness, VYR_NAME(L"roughness")},
                {lobe.anisotropy, VYR_NAME(L"anisotropy")}};
            for (const auto& [from, name] : inputs) {
                FeedInput(FirstOutput(from), shader, name, connectedInputs);
            }
            // Set in this branch alone; the plain specular branch leaves the material's input as
            // it is.
            if (InParameter* fresnel = target.Input(term.fresnel)) {
                fresnel->AsBool(true);
            }
        } else if (term.specular) {
            shader = term.specular;
            NameFrom(shader, names, term.specularSlot);
            if (!dest) {
                continue;
            }
            FeedInput(FirstOutput(lobe.normal), shader, VYR_NAME(L"Nw"), connectedInputs);
            FeedInput(FirstOutput(lobe.gloss), shader, VYR_NAME(L"exponent"), connectedInputs);
        } else {
            continue;
        }
        // As for the irradiance, `dest` may now become the shadow graph's "start", which is why
        // the term is connected afterwards.
        if (mShadower) {
            ConnectEnvSpecularWithShadowFragment(FirstOutput(lobe.normal), dest, connectedInputs,
                                                 term.shadowGraph);
        }
        FragmentGraph::Connect(shader->Output(0), dest);
        connectedInputs.Add(dest);
    }
}

// Splices the graph in front of `dest` and moves `dest` to the graph's "start". The caller's own
// connection then supplies the unshadowed end of the blend, while the shared irradiance fragment
// supplies the other end. On false nothing was wired and `dest` is untouched.
bool IBLInstance::ConnectShadowGraph(OutParameter* source, InParameter*& dest,
                                     _ArrayList<InParameter*>& connectedInputs, AFragment* graph,
                                     UString* sourceInput) {
    AFragment* irradiance = mShadowIrradiance;
    InParameter* start = graph ? graph->Input(VYR_NAME(L"start")) : nullptr;
    // Without the material's normal there is nothing to shadow by: the term then feeds the material as it is.
    if (!dest || !start || !irradiance || !source) {
        return false;
    }
    // A missing output or input skips that one link and lets the others go ahead.
    const auto link = [&](OutParameter* from, UString* input) {
        InParameter* to = graph->Input(input);
        if (from && to) {
            FragmentGraph::Connect(from, to);
            connectedInputs.Add(to);
        }
    };
    link(irradiance->Output(VYR_NAME(L"shadowFrac")), VYR_NAME(L"shadowFrac"));
    link(irradiance->Output(VYR_NAME(L"L")), VYR_NAME(L"shadowDir"));
    link(irradiance->Output(VYR_NAME(L"diffuseI")), VYR_NAME(L"end"));
    link(source, sourceInput);
    // The graph's output has to take the old destination before the next lines overwrite the
    // reference.
    FragmentGraph::Connect(graph->Output(0), dest);
    connectedInputs.Add(dest);
    dest = start;
    return true;
}

void IBLInstance::ConnectEnvIrradianceWithShadowFragment(OutParameter* source, InParameter*& dest,
                                                         _ArrayList<InParameter*>& connectedInputs) {
    // The normal itself serves as the lookup direction here, so it enters the graph as the view
    // vector.
    ConnectShadowGraph(source, dest, connectedInputs, mIrradianceShadowGraph, VYR_NAME(L"viewVector"));
}

void IBLInstance::ConnectEnvSpecularWithShadowFragment(OutParameter* source, InParameter*& dest,
                                                       _ArrayList<InParameter*>& connectedInputs,
                                                       AFragment* graph) {
    // The specular graph starts with a reflection step, which takes the normal and passes its
    // result on as the view vector.
    ConnectShadowGraph(source, dest, connectedInputs, graph, VYR_NAME(L"Nw"));
}

void IBLInstance::DefineCBs(EffectEx* effect, UString**& names) {
    if (!effect) {
        return;
    }
    // Slots count from the start of this block, so the start is kept before `names` moves on.
    UString** own = names;
    UString* prefix = *names++;
    if (AShadower* shadower = mShadower) {
        shadower->DefineCBs(effect, names);
    }
    const NameSlots slots = Slots();
    const std::tuple<AFragment*, int, ESet> shaders[] = {{mIrradiance, slots.irradiance, IRRADIANCE},
                                                         {mSpecular, slots.specular, SPECULAR},
                                                         {mTransmitted, slots.transmitted, TRANSMITTED},
                                                         {mImportance, slots.importance, IMPORTANCE}};
    for (const auto& [shader, slot, set] : shaders) {
        if (shader && slot >= 0) {
            effect->DefineCBs(this, prefix, *shader, own[slot], set);
        }
    }
    // Wherever the shadower left `names`, the caller continues right after this instance's block.
    // With irradiance and transmitted fragments and no shadower the count is 3, and the names of
    // second-lobe copies would be stepped over as well.
    names = own + slots.count;
}

} // namespace Vyr::Devices
