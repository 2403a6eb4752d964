/*
 * Checks how the instances for transparency and for occlusion targets attach themselves as the
 * last fragment of a material's graph. The fixture registers small prototypes, Wire passes a
 * material's surface to ConnectToGraph, and the tests look at the root that comes back. The
 * scheme's OITMode and SSAOTargets, set apart from the instance's own mode, decide whether that
 * root is the mode's own graph or a copy that ends in the occlusion output. Wire cuts the
 * connections it made, so one material serves several wirings in a test.
 */
#include "lights/LightFragments.h"
#include "vyr/fragments/GraphicScheme.h"
#include "vyr/lights/TargetInstances.h"

namespace Vyr::Test {
namespace {

using namespace Devices;

/// The transparency outputs, each a graph whose final output fragment takes the colour.
class TargetInstances : public SystemTest {
protected:
    TargetInstances() {
        // A technique weighs the colour, and its final fragment writes the targets.
        for (const char* name : {"OITWeightedAverage", "OITLinkedList"}) {
            const auto weigh = MakeFragment("weigh", {}, {});
            // The colour is fed to an input found by its name, so this name has to be the one the
            // instance gives as ColorInput for the mode. With another name the wiring would find
            // nothing to feed and Wire would report connected as false.
            AddInput(
                *weigh,
                name == std::string_view("OITLinkedList") ? "linkedListInColor" : "weightedAverageInColor",
                EType::Float4);
            AddOutput(*weigh, "out", EType::Float4);
            const auto output = MakeFragment("output", {}, {});
            AddInput(*output, "color", EType::Float4);
            AddOutput(*output, "out", EType::Float4);
            Feed(*weigh, *output, "color");
            auto graph = MakeGraph(name);
            // Makes the output fragment's parameter the graph's output. The tests follow
            // PrimaryOutput()->Parent() to learn which fragment ends a graph, and for an untouched
            // graph that is "output".
            graph->AddGraph(output->Output(0), true);
            mPrototypes.Add(name, graph);
        }
        const auto ssao = MakeFragment("SSAOPixelOutput", {}, {});
        // The occlusion tests read the sources of these three inputs back by name, so the names
        // are part of what is checked.
        for (const char* input : {"color", "DepthVal", "NormalVal"}) {
            AddInput(*ssao, input, EType::Float4);
        }
        AddOutput(*ssao, "out", EType::Float4);
        mPrototypes.Add("SSAOPixelOutput", ssao);
        for (const char* name : {"MRTDepth", "MRTNormal"}) {
            const auto fragment = MakeFragment(name, {}, {});
            AddOutput(*fragment, "out", EType::Float4);
            mPrototypes.Add(name, fragment);
        }
        const auto final = MakeFragment("SSAOMRTPixelOutput", {}, {});
        AddInput(*final, "final", EType::Float4);
        AddOutput(*final, "out", EType::Float4);
        mPrototypes.Add("SSAOMRTPixelOutput", final);
    }

    /// Wires the instance into the material, and names the root that the compiler would follow.
    AFragment* Wire(AFragmentInstance& instance, GraphicScheme& scheme, bool& connected) {
        // ConnectToGraph takes the root by reference: the surface goes in, and the fragment that
        // now ends the graph comes out. If nothing was wired, the caller gets the surface itself
        // back.
        AFragment* root = mMaterial.surface;
        _ArrayList<InParameter*> inputs;
        UString* names[] = {N("unique"), N("shadow")}; // An instance's own name, and its shadower's.
        instance.ConnectToGraph(root, mMaterial.instance, mScratch, inputs, names, scheme);
        connected = !inputs.IsEmpty();
        // The surface belongs to the fixture's shared material. A connection left on the input
        // would still be there at the next Wire of the same instance, which has to start from an
        // unfed input.
        for (InParameter* input : inputs) {
            FragmentGraph::Disconnect(input);
        }
        return root;
    }

    Prototypes mPrototypes;
    Material mMaterial{{}};
    AAttachable mScratch;
};

TEST_F(TargetInstances, ModesShareTheirColourInputsByTechnique) {
    const std::pair<EOITMode, const char*> modes[] = {
        {EOITMode::DepthPeelingInit, "depthPeelingInitInColor"},
        {EOITMode::DepthPeelingInitSupportLayeredEffect, "depthPeelingInitInColor"},
        {EOITMode::DepthPeelingPeelSupportLayeredEffect, "depthPeelingPeelInColor"},
        {EOITMode::WeightedProduct16Bit, "weightedProductInColor"},
    };
    for (const auto& [mode, input] : modes) {
        const AutoPtr instance = new OITInstance;
        instance->OITMode(mode);
        // Names are interned, so comparing the pointers compares the texts.
        EXPECT_EQ(instance->ColorInput(), N(input));
    }
    const AutoPtr average = new OITInstance;
    average->OITMode(EOITMode::WeightedAverage);
    EXPECT_EQ(TextOf(average->Name()), "WeightedAverageInstance");
    // The clone has to carry the input name as well as the mode, since wiring looks the input up
    // by that name.
    const AutoPtr<OITInstance> copy = average->Clone();
    EXPECT_EQ(copy->OITMode(), EOITMode::WeightedAverage);
    EXPECT_EQ(copy->ColorInput(), average->ColorInput());
    // A mode past the last, or none, takes the fragment away and leaves the names as they were.
    const std::pair named(average->Name(), average->ColorInput());
    for (const EOITMode none : {EOITMode::None, static_cast<EOITMode>(9)}) {
        average->OITMode(none);
        EXPECT_EQ(average->ShaderFragment(), nullptr);
        EXPECT_EQ(std::pair(average->Name(), average->ColorInput()), named);
    }
}

TEST_F(TargetInstances, WithOcclusionTargetsTheOutputAlsoWritesDepthAndNormalExceptInLinkedListMode) {
    GraphicScheme scheme;
    scheme.SSAOTargets(true);
    const AutoPtr average = new OITInstance;
    average->OITMode(EOITMode::WeightedAverage);
    // The instance and the scheme each hold a mode, and setting one does not set the other. The
    // instance's mode picks the graph, while the scheme's takes part in deciding how it is wired.
    scheme.OITMode(EOITMode::WeightedAverage);
    bool connected = false;
    // Held, so that a copy made afresh could not take its address.
    const AutoPtr<AFragment> first = Wire(*average, scheme, connected);
    EXPECT_TRUE(connected);
    auto* graph = InterfaceCast<FragmentGraph>(first.Get());
    ASSERT_NE(graph, nullptr);
    EXPECT_NE(first, average->ShaderFragment()) << "a copy of the mode's graph";
    EXPECT_EQ(TextOf(first->Name()), "unique");
    // In the copy, SSAOPixelOutput has taken the place of "output" as the last fragment. It takes
    // the colour straight from what fed "output" before, hence weigh.out below, and depth and
    // normal from two further fragments added to the copy.
    AFragment* final = graph->PrimaryOutput()->Parent();
    EXPECT_EQ(TextOf(final->Name()), "SSAOPixelOutput");
    EXPECT_EQ(SourceOf(final, "DepthVal"), "MRTDepth.out");
    EXPECT_EQ(SourceOf(final, "NormalVal"), "MRTNormal.out");
    EXPECT_EQ(SourceOf(final, "color"), "weigh.out");
    EXPECT_EQ(Wire(*average, scheme, connected), first.Get()) << "the second wiring reuses the copy";
    // Another mode of the instance brings its own graph, of which the wiring makes a copy afresh.
    average->OITMode(EOITMode::LinkedList);
    // The scheme still says WeightedAverage here, so the occlusion wiring applies and a copy is
    // made. Further down the scheme says LinkedList too, and the instance's own fragment comes
    // back instead.
    const AutoPtr<AFragment> relinked = Wire(*average, scheme, connected);
    ASSERT_NE(relinked, nullptr);
    EXPECT_NE(relinked, first);
    EXPECT_NE(InterfaceCast<FragmentGraph>(relinked.Get()), nullptr);
    EXPECT_TRUE(connected) << "the colour input of the linked list's graph was fed";
    average->OITMode(EOITMode::None);
    EXPECT_EQ(average->ShaderFragment(), nullptr);
    EXPECT_EQ(Wire(*average, scheme, connected), mMaterial.surface) << "nothing to wire";
    average->OITMode(static_cast<EOITMode>(9));
    EXPECT_EQ(average->ShaderFragment(), nullptr);

    const AutoPtr linked = new OITInstance;
    linked->OITMode(EOITMode::LinkedList);
    scheme.OITMode(EOITMode::LinkedList);
    // The occlusion targets are still switched on in the scheme. Equality with ShaderFragment
    // shows that no copy was made and no depth or normal output added in this mode.
    EXPECT_EQ(Wire(*linked, scheme, connected), linked->ShaderFragment());

    // The occlusion instance steps aside while transparency is drawn.
    SSAOTargetInstance* targets = scheme.GetSSAOTargetInstance();
    AFragment* root = mMaterial.surface;
    _ArrayList<InParameter*> inputs;
    // Called directly because Wire drops the return value, and false is the answer that matters
    // here.
    EXPECT_FALSE(targets->ConnectToGraph(root, mMaterial.instance, mScratch, inputs, nullptr, scheme));
    scheme.OITMode(EOITMode::None);
    EXPECT_EQ(Wire(*targets, scheme, connected), targets->ShaderFragment());
    EXPECT_TRUE(connected);
}

// Without the occlusion output in the library the copy of the mode's graph is wired as it is, and kept.
TEST_F(TargetInstances, WithoutTheOcclusionOutputTheCopyKeepsItsOwnOutput) {
    // The fixture's constructor has put this prototype in place, so it must be taken out before
    // the first wiring looks for it.
    ObjModel::Factory().RemoveObject(N("SSAOPixelOutput"));
    GraphicScheme scheme;
    scheme.SSAOTargets(true);
    scheme.OITMode(EOITMode::WeightedAverage);
    const AutoPtr average = new OITInstance;
    average->OITMode(EOITMode::WeightedAverage);
    bool connected = false;
    const AutoPtr<AFragment> first = Wire(*average, scheme, connected);
    EXPECT_TRUE(connected);
    EXPECT_NE(first, average->ShaderFragment());
    auto* graph = InterfaceCast<FragmentGraph>(first.Get());
    ASSERT_NE(graph, nullptr);
    EXPECT_EQ(TextOf(graph->PrimaryOutput()->Parent()->Name()), "output");
    EXPECT_EQ(Wire(*average, scheme, connected), first.Get()) << "the second wiring reuses the copy";
}

TEST_F(TargetInstances, AColourOfAnotherTypeIsNotConnectedYetTheOutputIsTheRoot) {
    // A material of its own, because its surface output is replaced by a Float3 one, while the
    // prototype's colour input is Float4. The fixture's material keeps its output.
    Material material({});
    material.surface->Outputs().Clear();
    AddOutput(*material.surface, "out", EType::Float3);
    GraphicScheme scheme;
    const AutoPtr average = new OITInstance;
    average->OITMode(EOITMode::WeightedAverage);
    AFragment* root = material.surface;
    _ArrayList<InParameter*> inputs;
    UString* names[] = {N("unique")};
    // True tells that the root was replaced, not that the colour was connected. The empty input
    // list is the only sign that the types did not match.
    EXPECT_TRUE(average->ConnectToGraph(root, material.instance, mScratch, inputs, names, scheme));
    EXPECT_TRUE(inputs.IsEmpty());
    // Without occlusion targets in the scheme the mode's own graph becomes the root, with no copy.
    EXPECT_EQ(root, average->ShaderFragment());
}

} // namespace
} // namespace Vyr::Test
