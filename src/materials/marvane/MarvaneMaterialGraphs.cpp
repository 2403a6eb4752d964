// The shade-fragment graphs of a Marvane material: the light loop, the normal and its vector dots, the
// channels, a microfacet lobe and the BRDF of the type, the environment, translucency, emission, cut-out, the
// combiner, tiling and the alpha test, gathered into the main graph; beside it the normal, gloss and side
// graphs that the material instance uses.

#include "materials/GraphWiring.h"
#include "materials/marvane/MarvaneGraphSteps.h"
#include "vyr/fragments/FragmentGraph.h"
#include "vyr/materials/MarvaneMaterial.h"
#include "vyr/materials/MarvaneNames.h"
#include "vyr/materials/MaterialSources.h"
#include "vyr/objects/KString.h"
#include "vyr/objects/ObjModel.h"

#include <utility>

namespace Vyr::Devices {

namespace {

using namespace GraphWiring;
using namespace MarvaneGraphSteps;

// Turns the material's type and channel sources into connected shader fragments. Normals and
// vector dots feed the microfacet lobes, the lobes feed the BRDF of the type, and its light sum
// meets the environment term in the combiner, whose output then passes through tiling and the
// alpha test. CreateGraphs drives all of this: its first switch on the type fills a TypeTerms,
// which the later steps read, so that switch has to run before them. Tiling is set up ahead of the
// channels because it replaces the base normal and supplies the texture coordinates they sample
// with, yet its last fragment is connected only at the end.
bool IsLiteral(const FloatSource& source) {
    return source.Source() == FloatSource::SourceLiteral;
}

/// A varying anisotropy, or a non-zero one along a varying direction, needs the side graphs.
bool NeedsSideGraphs(const FloatSource& anisotropy, const FloatSource& rotation) {
    // A literal anisotropy of 0.3 needs side graphs under a mapped rotation but not under a
    // literal one, and a literal 0 never does. The negated equality makes a NaN literal count as
    // non-zero. The effect key has to tell these cases apart, since materials of one key share one
    // effect.
    const bool nonZero = !IsLiteral(anisotropy) || !(anisotropy.Literal() == 0.0f);
    return nonZero && (anisotropy.Source() == FloatSource::SourceMap || !IsLiteral(rotation));
}

/// The diffuse lobe of what a transparent or a glazing surface lets through, `color`; its illuminance goes
/// back through `illuminance`.
AFragment* MakeTransmittedDiffuse(OutParameter* color, OutParameter*& illuminance) {
    const MarvaneNameTable& n = MarvaneNames();
    // The illuminance is derived once here and handed back, so that the diffuse lobe, the opacity
    // and the environment all work from the same output.
    AFragment* toIlluminance = Make(n.ColorToIlluminance);
    Connect(color, toIlluminance, n.RGBColor);
    illuminance = OutputOf(toIlluminance);
    AFragment* diffuseLobe = Make(n.TransparentDiffuseLobe);
    Connect(color, diffuseLobe, n.value);
    Connect(illuminance, diffuseLobe, n.illuminance);
    return diffuseLobe;
}

/// The outputs that the type's branch leaves for the light accumulation, the environment and the combiner.
struct TypeTerms {
    // Each type sets this and the reflectance. Of the other terms, `diffuseOnly` and `opacity` are
    // tested for null before use, and the rest are read only in the branches of types that set
    // them; a new reader outside those branches must expect null.
    AFragment* brdf = nullptr;
    AFragment* diffuseOnly = nullptr; ///< The opaque type's diffuse part.
    // Set by the transparent and glazing types.
    AFragment* opacity = nullptr;
    OutParameter* diffuse = nullptr;
    OutParameter* reflectance = nullptr;
    OutParameter* illuminance = nullptr;
    OutParameter* transmission = nullptr;
    OutParameter* absorption = nullptr;
    // The layered bottom.
    AFragment* bottomNormal = nullptr;
    OutParameter* bottomReflectance = nullptr;
    OutParameter* bottomRoughness = nullptr;
    OutParameter* bottomNdf = nullptr;
    OutParameter* fraction = nullptr;
};

} // namespace

// Fills the caller's slots and returns true, or returns false with the slots untouched when the
// type is unknown. The side slots for roughness, anisotropy, rotation and reflectance are written
// only when side graphs are needed, so otherwise they keep whatever the caller left in them.
bool MarvaneMaterial::CreateGraphs(MarvaneGraphSlots& slots, UString* key) {
    const MarvaneNameTable& n = MarvaneNames();
    // The switches below have no default case, so this range test is what guarantees that one
    // branch runs and `terms.brdf` is not null. It relies on Opaque being the lowest and Glazing
    // the highest enumerator; a type added after Glazing is refused until the bound moves.
    if (mType < Opaque || mType > Glazing) {
        ObjModel::Error(L"Marvane material: Unknown material type.");
        return false;
    }

    // A. Light, view and normal.
    const auto [irradiance, light, half] = MakeLightAndHalf(n, n.irradiance);
    AFragment* baseNormal = Make(n.faceForwardIntrinsicConditional);
    OutParameter* uv = nullptr;
    // Both arguments are changed by reference: the base normal becomes the tiled one and `uv`
    // receives the tiled coordinates. Bumps and channels created before this call would miss both.
    // Without tiling, `uv` stays null and is passed on like that.
    AFragment* tiling = mTiled && !mTilingLeftOut ? CreateTiling(baseNormal, uv) : nullptr;
    // Stays null without a bump map, and that null travels on to the dots, to the bottom layer and
    // to the normal slot.
    AFragment* topNormal = mBumpMapInUse ? MakeBump(SurfaceBumpIsNormal(), n.Bump, uv, baseNormal) : nullptr;
    OutParameter* nDotV = nullptr;
    // This call also yields `nDotV`, which the environment of every type takes. The bottom layer's
    // own call passes null for it, so a layered material uses the top's value for both layers.
    OutParameter* dots = CreateVectorDots(topNormal, baseNormal, light, half, true, &nDotV);
    OutParameter* localHalf = OutputOf(MakeLocalHalf(half, dots));
    OutParameter* albedo = CreatePassFloat3(SurfaceAlbedo(), n.SurfaceAlbedo, uv);
    OutParameter* rough = CreatePassFloat(SurfaceRoughness(), n.SurfaceRough, uv);
    OutParameter* aniso = CreatePassFloat(SurfaceAnisotropy(), n.SurfaceAniso, uv);
    OutParameter* rot = CreatePassFloat(SurfaceRotation(), n.SurfaceRotation, uv);
    const bool topSides = NeedsSideGraphs(SurfaceAnisotropy(), SurfaceRotation());
    const bool bottomSides = mType == Layered && NeedsSideGraphs(mBottomAnisotropy, mBottomRotation);
    // One distribution pass serves the lobe, the alpha and the gloss, so the three cannot disagree
    // on the distribution.
    OutParameter* ndf = MakeDistributionPass(n.SurfaceNDF);
    // Returns a reference into the caller's array, so assigning to the call's result writes the
    // slot itself.
    const auto slot = [&](EMarvaneSlot s) -> AFragment*& { return slots[static_cast<int>(s)]; };
    if (topSides) {
        // The side graphs wrap the very outputs that the lobe consumes, so they follow the same
        // sources and texture coordinates as the main graph.
        slot(EMarvaneSlot::RotationAngle) = Wrapped(rot, n.RotationAngle);
        slot(EMarvaneSlot::Roughness) = Wrapped(rough, n.Roughness);
        slot(EMarvaneSlot::Anisotropy) = Wrapped(aniso, n.Anisotropy);
    }

    // B. The type.
    TypeTerms terms;
    const auto lobe = [&](OutParameter* reflectance) {
        // Everything but the reflectance is fixed to the surface's own channels. The bottom layer
        // therefore cannot use this helper and calls CreateMicrofacetLobe with its own set.
        return CreateMicrofacetLobe(ndf, localHalf, dots, rough, aniso, rot, reflectance,
                                    SurfaceMicrofacetType());
    };
    const auto reflectanceSide = [&](OutParameter* reflectance) {
        // The reflectance exists only once the type's branch has made it, which is why this slot
        // is not filled with the other three above.
        if (topSides) {
            slot(EMarvaneSlot::Reflectance) = Wrapped(reflectance, n.Reflectance);
        }
    };
    // The opaque surface and the layered top: a diffuse lobe, and a specular lobe of a scalar reflectance.
    const auto diffuseAndSpecular = [&](const ColorSource& diffuse, const FloatSource& reflectance) {
        terms.diffuse = CreatePassFloat3(diffuse, n.SurfaceDiffuse, uv);
        AFragment* diffuseLobe = Make(n.DiffuseLobe);
        Connect(terms.diffuse, diffuseLobe, n.value);
        // The scalar is widened to three components because the lobe and the Fresnel steps take
        // the same kind of reflectance from the types that have a coloured one.
        terms.reflectance = CreatePassFloatToFloat3(reflectance, n.SurfaceReflect, uv);
        reflectanceSide(terms.reflectance);
        return std::pair{diffuseLobe, lobe(terms.reflectance)};
    };
    // The transparent and glazing types: the diffuse lobe of what passes through compensates the direct
    // light.
    const auto transmittingBrdf = [&, &irradiance = irradiance](UString* type, AFragment* diffuseLobe,
                                                                UString* compensate) {
        // Reads `terms.reflectance`, so the calling branch must set it first.
        OutParameter* specular = lobe(terms.reflectance);
        terms.brdf = Make(type);
        Connect(OutputOf(diffuseLobe), terms.brdf, compensate);
        Connect(specular, terms.brdf, n.specular);
        Connect(albedo, terms.brdf, n.albedo);
        // This is a different output of the irradiance fragment from the `diffuseI` that every
        // BRDF gets as its radiance in step C. The init-capture of `irradiance` is there because
        // C++17 does not let a lambda capture a structured binding directly.
        Connect(OutputOf(irradiance, n.directDiffuseI), terms.brdf, n.directRadiance);
    };
    switch (mType) {
        case Opaque: {
            const auto [diffuseLobe, specular] = diffuseAndSpecular(mOpaqueDiffuse, mOpaqueReflectance);
            terms.brdf = Make(n.BRDF_Opaque);
            Connect(OutputOf(diffuseLobe), terms.brdf, n.diffuse);
            Connect(specular, terms.brdf, n.specular);
            Connect(albedo, terms.brdf, n.albedo);
            // A second, diffuse-only BRDF runs off the same diffuse lobe and goes to the light sum
            // beside the full one. It gets its radiance and dots in step C, as the full one does.
            terms.diffuseOnly = Make(n.BRDF_Opaque_Diffuse);
            Connect(OutputOf(diffuseLobe), terms.diffuseOnly, n.diffuse);
            break;
        }
        case Metal: {
            // A metal has no diffuse lobe; its reflectance is a colour and goes to the lobe
            // without widening.
            terms.reflectance = CreatePassFloat3(mMetalReflectance, n.SurfaceReflect, uv);
            reflectanceSide(terms.reflectance);
            OutParameter* specular = lobe(terms.reflectance);
            terms.brdf = Make(n.BRDF_Metal);
            Connect(specular, terms.brdf, n.specular);
            Connect(albedo, terms.brdf, n.albedo);
            break;
        }
        case Layered: {
            const auto [diffuseLobe, topLobe] = diffuseAndSpecular(mTopDiffuse, mTopReflectance);

            // The bottom layer starts out with the top's dots, half vector and normal, and keeps
            // them unless it has a bump map of its own.
            OutParameter* bottomDots = dots;
            OutParameter* bottomLocalHalf = localHalf;
            terms.bottomNormal = topNormal;
            if (mBottomBumpMapInUse) {
                // The bottom bump perturbs the base normal, not the top's bumped one, so the two
                // bumps do not add up. The dots and the local half vector depend on the normal, so
                // both have to be rebuilt with it.
                AFragment* bottomBump = MakeBump(mBottomBumpIsNormal, n.Bump2, uv, baseNormal);
                bottomDots = CreateVectorDots(bottomBump, baseNormal, light, half, false, nullptr);
                terms.bottomNormal = bottomBump;
                bottomLocalHalf = OutputOf(MakeLocalHalf(half, bottomDots));
            }
            terms.bottomRoughness = CreatePassFloat(mBottomRoughness, n.BottomRough, uv);
            OutParameter* bottomAniso = CreatePassFloat(mBottomAnisotropy, n.BottomAniso, uv);
            terms.bottomReflectance = CreatePassFloat3(mBottomReflectance, n.BottomReflect, uv);
            terms.bottomNdf = MakeDistributionPass(n.BottomNDF);
            terms.fraction = CreatePassFloat(mFraction, n.LayeredFraction, uv);
            OutParameter* bottomRot = CreatePassFloat(mBottomRotation, n.BottomRotation, uv);
            if (bottomSides) {
                slot(EMarvaneSlot::Roughness2) = Wrapped(terms.bottomRoughness, n.Roughness2);
                slot(EMarvaneSlot::RotationAngle2) = Wrapped(bottomRot, n.RotationAngle2);
                slot(EMarvaneSlot::Anisotropy2) = Wrapped(bottomAniso, n.Anisotropy2);
                slot(EMarvaneSlot::Reflectance2) = Wrapped(terms.bottomReflectance, n.Reflectance2);
            }
            OutParameter* bottomLobe =
                CreateMicrofacetLobe(terms.bottomNdf, bottomLocalHalf, bottomDots, terms.bottomRoughness,
                                     bottomAniso, bottomRot, terms.bottomReflectance, mBottomMicrofacetType);
            // The dots are packed in the order their input is named for, so x is the light cosine
            // and y the view cosine. Fresnel is evaluated for both directions with the top
            // reflectance and the top dots, since it describes the top layer, even when the bottom
            // has its own normal.
            AFragment* lightCosine = Make(n.xOfFloat4);
            Connect(dots, lightCosine, n.value);
            OutParameter* fresnelLight = CreateF(terms.reflectance, OutputOf(lightCosine));
            AFragment* viewCosine = Make(n.yOfFloat4);
            Connect(dots, viewCosine, n.value);
            OutParameter* fresnelView = CreateF(terms.reflectance, OutputOf(viewCosine));
            terms.brdf = Make(n.BRDF_Layered);
            Connect(fresnelLight, terms.brdf, n.Fl);
            Connect(fresnelView, terms.brdf, n.Fv);
            Connect(topLobe, terms.brdf, n.specular);
            Connect(OutputOf(diffuseLobe), terms.brdf, n.diffuse);
            Connect(bottomLobe, terms.brdf, n.botSpecular);
            // The bottom dots have an input of their own; the top dots are connected in step C, as
            // for the other types.
            Connect(bottomDots, terms.brdf, n.NL_NV_NH_VH_BOTTOM);
            Connect(albedo, terms.brdf, n.albedo);
            Connect(terms.fraction, terms.brdf, n.LayeredFraction_value);
            break;
        }
        case Transparent: {
            AFragment* absorption = Make(n.PassFloat3);
            InParameter* absorptionInput = absorption->Input(0);
            // IsInvisible looks up a parameter of this name to test for white absorption, so the
            // name here and the one there have to stay the same.
            absorptionInput->Name(n.TransparentAbsorptionColor);
            absorptionInput->IsNotSharableParam(false);
            // A literal stays the parameter of that name; any other source is wired under the channel's name.
            ConnectColorSource(mAbsorptionColor, absorptionInput, n.TransparentAbsorptionColor, uv);
            terms.absorption = OutputOf(absorption);
            AFragment* diffuseLobe = MakeTransmittedDiffuse(terms.absorption, terms.illuminance);
            // Converting the index up front lets the lobe and the Fresnel steps work as they do
            // for types that are given a reflectance.
            AFragment* toReflectance = Make(n.IORToReflectance);
            ConnectFloatSource(mIndexOfRefraction, InputOf(toReflectance, n.ior), n.IORToReflectance, uv);
            terms.reflectance = OutputOf(toReflectance);
            reflectanceSide(terms.reflectance);
            transmittingBrdf(n.BRDF_Transparent, diffuseLobe, n.absorptionCompensate);
            break;
        }
        case Glazing: {
            terms.reflectance = CreatePassFloat3(mGlazingReflectance, n.SurfaceReflect, uv);
            OutParameter* transmission = CreatePassFloat3(mTransmissionColor, n.GlazingTransmissionColor, uv);
            // The transmission colour is adjusted by the reflectance, so the reflectance has to
            // exist first. From here on the adjusted colour is used, by the diffuse lobe as well
            // as by the environment, and the raw one is not passed on.
            AFragment* adjust = Make(n.MarvaneGlazingTransmissionAdjust);
            Connect(transmission, adjust, n.TransmissionColor);
            Connect(terms.reflectance, adjust, n.GlazingF0);
            terms.transmission = OutputOf(adjust);
            AFragment* diffuseLobe = MakeTransmittedDiffuse(terms.transmission, terms.illuminance);
            transmittingBrdf(n.BRDF_Glazing, diffuseLobe, n.transmissionCompensate);
            break;
        }
    }

    // C. Light accumulation.
    OutParameter* diffuseIrradiance = OutputOf(irradiance, n.diffuseI);
    Connect(diffuseIrradiance, terms.brdf, n.radiance);
    Connect(dots, terms.brdf, n.NL_NV_NH_VH);
    // Only the opaque type has this second BRDF; for the others the light sum below receives null
    // in its place.
    if (terms.diffuseOnly) {
        Connect(diffuseIrradiance, terms.diffuseOnly, n.radiance);
        Connect(dots, terms.diffuseOnly, n.NL_NV_NH_VH);
    }
    AFragment* accumulator = MakeLightSum(terms.brdf, terms.diffuseOnly);

    // D. Gloss and environment.
    OutParameter* isotropic = OutputOf(MakeIsotropic());
    OutParameter* alpha = MakeAlpha(ndf, rough, isotropic);
    // Gloss comes from the surface roughness for every type; glazing's transmission roughness does
    // not enter it.
    AFragment* gloss = MakeGloss(ndf, alpha);
    AFragment* gloss2 = nullptr;
    OutParameter* environment = nullptr;
    switch (mType) {
        case Opaque:
            environment = CreateEnvironmentOpaque(terms.diffuse, terms.reflectance, albedo, nDotV, alpha);
            break;
        case Metal: environment = CreateEnvironmentMetal(terms.reflectance, albedo, nDotV, alpha); break;
        case Layered: {
            // The layered environment takes the bottom alpha alone. The top roughness still
            // reaches the top lobe and the first gloss, but not this term.
            OutParameter* bottomAlpha = MakeAlpha(terms.bottomNdf, terms.bottomRoughness, isotropic);
            environment = CreateEnvironmentLayered(terms.diffuse, terms.reflectance, terms.bottomReflectance,
                                                   albedo, nDotV, bottomAlpha, terms.fraction);
            gloss2 = MakeGloss(terms.bottomNdf, bottomAlpha);
            break;
        }
        case Transparent: {
            // One Fresnel output feeds both the opacity and the environment, which keeps what is
            // reflected consistent with what is let through.
            OutParameter* fresnel = CreateFR(terms.reflectance, nDotV, alpha);
            terms.opacity = Make(n.ComputeOpacity);
            Connect(fresnel, terms.opacity, n.envFL);
            Connect(terms.illuminance, terms.opacity, n.illuminance);
            environment =
                CreateEnvironmentTransparent(albedo, nDotV, fresnel, terms.illuminance, terms.absorption);
            break;
        }
        case Glazing: {
            OutParameter* roughness =
                CreatePassFloat(mTransmissionRoughness, n.GlazingTransmissionRoughness, uv);
            // Glazing has two alphas over one distribution: this one, from the transmission
            // roughness, drives the transmission Fresnel and the opacity, while `alpha`, from the
            // surface roughness, drives the reflected part of the environment.
            OutParameter* transmissionAlpha = MakeAlpha(ndf, roughness, isotropic);
            OutParameter* fresnel = CreateFR(terms.reflectance, nDotV, transmissionAlpha);
            terms.opacity = Make(n.MarvaneGlazingComputeOpaque);
            Connect(fresnel, terms.opacity, n.TransmissionFresnel);
            Connect(transmissionAlpha, terms.opacity, n.TransmissionAlpha);
            Connect(nDotV, terms.opacity, n.NdotV);
            Connect(terms.illuminance, terms.opacity, n.illuminance);
            environment = CreateEnvironmentGlazing(terms.reflectance, albedo, nDotV, alpha, fresnel,
                                                   terms.transmission, terms.illuminance);
            break;
        }
    }

    // E. Combining.
    AFragment* combiner = MakeCombiner(accumulator, environment);
    // Translucency, emission and cut-out each plug into the combiner only when in use; otherwise
    // their inputs stay unconnected. CreateKey tests the same flags, so a change of condition here
    // has to be made there too.
    if (mTranslucencyInUse) {
        AFragment* translucency = Make(n.Translucency);
        ConnectColorSource(mTranslucentWeight, InputOf(translucency, n.TranslucentWeight_value),
                           n.TranslucentWeight, uv);
        Connect(OutputOf(Make(n.Thickness)), translucency, n.thickness);
        Connect(OutputOf(translucency), combiner, n.translucency);
    }
    if (mEmissionInUse) {
        AFragment* emission = Make(n.Emission);
        ConnectColorSource(mEmissiveWeight, InputOf(emission, n.EmissiveWeight_value), n.EmissiveWeight, uv);
        Connect(OutputOf(emission), combiner, n.emission);
    }
    if (mCutoutInUse) {
        ConnectCutoutClip(SurfaceCutout(), combiner, uv);
    }
    // Made for every type, but its own opacity input is connected only for transparent and
    // glazing.
    AFragment* finalOpacity = Make(n.ComputeFinalOpacity);
    Connect(OutputOf(finalOpacity), combiner, n.opacity);
    if (terms.opacity) {
        Connect(OutputOf(terms.opacity), finalOpacity, n.opacity);
    }
    OutParameter* out = OutputOf(combiner);
    // The fragment that CreateTiling returned is still waiting for its value. Connecting it here
    // applies the anti-aliasing to the fully combined result, and the alpha test that follows sees
    // the anti-aliased output.
    if (tiling) {
        Connect(out, tiling, n.value);
        out = OutputOf(tiling);
    }
    out = WithAlphaTest(out, mAlphaTest);

    // F. The main graph.
    FragmentGraph* graph = WithLocalViewer(Wrapped(out, Suffixed(key, L"_Main")), key, n.Vw, n.VwLocal);

    // G. The slots, each with a reference of its own.
    slot(EMarvaneSlot::Shader) = graph;
    // The normals and glosses are held, while the graph above is stored as it was made. Held is
    // given null here whenever there is no bump map or no second gloss.
    slot(EMarvaneSlot::Normal) = Held(topNormal);
    // A layered material without a bottom bump map puts the same fragment in both normal slots, or
    // null in both when the top has no bump either.
    slot(EMarvaneSlot::Normal2) = mType == Layered ? Held(terms.bottomNormal) : nullptr;
    slot(EMarvaneSlot::Gloss) = Held(gloss);
    slot(EMarvaneSlot::Gloss2) = Held(gloss2);
    return true;
}

// Chains the overall transform, the tile map and the relocation, then branches off to the normal,
// the anti-aliasing and the texture coordinates. The returned fragment has its factor connected
// but not its `value` input, which the caller must connect.
AFragment* MarvaneMaterial::CreateTiling(AFragment*& baseNormal, OutParameter*& uv) const {
    const MarvaneNameTable& n = MarvaneNames();
    AFragment* overall = Make(n.TilingOverallTransf);
    AFragment* map = Make(n.TilingMap);
    Connect(OutputOf(overall), map, n.tilingUV);
    AFragment* relocate = Make(n.TilingSubMaterialRelocate);
    Connect(OutputOf(overall), relocate, n.tilingUV);
    Connect(OutputOf(map), relocate, n.tileInfo);
    OutParameter* relocated = OutputOf(relocate);
    if (mRoundCorner) {
        AFragment* distort = Make(n.TilingNormalDistort);
        Connect(OutputOf(baseNormal), distort, n.Nw);
        Connect(relocated, distort, n.tilingUV);
        AFragment* select = Make(n.faceForwardSelect);
        Connect(OutputOf(distort), select, n.otherNormal);
        Connect(OutputOf(baseNormal), select, n.Nw);
        // Reassigned only after both fragments above have read the old normal; doing it earlier
        // would connect the selection to itself.
        baseNormal = select;
    } else {
        AFragment* pass = Make(n.TilingNormalPassThrough);
        Connect(OutputOf(baseNormal), pass, n.Nw);
        Connect(OutputOf(map), pass, n.tileInfo);
        baseNormal = pass;
    }
    // The w component of the tile map's output serves as the anti-aliasing factor, while the
    // normal and randomness steps take the whole output as tile information.
    AFragment* w = Make(n.wOfFloat4);
    Connect(OutputOf(map), w, n.value);
    AFragment* antiAlias = Make(n.TilingAntiAlias);
    Connect(OutputOf(w), antiAlias, n.tilingAAFactor);
    AFragment* align = Make(n.TilingAlignTexture);
    Connect(relocated, align, n.tilingUV);
    OutParameter* u = OutputOf(align);
    // Randomness sits between alignment and rotation. Without it, the aligned coordinates go
    // straight to the rotation.
    if (mRandom) {
        AFragment* randomness = Make(n.TilingRandomness);
        Connect(OutputOf(map), randomness, n.tileInfo);
        Connect(u, randomness, n.tilingUV);
        u = OutputOf(randomness);
    }
    AFragment* rotation = Make(n.TilingTextureRotation);
    Connect(u, rotation, n.tilingUV);
    // Channels sample with the rotated coordinates, the last link of the chain, so a new
    // coordinate step has to go before this line to affect them.
    uv = OutputOf(rotation);
    return antiAlias;
}

OutParameter* MarvaneMaterial::CreateEnvironmentOpaque(OutParameter* diffuse, OutParameter* reflectance,
                                                       OutParameter* albedo, OutParameter* nDotV,
                                                       OutParameter* alpha) const {
    return MakeOpaqueEnvironment(diffuse, reflectance, albedo, nDotV, alpha);
}

OutParameter* MarvaneMaterial::CreateEnvironmentMetal(OutParameter* reflectance, OutParameter* albedo,
                                                      OutParameter* nDotV, OutParameter* alpha) const {
    const MarvaneNameTable& n = MarvaneNames();
    AFragment* environment = Make(n.Environment_Metal);
    Connect(CreateFR(reflectance, nDotV, alpha), environment, n.envFL);
    Connect(albedo, environment, n.albedo);
    // There is no diffuse part here, so only the specular switch is connected; the other
    // environments in these methods connect the irradiance switch as well.
    ConnectEnvironmentSwitches(environment, {n.SpecularEnv});
    return OutputOf(environment);
}

OutParameter* MarvaneMaterial::CreateEnvironmentLayered(OutParameter* diffuse, OutParameter* topReflectance,
                                                        OutParameter* bottomReflectance, OutParameter* albedo,
                                                        OutParameter* nDotV, OutParameter* bottomAlpha,
                                                        OutParameter* fraction) const {
    const MarvaneNameTable& n = MarvaneNames();
    AFragment* environment = Make(n.Environment_Layered);
    // The top Fresnel is taken without an alpha and the bottom one with it, so in this term
    // roughness affects the bottom layer alone.
    Connect(CreateF(topReflectance, nDotV), environment, n.layeredFL1);
    Connect(CreateFR(bottomReflectance, nDotV, bottomAlpha), environment, n.LayeredFL2);
    Connect(diffuse, environment, n.value);
    Connect(albedo, environment, n.albedo);
    Connect(fraction, environment, n.LayeredFraction_value);
    // Two specular switches are connected here, where the other types have one.
    ConnectEnvironmentSwitches(environment, {n.IrradianceEnv, n.SpecularEnv, n.SpecularEnv1});
    return OutputOf(environment);
}

OutParameter* MarvaneMaterial::CreateEnvironmentTransparent(OutParameter* albedo, OutParameter* nDotV,
                                                            OutParameter* transmissionFresnel,
                                                            OutParameter* illuminance,
                                                            OutParameter* absorption) const {
    const MarvaneNameTable& n = MarvaneNames();
    AFragment* environment = Make(n.Environment_Transparent);
    Connect(transmissionFresnel, environment, n.transFR);
    Connect(nDotV, environment, n.NdotV);
    Connect(albedo, environment, n.albedo);
    Connect(illuminance, environment, n.illuminance);
    // This environment has a colour input of its own, which must follow the same source as the
    // absorption pass-through in CreateGraphs. Each case binds it in the way its source needs: by
    // semantic, by vertex input name, or by a connection.
    InParameter* color = InputOf(environment, n.TransparentAbsorptionColor);
    switch (mAbsorptionColor.Source()) {
        case ColorSource::SourceExtra: color->Semantic(n.ExtraColorAndAlpha); break;
        case ColorSource::SourceVertex: color->Name(n.C_4F); break;
        case ColorSource::SourceFragment:
            FragmentGraph::Connect(OutputOf(mAbsorptionColor.Fragment()), color);
            break;
        case ColorSource::SourceMap:
            // The map that the pass-through samples.
            FragmentGraph::Connect(absorption, color);
            break;
        // The input keeps its name, which is also the name given to the pass-through's input, so
        // the literal remains a parameter under one name in both places.
        case ColorSource::SourceLiteral: break;
    }
    ConnectEnvironmentSwitches(environment, {n.IrradianceEnv, n.SpecularEnv});
    return OutputOf(environment);
}

OutParameter* MarvaneMaterial::CreateEnvironmentGlazing(OutParameter* reflectance, OutParameter* albedo,
                                                        OutParameter* nDotV, OutParameter* alpha,
                                                        OutParameter* transmissionFresnel,
                                                        OutParameter* transmission,
                                                        OutParameter* illuminance) const {
    const MarvaneNameTable& n = MarvaneNames();
    AFragment* environment = Make(n.Environment_Glazing);
    // This reflection Fresnel uses the surface alpha and is separate from `transmissionFresnel`,
    // which the caller built from the transmission roughness; swapping the two would exchange the
    // roughness of reflection and transmission.
    Connect(CreateFR(reflectance, nDotV, alpha), environment, n.envFL);
    Connect(albedo, environment, n.albedo);
    Connect(transmissionFresnel, environment, n.TransmissionFresnel);
    Connect(transmission, environment, n.TransmissionColor);
    Connect(illuminance, environment, n.illuminance);
    ConnectEnvironmentSwitches(environment, {n.IrradianceEnv, n.SpecularEnv});
    return OutputOf(environment);
}

} // namespace Vyr::Devices
