/*
 * Checks how a GraphicScheme sorts, activates, keys, wires and copies the lights and other
 * fragment instances given to it. The fixture registers the light prototypes, and its helpers make
 * lights and read keys and fragment names as text. Tests add instances to a scheme, ask for the
 * sorted table, the composite key or the ambient sum, and compare the answers. Wiring goes through
 * ConnectFragments into a FragmentConnectData record, which goes to DisconnectFragments once the
 * sources have been read or a graph built. Scene stamps passed as plain integers decide when a key
 * or sum may be kept and when it is made again.
 */
#include "lights/LightFragments.h"
#include "lights/LoopMaterial.h"
#include "support/TestAllocator.h"
#include "vyr/draw/DrawContext.h"
#include "vyr/fragments/FragmentConnectData.h"
#include "vyr/fragments/FragmentEffect.h"
#include "vyr/fragments/FragmentGraph.h"
#include "vyr/fragments/GraphicScheme.h"
#include "vyr/lights/LightInstance.h"
#include "vyr/lights/LightSet.h"
#include "vyr/lights/TargetInstances.h"
#include "vyr/lights/VoxelConeTracingSetting.h"
#include "vyr/states/DeviceState.h"

#include <functional>
#include <limits>
#include <set>

namespace Vyr::Test {
namespace {

using namespace Devices;
using testing::ElementsAre;

/// Opens the search for the many-light loop's shadower.
class Scheme : public GraphicScheme {
public:
    using GraphicScheme::FindFirstShadower;
};

// Fixture for the scheme tests. Prototypes are registered before a test body runs, so lights made
// there find their shade fragments and the shadower by name.
class SchemeLights : public DeviceTest {
protected:
    SchemeLights() {
        mPrototypes.AddStandardLights();
        mPrototypes.Add("shadowerPCF4", MakeFragment("shadowerPCF4", {"irradianceIn"}));
    }

    // Makes an enabled light of the given kind. The ambient colour is black unless given, so a
    // light adds to the ambient sum only where a test asks for it.
    AutoPtr<LightInstance> Light(ELightType type, bool shadow, vec3<float> ambient = {0, 0, 0}) {
        AutoPtr<LightInstance> light = new LightInstance(type, shadow);
        light->LightProperties().AmbientColor(ambient);
        return light;
    }

    // Updates first and then reads, because CompositeKey alone returns what the last update left.
    // Calling it again with the same stamp shows whether a change is noticed without waiting for a
    // new scene.
    static std::string KeyAt(GraphicScheme& scheme, int stamp) {
        scheme.UpdateCompositeKey(stamp);
        return TextOf(scheme.CompositeKey());
    }

    // Names the activated lights by their shade fragments, in activation order, so that a test can
    // compare kinds and order at once.
    static std::vector<std::string> Activated(GraphicScheme& scheme) {
        std::vector<std::string> names;
        for (int i = 0; i < scheme.ActivatedLightCount(); ++i) {
            names.push_back(TextOf(scheme.GetActivatedLight(i)->ShaderFragment()->Name()));
        }
        return names;
    }

    Prototypes mPrototypes;
    // Initialised from the device of the base class, which is constructed before this member.
    AutoPtr<ADrawContext> mContext = new ADrawContext(mDevice);
};

// Seven instances are in play, the six added and the scheme's own ambient shader. The expected
// table is the shadowed spot at 0, point and sun at 1 and 2, sky and the ambient shader at 3 and
// 4, and the plain fog last.
TEST_F(SchemeLights, UnlimitedLightModeSortsShadowedLightsFirstAndLeavesDisabledOnesOut) {
    GraphicScheme scheme;
    const auto plain = new PlainInstance(MakeFragment("fog", {}));
    const auto sky = new PlainInstance(MakeFragment("sky", {}), N("EnvironmentInstance"));
    const auto point = Light(ELightType::Point, false), spot = Light(ELightType::Spot, true),
               sun = Light(ELightType::Directional, false), off = Light(ELightType::Point, true);
    // The disabled light is a shadowed one on purpose: were it sorted in, the shadowed count would
    // be 2 and the native lights would start at 2.
    off->Enabled(false);
    for (AFragmentInstance* instance :
         std::initializer_list<AFragmentInstance*>{plain, point, sky, spot, sun, off}) {
        scheme.AddInstance(instance);
    }
    // The light list counts the disabled light too; only the sorted table and the activation leave
    // it out.
    EXPECT_EQ(scheme.LightCount(), 4);
    scheme.UnlimitedLightEnable(true);
    const auto& sorted = scheme.GetSortedInstanceTable();
    ASSERT_EQ(sorted.Count(), 6) << "the ambient shader, and all but the disabled light";
    EXPECT_EQ(sorted[0], spot.Get());
    EXPECT_THAT((std::vector{sorted[3], sorted[4]}),
                testing::UnorderedElementsAre(sky, scheme.AmbientShader()))
        << "the environments that are no lights, in either order";
    EXPECT_EQ(sorted[5], plain);
    EXPECT_EQ(scheme.ShadowedLightCount(), 1);
    EXPECT_EQ(scheme.NativeLightStart(), 1);
    EXPECT_EQ(scheme.NativeLightCount(), 2);
    EXPECT_EQ(scheme.ShadowedLightStart(), 0);
    EXPECT_EQ(scheme.GetActivatedShadowedLight(0), spot.Get());
    // The two native lights have the indices 0 and 1, so 2 is the first beyond them and gives
    // null.
    EXPECT_EQ(scheme.GetActivatedNativeLight(2), nullptr);
    // The expected lights are taken from the sorted table, because the order of the two unshadowed
    // kinds is not fixed by this test.
    EXPECT_EQ(
        (std::vector{scheme.GetActivatedLight(0), scheme.GetActivatedLight(1), scheme.GetActivatedLight(2)}),
        (std::vector<LightInstance*>{spot, InterfaceCast<LightInstance>(sorted[1]),
                                     InterfaceCast<LightInstance>(sorted[2])}))
        << "the shadowed light first";
    EXPECT_FALSE(scheme.IsInstanceActivated(off));

    // Light sets belong to unlimited mode: leaving it drops the active one.
    LightSet first;
    first.Add(0);
    scheme.ActivateLightSet(&first);
    // Turning many-light mode on is what ends unlimited mode here, so the set activated just
    // before must be gone.
    scheme.ManyLightEnable(true);
    EXPECT_EQ(scheme.ActivateLightSet(), nullptr);
    EXPECT_THAT(Activated(scheme), ElementsAre("pointLight", "simpleSpotLight", "distantLight"))
        << "the list's order, without the disabled light";
    // The spot casts a shadow but comes second in the list. The first light, the point, casts
    // none, so the count is 0 and not 1.
    EXPECT_EQ(scheme.ShadowedLightCount(), 0) << "only the first light may count as shadowed";
    EXPECT_EQ(scheme.GetActivatedLight(3), nullptr);
}

// Both lights cast shadows, yet only the one in front counts as shadowed; the other is counted and
// returned as a native light.
TEST_F(SchemeLights, OutsideUnlimitedModeOnlyTheFirstLightCountsAsShadowed) {
    GraphicScheme scheme;
    const auto a = Light(ELightType::Point, true), b = Light(ELightType::Spot, true);
    scheme.AddInstance(b);
    // Position 0 puts this light before the ambient shader, which the scheme lists from the start,
    // and before the spot. The instances are then point, ambient shader, spot.
    scheme.AddInstance(a, 0);
    EXPECT_EQ(scheme.GetActivatedShadowedLight(0), a.Get()) << "asked first, it sorts the lights";
    // So does each question of the lights' places, asked first of a scheme of the same lights.
    const std::pair<std::function<int(GraphicScheme&)>, int> questions[] = {
        {[](GraphicScheme& s) { return s.ShadowedLightCount(); }, 1},
        {[](GraphicScheme& s) { return s.ShadowedLightStart(); }, 0},
        {[](GraphicScheme& s) { return s.NativeLightCount(); }, 1},
        {[](GraphicScheme& s) { return s.NativeLightStart(); }, 1},
        {[&](GraphicScheme& s) { return s.GetActivatedNativeLight(0) == b.Get() ? 1 : 0; }, 1},
        {[](GraphicScheme& s) { return s.ActivatedLightCount(); }, 2},
        {[&](GraphicScheme& s) { return s.IsInstanceActivated(b) ? 1 : 0; }, 1},
    };
    // A fresh scheme for each question makes that question the first one asked. With a shared
    // scheme the first question would sort the lights, and the later ones would pass even if they
    // could not do it themselves.
    for (std::size_t i = 0; i < std::size(questions); ++i) {
        GraphicScheme fresh;
        fresh.AddInstance(b);
        fresh.AddInstance(a, 0);
        EXPECT_EQ(questions[i].first(fresh), questions[i].second) << i;
    }
    EXPECT_EQ(scheme.Light(0), a.Get()) << "the light list follows the instances";
    EXPECT_EQ(scheme.ShadowedLightCount(), 1);
    EXPECT_EQ(scheme.NativeLightCount(), 1);
    EXPECT_EQ(scheme.GetActivatedNativeLight(0), b.Get());
    // Both lights carry the shadower in the key although one of them counts as native: the key
    // follows what is wired, not the counts. Either kind may come first, but the ambient shader
    // stays between them.
    EXPECT_THAT(KeyAt(scheme, 1),
                testing::AnyOf("pointLight_shadowerPCF4_ambientShader_simpleSpotLight_shadowerPCF4",
                               "simpleSpotLight_shadowerPCF4_ambientShader_pointLight_shadowerPCF4"))
        << "the lights where the instances have them, the first before the ambient shader";
    scheme.ReceiveShadow(false);
    EXPECT_THAT(KeyAt(scheme, 1), testing::AnyOf("pointLight_ambientShader_simpleSpotLight",
                                                 "simpleSpotLight_ambientShader_pointLight"))
        << "rebuilt at the same stamp";
    // The ambient shader is removed along with the lights; left in the list, it would still
    // contribute its name to the key.
    scheme.RemoveAllInstances();
    EXPECT_EQ(std::pair(KeyAt(scheme, 2), scheme.ActivatedLightCount()), std::pair(std::string(), 0))
        << "nothing left to key or to light";
}

// An assigned scheme shares what its source holds instead of cloning it, and keys as the source does.
TEST_F(SchemeLights, AnAssignedSchemeSharesTheInstancesAndSwitchesOfItsSource) {
    GraphicScheme scheme, assigned;
    const auto point = Light(ELightType::Point, true), spot = Light(ELightType::Spot, false);
    scheme.AddInstance(point);
    scheme.AddInstance(spot);
    scheme.ReceiveShadow(false);
    scheme.ManyLightEnable(true);
    scheme.SSAOTargets(true);
    scheme.OITMode(EOITMode::WeightedAverage);
    const AutoPtr setting = new VoxelConeTracingSetting;
    setting->Mode(EVoxelConeTracingMode::ConeTracing);
    scheme.VoxelConeTracing(setting);
    const std::string key = KeyAt(scheme, 1);
    // Keys the target before the assignment, so that it already holds a key for stamp 1 which the
    // assignment has to replace.
    KeyAt(assigned, 1);
    const unsigned before = assigned.ActivationRevision();

    // Assignment hands over the same instance pointers, unlike the copy constructor, which clones
    // them. A change made to a light through one scheme is therefore seen by the other.
    assigned = scheme;
    ASSERT_EQ(assigned.InstanceCount(), scheme.InstanceCount());
    for (int i = 0; i < scheme.InstanceCount(); ++i) {
        EXPECT_EQ(assigned.Instance(i), scheme.Instance(i)) << i;
    }
    ASSERT_EQ(assigned.LightCount(), 2);
    EXPECT_EQ(std::pair(assigned.Light(0), assigned.Light(1)), std::pair(scheme.Light(0), scheme.Light(1)));
    EXPECT_EQ(assigned.AmbientShader(), scheme.AmbientShader());
    EXPECT_EQ(std::tuple(assigned.ReceiveShadow(), assigned.ManyLightEnable(), assigned.SSAOTargets(),
                         assigned.OITMode()),
              std::tuple(false, true, true, EOITMode::WeightedAverage));
    EXPECT_EQ(assigned.GetOITInstance(), scheme.GetOITInstance());
    EXPECT_EQ(assigned.GetSSAOTargetInstance(), scheme.GetSSAOTargetInstance());
    EXPECT_EQ(assigned.VoxelConeTracing(), setting.Get());
    // Read without an update in between, which shows that the assignment itself brings the key
    // along.
    EXPECT_EQ(TextOf(assigned.CompositeKey()), key);
    EXPECT_EQ(KeyAt(assigned, 2), KeyAt(scheme, 2));

    // The assigned scheme and copies count as states of their own.
    const GraphicScheme copy(scheme), other(scheme);
    // A set drops duplicates, so five entries mean five different revisions. Two schemes with one
    // revision could be taken for the same state, and what was set up for one would be kept for
    // the other.
    const std::set revisions{before, scheme.ActivationRevision(), assigned.ActivationRevision(),
                             copy.ActivationRevision(), other.ActivationRevision()};
    EXPECT_EQ(revisions.size(), 5u);

    // The light set active in the source is active in the copy and in the assigned scheme.
    GraphicScheme lit, taking;
    lit.UnlimitedLightEnable(true);
    lit.AddInstance(point);
    LightSet set;
    set.Add(0);
    // The order matters: the scheme must have sorted its instances before SortIndices can arrange
    // the set by their places, and the set is activated only after that.
    lit.GetSortedInstanceTable();
    set.SortIndices(lit);
    lit.ActivateLightSet(&set);
    ASSERT_EQ(lit.ActivateLightSet(), &set);
    taking = lit;
    const GraphicScheme copied(lit);
    // Both schemes return the address of the same set, so the set itself is not cloned, not even
    // by the copy constructor.
    EXPECT_EQ(std::pair(taking.ActivateLightSet(), copied.ActivateLightSet()), std::pair(&set, &set));
}

// A light whose values are not finite is left out of the graph, which its key says after that of its kind.
TEST_F(SchemeLights, ALightThatIsNotFiniteKeysAsLeftOut) {
    // The light is keyed while finite at stamp 1 and again at stamp 2 after an infinite value was
    // set. The suffix keeps an effect built without the light from being shared with one that has
    // it.
    GraphicScheme scheme;
    const auto light = Light(ELightType::Point, false);
    scheme.AddInstance(light);
    KeyAt(scheme, 1);
    const std::string finite = TextOf(light->Key(1, scheme));
    EXPECT_EQ(finite, "pointLight");
    light->LightProperties().AmbientColor({std::numeric_limits<float>::infinity(), 0, 0});
    // The message comes from setting the colour, before any key is updated or any wiring done.
    EXPECT_THAT(Messages(), ElementsAre(testing::HasSubstr("not finite")));
    KeyAt(scheme, 2);
    EXPECT_EQ(TextOf(light->Key(2, scheme)), finite + "_LeftOut");
}

// The selector of the environment is left at none by a wiring without image-based lighting, whatever an
// earlier wiring chose.
TEST_F(SchemeLights, AWiringWithoutAnEnvironmentSelectsNone) {
    Material material({"light0"});
    AParameter* selector = AddInput(*material.surface, "environmentSelector", EType::Int);
    // Plays the part of a choice left by an earlier wiring; if ConnectFragments did not touch the
    // selector, it would still read 1 below.
    selector->AsInt(1);
    GraphicScheme scheme;
    scheme.AddInstance(Light(ELightType::Directional, false));
    FragmentConnectData record;
    // The root is the material's own surface, so nothing was put around it by this wiring.
    ASSERT_EQ(scheme.ConnectFragments(material.instance, record), material.surface.Get());
    EXPECT_EQ(selector->AsInt(), 0);
    scheme.DisconnectFragments(nullptr, record);
}

// A scheme named before an instance came names its instances as a scheme made with all of them does.
TEST_F(SchemeLights, ASchemeNamedAgainNamesAsAFreshOne) {
    const auto point = Light(ELightType::Point, false), spot = Light(ELightType::Spot, true);
    // Wires the scheme to a new two-light material and returns the names of the sources of both
    // inputs. They are read before DisconnectFragments, since they describe the connections that
    // it takes apart.
    const auto wired = [](GraphicScheme& scheme) {
        Material material({"light0", "light1"});
        FragmentConnectData record;
        scheme.ConnectFragments(material.instance, record);
        const std::pair sources(SourceOf(material.surface, "light0"), SourceOf(material.surface, "light1"));
        scheme.DisconnectFragments(nullptr, record);
        return sources;
    };
    GraphicScheme grown, fresh;
    for (GraphicScheme* scheme : {&grown, &fresh}) {
        scheme->ReceiveShadow(false); // the stand-in shadower is not wired
    }
    grown.AddInstance(point);
    // Only the side effect is wanted, the result is dropped: the scheme names its instances while
    // the point light is its only light.
    wired(grown);
    // Inserted in front, so the point light moves from the first light input to the second. Names
    // kept from the earlier wiring would then differ from those of the fresh scheme, which got
    // spot and point in that order.
    grown.AddInstance(spot, 0);
    fresh.AddInstance(spot);
    fresh.AddInstance(point);
    const auto names = wired(fresh);
    // Guards the comparison below, which would say little if both inputs had the same source.
    EXPECT_NE(names.first, names.second);
    EXPECT_EQ(wired(grown), names);
}

// In many-light mode the lights reach the material through the one shader loop, but one by one under
// transparency, whose blending the loop does not do.
TEST_F(SchemeLights, TheManyLightLoopTakesTheLightsOnlyWithoutTransparency) {
    AddLoopPrototypes(mPrototypes);
    for (const EOITMode mode : {EOITMode::None, EOITMode::WeightedAverage}) {
        SCOPED_TRACE(static_cast<int>(mode));
        LoopMaterial material({});
        GraphicScheme scheme;
        scheme.ManyLightEnable(true);
        scheme.AddInstance(Light(ELightType::Directional, false));
        scheme.OITMode(mode);
        // Setting the mode also lists an instance for it. Taking that out leaves the mode set
        // without its own fragments in the graph, so the root is the material and the test sees
        // how the light alone is wired.
        if (AFragmentInstance* transparency = scheme.GetOITInstance()) {
            scheme.RemoveInstance(transparency);
        }
        FragmentConnectData record;
        const AFragment* root = scheme.ConnectFragments(material.instance, record);
        ASSERT_NE(root, nullptr);
        const bool loop = mode == EOITMode::None;
        EXPECT_EQ(TextOf(root->Name()), loop ? "multiOut4" : "material");
        // With the loop, the input of the lights is fed by the loop's intensity fragment; without
        // it, directly by the light's own named fragment.
        EXPECT_EQ(SourceOf(material.Member("lights"), "light0"),
                  loop ? "GetLightIntensity.irradiance" : "distantLight_0_fiu.out");
        // The graph has to be built from the root's output while the fragments are still
        // connected, and it is then passed to the call that disconnects them.
        AutoPtr<FragmentGraph> compiled = new FragmentGraph;
        compiled->AddGraph(root->Output(0), true);
        scheme.DisconnectFragments(compiled, record);
    }
}

// A group of lights that fails to compile is tried again smaller, and its warnings ask for no dialog.
TEST_F(SchemeLights, AGroupOfLightsThatFailsToCompileWarnsWithoutADialog) {
    // Records for each message whether it may show a dialog. The constructor installs the handler
    // and the destructor puts the previous one back, so a failed assertion that leaves the test
    // early restores it as well.
    struct Dialogs : Objects::IMessageHandler {
        Dialogs() : previous(ObjModel::MessageHandler()) { ObjModel::MessageHandler(this); }
        ~Dialogs() override { ObjModel::MessageHandler(previous); }
        void OnMessage(const Message& message) override { shown.push_back(message.mayShowDialog); }
        IMessageHandler* previous;
        std::vector<bool> shown;
    };
    Material material({"light0"});
    AddInput(*material.surface, "oddValue", EType::Double);
    const AutoPtr<AFragmentEffect> effect = new AFragmentEffect(*mDevice);
    effect->Initialize(material.surface);
    const AutoPtr<GraphicScheme> scheme = new GraphicScheme;
    // A single light is the smallest group there is: when it fails, nothing smaller is left to
    // try, and the list comes back empty but not null.
    scheme->AddInstance(Light(ELightType::Directional, false));
    scheme->UpdateCompositeKey(mDevice->NextSceneStamp());
    ASSERT_TRUE(ObjModel::WarningDialogEnabled());
    // Installed after the effect and the scheme are set up, so that only messages from
    // CreateLightSets and later are recorded.
    Dialogs dialogs;
    const LightSetList* sets = effect->CreateLightSets(scheme);
    ASSERT_NE(sets, nullptr);
    EXPECT_EQ(sets->Count(), 0);
    // Must be checked along with the next line, because Each holds for an empty list too and would
    // pass if no message had come.
    EXPECT_THAT(dialogs.shown, testing::Not(testing::IsEmpty()));
    EXPECT_THAT(dialogs.shown, testing::Each(false));
    EXPECT_TRUE(ObjModel::WarningDialogEnabled());
}

// Lights added in another order give the same key, and every sorted place holds a light of the key that the
// place has in it, so that an effect compiled for one scheme takes the other's values in the right places.
TEST_F(SchemeLights, EqualLightsInAnyOrderMakeOneKeyOutsideUnlimitedMode) {
    // Adds the four lights in the given order and returns the key at each sorted place, followed
    // by the key of the whole scheme. Lights 0 and 3 are equal points and may change places
    // unnoticed; light 1, the spot, is the shadowed one.
    const auto Kinds = [](const std::vector<int>& order) {
        const AutoPtr<GraphicScheme> scheme = new GraphicScheme;
        const ELightType kinds[] = {ELightType::Point, ELightType::Spot, ELightType::Directional,
                                    ELightType::Point};
        for (const int i : order) {
            scheme->AddInstance(AutoPtr<LightInstance>(new LightInstance(kinds[i], i == 1)));
        }
        std::vector<std::string> keys;
        for (AFragmentInstance* instance : scheme->GetSortedInstanceTable()) {
            keys.push_back(TextOf(instance->Key(1, *scheme)));
        }
        keys.push_back(KeyAt(*scheme, 1));
        return keys;
    };
    // The order of the indices is the reference. In the first of the other orders, 3 2 1 0, the
    // scheme gets point, directional, spot, point and must still return the same five keys.
    const std::vector<std::string> first = Kinds({0, 1, 2, 3});
    for (const std::vector<int>& order : {std::vector{3, 2, 1, 0}, {1, 0, 3, 2}, {2, 3, 0, 1}}) {
        EXPECT_EQ(Kinds(order), first) << order[0] << order[1] << order[2] << order[3];
    }
}

// A shadowed light in a scheme that receives shadows and in one that does not is wired with its shadower in
// the first alone, and each scheme's key says so, whichever was keyed first: equal keys would share one
// effect.
TEST_F(SchemeLights, ALightInSchemesThatDifferInShadowsKeysAsEachWiresIt) {
    // One light is shared by both schemes and both rounds, so a key that it kept from one scheme
    // would show up in the other.
    const auto light = Light(ELightType::Point, true);
    for (const bool receivingFirst : {true, false}) {
        GraphicScheme receiving, notReceiving;
        notReceiving.ReceiveShadow(false);
        receiving.AddInstance(light);
        notReceiving.AddInstance(light);
        // The first round uses the stamps 1 and 2, the second 3 and 4. The shared light is thus
        // not met again at a stamp of the earlier round.
        const int stamp = receivingFirst ? 1 : 3;
        GraphicScheme& first = receivingFirst ? receiving : notReceiving;
        GraphicScheme& second = receivingFirst ? notReceiving : receiving;
        KeyAt(first, stamp);
        KeyAt(second, stamp);
        EXPECT_EQ(KeyAt(receiving, stamp + 1), "ambientShader_pointLight_shadowerPCF4")
            << "the receiving scheme keyed " << (receivingFirst ? "first" : "second");
        EXPECT_EQ(KeyAt(notReceiving, stamp + 1), "ambientShader_pointLight");
    }
}

TEST_F(SchemeLights, ARefusedImageBasedLightingLeavesThePreviousOneListed) {
    GraphicScheme scheme;
    const AutoPtr dawn = new PlainInstance(MakeFragment("dawn", {}), N("IBLInstance"));
    const AutoPtr dusk = new PlainInstance(MakeFragment("dusk", {}), N("IBLInstance"));
    const AutoPtr rival = new PlainInstance(MakeFragment("rival", {}), N("IBLInstance"));
    // The rival would replace dawn as image-based lighting, but it also aims at the ambient input
    // that the ambient shader already feeds. It must be refused before dawn is taken out, or the
    // scheme would be left with neither.
    rival->TargetParamName(N("ambientIn"));
    ASSERT_NE(scheme.AmbientShader(), nullptr);
    ASSERT_TRUE(scheme.AddInstance(dawn));
    EXPECT_FALSE(scheme.AddInstance(dawn)) << "listed already";
    EXPECT_FALSE(scheme.AddInstance(nullptr));
    // Position 5 lies beyond the end of a list of two, and a refused position must not remove dawn
    // either.
    EXPECT_FALSE(scheme.AddInstance(dusk, 5));
    EXPECT_FALSE(scheme.AddInstance(rival));
    EXPECT_EQ(scheme.InstanceCount(), 2);
    EXPECT_EQ(scheme.Instance(1), dawn.Get());
    // Position 2 is the end of the list while dawn is still in it. With dawn gone from place 1,
    // dusk lands there and the count stays at 2.
    EXPECT_TRUE(scheme.AddInstance(dusk, 2)) << "the position counts after the replaced one left";
    EXPECT_EQ(scheme.Instance(1), dusk.Get());

    // The first of the instances is replaced as well.
    GraphicScheme first;
    ASSERT_TRUE(first.AddInstance(dawn, 0));
    // Dawn stood at 0 before the ambient shader. Once it leaves, the ambient shader moves up to 0
    // and dusk is appended at 1.
    ASSERT_TRUE(first.AddInstance(dusk));
    EXPECT_EQ(first.InstanceCount(), 2);
    EXPECT_EQ(first.Instance(1), dusk.Get());
    EXPECT_EQ(first.Instance(0), first.AmbientShader());
}

TEST_F(SchemeLights, TheTransparencyAndOcclusionFieldsNameListedInstances) {
    GraphicScheme scheme;
    scheme.OITMode(EOITMode::WeightedAverage);
    scheme.SSAOTargets(true);
    ASSERT_NE(scheme.GetOITInstance(), nullptr);
    EXPECT_EQ(scheme.GetOITInstance()->ColorInput(), N("weightedAverageInColor"));
    EXPECT_EQ(scheme.InstanceCount(), 3) << "after the ambient shader";

    const GraphicScheme copy(scheme);
    // The copied field must point into the copy's own list. A pointer taken over from the source
    // would name an instance that the copy does not list.
    EXPECT_EQ(copy.GetOITInstance(), copy.Instance(1)) << "the copy's own clone";
    EXPECT_EQ(copy.GetSSAOTargetInstance(), copy.Instance(2));
    EXPECT_EQ(copy.GetOITInstance()->OITMode(), EOITMode::WeightedAverage);
    // Removed by hand, they leave their fields empty.
    GraphicScheme emptied(scheme);
    emptied.RemoveInstance(emptied.GetOITInstance());
    emptied.RemoveInstance(emptied.GetSSAOTargetInstance());
    EXPECT_EQ(emptied.GetOITInstance(), nullptr);
    EXPECT_EQ(emptied.GetSSAOTargetInstance(), nullptr);

    scheme.RemoveAllInstances();
    EXPECT_EQ(scheme.GetOITInstance(), nullptr);
    // The scheme still has this mode from before, but its instance was removed. Setting an equal
    // value must therefore not return early, or transparency would stay without an instance.
    scheme.OITMode(EOITMode::WeightedAverage);
    scheme.SSAOTargets(true);
    EXPECT_EQ(scheme.InstanceCount(), 2) << "the same values again list what was missing";
    // Changes from one mode to another before switching off: an instance of the old mode left
    // behind would show in the final count, which must be 0.
    scheme.OITMode(EOITMode::LinkedList);
    scheme.OITMode(EOITMode::None);
    scheme.SSAOTargets(false);
    EXPECT_EQ(scheme.InstanceCount(), 0);
}

// The photometric atlas is sampled linearly, and reads nothing beyond its border.
TEST_F(SchemeLights, TheAtlasIsSampledLinearlyWithinItsBorder) {
    GraphicScheme scheme;
    const ASamplerState* sampler = scheme.GetIESAtlasSampler(*mContext);
    ASSERT_NE(sampler, nullptr);
    EXPECT_EQ(sampler->Filters(), ETextureFilter::Linear);
    // Border addressing gives the border colour outside the atlas, where wrapping would bring in
    // texels from the opposite edge.
    EXPECT_EQ(std::tuple(sampler->AddressU(), sampler->AddressV(), sampler->AddressW()),
              std::tuple(ETextureAddress::Border, ETextureAddress::Border, ETextureAddress::Border));
}

TEST_F(SchemeLights, ConeTracingTakesPartInTheKeyAndTheFeatureLevel) {
    GraphicScheme scheme;
    scheme.AddInstance(Light(ELightType::Point, false));
    const AutoPtr setting = new VoxelConeTracingSetting;
    setting->Mode(EVoxelConeTracingMode::ConeTracing);
    scheme.VoxelConeTracing(setting);
    scheme.ManyLightEnable(true);
    EXPECT_EQ(KeyAt(scheme, 1), "ambientShader_pointLight_ConeTracing_ManyLight");
    EXPECT_EQ(scheme.RequiredFeatureLevel(), EFeatureLevel::Level5_0);
    // The mode is changed through the shared setting, without a call to the scheme, so the scheme
    // has to look at the setting again on every key update, even at the same stamp.
    setting->Mode(EVoxelConeTracingMode::ConeTracingGPass);
    EXPECT_EQ(KeyAt(scheme, 1), "ambientShader_pointLight_ConeTracingGPass_ManyLight")
        << "a new mode does not wait";
    EXPECT_EQ(scheme.RequiredFeatureLevel(), EFeatureLevel::Level2_0);
    scheme.VoxelConeTracing(nullptr);
    EXPECT_EQ(KeyAt(scheme, 1), "ambientShader_pointLight_ManyLight") << "nor does taking the setting away";

    scheme.VoxelConeTracing(setting);
    // The copy constructor gives the copy a setting of its own with the same mode, whereas
    // assignment shares the setting.
    const GraphicScheme copy(scheme);
    EXPECT_NE(copy.VoxelConeTracing(), setting.Get());
    EXPECT_EQ(copy.VoxelConeTracing()->Mode(), EVoxelConeTracingMode::ConeTracingGPass);
}

// Transparency asks for the level its targets need; cone tracing for compute, whichever is higher.
TEST_F(SchemeLights, TheFeatureLevelIsTheHighestThatTransparencyAndConeTracingNeed) {
    using enum EOITMode;
    // Each row gives a transparency mode, a cone tracing mode and the level expected. Weighted
    // product alone needs 2_1: with voxelization, which needs 5_0, the answer is 5_0, and with the
    // G-pass mode, which needs 2_0, it remains 2_1.
    const std::tuple<EOITMode, EVoxelConeTracingMode, EFeatureLevel> rows[] = {
        {None, EVoxelConeTracingMode::None, EFeatureLevel::Null},
        {WeightedAverage, EVoxelConeTracingMode::None, EFeatureLevel::Level2_0},
        {DepthPeelingPeelSupportLayeredEffect, EVoxelConeTracingMode::None, EFeatureLevel::Level2_0},
        {WeightedProduct16Bit, EVoxelConeTracingMode::None, EFeatureLevel::Level2_1},
        {LinkedList, EVoxelConeTracingMode::None, EFeatureLevel::Level5_0},
        {WeightedProduct16Bit, EVoxelConeTracingMode::Voxelization, EFeatureLevel::Level5_0},
        {WeightedProduct16Bit, EVoxelConeTracingMode::ConeTracingGPass, EFeatureLevel::Level2_1},
        {None, EVoxelConeTracingMode::ConeTracingGPass, EFeatureLevel::Level2_0},
    };
    for (const auto& [oit, tracing, level] : rows) {
        GraphicScheme scheme;
        scheme.OITMode(oit);
        if (tracing != EVoxelConeTracingMode::None) {
            const AutoPtr setting = new VoxelConeTracingSetting;
            setting->Mode(tracing);
            scheme.VoxelConeTracing(setting);
        }
        EXPECT_EQ(scheme.RequiredFeatureLevel(), level) << int(oit) << " " << int(tracing);
        const OITInstance* instance = scheme.GetOITInstance();
        EXPECT_EQ(instance ? instance->OITMode() : None, oit) << "an instance for every mode but none";
    }
}

// Follows one ambient shader through adding, removing, failing to add and replacing. The colours
// are fractions that floats hold exactly, so the sums can be compared for equality: 0.25 red and
// 0.5 green give (0.25, 0.5, 0).
TEST_F(SchemeLights, TheAmbientInputSumsTheActivatedLightsAlsoAfterOneLeaves) {
    GraphicScheme scheme;
    ASSERT_NE(scheme.AmbientShader(), nullptr);
    EXPECT_EQ(KeyAt(scheme, 1), "ambientShader")
        << "so that its effects are not those of a scheme without it";
    InParameter* sum = scheme.AmbientShader()->ShaderFragment()->Input(N("ambientIn"));
    ASSERT_NE(sum, nullptr);
    const auto a = Light(ELightType::Point, false, {0.25f, 0, 0}),
               b = Light(ELightType::Spot, false, {0, 0.5f, 0});
    scheme.AddInstance(a);
    scheme.AddInstance(b);

    scheme.Activate(*mContext, nullptr, false);
    EXPECT_EQ(sum->AsFloat3(), vec3<float>(0.25f, 0.5f, 0));
    const unsigned revision = scheme.ActivationRevision();
    scheme.Activate(*mContext, nullptr, false);
    EXPECT_EQ(scheme.ActivationRevision(), revision) << "a steady scheme keeps its names and their order";
    EXPECT_EQ(scheme.UpdateAmbientShader(-1), vec3<float>(0.25f, 0.5f, 0));
    // The revision must change on the removal itself. Were it to change only at the next sort, a
    // caller comparing revisions would go on using the light that left.
    EXPECT_TRUE(scheme.RemoveInstance(b));
    EXPECT_NE(scheme.ActivationRevision(), revision)
        << "a light that goes, before anything asks for the order";
    EXPECT_FALSE(scheme.RemoveInstance(b)) << "no longer listed";
    // Without room in its lists a scheme takes neither lights nor other instances, and says so.
    std::vector<AutoPtr<AFragmentInstance>> more;
    for (int i = 0; i < 64; ++i) {
        more.push_back(i % 2 ? AutoPtr<AFragmentInstance>(Light(ELightType::Point, false))
                             : AutoPtr<AFragmentInstance>(new PlainInstance(MakeFragment("fog", {}))));
    }
    // Both counts are taken before the adding, since the light and instance lists must grow in
    // step even when one of them cannot.
    const int instances = scheme.InstanceCount(), lights = scheme.LightCount();
    int added = 0, addedLights = 0;
    {
        TestAllocator allocator;
        // The 64 instances exist already, so failing allocations affect the adding alone. Some may
        // still succeed while the lists have spare room, which is why the test asks for fewer than
        // 64 and not for none.
        allocator.Fail(true);
        for (AFragmentInstance* instance : more) {
            if (scheme.AddInstance(instance)) {
                ++added;
                addedLights += InterfaceCast<LightInstance>(instance) ? 1 : 0;
            }
        }
    }
    EXPECT_LT(added, 64);
    // An add that fails halfway must leave no trace: a light entered in one list but not in the
    // other would upset one of these counts.
    EXPECT_EQ(std::pair(scheme.InstanceCount(), scheme.LightCount()),
              std::pair(instances + added, lights + addedLights));
    // Instances that were refused are passed as well; for them RemoveInstance just returns false.
    for (AFragmentInstance* instance : more) {
        scheme.RemoveInstance(instance);
    }
    scheme.Activate(*mContext, nullptr, false);
    EXPECT_EQ(sum->AsFloat3(), vec3<float>(0.25f, 0, 0));

    // The sum holds for its scene, from the first on; a negative stamp or a later scene sums again.
    EXPECT_EQ(scheme.UpdateAmbientShader(0), vec3<float>(0.25f, 0, 0));
    a->LightProperties().AmbientColor({0, 0, 0.5f});
    // The blue colour set just before is not seen yet, as the sum for stamp 0 is already made.
    // Stamp 1 picks it up below.
    EXPECT_EQ(scheme.UpdateAmbientShader(0), vec3<float>(0.25f, 0, 0));
    EXPECT_EQ(scheme.UpdateAmbientShader(1), vec3<float>(0, 0, 0.5f));
    a->LightProperties().AmbientColor({0, 0, 0.25f});
    EXPECT_EQ(scheme.UpdateAmbientShader(-1), vec3<float>(0, 0, 0.25f));

    EXPECT_TRUE(scheme.RemoveInstance(scheme.AmbientShader()));
    EXPECT_EQ(scheme.AmbientShader(), nullptr);
    // An instance that feeds the ambient input is the ambient shader then, and the only one.
    const AutoPtr own = new EnvironmentInstance;
    const auto fragment = MakeFragment("ownAmbient", {"ambientIn"}, {});
    AddOutput(*fragment, "out", EType::Float3);
    own->ShaderFragment(fragment);
    // The target name is what makes this instance the ambient shader; its class and its fragment's
    // name do not.
    own->TargetParamName(N("ambientIn"));
    EXPECT_TRUE(scheme.AddInstance(own));
    EXPECT_EQ(scheme.AmbientShader(), own.Get());
    const auto second = AutoPtr(own->Clone());
    EXPECT_FALSE(scheme.AddInstance(second));
    // It feeds the material under a name of its own, not that of the shader it replaced.
    Material material({"ambientIn"});
    FragmentConnectData record;
    scheme.ConnectFragments(material.instance, record);
    EXPECT_EQ(SourceOf(material.surface, "ambientIn"), "ownAmbient_0_fiu.out");
    scheme.DisconnectFragments(nullptr, record);
}

// The scheme copied need not have summed its lights again since one left: the copy sums its own.
TEST_F(SchemeLights, AnAssignedSchemeSumsTheAmbientOfTheLightsItTakes) {
    GraphicScheme source;
    const auto a = Light(ELightType::Point, false, {0.25f, 0, 0}),
               b = Light(ELightType::Spot, false, {0, 0.5f, 0});
    source.AddInstance(a);
    source.AddInstance(b);
    source.Activate(*mContext, nullptr, false);
    const InParameter* sum = source.AmbientShader()->ShaderFragment()->Input(N("ambientIn"));
    ASSERT_EQ(sum->AsFloat3(), vec3<float>(0.25f, 0.5f, 0));
    // The light leaves after the sum was written, so the ambient input of the source still holds
    // (0.25, 0.5, 0) when the scheme is assigned.
    EXPECT_TRUE(source.RemoveInstance(b));

    GraphicScheme scheme;
    // After two rounds the target has nothing pending of its own. Only the assignment can then
    // make the next Activate sum again.
    for (int settled = 0; settled < 2; ++settled) { // the first sorts, which asks for a new sum
        scheme.Activate(*mContext, nullptr, false);
    }
    scheme = source;
    scheme.Activate(*mContext, nullptr, false);
    // The input belongs to the source's ambient shader, which the assigned scheme shares, so the
    // new sum is visible through the pointer taken earlier.
    EXPECT_EQ(sum->AsFloat3(), vec3<float>(0.25f, 0, 0));
}

// Sorting puts the two shadowed lights, spot and directional, at 0 and 1 and the point at 2. The
// set of 0 and 2 therefore activates one shadowed light and the point, and leaves out the light at
// 1.
TEST_F(SchemeLights, ALightSetRestrictsTheActivatedLightsAndTheKey) {
    Scheme scheme;
    const auto a = Light(ELightType::Point, false), b = Light(ELightType::Spot, true),
               c = Light(ELightType::Directional, true);
    for (LightInstance* light : {a.Get(), b.Get(), c.Get()}) {
        scheme.AddInstance(light);
    }
    LightSet set;
    set.Add(2);
    set.Add(0);
    scheme.ActivateLightSet(&set);
    EXPECT_EQ(scheme.ActivateLightSet(), nullptr) << "only unlimited-light mode takes a set";
    scheme.UnlimitedLightEnable(true);
    scheme.GetSortedInstanceTable();
    // Puts the indices in ascending order, from 2, 0 to 0, 2, and derives the counts. The native
    // start is a position within the set: the point is at 2 in the table but at 1 in the set.
    set.SortIndices(scheme);
    EXPECT_THAT(std::vector<int>(set.begin(), set.end()), ElementsAre(0, 2));
    EXPECT_EQ(set.mShadowedCount, 1);
    EXPECT_EQ(set.mNativeStart, 1);
    scheme.ActivateLightSet(&set);
    EXPECT_EQ(scheme.ActivatedLightCount(), 2);
    EXPECT_EQ(scheme.GetActivatedLight(1), a.Get());
    EXPECT_EQ(std::pair(scheme.GetActivatedNativeLight(0), scheme.GetActivatedNativeLight(1)),
              std::pair(a.Get(), static_cast<LightInstance*>(nullptr)));
    EXPECT_FALSE(scheme.IsInstanceActivated(scheme.GetSortedInstance(1)));

    scheme.UpdateActivateCompositeKey(1);
    const std::string key = TextOf(scheme.ActivateCompositeKey());
    EXPECT_THAT(TextOf(scheme.CompositeKey()), testing::HasSubstr("pointLight")) << "made on the way";
    EXPECT_THAT(key, testing::EndsWith("_pointLight2"));

    AFragment* shadower = nullptr;
    UString* name = nullptr;
    // Both arguments are filled in by the call. With the set active, the shadower must come from
    // the one shadowed light in it.
    scheme.FindFirstShadower(shadower, name);
    EXPECT_EQ(shadower, scheme.GetActivatedShadowedLight(0)->Shadower()->ShaderFragment());
    // Null takes the set away, so both shadowed lights are activated again and the answer moves to
    // the one at place 1.
    scheme.ActivateLightSet(nullptr);
    scheme.FindFirstShadower(shadower, name);
    EXPECT_EQ(shadower,
              InterfaceCast<LightInstance>(scheme.GetSortedInstance(1))->Shadower()->ShaderFragment())
        << "the last shadowed light answers";
    EXPECT_THAT(TextOf(name), testing::StartsWith("shadowerPCF4_"));
}

// A material of eight light inputs wired to ten lights and to lights of types without a fragment says so,
// once for each scheme and kind, however often it is wired; a material that takes no lights says nothing.
TEST_F(SchemeLights, LightsThatTheWiringLeavesOutAreWarnedOfOncePerSchemeAndKind) {
    // Runs one full wiring: connect, build a graph from the root, disconnect. The fatal assertion
    // leaves only this lambda, which returns nothing, as such an assertion requires.
    const auto Wire = [](GraphicScheme& scheme, Material& material) {
        FragmentConnectData record;
        AFragment* root = scheme.ConnectFragments(material.instance, record);
        ASSERT_NE(root, nullptr);
        const AutoPtr<FragmentGraph> compiled = new FragmentGraph;
        compiled->AddGraph(root->Output(0), true);
        scheme.DisconnectFragments(compiled, record);
    };
    const auto Lit = [](ELightType type) {
        BasicLightValues values;
        values.type = type;
        values.color = {0.2f, 0.3f, 0.4f};
        return AutoPtr<LightInstance>(new LightInstance(values));
    };
    // Hides the class of the same name within this test. Gives 13 lights: two lines and a sphere,
    // which have no shade fragment, and ten points, of which eight fit the material and two are
    // left over.
    const auto Scheme = [&] {
        AutoPtr<GraphicScheme> scheme = new GraphicScheme;
        for (const ELightType type : {ELightType::Line, ELightType::Sphere, ELightType::Line}) {
            scheme->AddInstance(Lit(type));
        }
        for (int i = 0; i < 10; ++i) {
            scheme->AddInstance(Lit(ELightType::Point));
        }
        return scheme;
    };
    Material lit({"light0", "light1", "light2", "light3", "light4", "light5", "light6", "light7"});
    Material unlit({"color"});
    const AutoPtr<GraphicScheme> first = Scheme(), second = Scheme();
    // Wired to the material without light inputs first, which must neither warn nor use up the
    // warnings that the next wiring is to give.
    Wire(*first, unlit);
    EXPECT_THAT(Messages(), testing::IsEmpty());
    // Three messages for five lights left out: one for the two surplus points, one for both line
    // lights and one for the sphere.
    const auto expected = testing::UnorderedElementsAre(
        testing::HasSubstr("The material takes no more lights"),
        testing::AllOf(testing::HasSubstr("no shade fragment"), testing::HasSubstr("Line")),
        testing::AllOf(testing::HasSubstr("no shade fragment"), testing::HasSubstr("Sphere")));
    Wire(*first, lit);
    EXPECT_THAT(Messages(), expected);
    Wire(*first, lit);
    EXPECT_THAT(Messages(), testing::IsEmpty()) << "once for the scheme";
    Wire(*second, lit);
    EXPECT_THAT(Messages(), expected) << "once for each scheme";

    const AutoPtr<GraphicScheme> eight = new GraphicScheme;
    for (int i = 0; i < 8; ++i) {
        // Exactly as many lights as inputs, the largest number that fits, so the warning must
        // start at the ninth and not at the eighth.
        eight->AddInstance(Lit(ELightType::Directional));
    }
    Wire(*eight, lit);
    EXPECT_THAT(Messages(), testing::IsEmpty()) << "as many lights as inputs";
}

TEST_F(SchemeLights, TheLightSetTableKeepsTheFirstListOfAPairUntilCleared) {
    auto* first = new LightSetList;
    first->Add(new LightSet);
    auto* second = new LightSetList(*first);
    EXPECT_NE((*second)[0], (*first)[0]) << "a copy has sets of its own";
    GraphicScheme::AddLightSets(N("scheme"), N("effect"), first);
    // The pair is taken already, so this list is not entered and the query below still finds the
    // first.
    GraphicScheme::AddLightSets(N("scheme"), N("effect"), second);
    EXPECT_EQ(GraphicScheme::QueryLightSets(N("scheme"), N("effect")), first);
    // The two names are not interchangeable: swapped, the same pair finds nothing.
    EXPECT_EQ(GraphicScheme::QueryLightSets(N("effect"), N("scheme")), nullptr);
    // The table is reached through static calls and belongs to no scheme, so without clearing it
    // the entry would outlast this test.
    GraphicScheme::ClearLightSetTable();
    EXPECT_EQ(GraphicScheme::QueryLightSets(N("scheme"), N("effect")), nullptr);
}

} // namespace
} // namespace Vyr::Test
