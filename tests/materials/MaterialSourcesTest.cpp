// Wiring channel sources into fragment inputs, writing map values by name, and the one table of the
// Marvane names.

#include "support/SystemFixture.h"
#include "vyr/effects/parameters/ParameterInterfaces.h"
#include "vyr/effects/parameters/ParameterSet.h"
#include "vyr/effects/parameters/ParameterValues.h"
#include "vyr/fragments/FragmentGraph.h"
#include "vyr/materials/MarvaneFragments.h"
#include "vyr/materials/MarvaneMaterial.h"
#include "vyr/materials/MarvaneNames.h"
#include "vyr/materials/MaterialSources.h"
#include "vyr/objects/ClassFactory.h"
#include "vyr/objects/ObjModel.h"
#include "vyr/textures/TextureInstance.h"

namespace Vyr::Test {
namespace {

using namespace Devices;

// Builds small fragment graphs and checks how sources are wired into them, by walking from an
// input through its connection to the fragment that feeds it. Names are compared as pointers,
// which works because equal texts intern to the same UString. The fixture registers names and
// fragments, opens a graph scope and makes three fragments in it; each wiring test then connects
// sources to their inputs. The map value and name table tests instead look at parameter values and
// at the records of the table.
UString* N(std::string_view name) {
    return Intern(ToWide(name));
}

class MaterialSources : public SystemTest {
protected:
    // Both fragments get a name that no source uses, so a test can tell whether a connect call
    // renamed the fragment or left it alone. mUv is not named here.
    MaterialSources() {
        mTarget->Name(N("target"));
        mFloat->Name(N("target"));
    }

    // The result carries no information; it lets the registration run as the initializer of a
    // member, ahead of the members that need it.
    static bool Registered() {
        InitializeMarvaneMaterialNames();
        CreateMarvaneFragments();
        return true;
    }

    InParameter* Input() const { return mTarget->Input(0); }
    // Gives null for an unconnected input, which the tests use to show that nothing was wired.
    static AFragment* SourceOf(const InParameter* input) {
        OutParameter* source = input->Connection();
        return source ? source->Parent() : nullptr;
    }
    AFragment* Source() const { return SourceOf(Input()); }

    // Members initialize in the order of their declaration, so this one has to stay first and
    // mScope second: the Make calls below need the registered fragments and an open scope.
    const bool mRegistered = Registered();
    const MarvaneGraphScope mScope;
    AFragment* const mTarget = MarvaneGraphScope::Make(N("PassFloat3"));
    AFragment* const mUv = MarvaneGraphScope::Make(N("PassFloat3"));
    AFragment* const mFloat = MarvaneGraphScope::Make(N("PassFloat"));
};

TEST_F(MaterialSources, FloatSourcesByKind) {
    const AutoPtr<TextureInstance> map = new TextureInstance;
    InParameter* const target = mFloat->Input(0);
    AFragment* const other = MarvaneGraphScope::Make(N("PassFloat"));
    // Without a name a constant leaves the fragment's name as it was. With one, the next call
    // renames the fragment that owns the input, while the input itself is still called "value".
    ConnectFloatSource(FloatSource(0.5f), target, nullptr, nullptr);
    EXPECT_EQ(mFloat->Name(), N("target"));
    ConnectFloatSource(FloatSource(0.5f), target, N("SurfaceRough"), nullptr);
    EXPECT_EQ(mFloat->Name(), N("SurfaceRough"));
    EXPECT_EQ(target->Name(), N("value"));
    ConnectFloatSource(FloatSource(map.Get()), target, nullptr, mUv->Output(0));
    EXPECT_EQ(SourceOf(target), nullptr) << "a map without a name connects nothing";

    // A map yields three components, so the chain is lookup, averageOfFloat3, target. The
    // channel's name goes to the lookup, whose InternalName still tells which kind of fragment it
    // is. As no coordinate output is passed, U0 stays unconnected.
    ConnectFloatSource(FloatSource(map.Get()), target, N("SurfaceCutout"), nullptr);
    ASSERT_TRUE(SourceOf(target));
    EXPECT_EQ(SourceOf(target)->Name(), N("averageOfFloat3"));
    AFragment* lookup = SourceOf(target)->Input(N("value"))->Connection()->Parent();
    EXPECT_EQ(lookup->Name(), N("SurfaceCutout"));
    EXPECT_EQ(lookup->InternalName(), N("texture2Transform"));
    EXPECT_EQ(lookup->Input(N("U0"))->Connection(), nullptr);
    // Clears the input so that the source found in the next case can only come from that case's
    // own call.
    FragmentGraph::Disconnect(target);

    // The float is taken from the w of the vertex colour, read through an input named C_4F. The
    // channel name passed in does not show up on the source.
    ConnectFloatSource(FloatSource(FloatSource::SourceVertex), target, N("SurfaceCutout"), nullptr);
    ASSERT_TRUE(SourceOf(target));
    EXPECT_EQ(SourceOf(target)->Name(), N("wOfFloat4"));
    EXPECT_EQ(SourceOf(target)->Input(0)->Name(), N("C_4F"));
    FragmentGraph::Disconnect(target);

    // A fragment source is connected as it is, with no fragment put in between.
    ConnectFloatSource(FloatSource(other, N("key")), target, N("SurfaceCutout"), nullptr);
    EXPECT_EQ(SourceOf(target), other);
}

TEST_F(MaterialSources, ColorSourcesByKind) {
    const AutoPtr<TextureInstance> map = new TextureInstance;
    // Unlike a constant, this source marks the input by its semantic and does not give the
    // channel's name to the fragment.
    ConnectColorSource(ColorSource(ColorSource::SourceExtra), Input(), N("SurfaceAlbedo"), nullptr);
    EXPECT_EQ(Input()->Semantic(), N("ExtraColorAndAlpha"));
    EXPECT_EQ(mTarget->Name(), N("target"));
    ConnectColorSource(ColorSource(ColorSource::SourceVertex), Input(), N("SurfaceAlbedo"), nullptr);
    EXPECT_EQ(Input()->Name(), N("C_4F")) << "the input itself, not its fragment";
    EXPECT_EQ(mTarget->Name(), N("target"));
    ConnectColorSource(ColorSource(map.Get()), Input(), nullptr, nullptr);
    EXPECT_EQ(Source(), nullptr);
    // The input takes three components, so the lookup feeds it directly, without the averaging of
    // the float case, and its U0 is fed by the output passed in.
    ConnectColorSource(ColorSource(map.Get()), Input(), N("SurfaceAlbedo"), mUv->Output(0));
    ASSERT_TRUE(Source());
    EXPECT_EQ(Source()->Name(), N("SurfaceAlbedo"));
    EXPECT_EQ(Source()->Input(N("U0"))->Connection(), mUv->Output(0));
    ConnectColorSource(ColorSource(vec3<float>(0.5f, 0.5f, 0.5f)), Input(), nullptr, nullptr);
    EXPECT_EQ(mTarget->Name(), N("target"));
    ConnectColorSource(ColorSource(vec3<float>(0.5f, 0.5f, 0.5f)), Input(), N("SurfaceDiffuse"), nullptr);
    EXPECT_EQ(mTarget->Name(), N("SurfaceDiffuse"));
    FragmentGraph::Disconnect(Input());
    AFragment* const other = MarvaneGraphScope::Make(N("PassFloat3"));
    ASSERT_TRUE(other);
    ConnectColorSource(ColorSource(other, N("key")), Input(), N("SurfaceAlbedo"), nullptr);
    EXPECT_EQ(Source(), other);
}

TEST_F(MaterialSources, RenamingReachesIntoNestedGraphs) {
    AutoPtr<FragmentGraph> inner = new FragmentGraph, outer = new FragmentGraph;
    // After this connection the input of mUv is the open one at the far end of the chain, two
    // graphs below the one that is renamed.
    FragmentGraph::Connect(mUv->Output(0), mTarget->Input(0));
    inner->AddGraph(mTarget->Output(0), true);
    outer->AddGraph(inner->Output(0), true);
    RenameGraphInputs(*outer, N("value"), N("renamed"));
    EXPECT_EQ(mUv->Input(0)->Name(), N("renamed"));
    // A name that no input bears changes nothing.
    RenameGraphInputs(*outer, N("absent"), N("other"));
    EXPECT_EQ(mUv->Input(0)->Name(), N("renamed"));
    // The outer graph goes first, as it was built on an output of the inner one.
    outer->Clear();
    inner->Clear();
}

// Scopes nest: once an inner scope ends, what is made goes to the one around it again, which lets it go
// when it ends.
TEST_F(MaterialSources, AnEndedScopeHandsBackToTheScopeAroundIt) {
    // Declared outside the block so that its reference outlives the scope under test.
    AutoPtr<AFragment> kept;
    {
        const MarvaneGraphScope around;
        { const MarvaneGraphScope inner; }
        kept = MarvaneGraphScope::Make(N("PassFloat"));
        // One reference is held by kept and one by the scope. The count of 1 after the block shows
        // that the second was held by around and not by the fixture's own scope, which is still
        // open then.
        EXPECT_EQ(kept->RefCount(), 2);
    }
    EXPECT_EQ(kept->RefCount(), 1);
}

TEST_F(MaterialSources, MapValuesGoWhereTheirNamesAre) {
    AParameterSet parameters;
    // Returns the index looked up by name, so the checks below do not rely on the order of adding.
    const auto add = [&](const wchar_t* name, AParameter::EType type) {
        parameters.Add(new AParameter(Intern(name), type, 0));
        return parameters.IndexOfName(Intern(name));
    };
    const int texture = add(L"C_map", AParameter::EType::Texture2);
    const int tint = add(L"C_texTint", AParameter::EType::Float3);
    const int invert = add(L"C_texInvert", AParameter::EType::Bool);
    const int scale = add(L"B_bumpScale", AParameter::EType::Float);
    const int transform = add(L"C_texTransform", AParameter::EType::Float4x4);
    ParameterValues values(parameters);
    const AutoPtr<TextureInstance> map = new TextureInstance;
    map->Brightness({0.5f, 0.25f, 1});
    map->Invert(true);

    UString* const dependency = N("ParameterDependencyInfo");
    // C_samp and D_texTransform are not in the set, and the call passes over them. The tint comes
    // from the map's brightness.
    SetMapParameterValues(parameters, values, map, N("C_map"), N("C_samp"), N("D_texTransform"),
                          N("C_texTint"), N("C_texInvert"));
    EXPECT_EQ(values.AsTexture(texture), map.Get());
    EXPECT_EQ(values.AsFloat3(tint), vec3<float>(0.5f, 0.25f, 1));
    EXPECT_TRUE(values.AsBool(invert));
    EXPECT_EQ(map->GetAttachmentIDeleteData(dependency), nullptr) << "no transform was written";

    // Now the transform's name exists, so its index is recorded in an attachment on the map
    // itself. Null names are skipped.
    SetMapParameterValues(parameters, values, map, N("C_map"), nullptr, N("C_texTransform"), nullptr,
                          nullptr);
    const auto* info = dynamic_cast<ParameterDependencyInfo*>(map->GetAttachmentIDeleteData(dependency));
    ASSERT_TRUE(info);
    EXPECT_EQ(info->ParameterIndex(), transform);

    BumpMap bump(map);
    bump.Scale({3, 4});
    // The scale has two components but the parameter is one float, which receives the first, 3.
    // The transform name is unknown, and the record left by the call before changes from the index
    // of transform to -1.
    SetBumpMapParameterValues(parameters, values, &bump, N("C_map"), nullptr, N("none"), N("B_bumpScale"),
                              true);
    EXPECT_EQ(values.AsFloat(scale), 3.0f);
    info = dynamic_cast<ParameterDependencyInfo*>(map->GetAttachmentIDeleteData(dependency));
    ASSERT_TRUE(info);
    EXPECT_EQ(info->ParameterIndex(), -1) << "the index is recorded even when there is no such parameter";
    // A null map writes nothing, so the earlier texture stays in place.
    SetMapParameterValues(parameters, values, nullptr, N("C_map"), nullptr, nullptr, nullptr, nullptr);
    EXPECT_EQ(values.AsTexture(texture), map.Get());
}

// ---- the name table
// ----------------------------------------------------------------------------------------

using MarvaneNameTableTest = SystemTest;

TEST_F(MarvaneNameTableTest, EntriesAreTheInternedTexts) {
    InitializeMarvaneMaterialNames();
    const MarvaneNameTable& n = MarvaneNames();
// Expands to one check for each entry of the list, so a name added there is covered without a
// change here. L## turns the narrow text into a wide literal for Intern.
#define VYR_MARVANE_CHECK(entry, text) EXPECT_EQ(n.entry, Intern(L##text)) << text;
    VYR_MARVANE_NAMES(VYR_MARVANE_CHECK)
#undef VYR_MARVANE_CHECK
    const MarvaneChannelRecord* albedo = n.Record(n.SurfaceAlbedo);
    ASSERT_TRUE(albedo);
    EXPECT_EQ(albedo->values, std::vector<UString*>{n.SurfaceAlbedo_value});
    EXPECT_EQ(albedo->texture.map, N("SurfaceAlbedo_map"));
    EXPECT_EQ(albedo->texture.texInvert, N("SurfaceAlbedo_texInvert"));
    const MarvaneChannelRecord* bump2 = n.Record(n.Bump2);
    ASSERT_TRUE(bump2);
    EXPECT_EQ(bump2->bump.bumpScale, N("Bump2_bumpScale"));
    // A record leaves the names its channel does not use null: this one has bump names but no map,
    // and the tiling record below has a transform but no tint.
    EXPECT_EQ(bump2->texture.map, nullptr);
    const MarvaneChannelRecord* tiling = n.Record(n.TilingRandomness);
    ASSERT_TRUE(tiling);
    EXPECT_EQ(tiling->texture.texTransform, N("TilingRandomness_texTransform"));
    EXPECT_EQ(tiling->texture.texTint, nullptr);
    EXPECT_EQ(n.Record(n.SurfaceNDF)->texture.map, nullptr);
    EXPECT_EQ(n.Record(n.WoodCurlyPattern)->values.size(), 41u);
}

} // namespace
} // namespace Vyr::Test
