/*
 * Lists the expected names of four fragment families, joins them into one sequence and tells from
 * a name's spelling whether it is a graph. Every call builds fresh vectors, so a caller may sort
 * or extend its copy without touching another's. The joined list is made from the family lists, so
 * a new name is entered once, at its place in its family. Since graphs are recognised by prefix, a
 * new name also has to be checked against IsStageGraph.
 */
#pragma once

// The names of the stage families' prototypes in the order in which their builders register them.

#include <string>
#include <vector>

namespace Vyr::Test {

// These 44 names come first in the joined list, so adding one here shifts the index of every later
// family.
inline std::vector<std::string> TextureFragmentNames() {
    return {"tex2Vec",
            "vec2Tex",
            "texture2",
            "texture2Transform",
            "rainbow",
            "textureCube",
            "textureCubeBias",
            "sampleCubeReflect",
            "sampleLatLongReflect",
            "reflectFresnelSharp",
            "reflectGloss",
            "normalMapTransform",
            "scaleNormalContribution",
            "bumpMapTransform",
            "heightMapTransform",
            "parallaxTransform",
            "parallaxTransformw",
            "adjustGain",
            "sampleCubeNormal",
            "sampleCubeView",
            "sampleHemisphereNormal",
            "sampleHemisphereView",
            "sampleLatLongNormal",
            "sampleLatLongView",
            "sampleLatLongVolumeReflect",
            "normalPassThrough",
            "exponentPassThrough",
            "glossPassThrough",
            "glossBlinnPhongToPhongExponent",
            "glossWardToPhongExponent",
            "blendGlossyRadianceEnv",
            "blendSingleGlossyRadianceEnv",
            "environmentRadiance",
            "environmentRadianceLatLong",
            "environmentIrradiance",
            "environmentTransIrradiance",
            "environmentGlossyVolume",
            "environmentIrradianceLatLong",
            "environmentTransIrradianceLatLong",
            "environmentSpecular",
            "environmentSpecularCube",
            "environmentSpecularLatLong",
            "specularImportanceSamplingLatLong",
            "environmentSpecularImportanceSampling"};
}

// The order is irregular and must not be tidied: depthPeelingInit follows its SupportLayeredEffect
// twin, while OITDepthPeelingInit precedes its own.
inline std::vector<std::string> TransparencyFragmentNames() {
    return {"weightedAverageDepthComplexity",
            "weightedAverage",
            "OITWeightedAverage",
            "weightedProductWeight32Bit",
            "weightedProductWeight16Bit",
            "weightedProductTextureA",
            "weightedProductTextureB",
            "OITWeightedProduct",
            "OITWeightedProduct16Bit",
            "PosC",
            "getDepth",
            "depthPeelingInitSupportLayeredEffect",
            "depthPeelingInit",
            "OITDepthPeelingInit",
            "OITDepthPeelingInitSupportLayeredEffect",
            "depthPeelingPeelSupportLayeredEffect",
            "depthPeelingPeel",
            "OITDepthPeelingPeel",
            "OITDepthPeelingPeelSupportLayeredEffect",
            "OITLinkedList"};
}

inline std::vector<std::string> GeometryFragmentNames() {
    return {"flatShading",
            "point2ScreenQuad",
            "point2TexturedScreenQuad",
            "billboard1",
            "texturedPointBillboard",
            "triangle2Cube",
            "shrinkTriangle",
            "drawNormal"};
}

// The first two are the texts that the PN-triangle tests join into their hull and domain stages.
inline std::vector<std::string> TessellationFragmentNames() {
    return {"PNHullShader", "PNDomainShader", "Nm4f"};
}

/// Every prototype of the stage families, in the order of registration.
inline std::vector<std::string> StageFragmentNames() {
    std::vector<std::string> names = TextureFragmentNames();
    // Texture names are already in place, so the loop appends the rest: transparency starts at
    // index 44, geometry at 64 and tessellation at 72, 75 names in all.
    for (const auto& family :
         {TransparencyFragmentNames(), GeometryFragmentNames(), TessellationFragmentNames()}) {
        names.insert(names.end(), family.begin(), family.end());
    }
    return names;
}

/// Those of them that are graphs.
inline bool IsStageGraph(const std::string& name) {
    // The prefix must open the name: environmentSpecular is a graph, but
    // specularImportanceSamplingLatLong and blendGlossyRadianceEnv are not. OITLinkedList is the
    // one OIT name left out, and texturedPointBillboard matches no prefix, so it is named
    // outright.
    return name.starts_with("environment") || (name.starts_with("OIT") && name != "OITLinkedList") ||
           name == "texturedPointBillboard";
}

} // namespace Vyr::Test
