/*
 * Supplies the expected prototype names as plain lists, one function for each builder's fragments
 * or graphs, and one function that joins them all. Each call builds a new vector, so a caller may
 * change its copy freely, and the functions are inline so that several test sources can include
 * them. The spelling, including upper and lower case, must match the registered names, because
 * tests create prototypes by these strings. Fragments and graphs are kept in separate lists since
 * they are created as different classes.
 */
#pragma once

// The names of the diffuse and specular builders' prototypes in the order in which they are registered.

#include <string>
#include <vector>

namespace Vyr::Test {

// These come first in the joined list, so their number shifts the place of every later family.
inline std::vector<std::string> DiffuseFragmentNames() {
    return {"lambertianDiffuse", "orenNayarDiffuse", "orenNayarAB", "ashikhminDiffuse"};
}

// Grouped by builder and not by purpose: besides lobes, Fresnel and geometry terms, the list
// contains the fragments that begin, end and connect layers. A new prototype belongs at the place
// where its builder registers it, not beside its relatives.
inline std::vector<std::string> SpecularFragmentNames() {
    return {"simplePhongLobe",
            "phongLobe",
            "blinnLobe",
            "blinnLobeN",
            "cookSpecularDGF",
            "cookLobe",
            "schlickF",
            "schlickFIor",
            "ior2F0",
            "gloss2Power",
            "customF",
            "lazanyiF",
            "schlickF2",
            "schlickFIor2",
            "customF2",
            "lazanyiF2",
            "ashikhminG",
            "dBrdfG",
            "torranceG",
            "smithG",
            "rotateHTHB",
            "rotateHTHB_SC",
            "ashikhminLobeAniso",
            "ashikhminLobeIso",
            "wardLobeAniso",
            "wardLobeIso",
            "dBrdfAniso",
            "dBrdfIso",
            "DGF",
            "DGF_DOnly",
            "layerOut",
            "layerIn",
            "endOpaqueLayer",
            "endTransparentLayer",
            "beginLayers",
            "endLayers"};
}

// The endings tell the combiners apart, and "addADSR" is also the member name under which the
// library test finds the combiner inside a graph.
inline std::vector<std::string> CombinerFragmentNames() {
    return {"addAD", "addADS", "addADSR", "addMetalADSR"};
}

// Holds the light builder's fragments only. Its graphs have their own list, because a test that
// creates these names as shade fragments could not treat a graph the same way.
inline std::vector<std::string> LightFragmentNames() {
    return {"lightSelector",
            "lightSelector4",
            "lightSelector8",
            "accumLight",
            "ManyLightLoop",
            "GetLightNum",
            "GetLightShadingData",
            "NDotV",
            "GINormalDepth",
            "GIDiffuseResult",
            "GIAmbientSpecularResult",
            "GIDiffuseColor",
            "PreLoop",
            "GIDiffuseCoefWithSpecularLevel",
            "GIDiffuseCoef",
            "Zero3",
            "LightShadingData",
            "GetLightIntensity",
            "distantLight",
            "pointLight",
            "MarvaneEnvShadowFrac",
            "simpleSpotLight",
            "nullLight",
            "ambientShader",
            "cosineLight",
            "PhotoIsotropic",
            "PhotoDiffuse",
            "PhotoSpot",
            "PhotoIES",
            "lightBase",
            "lightSpacePosition",
            "lightSpaceDepth",
            "positionalGeom",
            "distantGeom",
            "rectangularAreaGeom",
            "discAreaGeom",
            "distanceAtten",
            "distanceCutoff",
            "coneAtten",
            "cosineAtten",
            "superQuadAtten",
            "lightCombine",
            "shadowCombine",
            "shadowColorCombine",
            "altShadowColorCombine",
            "iblShadowColorCombine",
            "shadowPCF4",
            "shadowCSM4",
            "shadowCEVSM4",
            "shadowPCF1",
            "varianceShadow",
            "expVarianceShadow",
            "expVarianceShadowWrapDepth",
            "shadowOmni",
            "varianceShadowCube",
            "expVarianceShadowCube",
            "shadowPCSS",
            "gobo1"};
}

/// The light builder's graphs, after its fragments.
inline std::vector<std::string> LightGraphNames() {
    // Read the rows from left to right, not down the columns. The library test creates each of
    // these names as a graph and fails on the first list entry that has no registered graph behind
    // it, while still trying the rest.
    return {"shadowerPCF1",        "shadowerPCF4",     "shadowerCSM4",    "shadowerCEVSM4",
            "shadowerVar4",        "shadowerVar4Cube", "shadowerExpVar4", "shadowerExpVar4WrapDepth",
            "shadowerExpVar4Cube", "shadowerOmni",     "shadowerPCSS",    "spotLight",
            "spotLightS4",         "spotLightS1",      "superSpotLight",  "superSpotLightS4",
            "superSpotLightSV",    "rectAreaLight",    "rectAreaLightS1", "rectAreaLightSV",
            "discAreaLight",       "discAreaLightS1",  "discAreaLightS4", "discAreaLightSV"};
}

/// The surface builder's graphs.
inline std::vector<std::string> SurfaceGraphNames() {
    // The library test compares the length of this list, 38, with its table of expected graphs, so
    // a new name needs a row there too. "blinnSurface" is also the name on which the builder's
    // guard rests.
    return {"blinnSurface",
            "blinnDistantLight",
            "blinnDGFSurface",
            "BlinnDGFDistantLight",
            "phongDGFSurface",
            "orenNayar",
            "orenNayarDistantLight",
            "ashikhminIsoSpecOnlyDistantLight",
            "ashikhminNayarIso",
            "ashikhminNayarIsoDistantLight",
            "wardNayarIso",
            "wardNayarIsoDistantLight",
            "wardNayarAniso",
            "wardNayarAnisoDistantLight",
            "cook",
            "cookDistantLight",
            "cook2LightTest",
            "ashikhminIso",
            "ashikhminIsoDistantLight",
            "blinnDGFTexDistantLight",
            "blinnDGFReflDistantLight",
            "blinnDGFTwoSidedDistantLight",
            "blinnDGFNormalDistantLight",
            "phongDGFNormal",
            "blinnDGFNormalReflDistantLight",
            "blinnDGFNormalTexDistantLight",
            "testNormal",
            "testTangent",
            "testBiTangent",
            "testMultiOut",
            "ashikhminIsoLayer",
            "lambertianOpaqueLayer",
            "ashikhminIso2Layer",
            "ashikhminNayarMaterial",
            "lambertNayarSelect",
            "ashikhminIsoAnisoSelect",
            "fresnelSelect",
            "ashikhminNayarMaterial2"};
}

/// The extended builders' prototypes, builder by builder in the order in which they run.
inline std::vector<std::string> ExtendedFragmentNames() {
    // Starts from the diffuse names and appends the other families behind them.
    std::vector<std::string> names = DiffuseFragmentNames();
    // The braces set the order of the result and must follow the order in which the builders run.
    // With 4 diffuse and 36 specular names in front, "addAD" lands at index 40. The temporary
    // vectors live until the loop ends, so the reference to each is valid.
    for (const auto& family : {SpecularFragmentNames(), CombinerFragmentNames(), LightFragmentNames(),
                               LightGraphNames(), SurfaceGraphNames()}) {
        names.insert(names.end(), family.begin(), family.end());
    }
    // Duplicates are not removed, so a name listed in two families would appear twice.
    return names;
}

} // namespace Vyr::Test
