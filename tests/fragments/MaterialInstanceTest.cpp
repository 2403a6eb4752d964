/*
 * Checks how a material turns its fragment slots into a name, a parameter set and a list of
 * selectors. The tests fill slots with small fragments, and the later ones call BuildParameters
 * and read the result back through Parameters, the flags or SelectParams. Name, set and selector
 * list all follow from the slots, so assigning a slot drops what was derived before. Values refer
 * to the set they were made for, so a test that changes a slot while values are alive holds the
 * set itself.
 */
#include "fragments/Builders.h"
#include "vyr/effects/parameters/ParameterSet.h"
#include "vyr/effects/parameters/ParameterValues.h"
#include "vyr/fragments/MaterialInstance.h"

namespace Vyr::Test {
namespace {

using namespace Devices;
using testing::ElementsAre;

using Materials = SystemTest;

/// A graph with one selector member whose first input is "pick", exposed by the graph or fed inside it.
AutoPtr<FragmentGraph> MakeSelectorGraph(std::string_view name, std::string_view pick, bool exposed) {
    AutoPtr<ShadeFragment> selector = MakeFragment(std::string(name) + "Selector", {});
    selector->FragmentType(EFragmentType::Selector);
    AddInput(*selector, pick, EType::Int);
    AddInput(*selector, "a");
    AddInput(*selector, "b");
    AutoPtr<ShadeFragment> surface = MakeFragment(std::string(name) + "Surface", {"in", "colour"});
    Feed(*selector, *surface, "in");
    AutoPtr<FragmentGraph> graph = MakeGraph(name);
    AutoPtr<ShadeFragment> constant = MakeFragment("constant", {}, {});
    AddOutput(*constant, "out", EType::Int);
    // The constant joins the graph only when the pick is to be fed. With exposed true it is left
    // out and the pick stays unconnected, so the built set can list it as a parameter.
    if (!exposed) {
        graph->AddFragment(constant);
        Feed(*constant, *selector, pick);
    }
    graph->AddGraph(surface->Output(0), true);
    return graph;
}

TEST_F(Materials, AreNamedAfterTheirFragmentsSlotBySlot) {
    const auto pixel = MakeFragment("pixel", {});
    MaterialInstance single(pixel);
    // The name joins 18 slots with underscores, empty slots included, so a lone pixel fragment is
    // followed by 17 of them.
    EXPECT_EQ(TextOf(single.Name()), "pixel" + std::string(17, '_'));
    EXPECT_EQ(single.SuperClass(), N("Material"));
    EXPECT_EQ(single.GetInterface(N("MaterialInstance")), &single);

    const auto unnamed = MakeFragment("", {});
    unnamed->Name(nullptr);
    MaterialInstance full(pixel, unnamed, nullptr, MakeFragment("vertex", {}), nullptr, nullptr, nullptr,
                          nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, unnamed);
    full.VectorInsShader(unnamed);
    // A fragment without a name is shown by a text that belongs to its slot, so one fragment reads
    // as NormalShader, AnisotropyShader2 and IVGenerator. The separators still add up to 17: 1 + 2
    // + 11 + 3.
    EXPECT_EQ(TextOf(full.Name()), "pixel_NormalShader__vertex___________AnisotropyShader2___IVGenerator");

    // A name that is set stays until a fragment changes.
    full.Name(N("mine"));
    EXPECT_EQ(full.Name(), N("mine"));
    const MaterialInstance copy(full);
    EXPECT_EQ(copy.Name(), N("mine"));
    EXPECT_EQ(copy.VertexShader(), full.VertexShader());
    // Assigning the fragment that the slot already holds counts as a change, so the name set by
    // hand gives way to the derived one.
    full.VertexShader(full.VertexShader());
    EXPECT_EQ(TextOf(full.Name()), "pixel_NormalShader__vertex___________AnisotropyShader2___IVGenerator");
}

TEST_F(Materials, GatherTheFirstInputOfEachNameAndTheirOwnFlags) {
    const auto pixel = MakeFragment("pixel", {"shared", "colour"});
    const auto gloss = MakeFragment("gloss", {"gloss", "shared"});
    const auto vertex = MakeFragment("vertex", {"shared", "offset"});
    MaterialInstance material(pixel);
    material.GlossShader(gloss);
    material.VertexShader(vertex);
    EXPECT_EQ(material.Parameters(0).Count(), 0);

    AParameterSet& parameters = material.BuildParameters();
    // The values need their set, which the material lets go of when a slot changes.
    const AutoPtr<AParameterSet> held(&parameters);
    EXPECT_EQ(&material.BuildParameters(), &parameters);
    EXPECT_EQ(&material.Parameters(0), &parameters);
    EXPECT_EQ(material.Parameters(1).Count(), 0);
    // Vertex before gloss, as the slots are ordered.
    EXPECT_THAT(NamesOf(parameters),
                ElementsAre("shared", "colour", "offset", "gloss", "Instanced", "MultiDraw"));
    // The pixel fragment is the first to bring "shared", so its input object stands in the set and
    // those of the vertex and gloss fragments are dropped.
    EXPECT_EQ(parameters[0], pixel->Input(0));
    EXPECT_TRUE(parameters[N("Instanced")]->IsPublic());

    ParameterValues values(parameters);
    EXPECT_FALSE(material.InstancedFlag(values));
    values.AsBool(parameters.IndexOfName(N("Instanced")), true);
    EXPECT_TRUE(material.InstancedFlag(values));
    EXPECT_FALSE(material.MultiDrawFlag(values));

    // Any change of a slot, even to the fragment it holds, discards the set.
    material.GlossShader(gloss);
    EXPECT_EQ(material.Parameters(0).Count(), 0);
    // The values still hold true for Instanced, but the flag is looked up through the material's
    // set, which is gone, so it reads false.
    EXPECT_FALSE(material.InstancedFlag(values));
}

TEST_F(Materials, WriteOnlyTheSelectorsThatTheirGraphsExpose) {
    const AutoPtr<FragmentGraph> pixel = MakeSelectorGraph("pixel", "pickPixel", true);
    const AutoPtr<FragmentGraph> normal = MakeSelectorGraph("normal", "pickNormal", false);
    MaterialInstance material(pixel);
    material.NormalShader(normal);
    AParameterSet& parameters = material.BuildParameters();
    const AutoPtr<AParameterSet> held(&parameters);
    const SelectParameterList& selectors = material.SelectParams();
    // Both selectors are listed, the pixel slot's before the normal slot's. An index of -1 marks a
    // selector whose pick is fed inside its graph and therefore has no parameter in the set.
    ASSERT_EQ(selectors.Count(), 2);
    EXPECT_EQ(TextOf(selectors[0].input->Name()), "pickPixel");
    EXPECT_EQ(selectors[0].index, parameters.IndexOfName(N("pickPixel")));
    EXPECT_EQ(TextOf(selectors[1].input->Name()), "pickNormal");
    EXPECT_EQ(selectors[1].index, -1);

    ParameterValues values(parameters);
    values.AsInt(selectors[0].index, 2);
    selectors[1].input->AsInt(5);
    // Cleared beforehand, so that the dirty flag seen below can only come from SetSelectors
    // writing the 2. The 5 must survive because SetSelectors passes over an index of -1.
    selectors[0].input->IsDirty(false);
    material.SetSelectors(values);
    EXPECT_EQ(selectors[0].input->AsInt(), 2);
    EXPECT_TRUE(selectors[0].input->IsDirty());
    EXPECT_EQ(selectors[1].input->AsInt(), 5);

    material.ShaderFragment(pixel);
    EXPECT_EQ(material.SelectParams().Count(), 0);
    Dismantle(*pixel);
    Dismantle(*normal);
}

TEST_F(Materials, AnAssignmentSharesTheBuiltSetAndACopyBuildsItsOwn) {
    const auto pixel = MakeFragment("pixel", {"colour"});
    MaterialInstance material(pixel);
    AParameterSet& built = material.BuildParameters();
    MaterialInstance assigned;
    assigned = material;
    EXPECT_EQ(&assigned.Parameters(0), &built);
    EXPECT_EQ(assigned.ShaderFragment(), pixel.Get());
    const AutoPtr<MaterialInstance> clone = material.Clone();
    EXPECT_EQ(clone->Parameters(0).Count(), 0);
    // The clone builds a separate set, but it holds the same pixel fragment, so both sets list the
    // same input object.
    EXPECT_NE(&clone->BuildParameters(), &built);
    EXPECT_EQ(clone->BuildParameters()[0], pixel->Input(0));
}

} // namespace
} // namespace Vyr::Test
