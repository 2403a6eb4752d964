#pragma once

// The texture builder's families, in the order in which they are built.

#include "fragments/library/TextureDialect.h"

namespace Vyr::Devices::FragmentLibrary {

/// Everything the texture builder's fragments have unless they say otherwise.
FamilyDefaults TextureDefaults(const char* keyword = "texture");

void DefineTextureLookups();  // tex2Vec to textureCubeBias
void DefineReflections();     // sampleCubeReflect to reflectGloss
void DefineMaps();            // normal, bump, height and parallax maps
void DefineGainAndSamplers(); // adjustGain to sampleLatLongVolumeReflect
void DefinePassThroughs();    // the pass-throughs and gloss conversions
void DefineGlossyBlends();    // blendGlossyRadianceEnv, blendSingleGlossyRadianceEnv
void DefineEnvironmentGraphs();
void DefineImportanceSampling(); // the fragment and its graph, built last

/// What distinguishes one height-map lookup (shaders/HeightMap.fxh) from another: the words of its text.
struct HeightMapForm {
    std::string_view function;
    std::string_view uv;        ///< The coordinates' argument.
    std::string_view transform; ///< The texture transform's argument.
    std::string_view scaleType; ///< One scale for both slopes, or one for each.
    std::string_view slopes;    ///< The name of the slopes.
    std::string_view tilt;      ///< What the slopes add to the normal.
};

/// The lookup's text, in the shared dialect, with the form's words filled in.
std::string HeightMapText(const HeightMapForm& form);

} // namespace Vyr::Devices::FragmentLibrary
