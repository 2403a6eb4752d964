#pragma once

// The steps that the Marvane graphs of every material of the family take alike: a bump, the local half
// vector, the distribution's pass-through, the alpha of a roughness and its gloss, the sum of the lights, the
// combiner and the alpha test. Each makes its fragments in the order that it wires them, and passes a null
// fragment through.

#include "materials/GraphWiring.h"
#include "vyr/materials/MarvaneNames.h"

namespace Vyr::Devices::MarvaneGraphSteps {

using namespace GraphWiring;

/// The bump fragment of a layer: a normal map or a height map, sampled at `uv` when given, bending
/// `baseNormal`.
inline AFragment* MakeBump(bool normalMap, UString* name, OutParameter* uv, AFragment* baseNormal) {
    const MarvaneNameTable& n = MarvaneNames();
    AFragment* bump = Make(normalMap ? n.normalMapTransform : n.heightMapTransform2);
    if (!bump) {
        return nullptr;
    }
    if (uv) {
        Connect(uv, bump, n.U0);
    }
    Connect(OutputOf(baseNormal), bump, n.Nw);
    bump->Name(name);
    return bump;
}

/// The half vector in the surface's local frame of the layer whose cosines are `dots`.
inline AFragment* MakeLocalHalf(OutParameter* half, OutParameter* dots) {
    const MarvaneNameTable& n = MarvaneNames();
    AFragment* local = Make(n.HVector_Local);
    Connect(half, local, n.HVector);
    Connect(dots, local, n.NL_NV_NH_VH);
    return local;
}

/// The distribution type, a parameter of that name that the instance writes.
inline OutParameter* MakeDistributionPass(UString* name) {
    AFragment* pass = Make(MarvaneNames().PassInt);
    if (pass) {
        pass->Name(name);
    }
    return OutputOf(pass);
}

/// The constant zero anisotropy that the environment's gloss is computed with.
inline AFragment* MakeIsotropic() {
    const MarvaneNameTable& n = MarvaneNames();
    AFragment* isotropic = Make(n.PassConstFloat);
    if (InParameter* value = InputOf(isotropic, n.value)) {
        value->Name(n.ANISO_ENV);
    }
    return isotropic;
}

/// The alpha of the distribution `ndf` for a roughness and an anisotropy.
inline OutParameter* MakeAlpha(OutParameter* ndf, OutParameter* roughness, OutParameter* anisotropy) {
    const MarvaneNameTable& n = MarvaneNames();
    AFragment* toAlpha = Make(n.RoughnessToAlpha);
    Connect(ndf, toAlpha, n.NDFType);
    Connect(roughness, toAlpha, n.roughness);
    Connect(anisotropy, toAlpha, n.anisotropy);
    return OutputOf(toAlpha);
}

/// The Phong exponent of an alpha, which the renderer reads as the layer's gloss.
inline AFragment* MakeGloss(OutParameter* ndf, OutParameter* alpha) {
    const MarvaneNameTable& n = MarvaneNames();
    AFragment* gloss = Make(n.AlphaToPhong);
    Connect(ndf, gloss, n.NDFType);
    Connect(alpha, gloss, n.alpha);
    return gloss;
}

/// The sum over the eight selected lights of `brdf`, and of `diffuseOnly` when the type splits one off.
inline AFragment* MakeLightSum(AFragment* brdf, AFragment* diffuseOnly) {
    const MarvaneNameTable& n = MarvaneNames();
    AFragment* accumulator = Make(n.accumLight);
    if (InParameter* lights = InputOf(accumulator, n.selector)) {
        lights->AsString(n.lightSelector8->Text());
    }
    Connect(OutputOf(brdf), accumulator, n.lightIrradiance);
    if (diffuseOnly) {
        Connect(OutputOf(diffuseOnly), accumulator, n.lightDiffuse);
    }
    return accumulator;
}

/// The combiner of the lights' sum and the environment.
inline AFragment* MakeCombiner(AFragment* lightSum, OutParameter* environment) {
    const MarvaneNameTable& n = MarvaneNames();
    AFragment* combiner = Make(n.MVCombiner);
    Connect(OutputOf(lightSum, n.lightIrradiance), combiner, n.brdf);
    Connect(environment, combiner, n.outRadianceEnv);
    return combiner;
}

/// `out` through the alpha test when the material has it on.
inline OutParameter* WithAlphaTest(OutParameter* out, bool alphaTest) {
    if (!alphaTest) {
        return out;
    }
    AFragment* test = Make(MarvaneNames().alphaTest);
    Connect(out, test, MarvaneNames().value);
    return OutputOf(test);
}

} // namespace Vyr::Devices::MarvaneGraphSteps
