/*
 * Holds a material's pixel fragment and its further shader slots, and derives from them a name, a
 * merged parameter set and a list of selector inputs. The setters end in `ShaderChanged`, which
 * drops what was derived; `Name` and `BuildParameters` make it again on demand. The made name sits
 * in an atomic, so that several threads may ask for it at once. `SetSelectors` and the flag
 * queries find values by their position in the merged set, so they have nothing to work on until
 * `BuildParameters` has run.
 */
#include "vyr/fragments/MaterialInstance.h"

#include "vyr/effects/parameters/ParameterSet.h"
#include "vyr/effects/parameters/ParameterValues.h"
#include "vyr/fragments/FragmentGraph.h"

namespace Vyr::Devices {
namespace {

/// What the name shows for a fragment without a name, in the order of the name: the pixel fragment, then the
/// slots.
constexpr const wchar_t* kLabels[MaterialInstance::SLOT_COUNT + 1] = {
    L"PixelShader",          L"NormalShader",      L"NormalShader2",      L"VertexShader",
    L"GeometryShader",       L"GlossShader",       L"GlossShader2",       L"RotationAngleShader",
    L"RotationAngleShader2", L"ReflectanceShader", L"ReflectanceShader2", L"RoughnessShader",
    L"RoughnessShader2",     L"AnisotropyShader",  L"AnisotropyShader2",  L"PIGenerator",
    L"NIGenerator",          L"IVGenerator",
};

} // namespace

// `BuildParameters` adds a parameter under each of these two names, and `FlagValue` looks it up
// again by the same name.
UString* MaterialInstance::gInstancedFlag = Intern(L"Instanced");
UString* MaterialInstance::gMultiDrawFlag = Intern(L"MultiDraw");

MaterialInstance::MaterialInstance() = default;

MaterialInstance::MaterialInstance(AFragment* pixel) {
    AFragmentInstanceBase::ShaderFragment(pixel);
    ShaderChanged();
}

MaterialInstance::MaterialInstance(AFragment* pixel, AFragment* normal, AFragment* normal2, AFragment* vertex,
                                   AFragment* geometry, AFragment* gloss, AFragment* gloss2,
                                   AFragment* rotationAngle, AFragment* rotationAngle2,
                                   AFragment* reflectance, AFragment* reflectance2, AFragment* roughness,
                                   AFragment* roughness2, AFragment* anisotropy, AFragment* anisotropy2) {
    // The qualified call bypasses this class's own setter, so that `ShaderChanged` runs once,
    // after the slots are filled.
    AFragmentInstanceBase::ShaderFragment(pixel);
    // Each argument is tied to its slot by name, so the parameter order need not follow the
    // numbering of `ESlot`. The three generator fragments that close the name order have no
    // argument here.
    const std::pair<ESlot, AFragment*> slots[] = {
        {ESlot::Normal, normal},
        {ESlot::Normal2, normal2},
        {ESlot::Vertex, vertex},
        {ESlot::Geometry, geometry},
        {ESlot::Gloss, gloss},
        {ESlot::Gloss2, gloss2},
        {ESlot::RotationAngle, rotationAngle},
        {ESlot::RotationAngle2, rotationAngle2},
        {ESlot::Reflectance, reflectance},
        {ESlot::Reflectance2, reflectance2},
        {ESlot::Roughness, roughness},
        {ESlot::Roughness2, roughness2},
        {ESlot::Anisotropy, anisotropy},
        {ESlot::Anisotropy2, anisotropy2},
    };
    for (const auto& [slot, fragment] : slots) {
        mSlots[SlotIndex(slot)] = fragment;
    }
    ShaderChanged();
}

// The copy takes the fragments and both names, but not `mParameters` or `mSelectParams`: it merges
// a set of its own when `BuildParameters` is next called on it.
MaterialInstance::MaterialInstance(const MaterialInstance& other)
    : AFragmentInstanceBase(other),
      NetObjectCountImpl<MaterialInstance>(),
      mSlots(other.mSlots),
      mMadeName(other.mMadeName.load(std::memory_order_acquire)) {
    AUniqueName::Name(other.AUniqueName::Name());
}

MaterialInstance& MaterialInstance::operator=(const MaterialInstance& other) {
    if (this != &other) {
        AFragmentInstanceBase::operator=(other);
        // Unlike the copy constructor, assignment takes over the pointer to the merged set, so
        // both materials refer to one set until `ShaderChanged` drops it on either side. The
        // selector list has to come along, because its indices are positions in that set.
        mParameters = other.mParameters;
        mSelectParams = other.mSelectParams;
        for (int i = 0; i < SLOT_COUNT; ++i) {
            mSlots[i] = other.mSlots[i].Get();
        }
        mMadeName.store(other.mMadeName.load(std::memory_order_acquire), std::memory_order_release);
    }
    return *this;
}

MaterialInstance::~MaterialInstance() = default;

void MaterialInstance::SetSlot(ESlot slot, AFragment* fragment) {
    mSlots[SlotIndex(slot)] = fragment;
    ShaderChanged();
}

void MaterialInstance::ShaderFragment(AFragment* fragment) {
    AFragmentInstanceBase::ShaderFragment(fragment);
    ShaderChanged();
}

// Any new code that changes `mSlots` must end in this call, or the name and parameters would
// describe the old fragments. An explicitly set name is discarded too, so a caller that wants one
// has to set it after the fragments.
void MaterialInstance::ShaderChanged() {
    mParameters = nullptr;
    mSelectParams.Clear();
    AUniqueName::Name(nullptr);
    mMadeName.store(nullptr, std::memory_order_release);
}

// This order must stay in step with `kLabels`, which `Name` reads with the same index. It also
// decides the positions in the merged parameter set, so moving an entry changes both names and
// parameter indices.
std::array<AFragment*, MaterialInstance::SLOT_COUNT + 1> MaterialInstance::FragmentsInNameOrder() const {
    return {ShaderFragment(),       NormalShader(),      NormalShader2(),      VertexShader(),
            GeometryShader(),       GlossShader(),       GlossShader2(),       RotationAngleShader(),
            RotationAngleShader2(), ReflectanceShader(), ReflectanceShader2(), RoughnessShader(),
            RoughnessShader2(),     AnisotropyShader(),  AnisotropyShader2(),  PositionInsShader(),
            NormalInsShader(),      VectorInsShader()};
}

// An explicit name wins over the made one, and the made one is built at the first request after a
// change.
UString* MaterialInstance::Name() const {
    if (UString* name = AUniqueName::Name()) {
        return name;
    }
    if (UString* made = mMadeName.load(std::memory_order_acquire)) {
        return made;
    }
    KString text;
    const auto fragments = FragmentsInNameOrder();
    for (std::size_t i = 0; i < fragments.size(); ++i) {
        if (i > 0) {
            // The separator is written for empty slots as well, so that a fragment's place can be
            // told from the name. A pixel fragment `Skin` and a vertex fragment `Wave`, at
            // positions 0 and 3 with nothing between, start the name as `Skin___Wave`.
            text.Add('_');
        }
        if (const AFragment* fragment = fragments[i]) {
            UString* name = fragment->Name();
            text.Add(name ? ViewOf(name) : std::wstring_view(kLabels[i]));
        }
    }
    // The name is a cache of the fragments, which `ShaderChanged` discards. Threads that make it at once
    // intern the same text, and so store the same name.
    UString* name = Intern(text.View());
    mMadeName.store(name, std::memory_order_release);
    return name;
}

// Does not build anything: before `BuildParameters`, or for an index other than 0, the caller gets
// the empty set.
AParameterSet& MaterialInstance::Parameters(int index) {
    return index == 0 && mParameters ? *mParameters : mEmptyParams;
}

// Merges once and returns the same set until `ShaderChanged` drops it, so indices taken from it
// hold for that long.
AParameterSet& MaterialInstance::BuildParameters() {
    if (mParameters) {
        return *mParameters;
    }
    mParameters = new AParameterSet;
    mSelectParams.Clear();
    // The order in which the slots bring their inputs differs from that of the name: vertex and geometry
    // come before gloss in both, and the generators last.
    for (AFragment* fragment : FragmentsInNameOrder()) {
        AddParametersOf(fragment);
    }
    // The flags are appended after the fragments' inputs, so the positions already recorded in
    // `mSelectParams` do not move.
    for (UString* flag : {gInstancedFlag, gMultiDrawFlag}) {
        mParameters->Add(AutoPtr(new AParameter(flag, false, true, false)));
    }
    return *mParameters;
}

void MaterialInstance::AddParametersOf(const AFragment* fragment) {
    if (!fragment) {
        return;
    }
    for (AParameter* input : fragment->Inputs()) {
        // An input that the set already contains is skipped and keeps the place given to it by the
        // first fragment that brought it.
        if (!mParameters->Contains(input)) {
            mParameters->Add(input);
        }
    }
    const auto* graph = InterfaceCast<const FragmentGraph>(fragment);
    if (!graph || fragment->FragmentType() != EFragmentType::Graph) {
        return;
    }
    // Picks out the selectors among the graph's members; a member's own members are not walked.
    // The first input of a selector fragment is the one that makes its choice, so a selector
    // without inputs is passed over.
    for (const AFragment* member : graph->Fragments()) {
        InParameter* selector =
            member && member->FragmentType() == EFragmentType::Selector && member->InputCount()
                ? member->Input(0)
                : nullptr;
        if (selector) {
            const bool exposed = graph->Inputs().IndexOf(selector) >= 0;
            // The index is looked up in the merged set, which is why the fragment's inputs are
            // added first. A selector that the graph does not expose gets -1, and `SetSelectors`
            // then leaves its value alone.
            mSelectParams.Add({selector, exposed ? mParameters->IndexOfName(selector) : -1});
        }
    }
}

// Writes into the fragments' own inputs, which other materials may share, so it belongs under the
// exclusive lock of `SelectorTurns`. `values` must be laid out like the merged set: a selector
// recorded with index 4 takes `values.AsInt(4)`.
void MaterialInstance::SetSelectors(const ParameterValues& values) {
    for (int i = mSelectParams.Count() - 1; i >= 0; --i) {
        const SelectParameter& select = mSelectParams[i];
        if (select.index >= 0) {
            select.input->AsInt(values.AsInt(select.index));
        }
    }
}

// False as long as no parameter set has been built. The position comes from `mParameters`, so
// `values` must have the same layout.
bool MaterialInstance::FlagValue(UString* name, const ParameterValues& values) const {
    return mParameters && values.AsBool(mParameters->IndexOfName(name));
}

bool MaterialInstance::InstancedFlag(const ParameterValues& values) const {
    return FlagValue(gInstancedFlag, values);
}

bool MaterialInstance::MultiDrawFlag(const ParameterValues& values) const {
    return FlagValue(gMultiDrawFlag, values);
}

} // namespace Vyr::Devices
