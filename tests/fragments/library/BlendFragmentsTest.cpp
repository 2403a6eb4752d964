/*
 * Checks that the blend fragments are registered with the class factory once and on demand, that
 * their inputs have the expected names and sharing flags, and that GetBlendFragment returns copies
 * fitted to a colour source or refuses with a message. Two helpers turn the factory's class lists
 * and a fragment's inputs into plain strings and pairs, which the tests compare with tables. The
 * library is set up either by calling InitializeBlendFragments or, in the later tests, by the
 * first GetBlendFragment call.
 */
#include "support/RunThreads.h"
#include "support/SystemFixture.h"
#include "vyr/fragments/BlendFragments.h"
#include "vyr/fragments/FragmentGraph.h"
#include "vyr/objects/ClassFactory.h"
#include "vyr/objects/ObjModel.h"

namespace Vyr::Test {
namespace {

using namespace Devices;
using namespace Utilities::ShadeFragment;

UString* N(std::string_view name) {
    return Intern(ToWide(name));
}

// The first test expects each of these exactly once among the factory's classes. The list is not
// all that GetBlendFragment can deliver: multiplyFloat4 is requested further down but is not named
// here.
constexpr const char* kBlendNames[] = {"lerpColorToMap",
                                       "lerpColorToMapAlpha",
                                       "lerpFloatToMap",
                                       "lerpColorWithMap",
                                       "lerpFloatWithMap",
                                       "multiplyColorWithMap",
                                       "multiplyFloatWithMapAlpha",
                                       "multiplyMapWithMap",
                                       "multiplyAlphaWithMapAlpha",
                                       "mixColorWithTint",
                                       "mixMapWithTint"};

// Joins the classes listed under both base names and keeps duplicates, so that a double
// registration shows up as a count of 2.
std::vector<std::string> FragmentNames() {
    std::vector<std::string> names;
    for (const char* superClass : {"ShadeFragment", "FragmentGraph"}) {
        ListOfPUStrings list;
        ObjModel::Factory().ClassList(N(superClass), list);
        for (const UString* name : list) {
            names.push_back(ToUtf8(name->View()));
        }
    }
    return names;
}

/// Each input's name, and whether it is not sharable.
std::vector<std::pair<std::string, bool>> InputsOf(const AFragment& fragment) {
    std::vector<std::pair<std::string, bool>> inputs;
    for (int i = 0; i < fragment.InputCount(); ++i) {
        inputs.emplace_back(ToUtf8(fragment.Input(i)->Name()->View()),
                            fragment.Input(i)->IsNotSharableParam());
    }
    return inputs;
}

class BlendFragments : public SystemTest {};

TEST_F(BlendFragments, AreBuiltOnceOnFirstUseEvenFromSeveralThreads) {
    // Must stay ahead of the threads: it shows that nothing is registered before the first use.
    EXPECT_FALSE(ObjModel::Factory().Contains(N("lerpColorToMap")));
    // Four threads ask for the set-up together. The count of 1 below fails both for a fragment
    // that is missing and for one that two threads registered.
    RunThreads(4, [](int) { InitializeBlendFragments(); });
    const std::vector<std::string> names = FragmentNames();
    for (const char* name : kBlendNames) {
        EXPECT_EQ(std::ranges::count(names, name), 1) << name;
    }
    // A further call must change nothing: the name list has to stay equal, order included.
    InitializeBlendFragments();
    EXPECT_EQ(FragmentNames(), names);
    EXPECT_THAT(Messages(), testing::IsEmpty());
}

TEST_F(BlendFragments, GiveEveryInputButTheTextureCoordinateItsOwnName) {
    InitializeBlendFragments();
    // The five inputs of one map, prefixed with the name of the map's copy inside the graph. For
    // "map1" the first is "map1_map". All five are marked as not sharable.
    const auto map = [](const std::string& copy) {
        return std::vector<std::pair<std::string, bool>>{{copy + "_map", true},
                                                         {copy + "_samp", true},
                                                         {copy + "_texTransform", true},
                                                         {copy + "_texTint", true},
                                                         {copy + "_texInvert", true}};
    };
    struct Row {
        const char* graph;
        std::vector<std::string> own; ///< Besides the map's five.
    };
    // For lerpColorToMap this makes eight inputs: five from the map, the coordinate U0, and start
    // and factor.
    const Row rows[] = {{"lerpColorToMap", {"start", "factor"}},
                        {"lerpColorToMapAlpha", {"start"}},
                        {"lerpFloatToMap", {"start", "factor"}},
                        {"lerpColorWithMap", {"start", "end"}},
                        {"lerpFloatWithMap", {"start", "end"}},
                        {"multiplyColorWithMap", {"in0"}},
                        {"multiplyFloatWithMapAlpha", {"in0"}},
                        {"multiplyAlphaWithMapAlpha", {"in0"}},
                        {"mixMapWithTint", {"tint"}}};
    for (const Row& row : rows) {
        const AutoPtr<FragmentGraph> graph = ObjModel::Factory().CreateAs<FragmentGraph>(N(row.graph));
        ASSERT_TRUE(graph) << row.graph;
        const auto inputs = InputsOf(*graph);
        std::vector<std::pair<std::string, bool>> expected = map("texture2Transform");
        // The texture coordinate is the exception: it has no prefix and stays sharable.
        expected.emplace_back("U0", false);
        for (const std::string& own : row.own) {
            expected.emplace_back(own, true);
        }
        // Input order does not matter here, but an additional input fails the test just as a
        // missing one does.
        EXPECT_THAT(inputs, testing::UnorderedElementsAreArray(expected)) << row.graph;
    }
    // Two maps bring five inputs each under their own prefixes, yet U0 is expected once, so both
    // maps share one coordinate: eleven inputs in all.
    const AutoPtr<FragmentGraph> product =
        ObjModel::Factory().CreateAs<FragmentGraph>(N("multiplyMapWithMap"));
    std::vector<std::pair<std::string, bool>> expected = map("map1");
    for (const auto& input : map("map2")) {
        expected.push_back(input);
    }
    expected.emplace_back("U0", false);
    EXPECT_THAT(InputsOf(*product), testing::UnorderedElementsAreArray(expected));
}

TEST_F(BlendFragments, AreCopiedForTheirFunctionAndAdaptedToTheSource) {
    struct Row {
        BlendFunctionEnum function;
        SourceEnum source;
        const char* name;
        const char* sourceInput; ///< As the copy names it; null when nothing changes.
        const char* semantic;
        bool notSharable;
    };
    // The colour functions adapt to the source. A vertex colour adds "_Vertex" to the name and the
    // copy reads a sharable C_4F; an extra colour adds "_Extra" and sets a semantic, while the
    // input keeps its name. A literal changes nothing, and neither do the float, float4 and alpha
    // rows, whatever their source.
    const Row rows[] = {
        {BlendFunctionEnum::MultiplyColorWithMap, SourceEnum::Literal, "multiplyColorWithMap", "in0", nullptr,
         true},
        {BlendFunctionEnum::MultiplyColorWithMap, SourceEnum::ExtraColor, "multiplyColorWithMap_Extra", "in0",
         "ExtraColorAndAlpha", true},
        {BlendFunctionEnum::LerpColorToMap, SourceEnum::VertexColor, "lerpColorToMap_Vertex", "C_4F", nullptr,
         false},
        {BlendFunctionEnum::LerpColorToMapAlpha, SourceEnum::VertexColor, "lerpColorToMapAlpha_Vertex",
         "C_4F", nullptr, false},
        {BlendFunctionEnum::MultiplyFloatWithMapAlpha, SourceEnum::VertexColor, "multiplyFloatWithMapAlpha",
         "in0", nullptr, true},
        {BlendFunctionEnum::LerpFloatToMap, SourceEnum::ExtraColor, "lerpFloatToMap", "start", nullptr, true},
        {BlendFunctionEnum::MultiplyFloat4, SourceEnum::VertexColor, "multiplyFloat4", "in0", nullptr, true},
        {BlendFunctionEnum::MultiplyAlphaWithMapAlpha, SourceEnum::Literal, "multiplyAlphaWithMapAlpha",
         "in0", nullptr, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const AutoPtr<AFragment> copy = GetBlendFragment(row.function, row.source);
        ASSERT_TRUE(copy);
        EXPECT_EQ(ToUtf8(copy->Name()->View()), row.name);
        const InParameter* input = copy->Input(N(row.sourceInput));
        // Stops the test here on a missing input, because the checks below dereference the
        // pointer.
        ASSERT_TRUE(input);
        EXPECT_EQ(input->IsNotSharableParam(), row.notSharable);
        // A null semantic in the row means that it is not checked, not that the input must have
        // none.
        if (row.semantic) {
            ASSERT_TRUE(input->Semantic());
            EXPECT_EQ(ToUtf8(input->Semantic()->View()), row.semantic);
        }
    }
    // The copies are the caller's: the prototypes keep their names and inputs.
    const AutoPtr<AFragment> prototype = ObjModel::Factory().CreateAs<AFragment>(N("lerpColorToMap"));
    // The loop asked for this function with a vertex colour and got a copy under another name. A
    // fragment newly created from the factory must still have its start input.
    EXPECT_TRUE(prototype->Input(N("start")));
    EXPECT_THAT(Messages(), testing::IsEmpty());
}

TEST_F(BlendFragments, RefuseAFunctionWithoutOne) {
    // The cast produces enum values for which no fragment exists; each must give a null result.
    for (const int function : {7, 8, 100}) {
        EXPECT_FALSE(GetBlendFragment(static_cast<BlendFunctionEnum>(function), SourceEnum::Literal))
            << function;
        // Exactly one message is expected in every round, which requires Messages() to clear what
        // it returns; otherwise the second round would find two.
        EXPECT_THAT(Messages(),
                    testing::ElementsAre(testing::HasSubstr("GetBlendFragment: Unknown blend function.")));
    }
    // Nothing in this test initializes the library explicitly, so even a refused request must have
    // registered the fragments.
    EXPECT_TRUE(ObjModel::Factory().Contains(N("mixMapWithTint")));
}

} // namespace
} // namespace Vyr::Test
