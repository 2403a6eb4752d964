/*
 * Hooks a light's shadow fragment into a shader graph and makes variants of it that combine the
 * shadow colour differently. ConnectToGraph chains the fragment behind the current root through
 * its "irradianceIn" input. The variants swap the "shadowColorCombine" node inside a cloned graph,
 * so the graph they start from keeps its wiring; CreateAlterShadower returns a new shadower, while
 * ChangeColorCombineFragment gives the changed graph to the same one.
 */
#include "vyr/lights/Shadower.h"

#include "vyr/fragments/FragmentGraph.h"
#include "vyr/fragments/GraphicScheme.h"
#include "vyr/lights/LightInstance.h"
#include "vyr/objects/ClassFactory.h"
#include "vyr/objects/ObjModel.h"

namespace Vyr::Devices {
namespace {

UString* ColorCombineName() {
    return VYR_NAME(L"shadowColorCombine");
}

// Null covers both a fragment that is no graph and a graph without the node, so a caller needs one
// test.
FragmentGraph* GraphWithColorCombine(AFragment* fragment) {
    auto* graph = InterfaceCast<FragmentGraph>(fragment);
    return graph && graph->Fragment(ColorCombineName()) ? graph : nullptr;
}

/// Puts `replacement` in the place of the graph's "shadowColorCombine", fed by the sources of the first
/// `inputCount` inputs of the old fragment, and makes it the graph's output.
void ReplaceColorCombine(FragmentGraph& graph, AFragment& replacement, int inputCount) {
    const int index = graph.IndexOf(ColorCombineName());
    AFragment* old = graph.Fragment(index);
    // The sources are reachable through the old node's inputs, so they must be connected to the
    // replacement before the node is removed. Inputs are matched by position, not by name, and
    // unconnected ones are passed over.
    for (int i = 0; i < inputCount; ++i) {
        InParameter* from = old->Input(i);
        InParameter* to = replacement.Input(i);
        if (from && to && from->Connection()) {
            FragmentGraph::Connect(from->Connection(), to);
        }
    }
    graph.RemoveFragmentAt(index, true);
    // The lists are emptied before the new root is set, so that no parameter of the removed node
    // stays exposed.
    graph.Inputs().Clear();
    graph.Outputs().Clear();
    graph.SetRoot(replacement.Output(0), true, false);
}

} // namespace

AShadower::AShadower() {
    TargetParamName(VYR_NAME(L"light"));
}

AShadower::AShadower(const AShadower& other)
    : AFragmentInstance(other),
      NetObjectCountImpl<AShadower>(),
      mParentLight(other.mParentLight),
      mShadowShader(other.mShadowShader) {
    // Carries over the source's name, which may have been changed from the "light" that the
    // default constructor sets.
    TargetParamName(other.TargetParamName());
}

AShadower& AShadower::operator=(const AShadower& other) {
    if (this != &other) {
        AFragmentInstance::operator=(other);
        TargetParamName(other.TargetParamName());
        mParentLight = other.mParentLight;
        mShadowShader = other.mShadowShader;
    }
    return *this;
}

AShadower::~AShadower() = default;

ALocale* AShadower::Locale() const {
    return mParentLight ? mParentLight->Locale() : nullptr;
}

void AShadower::CreateShadowShader(ShadeFragment* fragment) {
    mShadowShader = fragment;
}

// Returns true even when nothing is added, as when the scheme receives no shadows; the root then
// stays as it was. Without a root, the fragment becomes the root itself, and its irradiance input
// is still listed in connectedInputs, though nothing feeds it yet.
bool AShadower::ConnectToGraph(AFragment*& root, MaterialInstance*, AAttachable&,
                               _ArrayList<InParameter*>& connectedInputs, UString** names,
                               const GraphicScheme& scheme) {
    AFragment* own = ShaderFragment();
    if (!scheme.ReceiveShadow() || !own) {
        return true;
    }
    own->Name(names[0]);
    InParameter* irradiance = own->Input(VYR_NAME(L"irradianceIn"));
    if (!irradiance) {
        return true;
    }
    if (root) {
        FragmentGraph::Connect(root->Output(0), irradiance);
    }
    root = own;
    connectedInputs.Add(irradiance);
    return true;
}

// Returns null when there is no node to replace or the factory cannot make the replacement, so a
// caller must check.
AutoPtr<AShadower> AShadower::CreateAlterShadower(AShadower* shadower) {
    if (!shadower || !GraphWithColorCombine(shadower->ShaderFragment())) {
        return nullptr;
    }
    AutoPtr<AFragment> replacement =
        ObjModel::Factory().CreateAs<AFragment>(VYR_NAME(L"altShadowColorCombine"));
    if (!replacement) {
        return nullptr;
    }
    AutoPtr<AShadower> clone = static_cast<AShadower*>(shadower->Clone());
    AutoPtr<AFragment> copy = static_cast<AFragment*>(clone->ShaderFragment()->Clone());
    FragmentGraph* graph = GraphWithColorCombine(copy);
    if (!graph) {
        return nullptr;
    }
    // The replacement's own input count is the limit here: if it has two inputs and the old node
    // three, the third source is dropped.
    ReplaceColorCombine(*graph, *replacement, replacement->InputCount());
    clone->ShaderFragment(copy);
    return clone;
}

void IBLShadower::ChangeColorCombineFragment() {
    AFragment* current = ShaderFragment();
    if (!GraphWithColorCombine(current)) {
        return;
    }
    AutoPtr<AFragment> replacement =
        ObjModel::Factory().CreateAs<AFragment>(VYR_NAME(L"iblShadowColorCombine"));
    if (!replacement) {
        return;
    }
    AutoPtr<AFragment> copy = static_cast<AFragment*>(current->Clone());
    FragmentGraph* graph = GraphWithColorCombine(copy);
    if (!graph) {
        return;
    }
    // The name is copied from the current fragment while it is still held, before the copy takes
    // its place.
    graph->Name(current->Name());
    // The old node's input count is read before the call, which removes that node.
    ReplaceColorCombine(*graph, *replacement, graph->Fragment(ColorCombineName())->InputCount());
    ShaderFragment(copy);
}

} // namespace Vyr::Devices
