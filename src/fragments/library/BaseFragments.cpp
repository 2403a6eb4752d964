/*
 * Builds the base fragment library in one pass: the twelve families that BaseFamilies.h declares
 * come first, and the sets from diffuse to tessellation follow.
 */
#include "fragments/library/BaseFamilies.h"
#include "vyr/fragments/BuiltInFragments.h"

namespace Vyr::Devices {

void CreateBaseShaderFragments() {
    using namespace FragmentLibrary;
    // One name stands for the whole library, so a repeated call returns here and defines no
    // fragment twice.
    if (AlreadyBuilt("irradiance")) {
        return;
    }
    DefineStructures();
    DefineStageInputs();
    DefinePatchInputs();
    DefinePositions();
    DefineSystemValues();
    DefineChannels();
    DefineVertexColors();
    DefineVectors();
    DefinePlumbing();
    DefineCutoutAndTangents();
    DefineTargetOutputs();
    DefineMultiDrawMatrices();

    CreateDiffuseShaderFragments();
    CreateSpecularShaderFragments();
    CreateCombinerShaderFragments();
    CreateLightShaderFragments();
    CreateTextureShaderFragments();
    CreateTranparencyShaderFragments();
    CreateGeometryShaderFragments();
    CreateSurfaceShaderGraphs();
    CreateTessellationShaderFragments();
}

} // namespace Vyr::Devices
