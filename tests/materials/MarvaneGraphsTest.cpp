// The graphs of the five Marvane types: what they hold, and that the OpenGL driver and glslang compile the
// stages that the stage compiler writes from them.

#include "materials/LitGraphs.h"
#include "materials/MarvaneSupport.h"
#include "support/Glslang.h"
#include "support/PictureTest.h"
#include "support/ShaderTextCheck.h"
#include "vyr/effects/parameters/ParameterValues.h"
#include "vyr/fragments/compiler/ShaderStageCompiler.h"
#include "vyr/materials/MarvaneFragments.h"
#include "vyr/materials/MarvaneNames.h"
#include "vyr/objects/ClassFactory.h"
#include "vyr/objects/ObjModel.h"
#include "vyr/textures/TextureInstance.h"

#include <functional>

namespace Vyr::Test {
namespace {

using namespace Devices;

// Names in this file are UString pointers and are compared as pointers, so a narrow literal has to
// be widened and interned before it can equal the Name() of a fragment or find an input.
UString* N(std::string_view name) {
    return Intern(ToWide(name));
}

using MaterialType = MarvaneMaterial::MaterialTypeEnum;

const MaterialType kTypes[] = {MarvaneMaterial::Opaque, MarvaneMaterial::Metal, MarvaneMaterial::Layered,
                               MarvaneMaterial::Transparent, MarvaneMaterial::Glazing};

// The tests of this fixture hand the generated GLSL to the OpenGL device in mDevice, while the
// graph shape tests further down use the plain SystemTest and never draw on a device of their own.
class MarvaneGraphsGL : public PictureTest {};

// Side graphs, bump maps, maps, vertex colours, translucency, emission, cut-out and the ambient switch.
TEST_F(MarvaneGraphsGL, ConfigurationsCompileInTheDriver) {
    // The texture is given no image: a channel takes its mapped form because it has a texture at
    // all. The rows capture this pointer by reference, so it must be declared before them and live
    // as long as they do.
    const AutoPtr<TextureInstance> map = new TextureInstance;
    // Each row changes a default material, and the rows have no names, so the index in the trace
    // is what identifies one: a failure under trace 3 belongs to the row that sets only the
    // roughness from the vertex.
    const std::function<void(MarvaneMaterial&)> rows[] = {
        [&](MarvaneMaterial& m) {
            // Mapping the anisotropy is enough to bring the side graphs, as
            // AVaryingAnisotropyBringsTheSideGraphs shows; the mapped rotation adds a sampled
            // input to them.
            m.SurfaceAnisotropy(FloatSource(map.Get()));
            m.SurfaceRotation(FloatSource(map.Get()));
        },
        [&](MarvaneMaterial& m) {
            m.MaterialType(MarvaneMaterial::Layered);
            // A literal anisotropy beside a rotation from the vertex still makes the bottom layer
            // vary, so this row compiles the second set of side graphs together with two bump
            // maps.
            m.LayeredBottomAnisotropy(FloatSource(0.4f));
            m.LayeredBottomRotation(FloatSource(FloatSource::SourceVertex));
            m.LayeredBottomBumpMap(new BumpMap(map));
            m.SurfaceBumpMap(new BumpMap(map));
            m.SurfaceBumpIsNormal(true);
        },
        [&](MarvaneMaterial& m) {
            m.SurfaceAlbedo(ColorSource(map.Get()));
            m.OpaqueDiffuseColor(ColorSource(ColorSource::SourceVertex));
            m.SurfaceCutout(FloatSource(map.Get()));
            m.OpaqueTranslucentDepth(0.5f);
            m.OpaqueEmissiveLuminance(1);
            m.OpaqueEmissiveWeight(ColorSource(ColorSource::SourceExtra));
            m.DefaultEnvironmentShading(0.5f);
        },
        [&](MarvaneMaterial& m) { m.SurfaceRoughness(FloatSource(FloatSource::SourceVertex)); },
        // The vertex colour and its alpha in one graph, where the float3 and the float4 inputs that read the
        // four-float vertex colour share its name: each takes the colour in its own type.
        [&](MarvaneMaterial& m) {
            m.SurfaceAlbedo(ColorSource(ColorSource::SourceVertex));
            m.SurfaceRoughness(FloatSource(FloatSource::SourceVertex));
        },
        [&](MarvaneMaterial& m) {
            m.SurfaceCutout(FloatSource(FloatSource::SourceVertex));
            m.OpaqueTranslucentDepth(0.5f);
            m.OpaqueTranslucentWeight(ColorSource(ColorSource::SourceVertex));
        },
        [&](MarvaneMaterial& m) {
            m.OpaqueEmissiveLuminance(1);
            m.OpaqueEmissiveWeight(ColorSource(ColorSource::SourceVertex));
            m.SurfaceAnisotropy(FloatSource(FloatSource::SourceVertex));
        },
        [&](MarvaneMaterial& m) {
            m.MaterialType(MarvaneMaterial::Transparent);
            m.TransparentIndexOfRefraction(FloatSource(FloatSource::SourceVertex));
            m.TransparentAbsorptionColor(ColorSource(ColorSource::SourceVertex));
        },
        [&](MarvaneMaterial& m) {
            m.MaterialType(MarvaneMaterial::Layered);
            m.LayeredBottomReflectance(ColorSource(ColorSource::SourceVertex));
            m.LayeredBottomRotation(FloatSource(FloatSource::SourceVertex));
        },
        [&](MarvaneMaterial& m) {
            m.MaterialType(MarvaneMaterial::Transparent);
            m.TransparentIndexOfRefraction(FloatSource(map.Get()));
            m.TransparentAbsorptionColor(ColorSource(map.Get()));
            m.SurfaceCutout(FloatSource(0.5f));
        },
    };
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        SCOPED_TRACE(i);
        // A new material for each row keeps the settings of one row out of the next.
        MarvaneMaterial material;
        rows[i](material);
        // The graphs are built from the material in this constructor, so the row has to be applied
        // first.
        const MarvaneGraphs graphs(material);
        // An assertion, not an expectation, because Main() is dereferenced next and the slots are
        // null when nothing was built. It leaves the whole test, so the rows after a failing one
        // do not run.
        ASSERT_TRUE(graphs.built);
        const Compiled gl = CompileLit(*mDevice, *graphs.Main());
        ASSERT_TRUE(gl.compiled) << gl.errors << gl.text;
        // The check above covers the text written from the graph; this one covers the effect
        // instance made from that text, and prints the text when there is none.
        EXPECT_TRUE(MakeInstance(gl.text)) << gl.text;
    }
    // Standing after the loop, this check covers the messages of all rows together and carries no
    // row index in its trace.
    EXPECT_THAT(Messages(), testing::IsEmpty());
}

// Every device compiles every type without a word, so that a host that stops on warnings can draw them.
TEST_F(MarvaneGraphsGL, EachTypeCompilesInTheDriverAndInGlslangWithoutAWarning) {
    // The three Direct3D devices are made once, ahead of the loop, and each of them then compiles
    // every type.
    std::vector<AVirtualDevice*> direct3D;
    for (const char* name : {"VirtualDeviceDx9", "VirtualDeviceDx11", "VirtualDeviceDx12"}) {
        direct3D.push_back(CreateDiagDevice(DiagnosticSetup{.className = N(name)}));
    }
    for (const MaterialType type : kTypes) {
        SCOPED_TRACE(type);
        MarvaneMaterial material;
        material.MaterialType(type);
        const MarvaneGraphs graphs(material);
        ASSERT_TRUE(graphs.built);
        ASSERT_TRUE(graphs.Main());
        // OpenGL goes first and through its own device; the same main graph is then compiled again
        // for each Direct3D device, so compiling it once must leave it usable.
        const Compiled gl = CompileLit(*mDevice, *graphs.Main());
        ASSERT_TRUE(gl.compiled) << gl.errors << gl.text;
        const AutoPtr<EffectInstance> instance = MakeInstance(gl.text);
        EXPECT_TRUE(instance) << gl.text;
        for (AVirtualDevice* device : direct3D) {
            // This trace nests in that of the type, so a failure names both the type and the
            // device class.
            SCOPED_TRACE(ToUtf8(ViewOf(device->ClassName())));
            const Compiled hlsl = CompileLit(*device, *graphs.Main());
            ASSERT_TRUE(hlsl.compiled) << hlsl.errors << hlsl.text;
            // The HLSL is judged by glslang, after preprocessing, whereas the GLSL above went to
            // the driver.
            EXPECT_TRUE(GlslangAccepts(Preprocessed(hlsl.text, {}), false)) << hlsl.text;
        }
        // Checked inside the loop, so that a warning from any of the four devices is reported
        // under the type that caused it.
        EXPECT_THAT(Messages(), testing::IsEmpty());
    }
}

// A fragment that has no text for the device is still reported.
TEST_F(MarvaneGraphsGL, AFragmentWithoutATextForTheDeviceIsReported) {
    // The factory can make a fragment by name only after it has been registered. This test
    // constructs no MarvaneMaterial that would see to that, so it asks for the registration
    // itself.
    CreateMarvaneFragments();
    const AutoPtr<FragmentGraph> graph = new FragmentGraph;
    graph->Name(N("remainder"));
    const AutoPtr<AFragment> remainder = ObjModel::Factory().CreateAs<AFragment>(N("BRDF_Opaque_Specular"));
    ASSERT_TRUE(remainder);
    // The output of the single fragment becomes the output of the graph, which is what the stage
    // compiler is started from below.
    graph->AddGraph(remainder->Output(0), false);
    ShaderStageCompiler compiler(*mDevice);
    // Compile runs only if the setup succeeds, and the combined result is dropped on purpose:
    // whichever of the two steps meets the fragment, the test looks only at the message it leaves.
    compiler.SetupShaderStages(graph->Output(0), nullptr, InternA("remainder")) && compiler.Compile();
    // Contains lets other messages stand beside this one, so the test does not depend on how many
    // follow from the same failure.
    EXPECT_THAT(Messages(), testing::Contains("Fragment not found: BRDF_Opaque_Specular"));
}

// The tiling fragments have Direct3D texts only: a tiled graph is compiled for Direct3D 11 and checked in
// glslang, with a map whose texture coordinates come through the tiling.
TEST_F(MarvaneGraphsGL, TiledGraphsCompileInGlslang) {
    AVirtualDevice* direct3D = CreateDiagDevice(DiagnosticSetup{.className = N("VirtualDeviceDx11")});
    const AutoPtr<TextureInstance> map = new TextureInstance;
    // The element type of the list is deduced from the first pair, and the bare braces after it
    // convert to that type, so the first entry has to keep its std::pair.
    for (const auto& [roundCorner, random] :
         {std::pair{false, false}, {true, false}, {false, true}, {true, true}}) {
        SCOPED_TRACE(testing::Message() << "rounded " << roundCorner << ", random " << random);
        MarvaneMaterial material;
        material.TilingSubMaterial(true, roundCorner, random);
        // The mapped albedo gives the tiling a texture lookup to work on; the check for tilingMap
        // below relies on it in all four cases.
        material.SurfaceAlbedo(ColorSource(map.Get()));
        const MarvaneGraphs graphs(material);
        ASSERT_TRUE(graphs.built);
        const Compiled hlsl = CompileLit(*direct3D, *graphs.Main());
        ASSERT_TRUE(hlsl.compiled) << hlsl.errors << hlsl.text;
        // The opening parenthesis is part of the search, so that a longer identifier that merely
        // begins with the same letters does not count.
        EXPECT_NE(hlsl.text.find("tilingMap("), std::string::npos);
        // Comparing the search result with the flag tests both directions. For rounded corners
        // without randomness the text must hold tilingNormalOffset( and must not hold
        // tilingRandom(, so an option that leaks into another case fails too.
        EXPECT_EQ(hlsl.text.find("tilingRandom(") != std::string::npos, random);
        EXPECT_EQ(hlsl.text.find("tilingNormalOffset(") != std::string::npos, roundCorner);
        EXPECT_TRUE(GlslangAccepts(Preprocessed(hlsl.text, {}), false)) << hlsl.text;
    }
    EXPECT_TRUE(Messages().empty());
}

// ---- what the graphs hold ---------------------------------------------------------------------------------

using MarvaneGraphShapes = SystemTest;

/// The members of this name, at any depth.
int MembersNamed(const FragmentGraph& graph, UString* name) {
    // The graph passed in is not counted itself, only what it contains. A nested graph whose own
    // name matches counts once, and its members are then searched as well.
    int count = 0;
    for (AFragment* member : graph.Fragments()) {
        // The comparison is between interned pointers and adds 0 or 1.
        count += member->Name() == name;
        if (auto* inner = dynamic_cast<FragmentGraph*>(member)) {
            count += MembersNamed(*inner, name);
        }
    }
    return count;
}

/// Each side slot, in slot order, filled or not.
std::vector<bool> SideSlots(const MarvaneGraphs& graphs) {
    std::vector<bool> filled;
    // The side slots are taken to run from RotationAngle to the end of the slot enumeration. The
    // rows that are compared with this list hold eight values, so a slot added in that range
    // changes its length and needs a new column in every row.
    for (int slot = static_cast<int>(EMarvaneSlot::RotationAngle); slot < kMarvaneSlotCount; ++slot) {
        filled.push_back(graphs.slots[slot] != nullptr);
    }
    return filled;
}

// Pins down the simplest graph: its name, its wrapper, its slots, the inputs it exposes and a few
// members. The other shape tests can be read as differences from this one.
TEST_F(MarvaneGraphShapes, TheDefaultMaterialHasAMainGraphAndNoSideGraphs) {
    MarvaneMaterial material;
    const MarvaneGraphs graphs(material);
    ASSERT_TRUE(graphs.built);
    FragmentGraph* main = graphs.Main();
    UString* key = Intern(L"MVME_GGX_albedo_anisoZeroLiterial_Opaque_diff");
    EXPECT_EQ(main->Name(), key);
    // The graph reads the view, so it is wrapped for a viewer that may be far away.
    ASSERT_EQ(main->FragmentCount(), 1);
    // The wrapper carries the key as its name, and the graph inside it the same key with _Main
    // appended.
    EXPECT_EQ(main->Fragment(0)->Name(), Intern(L"MVME_GGX_albedo_anisoZeroLiterial_Opaque_diff_Main"));
    // The wrapper replaces the input of the inner graph: a host sees VwLocal and no longer Vw.
    EXPECT_EQ(main->Input(N("Vw")), nullptr);
    EXPECT_NE(main->Input(N("VwLocal")), nullptr);
    EXPECT_EQ(graphs.Slot(EMarvaneSlot::Normal)->Name(), N("faceForwardIntrinsicConditional"));
    // The second normal and the second gloss belong to the bottom layer, so they stay empty for a
    // type with a single layer. The layered test below expects both to be filled.
    EXPECT_EQ(graphs.Slot(EMarvaneSlot::Normal2), nullptr);
    EXPECT_EQ(graphs.Slot(EMarvaneSlot::Gloss)->Name(), N("AlphaToPhong"));
    EXPECT_EQ(graphs.Slot(EMarvaneSlot::Gloss2), nullptr);
    EXPECT_THAT(SideSlots(graphs), testing::Each(false));
    for (const char* input : {"SurfaceAlbedo_value", "SurfaceRough_value", "SurfaceAniso_value",
                              "SurfaceRotation_value", "SurfaceDiffuse_value", "SurfaceReflect_value",
                              "SurfaceNDF_value", "physicallyBasedDiffuse", "ExtraOpacity"}) {
        EXPECT_NE(main->Input(N(input)), nullptr) << input;
    }
    // Nothing set a cut-out, so there is no clip, while MVCombiner and alphaTest must each occur
    // exactly once over all depths; a second copy would fail as surely as a missing one.
    EXPECT_EQ(MembersNamed(*main, N("CutoutClip")), 0);
    EXPECT_EQ(MembersNamed(*main, N("MVCombiner")), 1);
    EXPECT_EQ(MembersNamed(*main, N("alphaTest")), 1);
}

// A literal anisotropy of 0.3 brings no side graph. Mapping it fills rotation, reflectance,
// roughness and anisotropy of the surface, the even places of the row. The layered row varies its
// bottom layer only and fills the odd places instead.
TEST_F(MarvaneGraphShapes, AVaryingAnisotropyBringsTheSideGraphs) {
    const AutoPtr<TextureInstance> map = new TextureInstance;
    struct Row {
        MarvaneMaterial::MaterialTypeEnum type;
        std::function<void(MarvaneMaterial&)> set;
        std::vector<bool> sides; ///< Rotation, rotation 2, reflectance, 2, roughness, 2, anisotropy, 2.
    };
    const Row rows[] = {
        {MarvaneMaterial::Opaque,
         [](MarvaneMaterial& m) { m.SurfaceAnisotropy(FloatSource(0.3f)); },
         {false, false, false, false, false, false, false, false}},
        {MarvaneMaterial::Opaque,
         [&](MarvaneMaterial& m) { m.SurfaceAnisotropy(FloatSource(map.Get())); },
         {true, false, true, false, true, false, true, false}},
        {MarvaneMaterial::Glazing,
         [&](MarvaneMaterial& m) {
             // The anisotropy stays literal here, so it is the mapped rotation that makes the
             // surface vary. The reflectance place stays empty in this glazing row.
             m.SurfaceAnisotropy(FloatSource(0.3f));
             m.SurfaceRotation(FloatSource(map.Get()));
         },
         {true, false, false, false, true, false, true, false}},
        {MarvaneMaterial::Layered,
         [&](MarvaneMaterial& m) {
             m.LayeredBottomAnisotropy(FloatSource(0.5f));
             m.LayeredBottomRotation(FloatSource(FloatSource::SourceVertex));
         },
         {false, true, false, true, false, true, false, true}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.type);
        MarvaneMaterial material;
        // The type is set before the row's own changes, so that a row describes only what differs
        // from the default material of its type.
        material.MaterialType(row.type);
        row.set(material);
        const MarvaneGraphs graphs(material);
        ASSERT_TRUE(graphs.built);
        EXPECT_EQ(SideSlots(graphs), row.sides);
        // The name is checked only where the slot is filled, which leaves out the literal row and
        // the layered row, whose rotation is in the second slot.
        if (AFragment* rotation = graphs.Slot(EMarvaneSlot::RotationAngle)) {
            EXPECT_EQ(rotation->Name(), N("RotationAngle"));
        }
    }
}

// Without a bump map of its own the bottom layer shares the fragment of the surface normal, so the
// two slots hold the same pointer. With one they differ, and the main graph gains one
// BottomVectorDots and one Bump2.
TEST_F(MarvaneGraphShapes, TheLayeredBottomHasItsOwnNormalWhenItHasABumpMap) {
    for (const bool bump : {false, true}) {
        SCOPED_TRACE(bump);
        MarvaneMaterial material;
        material.MaterialType(MarvaneMaterial::Layered);
        if (bump) {
            // A bump map without a texture is enough: the graph is shaped by the presence of the
            // BumpMap object.
            material.LayeredBottomBumpMap(new BumpMap(nullptr));
        }
        const MarvaneGraphs graphs(material);
        ASSERT_TRUE(graphs.built);
        EXPECT_EQ(graphs.Slot(EMarvaneSlot::Normal2) == graphs.Slot(EMarvaneSlot::Normal), !bump);
        EXPECT_EQ(MembersNamed(*graphs.Main(), N("BottomVectorDots")), bump ? 1 : 0);
        EXPECT_EQ(MembersNamed(*graphs.Main(), N("Bump2")), bump ? 1 : 0);
        // The gloss of the bottom layer does not depend on the bump map, so it is expected in both
        // rounds.
        EXPECT_NE(graphs.Slot(EMarvaneSlot::Gloss2), nullptr);
    }
}

// The inputs of the compiled effect carry the names under which the instance writes its values, whatever
// the channel's source.
TEST_F(MarvaneGraphShapes, ChannelsReachTheNamesThatTheInstanceWrites) {
    const AutoPtr<TextureInstance> map = new TextureInstance;
    const MarvaneMaterial registering; // the Marvane fragments, of which the source below is one
    // Created after the material above, since the factory knows PassFloat only from then on. The
    // AutoPtr holds the fragment through all rows, while the source is handed the raw pointer.
    const AutoPtr<AFragment> ior = ObjModel::Factory().CreateAs<AFragment>(N("PassFloat"));
    struct Row {
        const char* what;
        std::function<void(MarvaneMaterial&)> set;
        // The absent names matter as much as the present ones: when a channel changes its source,
        // the input of the former source must go, or the effect would expose a parameter that
        // stands for nothing.
        std::vector<const char*> present, absent;
    };
    const Row rows[] = {
        {"a literal cut-out",
         [](MarvaneMaterial& m) { m.SurfaceCutout(FloatSource(0.5f)); },
         {"SurfaceCutout"},
         {"cutout", "SurfaceCutout_cutout"}},
        {"a mapped cut-out",
         [&](MarvaneMaterial& m) { m.SurfaceCutout(FloatSource(map.Get())); },
         {"SurfaceCutout_map", "SurfaceCutout_samp", "SurfaceCutout_texTransform"},
         {"SurfaceCutout_cutout"}},
        {"a vertex albedo",
         [](MarvaneMaterial& m) { m.SurfaceAlbedo(ColorSource(ColorSource::SourceVertex)); },
         {"C_4F"},
         {"PassFloat3_C_4F", "SurfaceAlbedo_value"}},
        {"a literal index of refraction",
         [](MarvaneMaterial& m) { m.MaterialType(MarvaneMaterial::Transparent); },
         {"IORToReflectance_ior", "TransparentAbsorptionColor"},
         {}},
        {"a mapped index of refraction",
         [&](MarvaneMaterial& m) {
             m.MaterialType(MarvaneMaterial::Transparent);
             m.TransparentIndexOfRefraction(FloatSource(map.Get()));
         },
         {"IORToReflectance_map", "IORToReflectance_samp"},
         {"IORToReflectance_ior"}},
        {"a vertex index of refraction",
         [](MarvaneMaterial& m) {
             m.MaterialType(MarvaneMaterial::Transparent);
             // The vertex colour is exposed as plain C_4F, without the name of the fragment that
             // reads it, as in the vertex albedo row, where PassFloat3_C_4F must be absent.
             m.TransparentIndexOfRefraction(FloatSource(FloatSource::SourceVertex));
         },
         {"C_4F"},
         {"IORToReflectance_ior"}},
        {"a fragment index of refraction",
         [&](MarvaneMaterial& m) {
             m.MaterialType(MarvaneMaterial::Transparent);
             // The fragment of the host brings its own unconnected input along. The main graph
             // therefore exposes PassFloat_value in place of IORToReflectance_ior, which the
             // connection has taken.
             m.TransparentIndexOfRefraction(FloatSource(ior.Get(), Intern(L"Ior")));
         },
         {"PassFloat_value"},
         {"IORToReflectance_ior"}},
        {"a mapped absorption",
         [&](MarvaneMaterial& m) {
             m.MaterialType(MarvaneMaterial::Transparent);
             m.TransparentAbsorptionColor(ColorSource(map.Get()));
         },
         {"TransparentAbsorptionColor_map", "TransparentAbsorptionColor_texTint"},
         {"TransparentAbsorptionColor"}},
        {"glazing",
         [](MarvaneMaterial& m) { m.MaterialType(MarvaneMaterial::Glazing); },
         {"GlazingTransmissionColor_value", "GlazingTransmissionRoughness_value", "SurfaceReflect_value"},
         {}},
        {"translucency and emission",
         [](MarvaneMaterial& m) {
             m.OpaqueTranslucentDepth(0.2f);
             m.OpaqueEmissiveLuminance(1);
         },
         {"TranslucentDepth_value", "TranslucentWeight_value", "EmissveLuminance_value",
          "EmissiveWeight_value"},
         {}},
        {"an ambient factor",
         [](MarvaneMaterial& m) { m.DefaultEnvironmentShading(0.5f); },
         {"environmentSelector", "ambientLitFactor", "IrradianceEnv", "SpecularEnv"},
         {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        MarvaneMaterial material;
        row.set(material);
        const MarvaneGraphs graphs(material);
        ASSERT_TRUE(graphs.built);
        for (const char* name : row.present) {
            // Input gives null for a name that the graph does not expose; the name is added to the
            // message because one row checks several.
            EXPECT_NE(graphs.Main()->Input(N(name)), nullptr) << name;
        }
        for (const char* name : row.absent) {
            EXPECT_EQ(graphs.Main()->Input(N(name)), nullptr) << name;
        }
    }
}

// Each environment input gets a float3Selector4 and an Environment_Ambient of its own, so both
// counts must agree: two for opaque, one for metal, three for layered.
TEST_F(MarvaneGraphShapes, AnAmbientFactorMakesEachEnvironmentInputSwitchable) {
    for (const auto& [type, selectors] :
         {std::pair{MarvaneMaterial::Opaque, 2}, std::pair{MarvaneMaterial::Metal, 1},
          std::pair{MarvaneMaterial::Layered, 3}}) {
        SCOPED_TRACE(type);
        MarvaneMaterial material;
        material.MaterialType(type);
        material.DefaultEnvironmentShading(0.5f);
        const MarvaneGraphs graphs(material);
        EXPECT_EQ(MembersNamed(*graphs.Main(), N("float3Selector4")), selectors);
        EXPECT_EQ(MembersNamed(*graphs.Main(), N("Environment_Ambient")), selectors);
    }
}

/// The first member of this name, at any depth; null for none.
AFragment* MemberNamed(const FragmentGraph& graph, UString* name) {
    // The search goes depth first: a match inside an earlier nested graph is returned before a
    // later member of the outer graph. Where a name occurs more than once, the others remain
    // unseen, and MembersNamed is the one to count them.
    for (AFragment* member : graph.Fragments()) {
        if (member->Name() == name) {
            return member;
        }
        if (auto* inner = dynamic_cast<FragmentGraph*>(member)) {
            if (AFragment* found = MemberNamed(*inner, name)) {
                return found;
            }
        }
    }
    return nullptr;
}

/// The fragment whose output feeds this input; null for none.
AFragment* FeedOf(AFragment* fragment, const char* input) {
    // A null fragment is accepted and gives null, so calls can be chained and can take the result
    // of MemberNamed directly. An input that does not exist and one that is not connected give
    // null as well.
    InParameter* in = fragment ? fragment->Input(N(input)) : nullptr;
    return in && in->Connection() ? in->Connection()->Parent() : nullptr;
}

/// Whether `source` feeds the input, directly or through the fragments that feed it, up to a few steps.
bool Reaches(AFragment* fragment, const char* input, const AFragment* source, int steps = 4) {
    // Walks from the input against the flow of data. With the default of four steps, a source is
    // found when it is at most four connections away; at one step only the direct feed is
    // compared, which also ends the recursion should the walk not run out of inputs.
    AFragment* feed = FeedOf(fragment, input);
    if (!feed || feed == source) {
        // Two cases share this line: no feed gives false, and a feed that is the source gives
        // true.
        return feed != nullptr;
    }
    for (int i = 0; steps > 1 && i < feed->InputCount(); ++i) {
        // FeedOf takes a narrow name and interns it again, so the name is converted back first.
        // The local string keeps the characters alive during the recursive call.
        const std::string name = ToUtf8(feed->Input(i)->Name()->View());
        if (Reaches(feed, name.c_str(), source, steps - 1)) {
            return true;
        }
    }
    return false;
}

// The environment terms come each from the channel that the host set, a fragment of the host's feeding its
// own term and no other.
TEST_F(MarvaneGraphShapes, TheEnvironmentTakesEachTermFromItsOwnChannel) {
    const MarvaneMaterial registering; // the Marvane fragments, of which the hosts' fragments below are
    const AutoPtr<AFragment> albedo = ObjModel::Factory().CreateAs<AFragment>(N("PassFloat3"));
    // Two fragments of the same class and name, which only their addresses tell apart; this is why
    // the checks below compare pointers and not names.
    const AutoPtr<AFragment> other = ObjModel::Factory().CreateAs<AFragment>(N("PassFloat3"));
    // Needed for the comparisons below to mean anything: a missing feed is null too, and would
    // equal a null fragment.
    ASSERT_TRUE(albedo && other);

    MarvaneMaterial transparent;
    transparent.MaterialType(MarvaneMaterial::Transparent);
    transparent.TransparentAbsorptionColor(ColorSource(other.Get(), Intern(L"Absorption")));
    const MarvaneGraphs t(transparent);
    ASSERT_TRUE(t.built);
    EXPECT_EQ(FeedOf(MemberNamed(*t.Main(), N("Environment_Transparent")), "TransparentAbsorptionColor"),
              other.Get());

    MarvaneMaterial glazing;
    glazing.MaterialType(MarvaneMaterial::Glazing);
    // Albedo and reflectance get different fragments, so that an environment term fed from the
    // wrong channel is noticed.
    glazing.SurfaceAlbedo(ColorSource(albedo.Get(), Intern(L"Albedo")));
    glazing.GlazingReflectance(ColorSource(other.Get(), Intern(L"Reflectance")));
    const MarvaneGraphs g(glazing);
    ASSERT_TRUE(g.built);
    AFragment* environment = MemberNamed(*g.Main(), N("Environment_Glazing"));
    // The albedo arrives through one fragment in between, so the feed is followed twice: from the
    // environment to that fragment, then from its value input to the host's.
    EXPECT_EQ(FeedOf(FeedOf(environment, "albedo"), "value"), albedo.Get());

    const AutoPtr<AFragment> reflectance = ObjModel::Factory().CreateAs<AFragment>(N("PassFloat"));
    ASSERT_TRUE(reflectance);
    MarvaneMaterial layered;
    layered.MaterialType(MarvaneMaterial::Layered);
    layered.LayeredTopDiffuseColor(ColorSource(other.Get(), Intern(L"TopDiffuse")));
    // The top reflectance is a float channel, hence a PassFloat here where the colour channels use
    // PassFloat3.
    layered.LayeredTopReflectance(FloatSource(reflectance.Get(), Intern(L"TopReflectance")));
    const MarvaneGraphs l(layered);
    ASSERT_TRUE(l.built);
    AFragment* top = MemberNamed(*l.Main(), N("Environment_Layered"));
    // The four checks cross two inputs with two sources. The positive ones also show that the
    // environment fragment and both inputs exist, without which the negative ones would hold for
    // the wrong reason.
    EXPECT_TRUE(Reaches(top, "value", other.Get()));
    EXPECT_FALSE(Reaches(top, "layeredFL1", other.Get()));
    EXPECT_TRUE(Reaches(top, "layeredFL1", reflectance.Get()));
    EXPECT_FALSE(Reaches(top, "value", reflectance.Get()));
}

// Whatever the type, its BRDF takes the surface albedo from the channel that the host set.
TEST_F(MarvaneGraphShapes, EveryTypesBrdfTakesTheSurfaceAlbedo) {
    const MarvaneMaterial registering; // the Marvane fragments, of which the host's fragment below is one
    const AutoPtr<AFragment> albedo = ObjModel::Factory().CreateAs<AFragment>(N("PassFloat3"));
    ASSERT_TRUE(albedo);
    const struct {
        MarvaneMaterial::MaterialTypeEnum type;
        const char* brdf;
    } rows[] = {{MarvaneMaterial::Opaque, "BRDF_Opaque"},
                {MarvaneMaterial::Metal, "BRDF_Metal"},
                {MarvaneMaterial::Layered, "BRDF_Layered"},
                {MarvaneMaterial::Transparent, "BRDF_Transparent"},
                {MarvaneMaterial::Glazing, "BRDF_Glazing"}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.brdf);
        MarvaneMaterial material;
        material.MaterialType(row.type);
        material.SurfaceAlbedo(ColorSource(albedo.Get(), Intern(L"Albedo")));
        const MarvaneGraphs graphs(material);
        ASSERT_TRUE(graphs.built);
        AFragment* brdf = MemberNamed(*graphs.Main(), N(row.brdf));
        // The BRDF is looked up by the name that belongs to the type, so this also proves that the
        // type chose its own BRDF.
        ASSERT_NE(brdf, nullptr);
        // Reaches is used in place of FeedOf because the check is about the origin of the value,
        // whatever fragments lie between.
        EXPECT_TRUE(Reaches(brdf, "albedo", albedo.Get()));
        // The opaque type sums its diffuse part of each light apart as well, from the same diffuse lobe.
        AFragment* diffuse = MemberNamed(*graphs.Main(), N("BRDF_Opaque_Diffuse"));
        // Presence and absence are tested together: the opaque type must have this fragment and
        // the other four must not.
        EXPECT_EQ(diffuse != nullptr, row.type == MarvaneMaterial::Opaque);
        if (diffuse) {
            EXPECT_EQ(FeedOf(MemberNamed(*graphs.Main(), N("accumLight")), "lightDiffuse"), diffuse);
            // Both fragments must be fed by the very same one, not by two equal copies, so that
            // the separate diffuse sum and the full BRDF agree.
            EXPECT_EQ(FeedOf(diffuse, "diffuse"), FeedOf(brdf, "diffuse"));
        }
    }
}

// A layer with a normal of its own turns it to the viewer, and falls back on the base normal when it faces
// away.
TEST_F(MarvaneGraphShapes, ALayersOwnNormalFallsBackOnTheBaseNormal) {
    MarvaneMaterial material;
    material.MaterialType(MarvaneMaterial::Layered);
    // Both layers get a bump map, so each of them has a normal of its own, and neither simply uses
    // the base normal.
    material.SurfaceBumpMap(new BumpMap(nullptr));
    material.LayeredBottomBumpMap(new BumpMap(nullptr));
    const MarvaneGraphs graphs(material);
    ASSERT_TRUE(graphs.built);
    const FragmentGraph& main = *graphs.Main();
    AFragment* base = MemberNamed(main, N("faceForwardIntrinsicConditional"));
    ASSERT_NE(base, nullptr);
    const struct {
        AFragment* select;
        const char* bump;
    } layers[] = {{graphs.Slot(EMarvaneSlot::Normal), "Bump"},
                  {MemberNamed(main, N("BottomFaceforward")), "Bump2"}};
    for (const auto& [select, bump] : layers) {
        SCOPED_TRACE(bump);
        ASSERT_NE(select, nullptr);
        // otherNormal must come from the bump fragment of the same layer, and Nw from the base
        // that both layers share; swapping Bump and Bump2 between the layers would fail here.
        EXPECT_EQ(FeedOf(select, "otherNormal"), MemberNamed(main, N(bump)));
        EXPECT_EQ(FeedOf(select, "Nw"), base);
    }
}

TEST_F(MarvaneGraphShapes, AnUnknownTypeMakesNoGraph) {
    MarvaneMaterial material;
    // The cast makes a value that is none of the five types. Building must then end with every
    // slot null, so callers have to look at built before they use Main().
    material.MaterialType(static_cast<MarvaneMaterial::MaterialTypeEnum>(5));
    const MarvaneGraphs graphs(material);
    EXPECT_FALSE(graphs.built);
    // ElementsAre on the messages below demands exactly two, so a change in how often the type is
    // examined shows up there.
    EXPECT_THAT(graphs.slots, testing::Each(nullptr));
    EXPECT_THAT(Messages(), testing::ElementsAre("Marvane material: Unknown material type.",
                                                 "Marvane material: Unknown material type."));
}

// ---- the values that an instance receives
// ------------------------------------------------------------------

/// The material's values over its main graph's inputs, which are the parameters of its effect.
struct Written {
    // The material must have a known type: Main() is dereferenced here without a check of built,
    // and a material that makes no graph has none to give.
    explicit Written(MarvaneMaterial& material) : graphs(material), values(graphs.Main()->Inputs()) {
        MarvaneMaterialAccess::WriteValues(material, graphs.Main()->Inputs(), values);
    }
    // Gives -1 when the graph does not expose the name, as the mapped albedo below shows for
    // SurfaceAlbedo_value.
    int Index(const char* name) const { return graphs.Main()->Inputs().IndexOfName(N(name)); }
    bool Has(const char* name) const { return Index(name) >= 0 && values.HasValue(Index(name)); }

    // The order of these two fields matters. Members are initialised in the order of their
    // declaration, and values is constructed from the inputs of the main graph, so graphs has to
    // come first.
    MarvaneGraphs graphs;
    ParameterValues values;
};

// Sets each channel to a literal that can be told from the others and reads it back through the
// index of its input. Floats are compared exactly, so a value must arrive as it was set.
TEST_F(MarvaneGraphShapes, LiteralsReachTheParametersThatTheGraphsExpose) {
    MarvaneMaterial material;
    material.SurfaceCutout(FloatSource(0.5f));
    material.UsePhysicallyBasedDiffuse(false);
    material.OpaqueEmissiveLuminance(2.5f);
    material.OpaqueEmissiveWeight(ColorSource(vec3<float>(0.25f, 0.5f, 1)));
    material.OpaqueTranslucentDepth(0.3f);
    material.DefaultEnvironmentShading(0.75f);
    material.SurfaceMicrofacetType(MarvaneMaterialBase::Beckmann);
    material.OpaqueDiffuseColor(ColorSource(vec3<float>(0.1f, 0.2f, 0.3f)));
    const Written written(material);
    const ParameterValues& v = written.values;
    EXPECT_EQ(v.AsFloat(written.Index("SurfaceCutout")), 0.5f);
    EXPECT_FALSE(v.AsBool(written.Index("physicallyBasedDiffuse")));
    EXPECT_EQ(v.AsFloat(written.Index("EmissveLuminance_value")), 2.5f);
    EXPECT_EQ(v.AsFloat3(written.Index("EmissiveWeight_value")), vec3<float>(0.25f, 0.5f, 1));
    EXPECT_EQ(v.AsFloat(written.Index("TranslucentDepth_value")), 0.3f);
    EXPECT_EQ(v.AsFloat(written.Index("ambientLitFactor")), 0.75f);
    // Beckmann is written as the integer 0.
    EXPECT_EQ(v.AsInt(written.Index("SurfaceNDF_value")), 0);
    EXPECT_EQ(v.AsFloat3(written.Index("SurfaceDiffuse_value")), vec3<float>(0.1f, 0.2f, 0.3f));
    // Nothing above sets the reflectance: 0.04 is the default of the material, which must be
    // written as well.
    EXPECT_EQ(v.AsFloat(written.Index("SurfaceReflect_value")), 0.04f);
}

TEST_F(MarvaneGraphShapes, MapsAndTypesWriteUnderTheirChannels) {
    const AutoPtr<TextureInstance> map = new TextureInstance;
    // The brightness of the texture reaches the effect as the tint of the channel, so 0.5 in each
    // component here is what SurfaceAlbedo_texTint must hold.
    map->Brightness({0.5f, 0.5f, 0.5f});
    {
        MarvaneMaterial material;
        material.SurfaceAlbedo(ColorSource(map.Get()));
        const Written written(material);
        // The parameter must hold this very texture object; the comparison is by pointer.
        EXPECT_EQ(written.values.AsTexture(written.Index("SurfaceAlbedo_map")), map.Get());
        EXPECT_EQ(written.values.AsFloat3(written.Index("SurfaceAlbedo_texTint")),
                  vec3<float>(0.5f, 0.5f, 0.5f));
        // Mapping the channel removes its literal input altogether, so there is no index left to
        // write to.
        EXPECT_EQ(written.Index("SurfaceAlbedo_value"), -1);
    }
    {
        MarvaneMaterial material;
        material.MaterialType(MarvaneMaterial::Transparent);
        material.TransparentIndexOfRefraction(FloatSource(1.3f));
        material.TransparentAbsorptionColor(ColorSource(vec3<float>(1, 0.5f, 0.25f)));
        const Written written(material);
        // The index of refraction is written as it was set, 1.3, under the name of the fragment
        // that turns it into a reflectance.
        EXPECT_EQ(written.values.AsFloat(written.Index("IORToReflectance_ior")), 1.3f);
        EXPECT_EQ(written.values.AsFloat3(written.Index("TransparentAbsorptionColor")),
                  vec3<float>(1, 0.5f, 0.25f));
    }
    {
        MarvaneMaterial material;
        material.MaterialType(MarvaneMaterial::Transparent);
        material.TransparentIndexOfRefraction(FloatSource(map.Get()));
        const Written written(material);
        EXPECT_EQ(written.values.AsTexture(written.Index("IORToReflectance_map")), map.Get());
    }
    {
        MarvaneMaterial material;
        material.MaterialType(MarvaneMaterial::Layered);
        // Only the bottom layer is switched to Beckmann, and its 0 has to arrive under
        // BottomNDF_value, the bottom's own parameter.
        material.LayeredBottomMicrofacetType(MarvaneMaterialBase::Beckmann);
        material.LayeredFraction(FloatSource(0.25f));
        material.LayeredBottomReflectance(ColorSource(vec3<float>(0.5f, 0.6f, 0.7f)));
        const Written written(material);
        EXPECT_EQ(written.values.AsInt(written.Index("BottomNDF_value")), 0);
        EXPECT_EQ(written.values.AsFloat(written.Index("LayeredFraction_value")), 0.25f);
        EXPECT_EQ(written.values.AsFloat3(written.Index("BottomReflect_value")),
                  vec3<float>(0.5f, 0.6f, 0.7f));
    }
    {
        MarvaneMaterial material;
        material.MaterialType(MarvaneMaterial::Glazing);
        material.GlazingTransmissionColor(ColorSource(vec3<float>(0.2f, 0.3f, 0.4f)));
        material.GlazingReflectance(ColorSource(vec3<float>(0.05f, 0.06f, 0.07f)));
        const Written written(material);
        EXPECT_EQ(written.values.AsFloat3(written.Index("GlazingTransmissionColor_value")),
                  vec3<float>(0.2f, 0.3f, 0.4f));
        // Glazing has a reflectance channel of its own but writes it under SurfaceReflect_value,
        // the name that the opaque type uses for its surface reflectance.
        EXPECT_EQ(written.values.AsFloat3(written.Index("SurfaceReflect_value")),
                  vec3<float>(0.05f, 0.06f, 0.07f));
        // The transmission roughness is left alone above, so 0.2 is the default that the material
        // writes.
        EXPECT_EQ(written.values.AsFloat(written.Index("GlazingTransmissionRoughness_value")), 0.2f);
    }
}

} // namespace
} // namespace Vyr::Test
