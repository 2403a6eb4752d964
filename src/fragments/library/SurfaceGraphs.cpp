// The lit surfaces: per light a diffuse and a specular term, summed over the connected lights by the
// accumulator and added up with the material's colours by a combiner; and the complete shaders that attach
// one distant light to a surface. Each surface keeps its own wire list: the order of its connections fixes
// the order of the generated text.

#include "fragments/library/SurfaceFamilies.h"
#include "vyr/fragments/BuiltInFragments.h"

#include <string>

namespace Vyr::Devices {
namespace {

using FragmentLibrary::Graph;
using FragmentLibrary::WireDGF;
using FragmentLibrary::WireIrradiance;
using FragmentLibrary::WireLightSums;
using FragmentLibrary::WireOrenNayarIrradiance;

// Shader model 2.0 serves the surfaces by default; the anisotropic Ward surface is the one here
// that asks for 3.0.
constexpr auto kLevel20 = EFeatureLevel::Level2_0;
constexpr auto kLevel30 = EFeatureLevel::Level3_0;

/// A surface of lights `light0` to `light7`, ending in the combiner `root`.
FragmentGraph* Surface(Graph& graph, const char* root, EFeatureLevel level = kLevel20) {
    return FragmentLibrary::RegisterSurface(graph, root, level);
}

// The simplest specular chain of the file: the lobe goes through DGF_DOnly, so no geometry or
// Fresnel term scales it. The names given to Copies are the ones that the wires and Set address
// afterwards.
void BlinnSurface() {
    Graph graph("blinnSurface");
    graph
        .Copies({"lightSelector8", "irradiance", "HVector", "shaderGeom", "lambertianDiffuse", "blinnLobe",
                 "DGF_DOnly", "accumLight", "addADSR"})
        .Set("addADSR.diffuseColor", 0.72f, 0.517f, 0.257f, 1.0f);
    // The chosen light becomes an irradiance record. Its direction yields the cosines for both
    // lobes, while its diffuse and specular intensities scale the two results before they reach
    // the accumulator.
    WireIrradiance(graph).Wire({{"HVector", "shaderGeom.Hw"},
                                {"shaderGeom", "lambertianDiffuse.NL_NV_NH_VH"},
                                {"shaderGeom", "blinnLobe.NL_NV_NH_VH"},
                                {"irradiance.diffuseI", "lambertianDiffuse.diffuseI"},
                                {"lambertianDiffuse", "accumLight.scaledDiffuse"},
                                {"irradiance.specularI", "DGF_DOnly.specularI"},
                                {"blinnLobe", "DGF_DOnly.D"},
                                {"DGF_DOnly", "accumLight.scaledSpecular"}});
    WireLightSums(graph);
    Surface(graph, "addADSR");
}

// The Blinn surface with the full product in place of DGF_DOnly. Nothing is wired to schlickF.f0,
// so it stays an input with its default of 0.5.
void BlinnDGFSurface() {
    Graph graph("blinnDGFSurface");
    graph
        .Copies({"lightSelector8", "irradiance", "HVector", "shaderGeom", "lambertianDiffuse", "blinnLobe",
                 "torranceG", "schlickF", "DGF", "accumLight", "addADSR"})
        .Set("addADSR.diffuseColor", 0.167f, 0.211f, 0.28f, 1.0f);
    // The half vector must reach shaderGeom here: torranceG reads N.H and V.H, and schlickF reads
    // V.H.
    WireIrradiance(graph).Wire({{"HVector", "shaderGeom.Hw"},
                                {"shaderGeom", "lambertianDiffuse.NL_NV_NH_VH"},
                                {"shaderGeom", "blinnLobe.NL_NV_NH_VH"},
                                {"irradiance.diffuseI", "lambertianDiffuse.diffuseI"},
                                {"lambertianDiffuse", "accumLight.scaledDiffuse"},
                                {"irradiance.specularI", "DGF.specularI"},
                                {"shaderGeom", "torranceG.NL_NV_NH_VH"},
                                {"shaderGeom", "schlickF.NL_NV_NH_VH"}});
    // The product's three factors come first and its result into the accumulator after them.
    // Moving either list changes the order of the generated text.
    WireDGF(graph, "blinnLobe", "torranceG", "schlickF").Wire({{"DGF", "accumLight.scaledSpecular"}});
    WireLightSums(graph);
    Surface(graph, "addADSR");
}

// The lobe takes the light direction itself rather than the packed cosines. WireIrradiance cannot
// serve here, because it also wires HVector.Lw and this graph has no HVector copy; its other two
// connections are therefore written out in the list.
void PhongDGFSurface() {
    Graph graph("phongDGFSurface");
    // No half vector feeds the cosines: the name keeps the compiler from feeding its default input `Hw`.
    graph
        .Copies({"lightSelector8", "irradiance", "shaderGeom", "lambertianDiffuse", "phongLobe", "dBrdfG",
                 "schlickF", "DGF", "accumLight", "addADSR"})
        .Rename("shaderGeom.Hw", "unused")
        .Wire({{"lightSelector8", "irradiance.irradiance"},
               {"irradiance.L", "shaderGeom.Lw"},
               {"irradiance.L", "phongLobe.Lw"},
               {"shaderGeom", "lambertianDiffuse.NL_NV_NH_VH"},
               {"irradiance.diffuseI", "lambertianDiffuse.diffuseI"},
               {"lambertianDiffuse", "accumLight.scaledDiffuse"},
               {"irradiance.specularI", "DGF.specularI"},
               {"shaderGeom", "dBrdfG.NL_NV_NH_VH"},
               {"shaderGeom", "schlickF.NL_NV_NH_VH"}});
    WireDGF(graph, "phongLobe", "dBrdfG", "schlickF").Wire({{"DGF", "accumLight.scaledSpecular"}});
    WireLightSums(graph);
    Surface(graph, "addADSR");
}

// A diffuse surface only: nothing feeds accumLight.scaledSpecular, and the combiner is addAD.
// WireLightSums does not fit, since it connects a specular sum and addresses addADSR.
void OrenNayar() {
    Graph graph("orenNayar");
    graph.Copies({"lightSelector8", "irradiance", "HVector", "shaderGeom", "orenNayarDiffuse", "orenNayarAB",
                  "accumLight", "addAD"});
    // Makes the same connections as WireOrenNayarIrradiance, but with the coefficients from
    // orenNayarAB last instead of first. Switching to the helper would therefore reorder the
    // generated text.
    WireIrradiance(graph).Wire({{"irradiance.L", "orenNayarDiffuse.Lw"},
                                {"HVector", "shaderGeom.Hw"},
                                {"shaderGeom", "orenNayarDiffuse.NL_NV_NH_VH"},
                                {"irradiance.diffuseI", "orenNayarDiffuse.diffuseI"},
                                {"orenNayarDiffuse", "accumLight.scaledDiffuse"},
                                {"accumLight.scaledDiffuse", "addAD.diffuseIn"},
                                {"orenNayarAB", "orenNayarDiffuse.ab"}});
    Surface(graph, "addAD");
}

// Pairs the Oren-Nayar diffuse term with the Ashikhmin lobe. The specular chain uses the same four
// fragments as ashikhminIso, so the two surfaces differ in the diffuse term and in the order of
// their wires.
void AshikhminNayarIso() {
    Graph graph("ashikhminNayarIso");
    graph.Copies({"lightSelector8", "irradiance", "HVector", "shaderGeom", "orenNayarDiffuse", "orenNayarAB",
                  "ashikhminLobeIso", "ashikhminG", "schlickF", "DGF", "accumLight", "addADSR"});
    // The helper gives orenNayarDiffuse its coefficients, light direction and cosines but not its
    // intensity, so irradiance.diffuseI has to be connected here.
    WireOrenNayarIrradiance(graph).Wire({{"shaderGeom", "ashikhminLobeIso.NL_NV_NH_VH"},
                                         {"irradiance.specularI", "DGF.specularI"},
                                         {"irradiance.diffuseI", "orenNayarDiffuse.diffuseI"},
                                         {"shaderGeom", "ashikhminG.NL_NV_NH_VH"},
                                         {"shaderGeom", "schlickF.NL_NV_NH_VH"}});
    WireDGF(graph, "ashikhminLobeIso", "ashikhminG", "schlickF")
        .Wire({{"orenNayarDiffuse", "accumLight.scaledDiffuse"}, {"DGF", "accumLight.scaledSpecular"}});
    WireLightSums(graph);
    Surface(graph, "addADSR");
}

/// Ward's lobes have no geometry term: `DGF`.`G` stays an input of the graph.
void WardNayarIso() {
    Graph graph("wardNayarIso");
    graph.Copies({"lightSelector8", "irradiance", "HVector", "shaderGeom", "orenNayarDiffuse", "orenNayarAB",
                  "wardLobeIso", "customF", "DGF", "accumLight", "addADSR"});
    // D and F are connected by hand because WireDGF also connects a geometry term. G keeps its
    // default of 1 and leaves the product unchanged. The Fresnel term is customF, which works from
    // N.V rather than V.H.
    WireOrenNayarIrradiance(graph).Wire({{"shaderGeom", "wardLobeIso.NL_NV_NH_VH"},
                                         {"irradiance.specularI", "DGF.specularI"},
                                         {"irradiance.diffuseI", "orenNayarDiffuse.diffuseI"},
                                         {"shaderGeom", "customF.NL_NV_NH_VH"},
                                         {"wardLobeIso", "DGF.D"},
                                         {"customF", "DGF.F"},
                                         {"orenNayarDiffuse", "accumLight.scaledDiffuse"},
                                         {"DGF", "accumLight.scaledSpecular"}});
    WireLightSums(graph);
    Surface(graph, "addADSR");
}

// The anisotropic lobe needs the half vector along the tangent and bitangent as well as the packed
// cosines. HVector therefore feeds two geometry fragments, shaderGeom for the cosines and
// shaderAnisoGeom for HT_HB.
void WardNayarAniso() {
    Graph graph("wardNayarAniso");
    // The bitangent computed from the normal and the tangent, rather than the default input `Bw`.
    graph
        .Copies({"lightSelector8", "irradiance", "HVector", "shaderGeom", "shaderAnisoGeom",
                 "orenNayarDiffuse", "orenNayarAB", "wardLobeAniso", "customF", "DGF", "accumLight",
                 "addADSR"})
        .Rename("shaderAnisoGeom.Bw", "computeBw")
        .Wire({{"orenNayarAB", "orenNayarDiffuse.ab"}});
    // WireOrenNayarIrradiance would connect shaderGeom to orenNayarDiffuse directly after the half
    // vector. Here the two shaderAnisoGeom wires come between them, so the list is spelled out to
    // hold that order.
    WireIrradiance(graph).Wire({{"irradiance.L", "orenNayarDiffuse.Lw"},
                                {"HVector", "shaderGeom.Hw"},
                                {"HVector", "shaderAnisoGeom.Hw"},
                                {"shaderAnisoGeom", "wardLobeAniso.HT_HB"},
                                {"shaderGeom", "orenNayarDiffuse.NL_NV_NH_VH"},
                                {"shaderGeom", "wardLobeAniso.NL_NV_NH_VH"},
                                {"irradiance.specularI", "DGF.specularI"},
                                {"irradiance.diffuseI", "orenNayarDiffuse.diffuseI"},
                                {"shaderGeom", "customF.NL_NV_NH_VH"},
                                {"wardLobeAniso", "DGF.D"},
                                {"customF", "DGF.F"},
                                {"orenNayarDiffuse", "accumLight.scaledDiffuse"},
                                {"DGF", "accumLight.scaledSpecular"}});
    WireLightSums(graph);
    // Passes the level explicitly; leaving it out would register this surface at 2.0.
    Surface(graph, "addADSR", kLevel30);
}

// cookSpecularDGF takes the cosines and the specular intensity and delivers the finished specular
// light, so the graph needs neither a separate DGF product nor fragments for its factors.
void Cook() {
    Graph graph("cook");
    graph.Copies({"lightSelector8", "irradiance", "HVector", "shaderGeom", "lambertianDiffuse",
                  "cookSpecularDGF", "accumLight", "addADSR"});
    WireIrradiance(graph).Wire({{"HVector", "shaderGeom.Hw"},
                                {"shaderGeom", "lambertianDiffuse.NL_NV_NH_VH"},
                                {"shaderGeom", "cookSpecularDGF.NL_NV_NH_VH"},
                                {"irradiance.specularI", "cookSpecularDGF.specularI"},
                                {"irradiance.diffuseI", "lambertianDiffuse.diffuseI"},
                                {"lambertianDiffuse", "accumLight.scaledDiffuse"},
                                {"cookSpecularDGF", "accumLight.scaledSpecular"}});
    WireLightSums(graph);
    Surface(graph, "addADSR");
}

// The diffuse term needs just the cosines and the diffuse intensity. Unlike the Oren-Nayar
// surfaces, this one has no coefficient fragment and no wire from the light direction into the
// diffuse term.
void AshikhminIso() {
    Graph graph("ashikhminIso");
    graph.Copies({"lightSelector8", "irradiance", "HVector", "shaderGeom", "ashikhminDiffuse",
                  "ashikhminLobeIso", "ashikhminG", "schlickF", "DGF", "accumLight", "addADSR"});
    WireIrradiance(graph).Wire({{"HVector", "shaderGeom.Hw"},
                                {"shaderGeom", "ashikhminDiffuse.NL_NV_NH_VH"},
                                {"irradiance.diffuseI", "ashikhminDiffuse.diffuseI"},
                                {"ashikhminDiffuse", "accumLight.scaledDiffuse"},
                                {"irradiance.specularI", "DGF.specularI"},
                                {"shaderGeom", "ashikhminLobeIso.NL_NV_NH_VH"},
                                {"shaderGeom", "ashikhminG.NL_NV_NH_VH"},
                                {"shaderGeom", "schlickF.NL_NV_NH_VH"}});
    // The lobe, ashikhminG and schlickF all read the one set of cosines wired above, so the three
    // factors describe the same light and half vector.
    WireDGF(graph, "ashikhminLobeIso", "ashikhminG", "schlickF").Wire({{"DGF", "accumLight.scaledSpecular"}});
    WireLightSums(graph);
    Surface(graph, "addADSR");
}

/// A complete shader: the surface lit by one distant light, whose inputs the graph exposes under the light's
/// name. `diffuseColor`, when given, is set on the surface's input of that name.
void DistantLight(const char* name, const char* surface, const float* diffuseColor = nullptr) {
    Graph graph(name);
    // The outer graph reaches the surface's first light slot through the surface's own name: for
    // "cook" this is "cook.light0". The string is a named local so that the pointer taken from it
    // stays valid during the call to Wire.
    const std::string light0 = std::string(surface) + ".light0";
    graph.Copies({"distantLight", surface}).Wire({{"distantLight", light0.c_str()}});
    // A null pointer leaves the surface's own diffuse colour in force. Otherwise four floats are
    // read, so the array must hold at least that many.
    if (diffuseColor) {
        const std::string input = std::string(surface) + ".diffuseColor";
        graph.Set(input.c_str(), diffuseColor[0], diffuseColor[1], diffuseColor[2], diffuseColor[3]);
    }
    // Does not go through RegisterSurface, because that sets accumLight.selector and this graph
    // holds no accumulator of its own; the accumulator sits inside the copied surface. The surface
    // must already be registered under the name passed in.
    graph.Root(surface).Level(kLevel20).Keyword("fullShader").Register();
}

/// The specular part alone of an Ashikhmin-Shirley surface under one distant light: no selector, no
/// accumulator, and `addADSR`.`diffuseIn` stays an input.
void AshikhminIsoSpecOnlyDistantLight() {
    // The light record goes straight into irradiance, and the product straight into the combiner.
    // Without an accumulator nothing is repeated per light, so the shader handles exactly one.
    Graph graph("ashikhminIsoSpecOnlyDistantLight");
    graph
        .Copies({"irradiance", "HVector", "shaderGeom", "ashikhminLobeIso", "ashikhminG", "schlickF", "DGF",
                 "addADSR", "distantLight"})
        .Wire({{"irradiance.L", "shaderGeom.Lw"},
               {"irradiance.L", "HVector.Lw"},
               {"HVector", "shaderGeom.Hw"},
               {"shaderGeom", "ashikhminLobeIso.NL_NV_NH_VH"},
               {"shaderGeom", "ashikhminG.NL_NV_NH_VH"},
               {"shaderGeom", "schlickF.NL_NV_NH_VH"},
               {"irradiance.specularI", "DGF.specularI"}});
    // Connecting the light comes last although the data starts there: the position in the list
    // decides the order of the text, not the flow of the data.
    WireDGF(graph, "ashikhminLobeIso", "ashikhminG", "schlickF")
        .Wire({{"DGF", "addADSR.specularIn"}, {"distantLight", "irradiance.irradiance"}})
        .Root("addADSR")
        .Level(kLevel20)
        .Keyword("fullShader")
        .Register();
}

} // namespace

namespace FragmentLibrary {

// The graph must hold copies named accumLight and lightSelector8, and root must name one of its
// copies. Call it after the last wire, since it ends with Register.
FragmentGraph* RegisterSurface(Graph& graph, const char* root, EFeatureLevel level) {
    // The accumulator repeats what lies upstream of it once for each connected light of this selector.
    return graph.Set("accumLight.selector", L"lightSelector8")
        .Root(root)
        .Level(level)
        .Keyword("surface")
        .Register();
}

// Needs copies of lightSelector8, irradiance, shaderGeom and HVector. It leaves HVector's result
// unconnected, so each caller wires that into shaderGeom.Hw itself. The graph is returned so that
// the surface's own wires can follow in the same chain.
Graph& WireIrradiance(Graph& graph) {
    return graph.Wire({{"lightSelector8", "irradiance.irradiance"},
                       {"irradiance.L", "shaderGeom.Lw"},
                       {"irradiance.L", "HVector.Lw"}});
}

// The coefficients are connected before the shared light wires, and the order matters for the
// text. The caller still has to supply orenNayarDiffuse.diffuseI and carry the term's result to
// the accumulator.
Graph& WireOrenNayarIrradiance(Graph& graph) {
    graph.Wire({{"orenNayarAB", "orenNayarDiffuse.ab"}});
    return WireIrradiance(graph).Wire({{"irradiance.L", "orenNayarDiffuse.Lw"},
                                       {"HVector", "shaderGeom.Hw"},
                                       {"shaderGeom", "orenNayarDiffuse.NL_NV_NH_VH"}});
}

// The arguments are names of copies in this graph. Each is used without a port, so its output is
// what gets connected. DGF.specularI is not touched and needs its own wire from the irradiance.
Graph& WireDGF(Graph& graph, const char* lobe, const char* geometry, const char* fresnel) {
    return graph.Wire({{lobe, "DGF.D"}, {geometry, "DGF.G"}, {fresnel, "DGF.F"}});
}

// Works only for surfaces that end in addADSR and whose accumulator receives both a diffuse and a
// specular term.
Graph& WireLightSums(Graph& graph) {
    return graph.Wire({{"accumLight.scaledDiffuse", "addADSR.diffuseIn"},
                       {"accumLight.scaledSpecular", "addADSR.specularIn"}});
}

} // namespace FragmentLibrary

void CreateSurfaceShaderGraphs() {
    // The first graph registered below stands for the whole set, so a second call returns before
    // it registers anything twice. If another graph is ever moved to the front, an early exit
    // between the two would no longer be detected the same way.
    if (FragmentLibrary::AlreadyBuilt("blinnSurface")) {
        return;
    }
    static constexpr float kAshikhminNayarDiffuse[] = {0.486f, 0.317f, 0.151f, 1.0f};
    // Each surface comes before the distant light shader that copies it by name, and that pairing
    // has to survive any reordering. The shader without an accumulator copies no surface, so it
    // has no such predecessor.
    BlinnSurface();
    DistantLight("blinnDistantLight", "blinnSurface");
    BlinnDGFSurface();
    // Wired as `blinnDistantLight`, from the same surface.
    DistantLight("BlinnDGFDistantLight", "blinnSurface");
    PhongDGFSurface();
    OrenNayar();
    DistantLight("orenNayarDistantLight", "orenNayar");
    AshikhminIsoSpecOnlyDistantLight();
    AshikhminNayarIso();
    DistantLight("ashikhminNayarIsoDistantLight", "ashikhminNayarIso", kAshikhminNayarDiffuse);
    WardNayarIso();
    DistantLight("wardNayarIsoDistantLight", "wardNayarIso");
    WardNayarAniso();
    DistantLight("wardNayarAnisoDistantLight", "wardNayarAniso");
    Cook();
    DistantLight("cookDistantLight", "cook");
    FragmentLibrary::DefineCook2LightTest();
    AshikhminIso();
    DistantLight("ashikhminIsoDistantLight", "ashikhminIso");
    FragmentLibrary::DefineSurfaceVariants();
    FragmentLibrary::DefineVectorTestGraphs();
    FragmentLibrary::DefineLayeredGraphs();
}

} // namespace Vyr::Devices
