// The layering fragments: a record carries a light and the running totals from the top layer of a material
// down to its bottom one, and each layer adds what it reflects, weighted by what the layers above let
// through.

#include "fragments/library/SurfaceFamilies.h"

namespace Vyr::Devices::FragmentLibrary {
namespace {

// Registers the fragments that stack material layers by handing one sLayer record from fragment to
// fragment. beginLayers fills the record from an irradiance, each end-of-layer function adds its
// light to the two sums and lowers productT, and endLayers reads the totals out. layerOut and
// layerIn build the record from loose values and take it apart again. The order of layers matters,
// since a layer is weighted by the productT left by those before it.
constexpr auto kLayerForms = {EForm::H9, EForm::H10, EForm::G3, EForm::G2};

// The one list behind the struct declaration, the inputs of layerOut and the outputs of layerIn.
// DefineLayers gives each member the type Float3 without reading the type here, so a member of
// another type needs a change there too. The shader texts below use these names directly.
const std::vector<Member> kLayerMembers = {
    {"float3", "diffuseI"}, {"float3", "specularI"},    {"float3", "N"},           {"float3", "L"},
    {"float3", "V"},        {"float3", "sumSpecularI"}, {"float3", "sumDiffuseI"}, {"float3", "productT"},
};

constexpr Param kLayer = In("layerIn", EType::Struct).Struct("sLayer");
constexpr Param kLayerOut = In(nullptr, EType::Struct).Struct("sLayer");
constexpr Param kDiffuseIn = In("diffuseIn", EType::Float3).Default(0.0f, 0.0f, 0.0f);
constexpr Param kSpecularIn = In("specularIn", EType::Float3).Default(0.0f, 0.0f, 0.0f);

/// A structure fragment: no function, the record's declaration in every form.
void DeclareLayer(Definition& definition) {
    definition.Function("");
    for (const EForm form : kLayerForms) {
        // The name must stay the same as the one the shader functions and the Struct calls spell
        // out.
        definition.Declare(form, "sLayer", StructDeclaration("sLayer", kLayerMembers, form));
    }
}

constexpr std::string_view kEndOpaqueLayer = R"(
sLayer endOpaqueLayer(sLayer layerIn, float3 diffuseIn, float3 specularIn) {
    sLayer result = layerIn;
    result.sumDiffuseI = layerIn.sumDiffuseI + layerIn.productT * diffuseIn;
    result.sumSpecularI = layerIn.sumSpecularI + layerIn.productT * specularIn;
    result.productT = float3(0.0, 0.0, 0.0);
    return result;
}
)";

// The light and the view are refracted into the layer: seen from inside, -refract(-L, N, 1/ior) points up
// along N at normal incidence, a path of 1 through a layer of thickness 1. A light or a view below the
// surface has a Fresnel transmission of 0.
constexpr std::string_view kEndTransparentLayer = R"(
sLayer endTransparentLayer(sLayer layerIn, float3 diffuseIn, float3 specularIn, float ior, float thickness,
                           float3 absorbtion) {
    sLayer result = layerIn;
    float eta = 1.0 / ior;
    result.L = -refract(-layerIn.L, layerIn.N, eta);
    result.V = -refract(-layerIn.V, layerIn.N, eta);
    result.sumDiffuseI = layerIn.sumDiffuseI + layerIn.productT * diffuseIn;
    result.sumSpecularI = layerIn.sumSpecularI + layerIn.productT * specularIn;
    float r = (ior - 1.0) / (ior + 1.0);
    float f0 = r * r;
    float cL = 1.0 - dot(layerIn.N, layerIn.L);
    float cV = 1.0 - dot(layerIn.N, layerIn.V);
    float tL = saturate(1.0 - (f0 + (1.0 - f0) * cL * cL * cL * cL * cL));
    float tV = saturate(1.0 - (f0 + (1.0 - f0) * cV * cV * cV * cV * cV));
    float3 e = thickness * absorbtion * (1.0 / dot(layerIn.N, result.L) + 1.0 / dot(layerIn.N, result.V));
    result.productT = layerIn.productT * exp(-e) * tL * tV;
    return result;
}
)";

// The sums start at 0 and productT at 1, so the first layer counts in full: with diffuseIn 0.8 it
// adds 0.8, while a layer reached with productT 0.25 adds 0.2. Of the irradiance only the two
// intensities and L are taken over.
constexpr std::string_view kBeginLayers = R"(
sLayer beginLayers(irradiance irradIn, float3 N, float3 V) {
    sLayer result;
    result.diffuseI = irradIn.diffuseI;
    result.specularI = irradIn.specularI;
    result.N = N;
    result.L = irradIn.L;
    result.V = V;
    result.sumSpecularI = float3(0.0, 0.0, 0.0);
    result.sumDiffuseI = float3(0.0, 0.0, 0.0);
    result.productT = float3(1.0, 1.0, 1.0);
    return result;
}
)";

} // namespace

void DefineLayers() {
    // Structure is the type for the fragments that only declare the record. The three that carry a
    // function override it with Plumbing.
    Library lib({.keyword = "layers", .type = EFragmentType::Structure, .forms = kLayerForms});
    {
        Definition layerOut =
            lib.Fragment("layerOut", L"output to layer struct, for passing illumination between layers");
        layerOut.Out(kLayerOut);
        for (const Member& member : kLayerMembers) {
            const Param input = In(member.name, EType::Float3);
            const std::string_view name = member.name;
            // The defaults are the starting values of beginLayers, so an unconnected layerOut
            // describes a stack with nothing on top. The other members have no neutral value and
            // get no default.
            layerOut.In(name == "productT"                                ? input.Default(1.0f, 1.0f, 1.0f)
                        : name == "sumSpecularI" || name == "sumDiffuseI" ? input.Default(0.0f, 0.0f, 0.0f)
                                                                          : input);
        }
        DeclareLayer(layerOut);
    }
    {
        Definition layerIn =
            lib.Fragment("layerIn", L"input from layer struct, for passing illumination between layers");
        layerIn.InWithAlias(kLayer);
        for (const Member& member : kLayerMembers) {
            layerIn.Out(In(member.name, EType::Float3));
        }
        DeclareLayer(layerIn);
    }
    // Leaves productT at 0, so a layer placed after this one adds nothing to either sum.
    lib.Fragment("endOpaqueLayer", L"end an opaque layer")
        .Type(EFragmentType::Plumbing)
        .Out(kLayerOut)
        .In(kLayer, kDiffuseIn, kSpecularIn)
        .Code(kEndOpaqueLayer);
    // The inputs follow the order of the function's parameters. With the defaults and light and
    // view along N, f0 is 0.2 * 0.2 = 0.04, tL and tV are 0.96 and e is 1 + 1 = 2, so productT is
    // multiplied by 0.9216 * exp(-2), about 0.125.
    lib.Fragment("endTransparentLayer", L"end an transparent layer")
        .Type(EFragmentType::Plumbing)
        .Out(kLayerOut)
        .In(kLayer, kDiffuseIn, kSpecularIn, In("ior", EType::Float).Default(1.5f),
            In("thickness", EType::Float).Default(1.0f),
            In("coeffOfAbsorbtion", EType::Float3).Default(1.0f, 1.0f, 1.0f))
        .Code(kEndTransparentLayer);
    lib.Fragment("beginLayers", L"begin a set of layers")
        .Type(EFragmentType::Plumbing)
        .Out(kLayerOut)
        .In(In("irradIn", EType::Struct).Struct("irradiance"), kNw, kVw)
        .Code(kBeginLayers);
    // Has no function of its own, so like layerIn it needs the record's declaration to read
    // members from it.
    Definition endLayers = lib.Fragment("endLayers", L"end a set of layers");
    endLayers.In(kLayer)
        .Out(In("sumSpecularI", EType::Float3))
        .Out(In("sumDiffuseI", EType::Float3))
        .Out(In("productT", EType::Float));
    DeclareLayer(endLayers);
}

} // namespace Vyr::Devices::FragmentLibrary
