// The wood material's shade-fragment graph: the procedural wood (rings from the distance to the trunk axis,
// earlywood and latewood colours, noise, pores, rays and fibre distortion) as the diffuse colour and the
// roughness of an opaque microfacet surface, an optional relief normal from four offset heights of the
// wood, the lights, the environment and the combiner.

#include "materials/GraphWiring.h"
#include "materials/marvane/MarvaneGraphSteps.h"
#include "vyr/fragments/FragmentGraph.h"
#include "vyr/materials/MarvaneNames.h"
#include "vyr/materials/MarvaneWoodMaterial.h"
#include "vyr/materials/MaterialSources.h"
#include "vyr/objects/KString.h"

namespace Vyr::Devices {

namespace {

using namespace GraphWiring;
using namespace MarvaneGraphSteps;

/// The input becomes the effect parameter of that name.
void Expose(AFragment* fragment, UString* input, UString* parameter) {
    // A fragment that has no input of that name is left as it is, so a wrong name here goes by in
    // silence and the value never gets a parameter.
    if (InParameter* in = InputOf(fragment, input)) {
        in->Name(parameter);
    }
}

// A profile with a zero count is switched off. The graph then leaves out its fragments, and the
// key and the value writer apply the same test, so the three must keep agreeing on what counts as
// in use.
bool HasBands(const MarvaneWoodMaterial::Profile& profile) {
    return profile.count > 0;
}

/// A band-limited noise of a float or of a float3 at `point`, its bands under the profile's parameters.
OutParameter* MakeNoise(bool threeD, OutParameter* point, UString* bands, UString* frequencies,
                        UString* weights) {
    // The two noise fragments name their point input differently but share the names for bands,
    // frequencies and weights. Several noises can sit in one effect only because each caller
    // passes its own three parameter names; two noises given the same names would ask for the same
    // parameters.
    const MarvaneNameTable& n = MarvaneNames();
    AFragment* noise = Make(threeD ? n.Perlin_MultibandInoise_3F : n.Perlin_MultibandInoise);
    Connect(point, noise, threeD ? n.inoise_p_3f : n.inoise_p);
    Expose(noise, n.inoise_bands, bands);
    Expose(noise, n.inoise_frequencies, frequencies);
    Expose(noise, n.inoise_weights, weights);
    return OutputOf(noise);
}

/// The position with its trunk coordinate scaled by the parameter `scale`.
OutParameter* MakeScaleZ(OutParameter* position, UString* scale) {
    // Only a noise reads the scaled copy. Callers keep the unscaled position for everything else,
    // so the scale stretches the noise pattern along the trunk and does not move the wood itself.
    const MarvaneNameTable& n = MarvaneNames();
    AFragment* scaled = Make(n.ScaleZ);
    Connect(position, scaled, n.Pt);
    Expose(scaled, n.ZScale, scale);
    return OutputOf(scaled);
}

/// The colour raised by the noise.
OutParameter* MakeDistortColor(OutParameter* noise, OutParameter* color, UString* colorParameter) {
    const MarvaneNameTable& n = MarvaneNames();
    AFragment* distort = Make(n.DistortColor);
    // The colour comes either from another fragment or from an effect parameter, never from both.
    // `colorParameter` is read only when `color` is null, which is why callers that pass a colour
    // give a null name.
    if (color) {
        Connect(color, distort, n.DistortColor);
    } else {
        Expose(distort, n.DistortColor, colorParameter);
    }
    Connect(noise, distort, n.Noise);
    return OutputOf(distort);
}

/// The pores' weight from the earlywood ratio, and their impulses around `position`.
struct PoreImpulses {
    OutParameter* weight;
    OutParameter* impulses;
};

// The weight is returned beside the impulses because the relief needs it again for the pore depth;
// the diffuse colour uses the impulses alone. `utilities` may be null, and the input then stays
// unconnected.
PoreImpulses MakePoreImpulses(OutParameter* ratio, OutParameter* position, OutParameter* utilities) {
    const MarvaneNameTable& n = MarvaneNames();
    AFragment* weight = Make(n.ComputeWoodWeight);
    Connect(ratio, weight, n.EarlyWoodRatio);
    AFragment* impulses = Make(n.Weight2DNeighborImpulses);
    Connect(position, impulses, n.Pt);
    Connect(OutputOf(weight), impulses, n.WoodWeight);
    Connect(utilities, impulses, n.WoodUtilityFuncs);
    return {OutputOf(weight), OutputOf(impulses)};
}

} // namespace

// ---- shared sub-results -----------------------------------------------------------------------------------

void MarvaneWoodMaterial::InitializeSharedGraphs() {
    // These outputs are members because five places read them: the ratio of the diffuse colour and
    // the ratios of the four relief heights. This has to run before CreateWoodBump and
    // CreateWoodDiffAndRoughness, and the fractions have to exist before the fall and rise that is
    // computed from them.
    mRingFractionsOutput = CreateRingFractions();
    mFallAndRiseOutput = CreateFallAndRise(mRingFractionsOutput);
    // The condition covers both the rays and the pores, the two users of this fragment in the
    // diffuse colour. If only one of them is on, the fragment is still made; if neither is, the
    // member is reset to null and nothing from an earlier graph lingers.
    mWoodUtilitiesOutput =
        mRaysEnabled || mPoreMode != PoreModeNone ? OutputOf(Make(MarvaneNames().WoodUtilities)) : nullptr;
}

OutParameter* MarvaneWoodMaterial::CreateRingFractions() const {
    return OutputOf(Make(MarvaneNames().RingFractions));
}

OutParameter* MarvaneWoodMaterial::CreateFallAndRise(OutParameter* ringFractions) const {
    AFragment* fallAndRise = Make(MarvaneNames().FallAndRise);
    Connect(ringFractions, fallAndRise, MarvaneNames().ringFractions);
    return OutputOf(fallAndRise);
}

OutParameter* MarvaneWoodMaterial::CreateInverseUnitExtent(OutParameter* point) const {
    AFragment* extent = Make(MarvaneNames().MinInverseUnitExtent);
    Connect(point, extent, MarvaneNames().Pt);
    return OutputOf(extent);
}

// ---- the wood ---------------------------------------------------------------------------------------------

OutParameter* MarvaneWoodMaterial::CreateDistortPostion(OutParameter* position) const {
    // Each enabled stage takes the output of the one before and replaces `position` with its own,
    // so the order is curly, then cosine, then noise, and swapping stages changes the wood. A null
    // argument leaves the first fragment's point input unconnected; with all three stages off the
    // argument itself comes back, null included.
    const MarvaneNameTable& n = MarvaneNames();
    if (mCurlyDistortionEnabled) {
        AFragment* curly = Make(n.DistortCurly);
        Connect(position, curly, n.Pt);
        position = OutputOf(curly);
    }
    if (HasBands(mFiberCosineProfile)) {
        AFragment* cosine = Make(n.Distort3DCosineRadialDir);
        Connect(position, cosine, n.Pt);
        position = OutputOf(cosine);
    }
    if (!HasBands(mFiberNoiseProfile)) {
        return position;
    }
    // The noise is evaluated at the scaled position, but the fragment below displaces the unscaled
    // one. Feeding the scaled position to both would stretch the rings along with the noise.
    OutParameter* noise =
        MakeNoise(true, MakeScaleZ(position, n.WoodFiberNoiseScaleZ_value), n.WoodFiberNoiseBands_value,
                  n.WoodFiberNoiseFrequencies_value, n.WoodFiberNoiseWeights_value);
    AFragment* perlin = Make(n.Distort3DPerlin);
    Connect(position, perlin, n.Pt);
    Connect(noise, perlin, n.Noise);
    return OutputOf(perlin);
}

// Turns a position into its distance from the trunk axis, the single coordinate that the rings
// depend on. The ring noise takes that distance as its input as well, so points at the same radius
// are shifted by the same amount and a ring stays closed around the trunk.
OutParameter* MarvaneWoodMaterial::CreateRadiusLength(OutParameter* position) const {
    const MarvaneNameTable& n = MarvaneNames();
    AFragment* length = Make(n.GetXYLength);
    Connect(position, length, n.Pt);
    OutParameter* radius = OutputOf(length);
    if (!HasBands(mRingNoiseProfile)) {
        return radius;
    }
    OutParameter* noise = MakeNoise(false, radius, n.WoodRingNoiseBands_value,
                                    n.WoodRingNoiseFrequencies_value, n.WoodRingNoiseWeights_value);
    AFragment* distort = Make(n.DistortRadiusLength);
    Connect(radius, distort, n.RadiusLength);
    Connect(noise, distort, n.Noise);
    return OutputOf(distort);
}

// The antialiased fragment is chosen only when the latewood bump and antialiasing are both on.
// With antialiasing and the pore bump alone, CreateHeightVariation still passes an extent, but the
// plain fragment is made and the extent is ignored here.
OutParameter* MarvaneWoodMaterial::CreateEarlyWoodRatio(OutParameter* radiusLength,
                                                        OutParameter* inverseUnitExtent) const {
    const MarvaneNameTable& n = MarvaneNames();
    AFragment* ratio = nullptr;
    if (mLatewoodBumpInUse && mAntialiasingEnabled) {
        ratio = Make(n.ComputeEarlyWoodRatioAA);
        Connect(inverseUnitExtent, ratio, n.invUnitExt);
    } else {
        ratio = Make(n.ComputeEarlyWoodRatio);
    }
    Connect(radiusLength, ratio, n.RadiusLength);
    Connect(mRingFractionsOutput, ratio, n.ringFractions);
    Connect(mFallAndRiseOutput, ratio, n.fallRise);
    return OutputOf(ratio);
}

// `roughness` goes in as the surface channel and comes out as the roughness of the wood, while the
// diffuse colour is the return value. The colour is built in layers, each reading the output of
// the previous one: the early and late mix, diffuse noise, pores, rays, and the final clamp.
OutParameter* MarvaneWoodMaterial::CreateWoodDiffAndRoughness(OutParameter*& roughness) const {
    const MarvaneNameTable& n = MarvaneNames();
    // A null position means the shaded point without an offset; the relief calls the same function
    // with an offset position. The radius, the 3D noise, the pores and the rays below start from
    // this distorted result, so they all follow the same fibres.
    OutParameter* position = CreateDistortPostion(nullptr);
    OutParameter* radius = CreateRadiusLength(position);
    // This repeats the condition inside CreateEarlyWoodRatio, so the extent fragment is made only
    // when the ratio is going to read it.
    OutParameter* extent =
        mLatewoodBumpInUse && mAntialiasingEnabled ? CreateInverseUnitExtent(position) : nullptr;
    OutParameter* ratio = CreateEarlyWoodRatio(radius, extent);

    // Stays null without earlywood colour noise, and the lambda below uses that to choose between
    // a connection and the plain colour parameter. With noise, one output feeds both the late
    // colour and the albedo, so the two see the same distorted colour.
    OutParameter* early = nullptr;
    if (HasBands(mEarlywoodColorNoiseProfile)) {
        OutParameter* noise =
            MakeNoise(false, radius, n.WoodEarlywoodColorNoiseBands_value,
                      n.WoodEarlywoodColorNoiseFrequencies_value, n.WoodEarlywoodColorNoiseWeights_value);
        early = MakeDistortColor(noise, nullptr, n.WoodEarlywoodColor_value);
    }
    // Without colour noise both colour fragments read the earlywood colour itself.
    const auto earlyInto = [&](AFragment* fragment) {
        if (early) {
            Connect(early, fragment, n.EarlyColor);
        } else {
            Expose(fragment, n.EarlyColor, n.WoodEarlywoodColor_value);
        }
    };
    // The late colour is computed from the early one, so earlywood noise reaches the latewood too.
    // Latewood noise is then applied on top of that result.
    AFragment* lateColor = Make(n.LateColor);
    earlyInto(lateColor);
    OutParameter* late = OutputOf(lateColor);
    if (HasBands(mLatewoodColorNoiseProfile)) {
        OutParameter* noise =
            MakeNoise(false, radius, n.WoodLatewoodColorNoiseBands_value,
                      n.WoodLatewoodColorNoiseFrequencies_value, n.WoodLatewoodColorNoiseWeights_value);
        late = MakeDistortColor(noise, late, nullptr);
    }
    AFragment* albedo = Make(n.DiffuseAlbedo);
    earlyInto(albedo);
    Connect(late, albedo, n.LateColor);
    Connect(ratio, albedo, n.EarlyWoodRatio);
    OutParameter* diffuse = OutputOf(albedo);

    if (HasBands(mDiffuseNoiseProfile)) {
        OutParameter* noise = MakeNoise(true, MakeScaleZ(position, n.WoodDiffuseNoiseScaleZ_value),
                                        n.WoodDiffuseNoiseBands_value, n.WoodDiffuseNoiseFrequencies_value,
                                        n.WoodDiffuseNoiseWeights_value);
        diffuse = MakeDistortColor(noise, diffuse, nullptr);
    }
    // The pores need the diffuse colour made so far as well as the ratio, so they come after the
    // mix and its noise. This path hands over the shared utilities, which InitializeSharedGraphs
    // has made whenever the pore mode is set.
    if (mPoreMode != PoreModeNone) {
        const PoreImpulses pore = MakePoreImpulses(ratio, position, mWoodUtilitiesOutput);
        AFragment* pores = Make(n.DarkenColorWithPores);
        Connect(ratio, pores, n.EarlyWoodRatio);
        Connect(diffuse, pores, n.DiffAlbedo);
        // Despite its name this input takes the impulses, not the weight; the weight has already
        // gone into the impulses.
        Connect(pore.impulses, pores, n.WoodPoreWeight);
        diffuse = OutputOf(pores);
    }
    // Rays darken the colour that the pores have already darkened, so where the two overlap both
    // effects add up.
    if (mRaysEnabled) {
        AFragment* rays = Make(n.DarkenColorWithRays);
        Connect(position, rays, n.Pt);
        Connect(diffuse, rays, n.DiffAlbedo);
        Connect(mWoodUtilitiesOutput, rays, n.WoodUtilityFuncs);
        diffuse = OutputOf(rays);
    }
    // The clamp comes last because the noises, pores and rays each alter the colour. Both the
    // diffuse lobe and the environment read the clamped value.
    AFragment* saturated = Make(n.saturateFloat3);
    Connect(diffuse, saturated, n.value);

    AFragment* surface = Make(n.ComputeSurfaceRoughness);
    Connect(ratio, surface, n.EarlyWoodRatio);
    // The incoming roughness must be connected before the reference is overwritten on the next
    // line; the other way round, the fragment's output would be wired to its own input.
    Connect(roughness, surface, n.SurfaceRough_value);
    roughness = OutputOf(surface);
    return OutputOf(saturated);
}

// ---- the relief -------------------------------------------------------------------------------------------

OutParameter* MarvaneWoodMaterial::CreateHeightVariation(OutParameter* offsetPosition) const {
    // Runs the wood again at one offset position, as far as the earlywood ratio, and turns the
    // ratio into a height. Colours and rays play no part here, so changing them leaves the relief
    // alone.
    const MarvaneNameTable& n = MarvaneNames();
    OutParameter* position = CreateDistortPostion(offsetPosition);
    OutParameter* radius = CreateRadiusLength(position);
    OutParameter* extent = mAntialiasingEnabled ? CreateInverseUnitExtent(offsetPosition) : nullptr;
    OutParameter* ratio = CreateEarlyWoodRatio(radius, extent);
    AFragment* sum = Make(n.SumHeightVariation);
    if (mPoreBumpInUse) {
        // "WoodUtilityFuncs" stays unconnected here: the pores' text carries the hash itself.
        const PoreImpulses pore = MakePoreImpulses(ratio, position, nullptr);
        AFragment* height = Make(n.PoreHeightVariation);
        Connect(ratio, height, n.EarlyWoodRatio);
        Connect(pore.impulses, height, n.WoodPoreWeight);
        // Antialiasing adds a depth fragment that takes the weight and the extent. Without it the
        // depth input of the height fragment stays unconnected.
        if (mAntialiasingEnabled) {
            AFragment* depth = Make(n.PoreDepthVariation);
            Connect(pore.weight, depth, n.WoodWeight);
            Connect(extent, depth, n.invUnitExt);
            Connect(OutputOf(depth), height, n.poreDepthVar);
        }
        // Left and right are here just the two terms of the sum, pores and latewood, and not the
        // sides of the bump. With one of the bumps off, its term stays unconnected.
        Connect(OutputOf(height), sum, n.HeightLeft);
    }
    if (mLatewoodBumpInUse) {
        AFragment* height = Make(n.LatewoodHeightVariation);
        Connect(ratio, height, n.EarlyWoodRatio);
        if (mAntialiasingEnabled) {
            AFragment* depth = Make(n.LatewoodDepthVariation);
            Connect(mFallAndRiseOutput, depth, n.fallRise);
            Connect(extent, depth, n.invUnitExt);
            Connect(OutputOf(depth), height, n.latewoodDepthVar);
        }
        Connect(OutputOf(height), sum, n.HeightRight);
    }
    return OutputOf(sum);
}

OutParameter* MarvaneWoodMaterial::CreateEnvironmentWood(OutParameter* diffuse, OutParameter* reflectance,
                                                         OutParameter* albedo, OutParameter* nDotV,
                                                         OutParameter* alpha) const {
    return MakeOpaqueEnvironment(diffuse, reflectance, albedo, nDotV, alpha);
}

void MarvaneWoodMaterial::CreateWoodBump(OutParameter*& normal, OutParameter*& tangent,
                                         OutParameter*& bitangent) const {
    // Without a relief the three references are left untouched, so the caller has to set them to
    // null first and can then test them.
    if (!mPoreBumpInUse && !mLatewoodBumpInUse) {
        return;
    }
    const MarvaneNameTable& n = MarvaneNames();
    AFragment* bump = Make(n.WoodBumpHeight);
    // Two offset fragments serve four sides: the left and right offsets are used once along Tpt
    // and once along Bpt, where their heights become back and front.
    const struct {
        UString* offset;
        UString* along;
        UString* height;
    } sides[] = {
        {n.OffsetPositionLeft, n.Tpt, n.HeightLeft},
        {n.OffsetPositionRight, n.Tpt, n.HeightRight},
        {n.OffsetPositionLeft, n.Bpt, n.HeightBack},
        {n.OffsetPositionRight, n.Bpt, n.HeightFront},
    };
    // Each pass adds a full copy of the wood up to the ratio, which makes the relief the costly
    // part of the graph. With fibre noise and ring noise both on, one height holds two noise
    // fragments, so the four sides add eight.
    for (const auto& side : sides) {
        AFragment* offset = Make(side.offset);
        Expose(offset, n.Vector, side.along);
        Connect(CreateHeightVariation(OutputOf(offset)), bump, side.height);
    }
    // The bump gives a normal relative to the surface frame. It is first expressed through Tpt,
    // Bpt and Npt, then transformed by the inverse world matrix input, and normalised only after
    // that because the transform can change its length.
    AFragment* toWorld = Make(n.TangentToWorld);
    Expose(toWorld, n.Tw, n.Tpt);
    Expose(toWorld, n.Bw, n.Bpt);
    Expose(toWorld, n.Nw, n.Npt);
    Connect(OutputOf(bump), toWorld, n.Nt);
    AFragment* transform = Make(n.TransformVector);
    Connect(OutputOf(toWorld), transform, n.Vector);
    if (InParameter* matrix = InputOf(transform, n.Matrix)) {
        matrix->Semantic(n.textureinverseworldadjoint);
        matrix->Name(n.TextureInverseWorldAdjoint);
    }
    AFragment* normalized = Make(n.NormalizeVector);
    Connect(OutputOf(transform), normalized, n.Vector);
    AFragment* select = Make(n.SelectNormal);
    Connect(OutputOf(normalized), select, n.BumpNormal);
    normal = OutputOf(select);

    // The tangents are derived again from the relief normal, since the old ones need not be
    // perpendicular to it. Outputs 1 and 2 of the expanding fragment are the tangent and the
    // bitangent, and each is normalised on its own.
    AFragment* frame = Make(n.ComputeTB);
    Connect(normal, frame, n.Nw);
    AFragment* expand = Make(n.ExpandStructTB);
    Connect(OutputOf(frame), expand, n.tangentBitangent);
    AFragment* unitTangent = Make(n.NormalizeVector);
    Connect(OutputOf(expand, 1), unitTangent, n.Vector);
    AFragment* unitBitangent = Make(n.NormalizeVector);
    Connect(OutputOf(expand, 2), unitBitangent, n.Vector);
    tangent = OutputOf(unitTangent);
    bitangent = OutputOf(unitBitangent);
}

// ---- the surface ------------------------------------------------------------------------------------------

bool MarvaneWoodMaterial::CreateGraphs(MarvaneGraphSlots& slots, UString* key) {
    // The slots are cleared first, so those that are not assigned at the end stay null instead of
    // keeping graphs from an earlier call.
    const MarvaneNameTable& n = MarvaneNames();
    slots.fill(nullptr);

    // Light and view.
    const auto [irradiance, light, half] = MakeLightAndHalf(n, n.irradiance);

    // The normal: the wood's relief, then the bump map.
    InitializeSharedGraphs();
    // These start as null because CreateWoodBump does not touch them when no relief is in use. The
    // shared outputs made just above must already exist at this point, as each relief height
    // connects to them.
    OutParameter* reliefNormal = nullptr;
    OutParameter* reliefTangent = nullptr;
    OutParameter* reliefBitangent = nullptr;
    CreateWoodBump(reliefNormal, reliefTangent, reliefBitangent);
    // Made with or without a relief; a null relief normal leaves its input unconnected. The bump
    // map, if there is one, is built on this fragment, so it perturbs the relief normal instead of
    // replacing it.
    AFragment* faceForward = Make(n.faceForwardIntrinsicConditional);
    Connect(reliefNormal, faceForward, n.Nw);
    AFragment* normal =
        mBumpMapInUse ? MakeBump(SurfaceBumpIsNormal(), n.Bump, nullptr, faceForward) : nullptr;
    OutParameter* dots = CreateVectorDots(normal, faceForward, light, half, true, nullptr);
    // The dots are packed in the order NL, NV, NH, VH, so the second component, y, is the cosine
    // between normal and view that the environment needs.
    AFragment* viewCosine = Make(n.yOfFloat4);
    Connect(dots, viewCosine, n.value);
    OutParameter* nDotV = OutputOf(viewCosine);
    AFragment* local = MakeLocalHalf(half, dots);
    // CreateWoodBump sets the tangent and the bitangent together, so testing one is enough.
    // Connecting them puts the half vector into the frame of the relief normal.
    if (reliefTangent) {
        Connect(reliefTangent, local, n.Tw);
        Connect(reliefBitangent, local, n.Bw);
    }
    OutParameter* localHalf = OutputOf(local);

    // The channels, and the wood as diffuse colour and roughness.
    OutParameter* albedo = CreatePassFloat3(SurfaceAlbedo(), n.SurfaceAlbedo, nullptr);
    OutParameter* rough = CreatePassFloat(SurfaceRoughness(), n.SurfaceRough, nullptr);
    OutParameter* aniso = CreatePassFloat(SurfaceAnisotropy(), n.SurfaceAniso, nullptr);
    OutParameter* rot = CreatePassFloat(SurfaceRotation(), n.SurfaceRotation, nullptr);
    OutParameter* ndf = MakeDistributionPass(n.SurfaceNDF);
    // Passing `rough` by reference replaces the channel with the wood's roughness. The specular
    // lobe, the alpha and the gloss below read the new value, so this call has to stay ahead of
    // them.
    OutParameter* diffuse = CreateWoodDiffAndRoughness(rough);
    AFragment* diffuseLobe = Make(n.DiffuseLobe);
    Connect(diffuse, diffuseLobe, n.value);
    // The reflectance is one float, given the member as its value and a parameter name, and then
    // widened to the float3 that the lobe and the environment take.
    AFragment* reflect = Make(n.PassConstFloat);
    if (InParameter* value = InputOf(reflect, n.value)) {
        value->AsFloat(mSurfaceReflect);
        value->Name(n.WOOD_SURFACE_REFLECT);
    }
    AFragment* widen = Make(n.FToF3);
    Connect(OutputOf(reflect), widen, n.f);
    OutParameter* reflectance = OutputOf(widen);
    OutParameter* specular =
        CreateMicrofacetLobe(ndf, localHalf, dots, rough, aniso, rot, reflectance, SurfaceMicrofacetType());
    AFragment* brdf = Make(n.BRDF_Opaque);
    Connect(OutputOf(diffuseLobe), brdf, n.diffuse);
    Connect(specular, brdf, n.specular);
    Connect(albedo, brdf, n.albedo);
    Connect(OutputOf(irradiance, n.diffuseI), brdf, n.radiance);
    Connect(dots, brdf, n.NL_NV_NH_VH);

    // The lights and the environment.
    AFragment* accumulator = MakeLightSum(brdf, nullptr);
    // The alpha for the gloss and the environment is made from the isotropic source, while the
    // specular lobe above gets the anisotropy and rotation channels.
    OutParameter* alpha = MakeAlpha(ndf, rough, OutputOf(MakeIsotropic()));
    AFragment* gloss = MakeGloss(ndf, alpha);
    // The environment takes the wood colour itself and not the output of the diffuse lobe, which
    // serves the direct lights.
    OutParameter* environment = CreateEnvironmentWood(diffuse, reflectance, albedo, nDotV, alpha);

    // Combining.
    AFragment* combiner = MakeCombiner(accumulator, environment);
    if (mCutoutInUse) {
        ConnectCutoutClip(SurfaceCutout(), combiner, nullptr);
    }
    OutParameter* out = WithAlphaTest(OutputOf(combiner), mAlphaTest);

    // The graph, wrapped once more when some fragment reads the view vector, which a local viewer replaces.
    FragmentGraph* graph = WithLocalViewer(Wrapped(out, Suffixed(key, L"_Main")), key, n.Vw, n.VwLocal);

    slots[static_cast<int>(EMarvaneSlot::Shader)] = graph;
    slots[static_cast<int>(EMarvaneSlot::Normal)] = Held(normal);
    slots[static_cast<int>(EMarvaneSlot::Gloss)] = Held(gloss);
    return true;
}

} // namespace Vyr::Devices
