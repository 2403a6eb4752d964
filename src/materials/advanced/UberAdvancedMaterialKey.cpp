// The specialisation key of the uber material: which macros of its program a draw defines.

#include "vyr/draw/DrawContext.h"
#include "vyr/effects/parameters/EnvironmentMaps.h"
#include "vyr/fragments/Fragment.h"
#include "vyr/fragments/GraphicScheme.h"
#include "vyr/lights/LightInstance.h"
#include "vyr/lights/VoxelConeTracingSetting.h"
#include "vyr/materials/ChannelWriters.h"
#include "vyr/materials/UberAdvancedMaterialEffect.h"
#include "vyr/objects/ObjModel.h"
#include "vyr/system/DeviceCaps.h"
#include "vyr/system/VirtualDevice.h"
#include "vyr/textures/Texture.h"
#include "vyr/textures/TextureInstance.h"

namespace Vyr::Devices {

namespace {

/// The bits of the key, by the macros of the program.
enum Bit : int {
    // The enumerators count up from 0 and each value is a bit position, so this one is bit 0 and
    // CUTOUT_OPACITY_VERTEX_ALPHA is bit 59, which still fits a signed 64-bit key. The two cleared
    // masks below are plain numbers built on these positions: inserting or moving an entry shifts
    // the later bits and makes the masks clear the wrong macros.
    DIFFUSE_COLOR_MAP,
    DIFFUSE_COLOR_VERTEX,
    DIFFUSE_COLOR_EXTRA,
    BUMPMAP,
    BUMP_IS_NORMAL,
    BUMP_AMOUNT_MAP,
    BUMPMAP2,
    BUMP2_IS_NORMAL,
    BUMP_AMOUNT2_MAP,
    FACE_FORWARD,
    BUMP_EXCLUDE_DIFFUSE,
    COMPUTE_ROUGHNESS,
    COMPUTE_SPECULAR,
    PHONG_SPECULAR,
    COMPUTE_ANISO,
    DIFFUSE_LEVEL_MAP,
    CUSTOM_REFLECTIVITY,
    F0_MAP,
    F1_MAP,
    TRANSPARENCY_COLOR_MAP,
    TRANSPARENCY_LEVEL_MAP,
    TRANSPARENCY_COLOR2_MAP,
    TRANSPARENCY_LEVEL2_MAP,
    TRANSPARENCY_COLOR_VERTEX,
    TRANSPARENCY_COLOR_EXTRA,
    UBER_SHADOW,
    CUTOUT_OPACITY_MAP,
    TINT_COLOR,
    ALPHA_TEST,
    UVCLIP,
    IBL_IRRADIANCE_LATLONG,
    IBL_IRRADIANCE_CUBE,
    IBL_GLOSS,
    IBL_RADIANCE_LATLONG,
    IBL_RADIANCE_CUBE,
    SPECULAR_COLOR_MAP,
    SPECULAR_LEVEL_MAP,
    SPECULAR_GLOSSINESS_MAP,
    DISCRETE_LIGHT,
    MULTIPLE_LIGHT,
    DIFFUSE_COLOR2_MAP,
    DIFFUSE_AS_TRANSPARENT,
    LERP_FACTOR_MAP,
    SPECULAR_LEVEL2_MAP,
    F02_MAP,
    INSTANCED,
    CLIPPING,
    CUTOUT_OPACITY,
    WEIGHTED_AVERAGE,
    WEIGHTED_PRODUCT,
    TARGET_16BIT,
    VCT_VOXELIZATION,
    VCT_CONETRACING,
    EARLY_DEPTH_TEST,
    MANY_LIGHT,
    SHARP_SHADOW,
    CASCADED_SHADOW,
    EXPONENTIAL_VARIANCE_SHADOW,
    VCT_CONETRACING_G_PASS,
    CUTOUT_OPACITY_VERTEX_ALPHA,
};

// The one is widened to 64 bits before the shift, because positions from 31 up do not fit an int.
// CLIPPING, for example, is bit 46.
constexpr std::int64_t B(Bit bit) {
    return std::int64_t{1} << bit;
}

/// What voxelization leaves out, and what the cone-tracing passes leave out.
constexpr std::int64_t kVoxelizationCleared = 0x2758fff1ff7df8;
// Bits 14 and 46, which are COMPUTE_ANISO and CLIPPING. The mask must follow if either changes its
// place in Bit.
constexpr std::int64_t kConeTracingCleared = 0x400000004000;

/// The light walk stops after so many counted lights.
constexpr int kCountedLights = 8;

bool IsMap(const ColorSource& source) {
    return source.Source() == ColorSource::SourceMap;
}
bool IsMap(const FloatSource& source) {
    return source.Source() == FloatSource::SourceMap;
}

/// A cube by its environment-map type, or by its texture type when that is unknown.
bool IsCube(const TextureInstance* map) {
    // A null map and a texture that is not an ASimpleTexture both answer false, so SchemeBits
    // gives such a map the LATLONG macro.
    const auto* texture = map ? InterfaceCast<ASimpleTexture>(map->TheTexture()) : nullptr;
    if (!texture) {
        return false;
    }
    return texture->EnvMapType() == EEnvMapType::Cube ||
           (texture->EnvMapType() == EEnvMapType::Unknown && texture->TextureType() == ETextureType::Cube);
}

// A scheme without a cone-tracing setting counts as None, so callers need no null test of their
// own.
EVoxelConeTracingMode ConeTracingMode(const GraphicScheme& scheme) {
    const VoxelConeTracingSetting* setting = scheme.VoxelConeTracing();
    return setting ? setting->Mode() : EVoxelConeTracingMode::None;
}

// Only the first activated light decides the technique. No light, no shadow-map shadower, no
// fragment or a name outside the three below all give 0, so at most one technique bit is ever
// returned.
std::int64_t ShadowTechniqueBits(GraphicScheme& scheme) {
    LightInstance* first = scheme.ActivatedLightCount() > 0 ? scheme.GetActivatedLight(0) : nullptr;
    const auto* shadower = first ? InterfaceCast<ShadowMapShadower>(first->Shadower()) : nullptr;
    const AFragment* fragment = shadower ? shadower->ShaderFragment() : nullptr;
    if (!fragment) {
        return 0;
    }
    const UString* name = fragment->InternalName();
    return name == VYR_NAME(L"shadowerCSM4")               ? B(CASCADED_SHADOW)
           : name == VYR_NAME(L"shadowerPCF4")             ? B(SHARP_SHADOW)
           : name == VYR_NAME(L"shadowerExpVar4WrapDepth") ? B(EXPONENTIAL_VARIANCE_SHADOW)
                                                           : 0;
}

} // namespace

// Refreshes the mutable mFlags from the current parameter values. MaterialBits and SchemeBits read
// these flags instead of testing the parameters again, so this has to run before them whenever
// values have changed.
void UberAdvancedMaterialEffectInstance::UpdateComputeFlags() const {
    const FloatSource specularLevel = SpecularLevel();
    // Diffuse and specular are set first because the anisotropic and bump flags below read them.
    // As diffuse is always on, the first bump map depends only on its map, its amount and
    // IgnoreNormals.
    mFlags.diffuse = true;
    mFlags.diffuseRoughness = DiffuseRoughness() > 0.0f;
    mFlags.specular = specularLevel.HasNonZeroValue();
    // NaN counts as not 1.
    mFlags.anisotropic = mFlags.specular && !(Anisotropy() == 1.0f) && HighlightType() == Ward;
    mFlags.transparency = TransparencyLevel().IsGreaterThanValue(0.0f);
    mFlags.bump = (mFlags.diffuse || mFlags.specular) && BumpMap() && BumpAmount().HasNonZeroValue() &&
                  !IgnoreNormals();
    // A second bump map that excludes diffuse is of use only to the highlight, so without specular
    // it is switched off entirely.
    mFlags.secondBump = ((mFlags.diffuse && !BumpExcludesDiffuse()) || mFlags.specular) && BumpMap2() &&
                        BumpAmount2().HasNonZeroValue() && !IgnoreNormals();
    // A cutout from a map or vertex colour always counts, as its values are not known here. A
    // literal counts only below 1: 0.5 turns the flag on, 1.0 leaves it off.
    const FloatSource cutout = CutoutOpacity();
    mFlags.cutout = cutout.Source() != FloatSource::SourceLiteral || cutout.Literal() < 1.0f;
    const vec4<float>& tint = TintColor();
    // White with full alpha leaves the colour as it is, so the tint is compiled in only when some
    // component is below 1.
    mFlags.tint = tint.x < 1.0f || tint.y < 1.0f || tint.z < 1.0f || tint.w < 1.0f;
}

// Collects the bits that depend on the material's own values and not on a draw, which is why
// ComputeSpecializationKey can keep the result in mMaterialPart between draws. It trusts mFlags to
// be current.
std::int64_t UberAdvancedMaterialEffectInstance::MaterialBits() const {
    const ComputeFlags& f = mFlags;
    std::int64_t key = 0;
    // Only ever adds bits, so the order of the calls below does not matter.
    const auto define = [&key](Bit bit, bool defined) { key |= defined ? B(bit) : 0; };

    const ColorSource diffuse = DiffuseColor();
    define(DIFFUSE_COLOR_MAP, IsMap(diffuse));
    define(DIFFUSE_COLOR_VERTEX, diffuse.Source() == ColorSource::SourceVertex);
    define(DIFFUSE_COLOR_EXTRA, diffuse.Source() == ColorSource::SourceExtra);
    // The detail bits of a bump map hang on its flag, so a map that is set but has a zero amount
    // adds nothing to the key and creates no extra program variant.
    define(BUMPMAP, f.bump);
    define(BUMP_IS_NORMAL, f.bump && BumpMapIsNormal());
    define(BUMP_AMOUNT_MAP, f.bump && IsMap(BumpAmount()));
    define(BUMPMAP2, f.secondBump);
    define(BUMP2_IS_NORMAL, f.secondBump && BumpMapIsNormal2());
    define(BUMP_AMOUNT2_MAP, f.secondBump && IsMap(BumpAmount2()));
    define(FACE_FORWARD, !IgnoreNormals());
    define(BUMP_EXCLUDE_DIFFUSE, f.secondBump && BumpExcludesDiffuse());
    define(COMPUTE_ROUGHNESS, f.diffuseRoughness);
    define(COMPUTE_SPECULAR, f.specular);
    define(PHONG_SPECULAR, HighlightType() == BlinnPhong);
    define(COMPUTE_ANISO, f.anisotropic);
    define(DIFFUSE_LEVEL_MAP, IsMap(DiffuseLevel()));
    // The reflectivity maps, F02_MAP included, count only with both specular and custom
    // reflectivity on.
    const bool custom = f.specular && CustomReflectivity();
    define(CUSTOM_REFLECTIVITY, custom);
    define(F0_MAP, custom && IsMap(CustomReflectivityAtNormalAngle()));
    define(F1_MAP, custom && IsMap(CustomReflectivityAtGrazingAngle()));
    const ColorSource transparency = TransparencyColor();
    define(TRANSPARENCY_COLOR_MAP, f.transparency && IsMap(transparency));
    define(TRANSPARENCY_LEVEL_MAP, f.transparency && IsMap(TransparencyLevel()));
    // A second value takes part only when its channel has a blend method, so a leftover second map
    // under NoBlend does not change the key.
    define(TRANSPARENCY_COLOR2_MAP,
           f.transparency && TransparencyColorBlendMethod() != NoBlend && IsMap(TransparencyColor2()));
    define(TRANSPARENCY_LEVEL2_MAP,
           f.transparency && TransparencyLevelBlendMethod() != NoBlend && IsMap(TransparencyLevel2()));
    define(TRANSPARENCY_COLOR_VERTEX, f.transparency && transparency.Source() == ColorSource::SourceVertex);
    define(TRANSPARENCY_COLOR_EXTRA, f.transparency && transparency.Source() == ColorSource::SourceExtra);
    const FloatSource cutout = CutoutOpacity();
    define(CUTOUT_OPACITY_MAP, f.cutout && IsMap(cutout));
    define(TINT_COLOR, f.tint);
    define(UVCLIP, UVClipFlag());
    define(SPECULAR_COLOR_MAP, f.specular && IsMap(SpecularColor()));
    define(SPECULAR_LEVEL_MAP, f.specular && IsMap(SpecularLevel()));
    define(SPECULAR_GLOSSINESS_MAP, f.specular && IsMap(SpecularGlossiness()));
    define(DIFFUSE_COLOR2_MAP, IsMap(DiffuseColor2()));
    define(DIFFUSE_AS_TRANSPARENT, UseDiffuseAsTransparent());
    define(LERP_FACTOR_MAP, IsMap(LerpFactor()));
    define(SPECULAR_LEVEL2_MAP,
           f.specular && SpecularLevelBlendMethod() != NoBlend && IsMap(SpecularLevel2()));
    define(F02_MAP, custom && ReflectivityAtNormalAngleBlendMethod() != NoBlend &&
                        IsMap(CustomReflectivityAtNormalAngle2()));
    define(INSTANCED, InstancedFlag());
    define(CUTOUT_OPACITY, f.cutout);
    define(CUTOUT_OPACITY_VERTEX_ALPHA, f.cutout && cutout.Source() == FloatSource::SourceVertex);
    return key;
}

// Collects the bits that come from the scheme's environment maps, lights and cone-tracing mode.
// The result also depends on mFlags.specular and ReflectEnvironment, so the caller has to rebuild
// it when either changes.
std::int64_t UberAdvancedMaterialEffectInstance::SchemeBits(GraphicScheme& scheme, bool coneTracing) const {
    std::int64_t key = 0;
    if (const TextureInstance* irradiance = FindIBLMap(scheme, EEnvironmentMap::Irradiance)) {
        key |= IsCube(irradiance) ? B(IBL_IRRADIANCE_CUBE) : B(IBL_IRRADIANCE_LATLONG);
    }
    if (mFlags.specular && ReflectEnvironment()) {
        if (const TextureInstance* radiance = FindIBLMap(scheme, EEnvironmentMap::Radiance)) {
            key |= IsCube(radiance) ? B(IBL_RADIANCE_CUBE) : B(IBL_RADIANCE_LATLONG);
        }
        // Gloss is looked up independently of radiance, so either bit can be set without the
        // other.
        if (FindIBLMap(scheme, EEnvironmentMap::Glossy)) {
            key |= B(IBL_GLOSS);
        }
    }
    // With many-light on, the per-light bits are not set at all: no UBER_SHADOW, DISCRETE_LIGHT or
    // MULTIPLE_LIGHT.
    if (scheme.ManyLightEnable()) {
        key |= B(MANY_LIGHT);
    } else {
        bool shadowed = false;
        int counted = 0;
        // Null, degenerate and other kinds of light do not use up the limit. Once the eighth light
        // is counted the walk ends, and a shadower on a later light goes unseen.
        for (int i = 0, n = scheme.ActivatedLightCount(); i < n && counted < kCountedLights; ++i) {
            LightInstance* light = scheme.GetActivatedLight(i);
            if (!light) {
                continue;
            }
            // Recorded before the type and degeneracy tests, so a light that is not counted can
            // still turn shadows on.
            shadowed |= light->Shadower() != nullptr;
            const BasicLightProperties& properties = light->LightProperties();
            const ELightType type = properties.Type();
            if (!properties.IsDegenerate() &&
                (type == ELightType::Point || type == ELightType::Spot || type == ELightType::Directional)) {
                ++counted;
            }
        }
        // Under cone tracing the generic shadow bit is withheld; ComputeSpecializationKey adds a
        // technique bit there instead.
        key |= shadowed && !coneTracing ? B(UBER_SHADOW) : 0;
        key |= counted >= 1 ? B(DISCRETE_LIGHT) : 0;
        // One counted light sets DISCRETE_LIGHT alone; two or more set both bits.
        key |= counted > 1 ? B(MULTIPLE_LIGHT) : 0;
    }
    switch (ConeTracingMode(scheme)) {
        case EVoxelConeTracingMode::None: break;
        default: {
            const int mode = static_cast<int>(ConeTracingMode(scheme));
            key |= mode == 1   ? B(VCT_VOXELIZATION)
                   : mode == 2 ? B(VCT_CONETRACING)
                   : mode == 3 ? B(VCT_CONETRACING_G_PASS)
                               : 0;
        }
    }
    return key;
}

// Joins the cached material part, the cached scheme part and the bits that are worked out on each
// call, then strips what the cone-tracing passes do not use. It also hands the instance the
// feature level the draw needs.
std::int64_t UberAdvancedMaterialEffectInstance::ComputeSpecializationKey(const ADrawContext* context) const {
    bool flagsFresh = false;
    if (Values().IsDirty()) {
        UpdateComputeFlags();
        mMaterialPart = MaterialBits();
        flagsFresh = true;
    }
    // Without a context only the material bits are returned; no mask is applied and the required
    // feature level is left alone.
    if (!context) {
        return mMaterialPart;
    }
    std::int64_t key = mMaterialPart;
    const ADrawContext& drawContext = *context;
    GraphicScheme& scheme = drawContext.ActiveGraphicScheme();
    const int mode = static_cast<int>(ConeTracingMode(scheme));
    const bool coneTracing = mode != 0;

    // The material and the context must both enable the test. The Always function rejects no
    // fragment, so it needs no macro.
    if (AlphaTestEnabled() && context->AlphaTestEnabled() &&
        context->AlphaTestFunction() != ECompare::Always) {
        key |= B(ALPHA_TEST);
    }

    // The scheme part also depends on the specular flag and on reflecting the environment.
    const bool reflect = ReflectEnvironment();
    // Whatever else SchemeBits reads, such as lights, maps and the cone-tracing mode, is picked up
    // only through a change of CompositeKey.
    if (scheme.CompositeKey() != mSchemeKey || mFlags.specular != mSchemeSpecular ||
        reflect != mSchemeReflect) {
        // The flags are computed at most once per call; flagsFresh tells whether the dirty branch
        // above has already done it.
        if (!flagsFresh) {
            UpdateComputeFlags();
        }
        mSchemePart = SchemeBits(scheme, coneTracing);
        mSchemeKey = scheme.CompositeKey();
        // Taken from mFlags after the refresh, so the remembered value is the one SchemeBits
        // worked with.
        mSchemeSpecular = mFlags.specular;
        mSchemeReflect = reflect;
    }
    key |= mSchemePart;

    // Worked out on every call and kept out of mSchemePart.
    if (scheme.ReceiveShadow() && coneTracing && hasShadowLight(scheme)) {
        key |= ShadowTechniqueBits(scheme);
    }
    switch (static_cast<int>(scheme.OITMode())) {
        case 0: break;
        case 1: key |= B(WEIGHTED_AVERAGE); break;
        case 7: key |= B(WEIGHTED_PRODUCT); break;
        case 8: key |= B(WEIGHTED_PRODUCT) | B(TARGET_16BIT); break;
        // An unlisted mode only warns; the key is still returned, without any OIT bit.
        default:
            ObjModel::Warning(L"Unsupported OIT mode in UberAdvancedEffect", nullptr, nullptr, nullptr, 0);
    }
    if (context->ClippingPlanes()) {
        key |= B(CLIPPING);
    }
    const bool early = drawContext.HasVirtualDevice() &&
                       drawContext.VirtualDevice().Caps()->SupportsFeatureLevel() >= EFeatureLevel::Level5_0;
    // All three passes set this bit, but the voxelization mask below contains it, so it survives
    // only for the two cone-tracing passes.
    if (early && (key & (B(VCT_VOXELIZATION) | B(VCT_CONETRACING) | B(VCT_CONETRACING_G_PASS)))) {
        key |= B(EARLY_DEPTH_TEST);
    }

    // The level starts at 2_0 or at what the OIT mode needs, whichever is higher. Modes 1 and 2
    // raise it to at least 5_0; mode 3 does not.
    EFeatureLevel level = std::max(EFeatureLevel::Level2_0, Utilities::OITRequiredFeatureLevel(scheme));
    if (mode == 1 || mode == 2) {
        level = std::max(level, EFeatureLevel::Level5_0);
    }
    // Computing the key is a const operation, but the level is set on the instance, hence the
    // cast.
    const_cast<UberAdvancedMaterialEffectInstance*>(this)->RequiredFeatureLevel(level);

    // The masks must come last, after every bit has been added. Clipping planes in mode 2, for
    // example, set bit 46 above and lose it here; a bit added after this point would escape the
    // mask.
    if (key & B(VCT_VOXELIZATION)) {
        key &= ~kVoxelizationCleared;
    }
    if (key & (B(VCT_CONETRACING) | B(VCT_CONETRACING_G_PASS))) {
        key &= ~kConeTracingCleared;
    }
    return key;
}

} // namespace Vyr::Devices
