/*
 * Chooses the fragment that ends a material's graph when OIT or SSAO targets are in use. Setting a
 * mode on OITInstance takes the fragment, its colour input and the instance name from one table;
 * ConnectToGraph later feeds that input from the material and hands the fragment back as the new
 * root. If the scheme also has SSAO targets, a rewired clone of the fragment stands in, cached for
 * the mode it was built from. SSAOTargetInstance serves schemes whose OIT mode is None and
 * declines the others.
 */
#include "vyr/lights/TargetInstances.h"

#include "vyr/fragments/FragmentGraph.h"
#include "vyr/fragments/GraphicScheme.h"
#include "vyr/fragments/MaterialInstance.h"
#include "vyr/objects/ClassFactory.h"
#include "vyr/objects/ObjModel.h"

#include <array>

namespace Vyr::Devices {
namespace {

// `instance` becomes the Name of the OITInstance, `fragment` is the class the factory creates, and
// `colorInput` is the input that ConnectToGraph looks up on it, so the last two must match.
struct OITModeRow {
    const wchar_t* instance;
    const wchar_t* fragment;
    const wchar_t* colorInput;
};

// By mode, from 1.
constexpr std::array<OITModeRow, 8> kOITModes = {{
    {L"WeightedAverageInstance", L"OITWeightedAverage", L"weightedAverageInColor"},
    {L"DepthPeelingInitInstance", L"OITDepthPeelingInit", L"depthPeelingInitInColor"},
    {L"DepthPeelingInitSupportLayeredEffectInstance", L"OITDepthPeelingInitSupportLayeredEffect",
     L"depthPeelingInitInColor"},
    {L"DepthPeelingPeelInstance", L"OITDepthPeelingPeel", L"depthPeelingPeelInColor"},
    {L"DepthPeelingPeelSupportLayeredEffectInstance", L"OITDepthPeelingPeelSupportLayeredEffect",
     L"depthPeelingPeelInColor"},
    {L"LinkedListInstance", L"OITLinkedList", L"linkedListInColor"},
    {L"WeightedProductInstance", L"OITWeightedProduct", L"weightedProductInColor"},
    {L"WeightedProduct16BitInstance", L"OITWeightedProduct16Bit", L"weightedProductInColor"},
}};

AutoPtr<AFragment> Make(const wchar_t* name) {
    return ObjModel::Factory().CreateAs<AFragment>(Intern(name));
}

/// Feeds `input` from the material's first output when their types agree.
void FeedFromMaterial(MaterialInstance* material, InParameter* input,
                      _ArrayList<InParameter*>& connectedInputs) {
    AFragment* fragment = material ? material->ShaderFragment() : nullptr;
    OutParameter* output = fragment ? fragment->Output(0) : nullptr;
    // On a type mismatch the input stays unconnected and is not listed, yet the callers still make
    // their fragment the root.
    if (output && output->Type() == input->Type()) {
        FragmentGraph::Connect(output, input);
        connectedInputs.Add(input);
    }
}

} // namespace

// The cached replacement is not copied; the new instance builds its own clone when it first needs
// one.
OITInstance::OITInstance(const OITInstance& other)
    : AFragmentInstance(other),
      NetObjectCountImpl<OITInstance>(),
      mColorInput(other.mColorInput),
      mMode(other.mMode) {}

OITInstance::~OITInstance() = default;

void OITInstance::OITMode(EOITMode mode) {
    mMode = mode;
    // Mode 1 uses row 0 and mode 8 row 7. Mode 0 gives row -1 and so clears the fragment, while
    // the name and colour input keep their last values.
    const int row = static_cast<int>(mode) - 1;
    if (row < 0 || row >= static_cast<int>(kOITModes.size())) {
        ShaderFragment(nullptr);
        return;
    }
    mColorInput = Intern(kOITModes[row].colorInput);
    Name(Intern(kOITModes[row].instance));
    ShaderFragment(Make(kOITModes[row].fragment));
}

// The returned pointer is kept alive by mReplacement, so it holds until a call after a mode change
// drops the cache.
AFragment* OITInstance::ReplaceSSAOMRTFragment() {
    if (mReplacement && mReplacementMode != mMode) {
        mReplacement.Reset();
    }
    if (AFragment* replacement = mReplacement) {
        return replacement;
    }
    AFragment* original = ShaderFragment();
    if (!original) {
        return nullptr;
    }
    mReplacementMode = mMode;
    // Rewiring a clone leaves the original fragment intact for schemes without SSAO targets.
    AutoPtr<AFragment> copy = static_cast<AFragment*>(original->Clone());
    auto* graph = InterfaceCast<FragmentGraph>(copy.Get());
    const AutoPtr<AFragment> output = Make(L"SSAOPixelOutput");
    OutParameter* primary = graph ? graph->PrimaryOutput() : nullptr;
    AFragment* final = primary ? primary->Parent() : nullptr;
    // A clone that cannot be rewired is cached as it is, so later calls do not try again.
    if (!graph || !output || !final) {
        mReplacement = copy;
        return copy;
    }
    for (int i = 0; i < final->InputCount(); ++i) {
        InParameter* input = final->Input(i);
        // The source must be fetched before Disconnect, since afterwards the input no longer leads
        // to it. Inputs are matched by index: whatever fed input 1 of the old final fragment now
        // feeds input 1 of the SSAO output.
        OutParameter* source = input->Connection();
        if (source) {
            FragmentGraph::Disconnect(input);
            if (InParameter* to = output->Input(i)) {
                FragmentGraph::Connect(source, to);
            }
        }
    }
    // Held until the graph has taken them in.
    const AutoPtr<AFragment> depth = Make(L"MRTDepth"), normal = Make(L"MRTNormal");
    if (depth) {
        FragmentGraph::Connect(depth->Output(0), output->Input(VYR_NAME(L"DepthVal")));
    }
    if (normal) {
        FragmentGraph::Connect(normal->Output(0), output->Input(VYR_NAME(L"NormalVal")));
    }
    if (const int index = graph->IndexOf(final); index >= 0) {
        graph->RemoveFragmentAt(index, true);
    }
    graph->SetRoot(output->Output(0), true, false);
    mReplacement = copy;
    return copy;
}

bool OITInstance::ConnectToGraph(AFragment*& root, MaterialInstance* material, AAttachable&,
                                 _ArrayList<InParameter*>& connectedInputs, UString** names,
                                 const GraphicScheme& scheme) {
    AFragment* fragment = ShaderFragment();
    // Linked list mode keeps its own fragment even when SSAO targets are present.
    if (scheme.SSAOTargets() && scheme.OITMode() != EOITMode::LinkedList) {
        fragment = ReplaceSSAOMRTFragment();
    }
    if (!fragment) {
        return true;
    }
    fragment->Name(names[0]);
    InParameter* color = fragment->Input(mColorInput);
    if (!color) {
        return true;
    }
    FeedFromMaterial(material, color, connectedInputs);
    root = fragment;
    return true;
}

bool SSAOTargetInstance::ConnectToGraph(AFragment*& root, MaterialInstance* material, AAttachable&,
                                        _ArrayList<InParameter*>& connectedInputs, UString**,
                                        const GraphicScheme& scheme) {
    AFragment* fragment = ShaderFragment();
    InParameter* final = fragment ? fragment->Input(VYR_NAME(L"final")) : nullptr;
    // Returning false leaves `root` untouched. OITInstance differs here: it returns true even when
    // it has nothing to connect.
    if (scheme.OITMode() != EOITMode::None || !final) {
        return false;
    }
    FeedFromMaterial(material, final, connectedInputs);
    root = fragment;
    return true;
}

} // namespace Vyr::Devices
