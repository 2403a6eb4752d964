/*
 * Checks the composite keys that identify graphic schemes and shader stage sets, and the lists of
 * instances those keys are made from. Tests add or change instances, call UpdateCompositeKey with
 * an integer stamp and compare the resulting text. The stamp decides when work is done: most
 * changes show only once a later stamp arrives, and a change inside an instance must also be
 * announced with StampModified. The stage set tests go on to wire a set into a material's graph
 * and to share sets through a cache.
 */
#include "fragments/Builders.h"
#include "support/TestAllocator.h"
#include "vyr/fragments/GraphicScheme.h"
#include "vyr/fragments/ShaderStageSet.h"
#include "vyr/fragments/ShaderStageSetCache.h"
#include "vyr/system/caches/CacheManager.h"

namespace Vyr::Test {
namespace {

using namespace Devices;
using testing::ElementsAre;

// The optional posesAs text lets a plain instance stand in for a special kind: the scheme treats
// one given "IBLInstance" as image based lighting and one given "EnvironmentInstance" as an
// environment.
AutoPtr<PlainInstance> MakeInstance(std::string_view name, UString* posesAs = nullptr) {
    return new PlainInstance(MakeFragment(name, {}), posesAs);
}

// Reading CompositeKey alone returns the text of the last update, so the update has to come first.
// Passing a stamp that was already used is deliberate in several tests, as it shows which changes
// wait for a later one.
template <class Keyed>
std::string KeyAt(Keyed& keyed, int stamp) {
    keyed.UpdateCompositeKey(stamp);
    return TextOf(keyed.CompositeKey());
}

using Schemes = SystemTest;

TEST_F(Schemes, BaseNamesAreMadeUniqueAndRecognisedAgain) {
    AFragmentInstance::UniqueIDGenerator generator;
    AFragmentInstance::BaseName first, second;
    // A base name that was never set yields an empty text, and the first "light" below still gets
    // number 0.
    EXPECT_EQ(generator.MakeUnique(first), N(""));
    first.Name(N("light"));
    // The suffix of an earlier unique name is cut off before a new one is added: "light_12_fiu"
    // counts as "light" and becomes "light_1_fiu", the next number after the first.
    second.Name(N("light_12_fiu"));
    EXPECT_EQ(generator.MakeUnique(first), N("light_0_fiu"));
    EXPECT_EQ(generator.MakeUnique(second), N("light_1_fiu"));

    generator.Reset();
    EXPECT_EQ(generator.MakeUnique(first), N("light_0_fiu")) << "a new sorting counts from 0 again";
    EXPECT_EQ(generator.MakeUnique(first), N("light_1_fiu"));

    // None of these has the full form of base, number and suffix: the first has no digits, the
    // second has a letter in their place, and the third has no base before the number. They are
    // kept whole.
    for (const char* kept : {"a__fiu", "light_x_fiu", "123456_fiu"}) {
        first.Name(N(kept));
        EXPECT_EQ(first.UniqueName(), N(kept));
    }
}

// An instance without a name of its own takes its first fragment's, and keeps it for a later fragment; the
// fragment's name loses the suffix of a unique name.
TEST_F(Schemes, AnUnnamedInstanceIsNamedAfterItsFirstFragment) {
    const AutoPtr<ShaderStageInstance> instance = new ShaderStageInstance(EShaderType::Vertex);
    EXPECT_EQ(instance->Name(), nullptr);
    instance->ShaderFragment(MakeFragment("wave", {}));
    EXPECT_EQ(instance->Name(), N("wave"));
    const auto ripple = MakeFragment("ripple_3_fiu", {});
    instance->ShaderFragment(ripple);
    EXPECT_EQ(instance->Name(), N("wave"));
    EXPECT_EQ(ripple->Name(), N("ripple"));
}

TEST_F(Schemes, RefuseSomeInstancesAndReplaceImageBasedLighting) {
    GraphicScheme scheme;
    const auto ambient = MakeInstance("ambient"), rival = MakeInstance("rival"),
               plain = MakeInstance("plain");
    ambient->TargetParamName(N("ambientIn"));
    rival->TargetParamName(N("ambientIn"));
    ASSERT_EQ(scheme.InstanceCount(), 1);
    EXPECT_EQ(scheme.Instance(0), scheme.AmbientShader())
        << "a new scheme lists the library's ambient shader";
    // A scheme takes only one ambient shader, so this one is refused until the library's has been
    // removed.
    EXPECT_FALSE(scheme.AddInstance(ambient)) << "while it has one";
    EXPECT_TRUE(scheme.RemoveInstance(scheme.AmbientShader()));
    EXPECT_EQ(scheme.AmbientShader(), nullptr);
    EXPECT_TRUE(scheme.AddInstance(MakeInstance("dawn", N("IBLInstance"))));
    EXPECT_TRUE(scheme.AddInstance(ambient));
    EXPECT_FALSE(scheme.AddInstance(ambient));
    // The rival aims at the same target parameter as the ambient instance in the list, and is
    // accepted further down once that instance has been removed.
    EXPECT_FALSE(scheme.AddInstance(rival));
    // The list holds dawn and ambient at this point, so 2 is the last valid index, which appends,
    // and 3 is out of range.
    EXPECT_FALSE(scheme.AddInstance(plain, 3));
    EXPECT_TRUE(scheme.AddInstance(plain, 2));
    // A second image based light takes the place of the first instead of being refused, which is
    // why dawn no longer appears in the key.
    EXPECT_TRUE(scheme.AddInstance(MakeInstance("dusk", N("IBLInstance")), 2));
    EXPECT_EQ(KeyAt(scheme, 1), "ambient_dusk_plain");

    GraphicScheme copy(scheme);
    EXPECT_TRUE(scheme.RemoveInstance(ambient));
    EXPECT_TRUE(scheme.AddInstance(rival));
    // The copy has an ambient instance of its own, so removing the original from the source scheme
    // changes neither the copy's ambient shader nor its key.
    EXPECT_EQ(copy.AmbientShader(), copy.Instance(0));
    EXPECT_NE(copy.AmbientShader(), ambient.Get());
    EXPECT_EQ(KeyAt(copy, 1), "ambient_dusk_plain");
}

TEST_F(Schemes, TheKeyFollowsSelectorsOnceTheStampAdvances) {
    const auto selector = MakeFragment("selector", {});
    selector->FragmentType(EFragmentType::Selector);
    InParameter* choice = AddInput(*selector, "choice", EType::Int);
    const auto fog = MakeGraph("fog");
    fog->AddFragment(selector);
    const AutoPtr instance = new PlainInstance(fog);
    GraphicScheme scheme;
    scheme.AddInstance(instance);
    EXPECT_EQ(scheme.CompositeKey(), N(""));
    EXPECT_EQ(KeyAt(scheme, 1), "ambientShader_fog_0");

    choice->AsInt(2);
    // The selector's value is part of the key, but the new 2 is not noticed by a later stamp
    // alone. It takes StampModified with stamp 3 and then an update at 3; an update at 2 still
    // gives "fog_0".
    EXPECT_EQ(KeyAt(scheme, 2), "ambientShader_fog_0") << "the change was not announced";
    instance->StampModified(AFragmentInstance::WHOLE_INSTANCE, 3);
    EXPECT_EQ(KeyAt(scheme, 2), "ambientShader_fog_0");
    EXPECT_EQ(KeyAt(scheme, 3), "ambientShader_fog_2");

    scheme.ManyLightEnable(true);
    EXPECT_EQ(KeyAt(scheme, 3), "ambientShader_fog_2");
    // Switching ManyLight on had to wait, because stamp 3 was already used. The change of shadow
    // reception forces a rebuild at the same stamp, and that rebuild picks up the waiting
    // ManyLight as well.
    scheme.ReceiveShadow(false);
    EXPECT_EQ(KeyAt(scheme, 3), "ambientShader_fog_2_ManyLight")
        << "shadow reception does not wait for the stamp";
    EXPECT_FALSE(scheme.ReceiveShadowChanged());

    // Within a scene the instance keeps the key that the scene first took, so that every material drawn in
    // it is keyed alike, even when a change is announced in that scene.
    choice->AsInt(1);
    instance->StampModified(AFragmentInstance::WHOLE_INSTANCE, 3);
    EXPECT_EQ(TextOf(instance->Key(3, scheme)), "fog_2");
}

TEST_F(Schemes, UnlimitedLightModeSortsEnvironmentsFirstAndTheRestAlike) {
    GraphicScheme forwards, backwards;
    for (const auto& instance :
         {MakeInstance("a"), MakeInstance("b"), MakeInstance("sky", N("EnvironmentInstance"))}) {
        forwards.AddInstance(instance);
        // Inserting at 0 gives this scheme the reverse order, sky, b, a, ambientShader, so equal
        // keys below prove that the sorting does not depend on the order of adding.
        backwards.AddInstance(instance, 0);
    }
    // ManyLight and unlimited light are opposite settings of one mode, so switching the first off
    // switches the second on.
    forwards.ManyLightEnable(false);
    backwards.UnlimitedLightEnable(true);
    EXPECT_TRUE(forwards.UnlimitedLightEnable());
    // Which of the two environments leads is left open here; the comparison below only demands
    // that both schemes agree on it.
    EXPECT_THAT(KeyAt(forwards, 1), testing::AnyOf(testing::StartsWith("sky_ambientShader_"),
                                                   testing::StartsWith("ambientShader_sky_")))
        << "the two environments first";
    EXPECT_EQ(KeyAt(forwards, 1), KeyAt(backwards, 1));

    forwards.UnlimitedLightEnable(false);
    // With the mode off, the order of adding returns. The stamp has to advance to 2 for the key to
    // show it.
    EXPECT_EQ(KeyAt(forwards, 2), "ambientShader_a_b_sky_ManyLight");
}

TEST_F(Schemes, AnAdvancingStampOverUnchangedInstancesAllocatesNothing) {
    GraphicScheme scheme;
    // The repeated "fog" makes sure that telling equal names apart is part of the work being
    // measured.
    for (const char* name : {"fog", "haze", "fog"}) {
        scheme.AddInstance(MakeInstance(name));
    }
    const std::string key = KeyAt(scheme, 1);
    // Counting starts after the first key, which may allocate its storage. The loop calls
    // UpdateCompositeKey directly, since KeyAt would also build a std::string each time.
    const TestAllocator allocator;
    for (int stamp = 2; stamp < 5; ++stamp) {
        scheme.UpdateCompositeKey(stamp);
    }
    EXPECT_EQ(allocator.Allocations(), 0) << "the instances are named again, into the storage of before";
    EXPECT_EQ(TextOf(scheme.CompositeKey()), key);
}

TEST_F(Schemes, TransparencyModesNeedTheirFeatureLevels) {
    GraphicScheme scheme;
    std::vector<int> levels;
    for (int mode = 0; mode <= 9; ++mode) {
        // One scheme goes through all the modes, so each level must replace the one before: mode 6
        // asks for 50, and mode 7 falls back to 20.
        scheme.OITMode(static_cast<EOITMode>(mode));
        levels.push_back(ToBits(scheme.RequiredFeatureLevel()));
    }
    EXPECT_THAT(levels, ElementsAre(5, 20, 20, 20, 20, 20, 50, 20, 21, 5));
}

// Gives each test a set with one instance for each of five stages, added in an order that differs
// from both the key's and the chain's, so neither can pass by simply following the list.
class StageSets : public SystemTest {
protected:
    StageSets() {
        Add("domain", EShaderType::Domain);
        Add("geometry", EShaderType::Geometry);
        Add("hull", EShaderType::Hull);
        Add("tangentBitangent", EShaderType::Vertex);
        Add("position", EShaderType::Position);
    }

    void Add(std::string_view name, EShaderType stage) {
        auto* instance = new ShaderStageInstance(stage);
        // The stage input and output share one name, so that any of these fragments can be linked
        // behind any other.
        instance->ShaderFragment(MakeFragment(name, {"GPUStage"}, {"GPUStage"}));
        mSet->AddInstance(instance);
    }

    /// Wires the set to a material with these inputs, and names the chain from the material outwards.
    std::vector<std::string> ChainFor(std::initializer_list<std::string_view> inputs) {
        const auto surface = MakeFragment("surface", inputs);
        const auto graph = MakeGraph("material");
        graph->AddGraph(surface->Output(0), false);
        MaterialInstance material(graph);
        _ArrayList<InParameter*> fed;
        EXPECT_EQ(mSet->ConnectFragments(&material, fed), graph.Get());

        std::vector<std::string> chain;
        // Walks from the material's stage input to the fragment that feeds it, then on through
        // that fragment's first input, until an input is unconnected. A graph without a GPUStage
        // input gives an empty chain.
        for (const InParameter* link = graph->Input(N("GPUStage")); link && link->Connection();) {
            chain.push_back(TextOf(link->Connection()->Parent()->Name()));
            link = link->Connection()->Parent()->Input(0);
        }
        // The surface is the graph's only fragment beforehand, so the count shows that each linked
        // stage has become a member and no unlinked one has.
        EXPECT_EQ(graph->FragmentCount(), 1 + std::ssize(chain));
        // The set outlives this material and is wired again by the next call in the same test, so
        // its fragments must be released first, using the list that ConnectFragments was given.
        mSet->DisconnectFragments(graph, fed);
        for (const AFragment* member : graph->Fragments()) {
            EXPECT_EQ(member->Input(0)->Connection(), nullptr);
        }
        return chain;
    }

    // Switches on four flags for five stages, because hull and domain share the tessellation flag.
    static constexpr std::uint32_t kAllStages = 0xF;
    AutoPtr<ShaderStageSet> mSet = new ShaderStageSet;
};

TEST_F(StageSets, TheKeyNamesTheEnabledStages) {
    EXPECT_EQ(KeyAt(*mSet, 1), "");
    mSet->Flags(kAllStages);
    // The new flags do not show at a stamp that was already used; the update at 2 brings them in.
    EXPECT_EQ(KeyAt(*mSet, 1), "");
    EXPECT_EQ(KeyAt(*mSet, 2),
              "UseVertexShader_tangentBitangent_UseGeometryShader_geometry_"
              "UseTessellationShader_hull_domain_UsePositionShader_position");
    // The set itself counts 160 and each of its five instances 144, which makes 880; an emptied
    // set is back at 160.
    EXPECT_EQ(mSet->SizeInMemory(EMemoryScope::Device), 160u + 5 * 144);
}

// The key follows the set's instances: one removed, one whose fragment changed, all removed.
TEST_F(StageSets, TheKeyFollowsTheInstancesThatCount) {
    mSet->Flags(kAllStages);
    ASSERT_NE(KeyAt(*mSet, 2), "");
    FragmentInstanceList geometry, position;
    mSet->GetStageInstances(EShaderType::Geometry, geometry);
    mSet->GetStageInstances(EShaderType::Position, position);
    ASSERT_EQ(geometry.Count(), 1);
    ASSERT_EQ(position.Count(), 1);
    // An instance that the set holds already, or none, is refused.
    EXPECT_FALSE(mSet->AddInstance(position[0]));
    EXPECT_FALSE(mSet->AddInstance(nullptr));
    EXPECT_TRUE(mSet->RemoveInstance(geometry[0]));
    EXPECT_FALSE(mSet->RemoveInstance(geometry[0]));
    EXPECT_EQ(
        KeyAt(*mSet, 3),
        "UseVertexShader_tangentBitangent_UseTessellationShader_hull_domain_UsePositionShader_position");

    position[0]->ShaderFragment(MakeFragment("moved", {"GPUStage"}, {"GPUStage"}));
    position[0]->StampModified(AFragmentInstance::WHOLE_INSTANCE, 4);
    // The instance was named after its first fragment and keeps that name, yet the key says
    // "moved", so the key takes the name of the current fragment.
    EXPECT_EQ(KeyAt(*mSet, 5),
              "UseVertexShader_tangentBitangent_UseTessellationShader_hull_domain_UsePositionShader_moved");

    mSet->RemoveAllInstances();
    EXPECT_EQ(KeyAt(*mSet, 6), "");
    EXPECT_EQ(mSet->SizeInMemory(EMemoryScope::Device), 160u);
}

TEST_F(StageSets, DefaultInstancesReplaceThoseOfTheirStages) {
    // A hull prototype of its own, and no domain prototype, in place of the library's.
    ObjModel::Factory().RemoveObject(N("PNHullShader"));
    ObjModel::Factory().RemoveObject(N("PNDomainShader"));
    ObjModel::Factory().AddObject(MakeFragment("PNHullShader", {}));
    mSet->SetFlags(EStageFlags::UseTessellationShader, true);
    mSet->SetupDefaultInstances();

    mSet->Flags(kAllStages);
    FragmentList fragments;
    for (const EShaderType stage : {EShaderType::Vertex, EShaderType::Hull, EShaderType::Domain}) {
        mSet->GetStageFragments(stage, fragments);
    }
    // The list is added to by each call: the vertex stage gives nothing, the hull its new
    // prototype, and the domain a null entry because no prototype is registered for it.
    ASSERT_EQ(fragments.Count(), 2);
    EXPECT_EQ(fragments[0]->Name(), N("PNHullShader"));
    EXPECT_EQ(fragments[1].Get(), nullptr);
}

TEST_F(StageSets, AreChainedToTheMaterialsStageInput) {
    mSet->Flags(kAllStages);
    EXPECT_THAT(ChainFor({"GPUStage", "Tw"}),
                ElementsAre("tangentBitangent", "position", "geometry", "domain", "hull"));
    // The vertex stage is linked only to a material that also has a "Tw" input; the others need
    // nothing but the stage input.
    EXPECT_THAT(ChainFor({"GPUStage"}), ElementsAre("position", "geometry", "domain", "hull"));
    EXPECT_THAT(ChainFor({"Tw"}), testing::IsEmpty());

    // A material that holds a bare fragment has no graph for the stages to join, so nothing is fed
    // even though the stage input exists.
    MaterialInstance noGraph(MakeFragment("single", {"GPUStage"}));
    _ArrayList<InParameter*> fed;
    mSet->ConnectFragments(&noGraph, fed);
    EXPECT_EQ(fed.Count(), 0);
}

TEST_F(StageSets, TheCacheSharesOneWorkingCopyPerKey) {
    ShaderStageSetCache& cache = Sys::Caches().ShaderStageSets();
    mSet->SetFlags(EStageFlags::UseGeometryShader, true);
    ShaderStageSet* cached = cache.Acquire(mSet);
    // The cache hands out a working copy and never the set it was asked about. Asking by the set
    // or by its key text leads to the same copy.
    ASSERT_NE(cached, mSet.Get());
    EXPECT_EQ(cache.Acquire(mSet), cached);
    mSet->UpdateCompositeKey(1);
    EXPECT_EQ(cache.Acquire(mSet), cached);
    EXPECT_EQ(cache.Acquire(N("UseGeometryShader_geometry")), cached);

    FragmentList fragments;
    cached->GetStageFragments(EShaderType::Geometry, fragments);
    EXPECT_THAT(NamesOf(fragments), ElementsAre("geometry"));

    // An unknown key creates a set of that name, and a set that came from the cache is returned as
    // it is. That leaves two entries, the geometry set and "mine".
    ShaderStageSet* named = cache.Acquire(N("mine"));
    EXPECT_EQ(named->Name(), N("mine"));
    EXPECT_EQ(cache.Acquire(N("mine")), named);
    EXPECT_EQ(cache.Acquire(named), named);
    EXPECT_EQ(cache.Count(), 2);
}

} // namespace
} // namespace Vyr::Test
