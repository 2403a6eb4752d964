#pragma once

// The families of the diffuse and specular builders, each defined by one function, in the order in which
// they are registered, and the parameters that recur among them.

#include "fragments/library/Definitions.h"

namespace Vyr::Devices::FragmentLibrary {

void DefinePhongAndBlinnLobes();
void DefineCookTorrance();
void DefineFresnelTerms();
void DefineGeometryTerms();
void DefineAnisotropicLobes();
void DefineCombinations();
void DefineLayers();
void DefineLightLoops();
void DefineLightSources();
void DefineLightTerms();
void DefineShadowFilters();
void DefineLightGraphs();

// The surface builder's graphs beyond the standard surfaces, each group in its order of creation.
/// `cook2LightTest`: the Cook-Torrance surface under a distant and a point light.
void DefineCook2LightTest();
/// The Blinn and Phong surfaces with a texture, a reflection, a facing normal or a normal map fed in.
void DefineSurfaceVariants();
/// The shaders that show a vector of the pixel as a colour.
void DefineVectorTestGraphs();
/// The layered surface, the selectable terms and the materials that offer them.
void DefineLayeredGraphs();

/// Ends a surface graph of lights `light0` to `light7`, whose accumulator sums over the copy of
/// "lightSelector8", at `root`, and registers it.
FragmentGraph* RegisterSurface(Graph& graph, const char* root, EFeatureLevel level = EFeatureLevel::Level2_0);

/// The wires that most lit surfaces share, each run in the order that the surfaces connect it:
/// the light that the selector chooses into "irradiance", and its direction into "shaderGeom" and "HVector".
Graph& WireIrradiance(Graph& graph);
/// The Oren-Nayar coefficients into "orenNayarDiffuse", then the irradiance, which also gives that term its
/// light direction, the half vector into the cosines and the cosines into the term.
Graph& WireOrenNayarIrradiance(Graph& graph);
/// The lobe, geometry and Fresnel terms into the product "DGF".
Graph& WireDGF(Graph& graph, const char* lobe, const char* geometry, const char* fresnel);
/// The lights' summed diffuse and specular light into the combiner "addADSR".
Graph& WireLightSums(Graph& graph);

/// The four implementations of the surface terms: each language's second form shares the first one's text.
inline constexpr auto kSurfaceForms = {EForm::H9, EForm::H10, EForm::G2, EForm::G3};

/// The packed cosines (N.L, N.V, N.H, V.H), each clamped to [0, 1].
inline constexpr Param kCosines = In("NL_NV_NH_VH", EType::Float4);
/// The half vector in the tangent frame, (H.T, H.B).
inline constexpr Param kHTHB = In("HT_HB", EType::Float2);
inline constexpr Param kNw = In("Nw", EType::Float3).Var();
inline constexpr Param kLw = In("Lw", EType::Float3);
inline constexpr Param kVw = In("Vw", EType::Float3).Var();
inline constexpr Param kSpecularI = In("specularI", EType::Float3).Default(0.5f, 0.0f, 0.0f);

/// A value that the compilers write as a constant of the shader rather than as a parameter.
constexpr Param Constant(Param p) {
    p.flags |= AParameter::FlagConstant;
    return p;
}

/// A direction, position or matrix that the effect converts when the locale changes.
constexpr Param LocaleDependent(Param p) {
    p.flags |= AParameter::FlagLocaleDependent;
    return p;
}

/// The irradiance record that a light source or light term makes.
inline constexpr Param kIrradianceOut = In(nullptr, EType::Struct).Struct("irradiance");

/// A named snippet followed by the text that uses it.
inline std::string Joined(std::string_view snippet, std::string_view text) {
    std::string joined;
    joined.reserve(snippet.size() + text.size());
    joined.append(snippet).append(text);
    return joined;
}

} // namespace Vyr::Devices::FragmentLibrary
