// Surfaces beyond one fixed diffuse and specular term: a clear Ashikhmin-Shirley coat over a Lambert base,
// whose layers pass one record from the top down; the terms that an integer input chooses when the shader is
// compiled (Lambert or Oren-Nayar, an isotropic or anisotropic lobe, Schlick or the custom Fresnel curve);
// and the two materials that offer these choices, one wired from single fragments and one from the
// selectable graphs.

#include "fragments/library/SurfaceFamilies.h"

#include <string>
#include <utility>

namespace Vyr::Devices::FragmentLibrary {
namespace {

constexpr auto kLevel20 = EFeatureLevel::Level2_0;

FragmentGraph* RegisterPart(Graph& graph, const char* root, const char* keyword) {
    return graph.Root(root).Level(kLevel20).Keyword(keyword).Register();
}

/// The coat: the isotropic lobe with its geometry term and the custom Fresnel, lit by the record's light and
/// seen along its view, adds its specular light and lets the rest through to the layers below.
void AshikhminIsoLayer() {
    Graph graph("ashikhminIsoLayer");
    graph
        .Copies({"AIsoLayerIn=layerIn", "HVector", "shaderGeom", "ashikhminLobeIso", "ashikhminG", "customF",
                 "DGF", "endTransparentLayer"})
        .Wire({{"AIsoLayerIn.N", "shaderGeom.Nw"},
               {"AIsoLayerIn.V", "shaderGeom.Vw"},
               {"AIsoLayerIn.V", "HVector.Vw"},
               {"AIsoLayerIn.L", "shaderGeom.Lw"},
               {"AIsoLayerIn.L", "HVector.Lw"},
               {"HVector", "shaderGeom.Hw"},
               {"AIsoLayerIn.specularI", "DGF.specularI"},
               {"shaderGeom", "ashikhminLobeIso.NL_NV_NH_VH"},
               {"shaderGeom", "customF.NL_NV_NH_VH"},
               {"shaderGeom", "ashikhminG.NL_NV_NH_VH"}});
    WireDGF(graph, "ashikhminLobeIso", "ashikhminG", "customF")
        .Wire({{"DGF", "endTransparentLayer.specularIn"},
               {"AIsoLayerIn.layerIn", "endTransparentLayer.layerIn"}});
    RegisterPart(graph, "endTransparentLayer", "layerShader");
}

/// The base: Lambert's term under the light that reaches it. No half vector feeds its cosines, and the name
/// keeps the compiler from feeding the default input `Hw`, which no fragment computes.
void LambertianOpaqueLayer() {
    Graph graph("lambertianOpaqueLayer");
    graph.Copies({"LambertLayerIn=layerIn", "shaderGeom", "endOpaqueLayer", "lambertianDiffuse"})
        .Rename("shaderGeom.Hw", "unused")
        .Wire({{"LambertLayerIn.N", "shaderGeom.Nw"},
               {"LambertLayerIn.V", "shaderGeom.Vw"},
               {"LambertLayerIn.L", "shaderGeom.Lw"},
               {"LambertLayerIn.diffuseI", "lambertianDiffuse.diffuseI"},
               {"shaderGeom", "lambertianDiffuse.NL_NV_NH_VH"},
               {"lambertianDiffuse", "endOpaqueLayer.diffuseIn"},
               {"LambertLayerIn.layerIn", "endOpaqueLayer.layerIn"}});
    RegisterPart(graph, "endOpaqueLayer", "layerShader");
}

/// The coat over the base, summed over the lights: the order of the chain is the order of the layers from
/// the top.
void AshikhminIso2Layer() {
    Graph graph("ashikhminIso2Layer");
    graph
        .Copies({"lightSelector8", "irradiance", "beginLayers", "ashikhminIsoLayer", "lambertianOpaqueLayer",
                 "endLayers", "accumLight", "addADSR"})
        .Wire({{"lightSelector8", "irradiance.irradiance"},
               {"irradiance.irradiance", "beginLayers.irradIn"},
               {"beginLayers", "ashikhminIsoLayer.layerIn"},
               {"ashikhminIsoLayer", "lambertianOpaqueLayer.layerIn"},
               {"lambertianOpaqueLayer", "endLayers.layerIn"},
               {"endLayers.sumDiffuseI", "accumLight.scaledDiffuse"},
               {"endLayers.sumSpecularI", "accumLight.scaledSpecular"}});
    WireLightSums(graph);
    RegisterSurface(graph, "addADSR");
}

/// `selectDiffuse` 0 picks Lambert's term, 1 Oren-Nayar's.
Graph& NameDiffuseChoices(Graph& graph) {
    return graph.Rename("diffuseShaderSel.selectionIndex", "selectDiffuse")
        .Rename("diffuseShaderSel.in0", "lambert")
        .Rename("diffuseShaderSel.in1", "orenNayar");
}

/// `selectSpecular` 0 picks the isotropic lobe, 1 the anisotropic one, whose tangent frame takes the
/// bitangent computed from the normal and the tangent.
Graph& NameSpecularChoices(Graph& graph) {
    return graph.Rename("shaderAnisoGeom.Bw", "computeBw")
        .Rename("specularShaderSel.selectionIndex", "selectSpecular")
        .Rename("specularShaderSel.in0", "isotropic")
        .Rename("specularShaderSel.in1", "anisotropic");
}

/// One copy of each diffuse and specular choice, the custom Fresnel at N.L into the specular term and at
/// N.V into the combiner, and the colour's alpha replaced by the input `opacity`.
void AshikhminNayarMaterial() {
    Graph graph("ashikhminNayarMaterial");
    graph.Copies({"lightSelector8",
                  "irradiance",
                  "HVector",
                  "shaderGeom",
                  "orenNayarDiffuse",
                  "orenNayarAB",
                  "lambertianDiffuse",
                  "diffuseShaderSel=float3Selector4",
                  "shaderAnisoGeom",
                  "rotateHTHB",
                  "ashikhminLobeAniso",
                  "ashikhminLobeIso",
                  "specularShaderSel=floatSelector4",
                  "ashikhminG",
                  "Fv=customF2",
                  "Fl=customF2",
                  "xOfFloat4",
                  "yOfFloat4",
                  "DGF",
                  "accumLight",
                  "opacitySplitter",
                  "addADSR"});
    NameDiffuseChoices(graph);
    NameSpecularChoices(graph);
    WireOrenNayarIrradiance(graph).Wire({{"shaderGeom", "lambertianDiffuse.NL_NV_NH_VH"},
                                         {"irradiance.specularI", "DGF.specularI"},
                                         {"irradiance.diffuseI", "orenNayarDiffuse.diffuseI"},
                                         {"irradiance.diffuseI", "lambertianDiffuse.diffuseI"},
                                         {"HVector", "shaderAnisoGeom.Hw"},
                                         {"shaderAnisoGeom", "rotateHTHB.HT_HB"},
                                         {"rotateHTHB", "ashikhminLobeAniso.HT_HB"},
                                         {"shaderGeom", "ashikhminLobeAniso.NL_NV_NH_VH"},
                                         {"shaderGeom", "ashikhminLobeIso.NL_NV_NH_VH"},
                                         {"shaderGeom", "ashikhminG.NL_NV_NH_VH"},
                                         {"shaderGeom", "xOfFloat4.value"},
                                         {"shaderGeom", "yOfFloat4.value"},
                                         {"xOfFloat4", "Fl.NX"},
                                         {"yOfFloat4", "Fv.NX"},
                                         {"ashikhminLobeIso", "specularShaderSel.isotropic"},
                                         {"ashikhminLobeAniso", "specularShaderSel.anisotropic"}});
    WireDGF(graph, "specularShaderSel", "ashikhminG", "Fl")
        .Wire({{"orenNayarDiffuse", "diffuseShaderSel.orenNayar"},
               {"lambertianDiffuse", "diffuseShaderSel.lambert"},
               {"diffuseShaderSel", "accumLight.scaledDiffuse"},
               {"DGF", "accumLight.scaledSpecular"}});
    WireLightSums(graph).Wire({{"Fv", "addADSR.fresnelIn"}, {"opacitySplitter", "addADSR.diffuseColor"}});
    RegisterSurface(graph, "addADSR");
}

void LambertNayarSelect() {
    Graph graph("lambertNayarSelect");
    graph.Copies(
        {"orenNayarDiffuse", "orenNayarAB", "lambertianDiffuse", "diffuseShaderSel=float3Selector4"});
    NameDiffuseChoices(graph).Wire({{"orenNayarAB", "orenNayarDiffuse.ab"},
                                    {"orenNayarDiffuse", "diffuseShaderSel.orenNayar"},
                                    {"lambertianDiffuse", "diffuseShaderSel.lambert"}});
    RegisterPart(graph, "diffuseShaderSel", "diffuse");
}

/// The specular term of the chosen lobe; its Fresnel term `F` stays an input.
void AshikhminIsoAnisoSelect() {
    Graph graph("ashikhminIsoAnisoSelect");
    graph.Copies({"shaderAnisoGeom", "rotateHTHB", "ashikhminLobeAniso", "ashikhminLobeIso",
                  "specularShaderSel=floatSelector4", "ashikhminG", "DGF"});
    NameSpecularChoices(graph).Wire({{"shaderAnisoGeom", "rotateHTHB.HT_HB"},
                                     {"rotateHTHB", "ashikhminLobeAniso.HT_HB"},
                                     {"ashikhminLobeIso", "specularShaderSel.isotropic"},
                                     {"ashikhminLobeAniso", "specularShaderSel.anisotropic"},
                                     {"specularShaderSel", "DGF.D"},
                                     {"ashikhminG", "DGF.G"}});
    RegisterPart(graph, "DGF", "specular");
}

/// The Fresnel term at N.L and at N.V, both switched by the one input `selectFresnel`: Schlick's from the
/// input `ior`, or the custom curve. The packed cosines come in once, through the input `NL_NV_NH_VH`.
void FresnelSelect() {
    Graph graph("fresnelSelect");
    graph.Copies({"ior2F0", "Fv=schlickF2", "Fl=schlickF2", "CFv=customF2", "CFl=customF2", "xOfFloat4",
                  "yOfFloat4", "fresnelNLSel=floatSelector4", "fresnelNVSel=floatSelector4"});
    for (const char* fresnel : {"Fv", "Fl", "CFv", "CFl"}) {
        graph.RenameOutput(fresnel, fresnel);
    }
    graph.Rename("xOfFloat4.value", "NL_NV_NH_VH").Rename("yOfFloat4.value", "NL_NV_NH_VH");
    for (const auto& [selector, output] :
         {std::pair{"fresnelNLSel", "NL_Fresnel"}, {"fresnelNVSel", "NV_Fresnel"}}) {
        const std::string copy = selector;
        graph.Rename((copy + ".selectionIndex").c_str(), "selectFresnel")
            .Rename((copy + ".in0").c_str(), "schlickF")
            .Rename((copy + ".in1").c_str(), "customF")
            .RenameOutput(selector, output);
    }
    graph
        .Wire({{"ior2F0", "Fl.f0"},
               {"ior2F0", "Fv.f0"},
               {"xOfFloat4", "Fl.NX"},
               {"yOfFloat4", "Fv.NX"},
               {"xOfFloat4", "CFl.NX"},
               {"yOfFloat4", "CFv.NX"},
               {"Fl", "fresnelNLSel.schlickF"},
               {"Fv", "fresnelNVSel.schlickF"},
               {"CFl", "fresnelNLSel.customF"},
               {"CFv", "fresnelNVSel.customF"}})
        .Root("fresnelNLSel")
        .Root("fresnelNVSel")
        .Level(kLevel20)
        .Keyword("specular")
        .Register();
}

/// The selectable material again, from the three selectable graphs; it offers Schlick's Fresnel too.
void AshikhminNayarMaterial2() {
    Graph graph("ashikhminNayarMaterial2");
    graph.Copies({"lightSelector8", "irradiance", "HVector", "shaderGeom", "accumLight", "addADSR",
                  "opacitySplitter", "ashikhminIsoAnisoSelect", "lambertNayarSelect", "fresnelSelect"});
    WireIrradiance(graph).Wire({{"irradiance.L", "lambertNayarSelect.Lw"},
                                {"HVector", "shaderGeom.Hw"},
                                {"HVector", "ashikhminIsoAnisoSelect.Hw"},
                                {"shaderGeom", "lambertNayarSelect.NL_NV_NH_VH"},
                                {"shaderGeom", "ashikhminIsoAnisoSelect.NL_NV_NH_VH"},
                                {"shaderGeom", "fresnelSelect.NL_NV_NH_VH"},
                                {"fresnelSelect.NL_Fresnel", "ashikhminIsoAnisoSelect.F"},
                                {"irradiance.specularI", "ashikhminIsoAnisoSelect.specularI"},
                                {"irradiance.diffuseI", "lambertNayarSelect.diffuseI"},
                                {"lambertNayarSelect", "accumLight.scaledDiffuse"},
                                {"ashikhminIsoAnisoSelect", "accumLight.scaledSpecular"}});
    WireLightSums(graph).Wire(
        {{"fresnelSelect.NV_Fresnel", "addADSR.fresnelIn"}, {"opacitySplitter", "addADSR.diffuseColor"}});
    RegisterSurface(graph, "addADSR");
}

} // namespace

void DefineLayeredGraphs() {
    AshikhminIsoLayer();
    LambertianOpaqueLayer();
    AshikhminIso2Layer();
    AshikhminNayarMaterial();
    LambertNayarSelect();
    AshikhminIsoAnisoSelect();
    FresnelSelect();
    AshikhminNayarMaterial2();
}

} // namespace Vyr::Devices::FragmentLibrary
