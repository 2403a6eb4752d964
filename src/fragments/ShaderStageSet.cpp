/*
 * Keeps the shader stages that can be chained to a material, sums them up in a composite key and
 * wires them into the material's graph. Changes to the list of instances raise `mChanged`, and
 * `UpdateCompositeKey` rebuilds the key when something that enters it has changed.
 * `ConnectFragments` walks from the material outwards, passing the open end of the chain from
 * stage to stage as an attachment, and `DisconnectFragments` undoes the links it recorded.
 * Instances of a disabled stage stay in the set but enter neither the key nor the chain.
 */
#include "vyr/fragments/ShaderStageSet.h"

#include "vyr/draw/DrawContext.h"
#include "vyr/fragments/FragmentGraph.h"
#include "vyr/fragments/GraphicScheme.h"
#include "vyr/fragments/MaterialInstance.h"
#include "vyr/fragments/ShaderStageSetCache.h"
#include "vyr/objects/ClassFactory.h"
#include "vyr/objects/ObjModel.h"
#include "vyr/system/caches/CacheManager.h"

#include <algorithm>

namespace Vyr::Devices {
namespace {

// Nominal sizes: memory budgets are tuned to them, so they do not follow the classes.
constexpr std::uint64_t kBytesPerSet = 160;
constexpr std::uint64_t kBytesPerInstance = 144;

/// The stages in the order of the composite key, each with its heading there.
struct KeySection {
    const wchar_t* heading;
    std::initializer_list<EShaderType> stages;
};

// The order of the sections is part of the key's text, so changing it changes the keys of sets
// that use several stages. Hull and domain share a heading, as they share a flag.
constexpr KeySection kKeySections[] = {
    {L"UseVertexShader", {EShaderType::Vertex}},
    {L"UseGeometryShader", {EShaderType::Geometry}},
    {L"UseTessellationShader", {EShaderType::Hull, EShaderType::Domain}},
    {L"UsePositionShader", {EShaderType::Position}},
};

/// The order in which stages are chained, starting next to the material.
constexpr EShaderType kChainOrder[] = {EShaderType::Vertex, EShaderType::Position, EShaderType::Geometry,
                                       EShaderType::Domain, EShaderType::Hull};

UString* GPUStageName() {
    return VYR_NAME(L"GPUStage");
}

/// The library fragment that serves a stage by default; null for a stage without one.
UString* DefaultFragmentName(EShaderType type) {
    switch (type) {
        case EShaderType::Vertex: return VYR_NAME(L"tangentBitangent");
        case EShaderType::Hull: return VYR_NAME(L"PNHullShader");
        case EShaderType::Domain: return VYR_NAME(L"PNDomainShader");
        default: return nullptr;
    }
}

// An instance that is not a `ShaderStageInstance` counts as `Unknown`, and so belongs to no
// section of the key and no link of the chain.
EShaderType StageOf(const AFragmentInstance* instance) {
    const auto* stage = InterfaceCast<ShaderStageInstance>(instance);
    return stage ? stage->StageType() : EShaderType::Unknown;
}

// Either input is enough. `ConnectFragments` uses this to decide whether the default vertex
// fragment is worth linking.
bool NeedsTangentFrame(const AParameterSet& inputs) {
    return inputs.Contains(VYR_NAME(L"Tw")) || inputs.Contains(VYR_NAME(L"Bw"));
}

} // namespace

// Links a clone of this stage's fragment to the open end of the chain and makes the clone's own
// input the new end. Working on a clone leaves the instance's fragment unwired, so it can serve
// other materials. If the material has no graph, the chain no open end or the instance no
// fragment, nothing is linked and the result is still true.
bool ShaderStageInstance::ConnectToGraph(AFragment*&, MaterialInstance* material, AAttachable& scratch,
                                         _ArrayList<InParameter*>& connectedInputs, UString**,
                                         const GraphicScheme&) {
    auto* graph = material ? InterfaceCast<FragmentGraph>(material->ShaderFragment()) : nullptr;
    auto* chainEnd = static_cast<InParameter*>(scratch.GetAttachmentData(GPUStageName()));
    const AutoPtr<AFragment> link =
        graph && chainEnd && ShaderFragment() ? ShaderFragment()->Clone() : nullptr;
    // A negative index means that the graph did not take the clone; the open end then stays where
    // it was, and the next stage links there instead.
    if (link && graph->AddFragment(link.Get()) >= 0) {
        FragmentGraph::Connect(link->Output(GPUStageName()), chainEnd);
        // Recorded so that `DisconnectFragments` can find the link again.
        connectedInputs.Add(chainEnd);
        scratch.SetAttachment(GPUStageName(), link->Input(GPUStageName()));
    }
    return true;
}

// The instances are cloned, so changes to the copy's instances do not reach the source; one that
// yields no clone is left out. `mKeyStamp` is not carried over, so the copy does not take the
// source's key as already checked for a stamp.
ShaderStageSet::ShaderStageSet(const ShaderStageSet& other)
    : IPlugInObject(),
      AFlags(other),
      IDeviceResource(other),
      NetObjectCountImpl(),
      mCompositeKey(other.mCompositeKey),
      mChanged(other.mChanged),
      mKeyFlags(other.mKeyFlags) {
    for (const AFragmentInstance* instance : other.mInstances) {
        if (const AutoPtr<AFragmentInstance> clone = instance->Clone()) {
            mInstances.Add(clone);
        }
    }
}

// Hull and domain shaders work as a pair in tessellation, so one flag switches both.
EStageFlags ShaderStageSet::ShaderTypeToFlag(EShaderType type) {
    switch (type) {
        case EShaderType::Vertex: return EStageFlags::UseVertexShader;
        case EShaderType::Geometry: return EStageFlags::UseGeometryShader;
        case EShaderType::Hull:
        case EShaderType::Domain: return EStageFlags::UseTessellationShader;
        case EShaderType::Position: return EStageFlags::UsePositionShader;
        default: return EStageFlags::None;
    }
}

// Refuses null and an instance already in the set, so each instance occurs once.
bool ShaderStageSet::AddInstance(AFragmentInstance* instance) {
    if (!instance || mInstances.Contains(instance)) {
        return false;
    }
    mChanged = true;
    return mInstances.Add(instance);
}

bool ShaderStageSet::RemoveInstance(AFragmentInstance* instance) {
    const bool removed = mInstances.Remove(instance);
    // The `|=` keeps an earlier change that still waits for the next key update; a plain
    // assignment would lose it when nothing was removed.
    mChanged |= removed;
    return removed;
}

void ShaderStageSet::RemoveAllInstances() {
    mInstances.Clear();
    mChanged = true;
}

// Appends to the list without clearing it. `BuildCompositeKey` relies on this to gather hull and
// domain instances in one list.
void ShaderStageSet::GetStageInstances(EShaderType type, FragmentInstanceList& instances) const {
    for (AFragmentInstance* instance : mInstances) {
        if (IsEnabled(type) && StageOf(instance) == type) {
            instances.Add(instance);
        }
    }
}

void ShaderStageSet::GetStageFragments(EShaderType type, FragmentList& fragments) const {
    FragmentInstanceList instances;
    GetStageInstances(type, instances);
    for (const AFragmentInstance* instance : instances) {
        fragments.Add(instance->ShaderFragment());
    }
}

// Null for stages without a default fragment, such as geometry and position. The caller takes
// charge of the new instance, as `SetupDefaultInstances` does with an `AutoPtr`.
ShaderStageInstance* ShaderStageSet::CreateDefaultFragmentInstance(EShaderType type) {
    UString* fragmentName = DefaultFragmentName(type);
    ShaderStageInstance* instance = fragmentName ? new ShaderStageInstance(type) : nullptr;
    if (instance) {
        instance->ShaderFragment(ObjModel::Factory().CreateAs<AFragment>(fragmentName));
    }
    return instance;
}

void ShaderStageSet::SetupDefaultInstances() {
    mChanged = true;
    // Runs backwards, so that removing an element does not shift those still to be visited.
    // Geometry and position instances have no default to replace them and therefore stay.
    for (int i = mInstances.Count() - 1; i >= 0; --i) {
        if (DefaultFragmentName(StageOf(mInstances[i]))) {
            mInstances.RemoveAt(i);
        }
    }
    for (const EShaderType type : {EShaderType::Vertex, EShaderType::Hull, EShaderType::Domain}) {
        if (IsEnabled(type)) {
            AddInstance(AutoPtr(CreateDefaultFragmentInstance(type)));
        }
    }
}

// A modified instance counts only if its stage is enabled, because others do not enter the key.
// Enabling a stage later is caught by the comparison of the flags.
bool ShaderStageSet::KeyIsStale() const {
    const auto modified = [this](const AFragmentInstance* instance) {
        return instance->ModifiedTag(AFragmentInstance::WHOLE_INSTANCE) > mKeyStamp &&
               IsEnabled(StageOf(instance));
    };
    return mChanged || Flags() != mKeyFlags || std::ranges::any_of(mInstances, modified);
}

// Each section with instances adds its heading once, followed by the instance keys. With a vertex
// key `V` and a geometry key `G`, the vertex heading is followed by `_V` and then
// `_UseGeometryShader_G`.
UString* ShaderStageSet::BuildCompositeKey(std::int64_t stamp) const {
    KString key;
    for (const KeySection& section : kKeySections) {
        FragmentInstanceList instances;
        for (const EShaderType type : section.stages) {
            GetStageInstances(type, instances);
        }
        if (!instances.IsEmpty()) {
            key.Add(key.IsEmpty() ? "" : "_", section.heading);
        }
        for (AFragmentInstance* instance : instances) {
            key.Add('_', instance->Key(stamp, ADrawContext::EmptyGraphicScheme()));
        }
    }
    return Intern(key.View());
}

void ShaderStageSet::UpdateCompositeKey(std::int64_t stamp) {
    // Each stamp is handled once. A change made after the call for stamp 7 does not show in the
    // key until a call with 8 or more.
    if (stamp <= mKeyStamp) {
        return;
    }
    if (KeyIsStale()) {
        mCompositeKey = BuildCompositeKey(stamp);
        mChanged = false;
        mKeyFlags = Flags();
    }
    // Moves on even when the key was kept, because `KeyIsStale` measures the instances'
    // modification tags against it.
    mKeyStamp = stamp;
}

// Returns the material's own shader fragment, or null without one. The inputs that were linked are
// added to `fedInputs`, which the caller must keep for `DisconnectFragments`.
AFragment* ShaderStageSet::ConnectFragments(MaterialInstance* material,
                                            _ArrayList<InParameter*>& fedInputs) const {
    AFragment* root = material ? material->ShaderFragment() : nullptr;
    if (!root || Flags() == 0) {
        return root;
    }
    AAttachable scratch;
    // The chain starts at the root's own stage input; each stage that links itself replaces this
    // attachment with its own input.
    scratch.AddAttachment(GPUStageName(), root->Input(GPUStageName()));
    const GraphicScheme noScheme;
    const bool needsTangents = NeedsTangentFrame(root->Inputs());

    for (const EShaderType type : kChainOrder) {
        FragmentInstanceList instances;
        GetStageInstances(type, instances);
        // Just the first instance of a stage is wired, although the key lists them all.
        AFragmentInstance* first = instances.IsEmpty() ? nullptr : instances[0].Get();
        const AFragment* fragment = first ? first->ShaderFragment() : nullptr;
        // The default vertex fragment is left out when the root takes neither `Tw` nor `Bw`; a
        // fragment with another name is linked in either case.
        if (fragment && (needsTangents || fragment->Name() != DefaultFragmentName(EShaderType::Vertex))) {
            // `ConnectToGraph` takes the pointer by reference, so it gets a copy, and `root`
            // remains the result whatever an override does to it.
            AFragment* wired = root;
            first->ConnectToGraph(wired, material, scratch, fedInputs, nullptr, noScheme);
        }
    }
    return root;
}

void ShaderStageSet::DisconnectFragments(AFragment*, const _ArrayList<InParameter*>& fedInputs) const {
    // Undoes the links in the reverse of the order in which they were made.
    for (int i = fedInputs.Count() - 1; i >= 0; --i) {
        FragmentGraph::Disconnect(fedInputs[i]);
    }
}

AResourceCache* ShaderStageSet::Owner() const {
    DevCacheManager* caches = DeviceCaches();
    return caches ? &caches->ShaderStageSets() : nullptr;
}

// A set with three instances reports 160 + 3 * 144 = 592 bytes, whatever its fragments take up.
std::uint64_t ShaderStageSet::SizeInMemory(EMemoryScope) const {
    return kBytesPerSet + kBytesPerInstance * static_cast<std::uint64_t>(mInstances.Count());
}

} // namespace Vyr::Devices
