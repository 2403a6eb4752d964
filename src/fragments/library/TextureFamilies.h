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

} // namespace Vyr::Devices::FragmentLibrary
