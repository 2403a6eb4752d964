// The surface builder's graphs as a whole, and what the variant, test, layered and selectable graphs hold
// beyond their members: the values they set, what feeds what, and the names of their choices.

#include "fragments/library/SurfaceNames.h"
#include "support/SystemFixture.h"
#include "vyr/fragments/FragmentGraph.h"
#include "vyr/objects/ClassFactory.h"
#include "vyr/objects/ObjModel.h"

#include <set>

namespace Vyr::Test {
namespace {

using namespace Devices;

// Interned names make equal text the same pointer, so the tests below can compare a Name() with
// N("...") directly.
UString* N(std::string_view name) {
    return Intern(ToWide(name));
}

// The AutoPtr holds the new graph. Raw member pointers taken from it are used only while that
// AutoPtr is in scope.
AutoPtr<FragmentGraph> Graph(std::string_view name) {
    return ObjModel::Factory().CreateAs<FragmentGraph>(N(name));
}

// Adds to the set without clearing it. A member that is itself a graph contributes its members, at
// any depth, but is not inserted itself.
void Leaves(const FragmentGraph& graph, std::set<const AFragment*>& leaves) {
    for (const AFragment* member : graph.Fragments()) {
        if (const auto* inner = InterfaceCast<FragmentGraph>(member)) {
            Leaves(*inner, leaves);
        } else {
            leaves.insert(member);
        }
    }
}

/// The connections between the shade fragments of a graph, those inside the graphs among its members
/// included.
int ConnectionsWithin(const FragmentGraph& graph) {
    std::set<const AFragment*> leaves;
    Leaves(graph, leaves);
    int connections = 0;
    for (const AFragment* leaf : leaves) {
        // Counting at the consuming end takes each connection once, since an input has at most one
        // source: an output that feeds two inputs counts as two.
        for (int i = 0; i < leaf->InputCount(); ++i) {
            const OutParameter* source = leaf->Input(i)->Connection();
            // Adds 0 or 1. The null test must come first, because an unconnected input has no
            // parent to look up, and a source outside the collected leaves adds nothing.
            connections += source && leaves.contains(source->Parent());
        }
    }
    return connections;
}

/// The connections that the graph's own definition makes: those within it but not within a member graph.
int OwnConnections(const FragmentGraph& graph) {
    int connections = ConnectionsWithin(graph);
    for (const AFragment* member : graph.Fragments()) {
        if (const auto* inner = InterfaceCast<FragmentGraph>(member)) {
            // The count for a member graph already covers graphs nested deeper, so only direct
            // members are subtracted. With 10 connections in all and 7 within one member graph, 3
            // are the graph's own. A connection that enters or leaves a member graph stays
            // counted, because one of its ends is not among that member's leaves.
            connections -= ConnectionsWithin(*inner);
        }
    }
    return connections;
}

/// The name of the member that feeds an input of the graph's member `member`.
std::string SourceOf(const FragmentGraph& graph, std::string_view member, std::string_view input) {
    // A missing member and an unconnected input both give an empty string, so a comparison with a
    // name fails for either. The member must have an input of that name, since the result of the
    // lookup is dereferenced.
    const AFragment* fragment = graph.Fragment(N(member));
    const OutParameter* source = fragment ? fragment->Input(N(input))->Connection() : nullptr;
    return source ? ToUtf8(source->Parent()->Name()->View()) : "";
}

class MaterialGraphs : public SystemTest {};

TEST_F(MaterialGraphs, TheBuilderMakesItsCopiesAndConnectionsAndWarnsOfNothing) {
    int copies = 0;
    int connections = 0;
    for (const std::string& name : SurfaceGraphNames()) {
        const AutoPtr<FragmentGraph> graph = Graph(name);
        ASSERT_TRUE(graph) << name;
        copies += graph->FragmentCount();
        // Own connections only, so that a surface graph used inside another one does not have its
        // inner connections added again.
        connections += OwnConnections(*graph);
    }
    // The two totals below are sums over these names, so a graph added to or removed from the list
    // changes them along with this count.
    EXPECT_EQ(SurfaceGraphNames().size(), 38u);
    EXPECT_EQ(copies, 225);
    EXPECT_EQ(connections, 286);
    EXPECT_THAT(Messages(), testing::IsEmpty());
}

TEST_F(MaterialGraphs, VariantsSetTheirMaterialAndKeepTheSurfaceDefaultsElsewhere) {
    const AutoPtr<FragmentGraph> surface = Graph("blinnDGFSurface");
    const AutoPtr<FragmentGraph> reflecting = Graph("blinnDGFReflDistantLight");
    EXPECT_EQ(reflecting->Input(N("distantLight_intensity"))->AsFloat(), 2.0f);
    EXPECT_EQ(reflecting->Input(N("diffuseColor"))->AsFloat4(), vec4<float>(0.606f, 0.528f, 0.362f, 1.0f));
    EXPECT_EQ(reflecting->Input(N("specularColor"))->AsFloat3(), vec3<float>(0.345f, 0.296f, 0.197f));
    EXPECT_EQ(reflecting->Input(N("f0"))->AsFloat(), 0.667f);
    EXPECT_EQ(reflecting->Input(N("specularPower"))->AsFloat(), 20.0f);
    // Compared with the surface graph rather than a literal, so a new surface default needs no
    // change here, while a variant that overrides the value by accident fails.
    EXPECT_EQ(reflecting->Input(N("diffuseCoeff"))->AsFloat(), surface->Input(N("diffuseCoeff"))->AsFloat());
    const AutoPtr<FragmentGraph> twoSided = Graph("blinnDGFTwoSidedDistantLight");
    EXPECT_EQ(twoSided->Input(N("specularPower"))->AsFloat(), 50.0f);
    EXPECT_EQ(twoSided->Input(N("diffuseCoeff"))->AsFloat(), 1.0f);
    // The temporary graph lives until the whole comparison has been evaluated, so its input can
    // still be read here.
    EXPECT_EQ(twoSided->Input(N("distantLight_intensity"))->AsFloat(),
              Graph("blinnDistantLight")->Input(N("distantLight_intensity"))->AsFloat());
    const AutoPtr<FragmentGraph> phong = Graph("phongDGFNormal");
    EXPECT_EQ(phong->Input(N("f0"))->AsFloat(), 0.52f);
    EXPECT_EQ(phong->Input(N("specularPower"))->AsFloat(), 40.0f);

    // The texture is the only diffuse colour; the rest is the surface's.
    for (const char* textured : {"blinnDGFTexDistantLight", "blinnDGFNormalTexDistantLight"}) {
        SCOPED_TRACE(textured);
        const AutoPtr<FragmentGraph> graph = Graph(textured);
        // Null means that the graph offers no input of this name, so there is no colour to set
        // beside the texture.
        EXPECT_EQ(graph->Input(N("diffuseColor")), nullptr);
        for (const char* kept : {"f0", "specularPower", "specularCoeff", "diffuseCoeff"}) {
            EXPECT_EQ(graph->Input(N(kept))->AsFloat(), surface->Input(N(kept))->AsFloat()) << kept;
        }
        EXPECT_EQ(graph->Input(N("specularColor"))->AsFloat3(),
                  surface->Input(N("specularColor"))->AsFloat3());
    }

    // One normal-map lookup feeds the surface and the reflection.
    const AutoPtr<FragmentGraph> bumpy = Graph("blinnDGFNormalReflDistantLight");
    EXPECT_EQ(SourceOf(*bumpy, "reflection", "Nw"), "normals");
    // The members checked next belong to the nested surface graph, so they are looked up there and
    // not in the outer graph. Their sources may still lie outside it: `reflection` is a member of
    // the outer graph.
    const auto* inner = InterfaceCast<FragmentGraph>(bumpy->Fragment(N("blinnDGFSurface")));
    ASSERT_TRUE(inner);
    EXPECT_EQ(SourceOf(*inner, "shaderGeom", "Nw"), "normals");
    EXPECT_EQ(SourceOf(*inner, "addADSR", "reflectionIn"), "reflection");
    EXPECT_EQ(SourceOf(*inner, "lightSelector8", "light0"), "distantLight");

    const AutoPtr<FragmentGraph> cook = Graph("cook2LightTest");
    const auto* lit = InterfaceCast<FragmentGraph>(cook->Fragment(N("cook")));
    ASSERT_TRUE(lit);
    // The slot matters as well as the presence of each light: exchanging the two lights would fail
    // both checks.
    EXPECT_EQ(SourceOf(*lit, "lightSelector8", "light0"), "distantLight");
    EXPECT_EQ(SourceOf(*lit, "lightSelector8", "light1"), "pointLight");
    EXPECT_EQ(cook->Input(N("diffuseColor"))->AsFloat4(), vec4<float>(0.309f, 0.601f, 0.891f, 1.0f));

    const AutoPtr<FragmentGraph> multi = Graph("testMultiOut");
    EXPECT_EQ(SourceOf(*multi, "multiOut2", "out0"), "vec2Tex");
    EXPECT_EQ(SourceOf(*multi, "multiOut2", "out1"), "vec2Tex2");
    EXPECT_EQ(SourceOf(*multi, "vec2Tex2", "vecVal"), "Pw");
    EXPECT_THAT(Messages(), testing::IsEmpty());
}

TEST_F(MaterialGraphs, ChoicesTakeTheMaterialsNames) {
    const AutoPtr<FragmentGraph> fresnel = Graph("fresnelSelect");
    // Fatal, because the next two lines index both outputs, whose order is part of what is
    // checked.
    ASSERT_EQ(fresnel->OutputCount(), 2);
    EXPECT_EQ(fresnel->Output(0)->Name(), N("NL_Fresnel"));
    EXPECT_EQ(fresnel->Output(1)->Name(), N("NV_Fresnel"));
    EXPECT_EQ(SourceOf(*fresnel, "fresnelNLSel", "schlickF"), "Fl");
    EXPECT_EQ(SourceOf(*fresnel, "fresnelNLSel", "customF"), "CFl");
    EXPECT_EQ(SourceOf(*fresnel, "fresnelNVSel", "schlickF"), "Fv");
    EXPECT_EQ(SourceOf(*fresnel, "fresnelNVSel", "customF"), "CFv");
    EXPECT_EQ(SourceOf(*fresnel, "Fv", "f0"), "ior2F0");
    EXPECT_EQ(SourceOf(*fresnel, "CFl", "NX"), "xOfFloat4");
    // One input switches both selectors, and one takes the cosines to both components.
    const AFragment* nl = fresnel->Fragment(N("fresnelNLSel"));
    const AFragment* nv = fresnel->Fragment(N("fresnelNVSel"));
    EXPECT_EQ(nl->Input(0)->Name(), N("selectFresnel"));
    EXPECT_EQ(nv->Input(0)->Name(), N("selectFresnel"));
    EXPECT_EQ(fresnel->Fragment(N("yOfFloat4"))->Input(0)->Name(), N("NL_NV_NH_VH"));
    // The input for the cosines goes by `NL_NV_NH_VH`, so none called `value` may remain on the
    // graph.
    EXPECT_EQ(fresnel->Input(N("value")), nullptr);

    const AutoPtr<FragmentGraph> material = Graph("ashikhminNayarMaterial");
    // This material has no Fresnel switch: `Fl` and `Fv` feed the lobe and the sum directly. The
    // assembled material further down has the selectors `fresnelNLSel` and `fresnelNVSel` in those
    // two places.
    EXPECT_EQ(material->Input(N("selectFresnel")), nullptr);
    EXPECT_EQ(SourceOf(*material, "DGF", "F"), "Fl");
    EXPECT_EQ(SourceOf(*material, "addADSR", "fresnelIn"), "Fv");
    EXPECT_EQ(SourceOf(*material, "addADSR", "diffuseColor"), "opacitySplitter");
    EXPECT_EQ(SourceOf(*material, "diffuseShaderSel", "lambert"), "lambertianDiffuse");
    EXPECT_EQ(SourceOf(*material, "diffuseShaderSel", "orenNayar"), "orenNayarDiffuse");
    EXPECT_EQ(SourceOf(*material, "specularShaderSel", "anisotropic"), "ashikhminLobeAniso");

    const AutoPtr<FragmentGraph> assembled = Graph("ashikhminNayarMaterial2");
    const auto* specular = InterfaceCast<FragmentGraph>(assembled->Fragment(N("ashikhminIsoAnisoSelect")));
    ASSERT_TRUE(specular);
    EXPECT_EQ(SourceOf(*specular, "DGF", "F"), "fresnelNLSel");
    EXPECT_EQ(SourceOf(*assembled, "addADSR", "fresnelIn"), "fresnelNVSel");
    EXPECT_THAT(Messages(), testing::IsEmpty());
}

TEST_F(MaterialGraphs, LayersChainFromTheCoatDownAndTheBaseTakesNoHalfVector) {
    const AutoPtr<FragmentGraph> layered = Graph("ashikhminIso2Layer");
    // The checks in this test follow one chain: `irradiance`, `beginLayers`, `AIsoLayerIn`,
    // `endTransparentLayer`, then `LambertLayerIn` in the base, and at the far end
    // `endOpaqueLayer` into `endLayers`.
    EXPECT_EQ(SourceOf(*layered, "beginLayers", "irradIn"), "irradiance");
    // A graph's output is its root member's.
    EXPECT_EQ(SourceOf(*layered, "endLayers", "layerIn"), "endOpaqueLayer");
    const auto* base = InterfaceCast<FragmentGraph>(layered->Fragment(N("lambertianOpaqueLayer")));
    ASSERT_TRUE(base);
    // This link crosses from one member graph to the other and sets the order of the layers: the
    // base takes what the coat's last member gives out.
    EXPECT_EQ(SourceOf(*base, "LambertLayerIn", "layerIn"), "endTransparentLayer");
    const auto* coat = InterfaceCast<FragmentGraph>(layered->Fragment(N("ashikhminIsoLayer")));
    ASSERT_TRUE(coat);
    EXPECT_EQ(SourceOf(*coat, "AIsoLayerIn", "layerIn"), "beginLayers");
    EXPECT_EQ(SourceOf(*coat, "endTransparentLayer", "layerIn"), "AIsoLayerIn");
    // The compiler feeds `Hw` by name, and no fragment computes it.
    EXPECT_EQ(base->Input(N("Hw")), nullptr);
    // Asked of the base inside the stack, of the base created alone and of the whole stack, so the
    // input can't appear at one level while it is absent from another.
    EXPECT_EQ(Graph("lambertianOpaqueLayer")->Input(N("Hw")), nullptr);
    EXPECT_EQ(layered->Input(N("Hw")), nullptr);
    EXPECT_THAT(Messages(), testing::IsEmpty());
}

} // namespace
} // namespace Vyr::Test
