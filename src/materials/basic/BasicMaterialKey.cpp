// The specialisation key of a basic material instance: its own values, the draw context, the scheme and its
// lights, folded into the macros of one variant.

#include "effects/builtin/BuiltInProgram.h"
#include "materials/basic/BasicMaterialKeyLock.h"
#include "materials/basic/BasicMaterialMacros.h"
#include "vyr/draw/DrawContext.h"
#include "vyr/effects/EffectDrawContext.h"
#include "vyr/effects/ShaderMacros.h"
#include "vyr/effects/parameters/EnvironmentMaps.h"
#include "vyr/fragments/Fragment.h"
#include "vyr/fragments/GraphicScheme.h"
#include "vyr/lights/LightInstance.h"
#include "vyr/lights/LightSet.h"
#include "vyr/lights/VoxelConeTracingSetting.h"
#include "vyr/materials/BasicMaterialEffect.h"
#include "vyr/materials/ChannelWriters.h"
#include "vyr/states/DeviceState.h"
#include "vyr/system/VirtualDevice.h"
#include "vyr/system/caches/TextureCache.h"
#include "vyr/textures/Texture.h"
#include "vyr/textures/TextureInstance.h"

#include <algorithm>
#include <charconv>

namespace Vyr::Devices {

namespace {

using namespace BasicMaterial;
using Effect = BasicMaterialEffect;

// One pool serves all instances: KeyMutexOf picks a mutex by the instance's address, so two
// instances may have to wait for the same one.
const Threads::MutexPool<Threads::SpinMutex> sKeyMutexes;

// Both limits hold for the sum of the three kinds, not for each kind: LightPart stops counting at
// 8 lights in total, or at 32 when the caller asks for extra lights.
constexpr unsigned kCountedLights = 8;
constexpr unsigned kCountedExtraLights = 32;

void Define(SpecializationKey& key, Macro macro, bool defined = true) {
    key.Define(macro, defined);
}

/// The light-count macros of one kind: the single one, the multiple one and the counted one.
struct LightKind {
    // A variant uses either the counted macro, with the number in a definition, or one of the
    // other two. LightPart chooses by whether the caller passed a definition list.
    Macro single, multiple, counted;
};

// The rows follow the numbers that KindIndex returns, and the arrays of counts use the same
// positions. A row moved here alone would give one kind of light the macros of another.
constexpr LightKind kLightKinds[] = {
    {Macro::LIGHT_DIRECTIONAL_SINGLE, Macro::LIGHT_DIRECTIONAL_MULTIPLE, Macro::NUM_DIRECTIONAL_LIGHTS},
    {Macro::LIGHT_POINT_SINGLE, Macro::LIGHT_POINT_MULTIPLE, Macro::NUM_POINT_LIGHTS},
    {Macro::LIGHT_SPOT_SINGLE, Macro::LIGHT_SPOT_MULTIPLE, Macro::NUM_SPOT_LIGHTS},
};

/// The place of a light type among the counts; -1 for a type that is not counted.
int KindIndex(ELightType type) {
    switch (type) {
        case ELightType::Directional: return 0;
        case ELightType::Point: return 1;
        case ELightType::Spot: return 2;
        default: return -1;
    }
}

/// The lights that a variant shades with: a scene without any is lit by one directional light.
std::array<unsigned, 3> Shaded(std::array<unsigned, 3> counts) {
    // Only the all-zero case changes: {0, 0, 0} becomes {1, 0, 0}, whereas {0, 2, 0} stays as it
    // is and gains no directional light.
    if (counts == std::array<unsigned, 3>{0, 0, 0}) {
        counts[0] = 1;
    }
    return counts;
}

void AddCountDefinition(MacroDefinitionList& definitions, Macro macro, unsigned count) {
    // std::to_chars writes no terminating zero, so the length of the text comes from the returned
    // end pointer. Sixteen characters hold any 32-bit count, whose longest form has ten digits,
    // hence no test for an error.
    char digits[16];
    const auto end = std::to_chars(digits, digits + sizeof digits, count).ptr;
    definitions.AddDefinition(Bit(macro), KStringA(std::string_view(digits, end)));
}

bool IsLatitudeLongitude(const IBaseRaster* raster) {
    const auto* texture = InterfaceCast<const ASimpleTexture>(raster);
    return texture && texture->EnvMapType() == EEnvMapType::LatitudeLongitude;
}

bool HasLatitudeLongitudeLayout(const IBaseRaster* raster) {
    // Unlike IsLatitudeLongitude, which asks the texture for its type, this derives the layout
    // from the size and the texture type. It serves the environment texture, the other one the
    // radiance map.
    const auto* texture = InterfaceCast<const ASimpleTexture>(raster);
    return texture && TextureCache::GetEnvMapType(texture->Width(), texture->Height(),
                                                  texture->TextureType()) == EEnvMapType::LatitudeLongitude;
}

/// The shadow technique of the scheme's first activated light, by its shadower's fragment.
void DefineShadow(SpecializationKey& key, GraphicScheme& scheme) {
    static UString* const cascaded = Intern(L"shadowerCSM4");
    static UString* const filtered = Intern(L"shadowerPCF4");
    static UString* const exponential = Intern(L"shadowerExpVar4WrapDepth");
    const LightInstance* light = scheme.GetActivatedLight(0);
    const auto* shadower = light ? InterfaceCast<const ShadowMapShadower>(light->Shadower()) : nullptr;
    const AFragment* fragment = shadower ? shadower->ShaderFragment() : nullptr;
    // Names are compared as pointers, which works only because both sides are interned strings.
    // Without a light, a shadow map shadower or a fragment the name stays null and matches none of
    // the three.
    UString* const name = fragment ? fragment->Name() : nullptr;
    Define(key, Macro::CASCADED_SHADOW, name == cascaded);
    Define(key, Macro::SHADOW, name == filtered);
    Define(key, Macro::EXPONENTIAL_VARIANCE_SHADOW, name == exponential);
}

void DefineTransparency(SpecializationKey& key, EOITMode mode) {
    using enum EOITMode;
    // One mode may set several macros: WeightedProduct16Bit gives WEIGHTED_PRODUCT and
    // TARGET_16BIT, and DepthPeelingPeelSupportLayeredEffect gives DEPTH_PEELING_PEEL and
    // LAYERED_EFFECT. A mode that is not named here sets none.
    Define(key, Macro::WEIGHTED_AVERAGE, mode == WeightedAverage);
    Define(key, Macro::DEPTH_PEELING_INIT,
           mode == DepthPeelingInit || mode == DepthPeelingInitSupportLayeredEffect);
    Define(key, Macro::DEPTH_PEELING_PEEL,
           mode == DepthPeelingPeel || mode == DepthPeelingPeelSupportLayeredEffect);
    Define(key, Macro::LINKED_LIST_OIT, mode == LinkedList);
    Define(key, Macro::WEIGHTED_PRODUCT, mode == WeightedProduct || mode == WeightedProduct16Bit);
    Define(key, Macro::TARGET_16BIT, mode == WeightedProduct16Bit);
    Define(key, Macro::LAYERED_EFFECT,
           mode == DepthPeelingInitSupportLayeredEffect || mode == DepthPeelingPeelSupportLayeredEffect);
}

} // namespace

Threads::SpinMutex& KeyMutexOf(const void* instance) {
    return sKeyMutexes.MutexFor(instance);
}

// No definition list is passed, so the lights appear as single or multiple only: two and five
// point lights give the same light macros. An effect of another type becomes null and counts as
// one without extra lights.
SpecializationKey BasicMaterialEffectInstance::ComputeSpecializationKey(const ADrawContext* context) const {
    const auto* effect = InterfaceCast<const BasicMaterialEffect>(Effect());
    return ComputeSpecializationKey(context, effect, effect && effect->ExtraLights(), nullptr);
}

// Reads only the instance's own values, so its result can be kept until they change. A macro
// defined here must also be in kMaterialBits: the caller masks the stored key with those bits, and
// a macro absent there would vanish at the next call with unchanged values.
SpecializationKey BasicMaterialEffectInstance::MaterialPart(bool& raisesLevel) const {
    SpecializationKey key{.sources = PlainStages};
    Define(key, Macro::TINT, TintColor() != vec4<float>(1, 1, 1, 1));
    Define(key, Macro::SPECULAR, SpecularColor() != vec3<float>(0, 0, 0));
    const Effect::ColorSource diffuse = DiffuseColorSource();
    Define(key, Macro::DIFFUSE_VERTEX_COLORS, diffuse == Effect::ColorSourceVertex);
    Define(key, Macro::DIFFUSE_VERTEX_COLORS_ALPHA,
           diffuse == Effect::ColorSourceVertex && VertexColorAlphaFlag());
    Define(key, Macro::DIFFUSE_EXTRA_COLOR, diffuse == Effect::ColorSourceExtra);
    Define(key, Macro::AMBIENT_VERTEX_COLORS, AmbientColorSource() == Effect::ColorSourceVertex);
    // Inversion is a property of the texture, so it is asked for only when there is one.
    if (const TextureInstance* texture = BaseTexture()) {
        Define(key, Macro::BASE_TEXTURE);
        Define(key, Macro::BASE_TEXTURE_INVERT, texture->Invert());
    }
    Define(key, Macro::DECAL_TEXTURE_MODE, BaseTextureBlendMode() == Effect::TextureBlendDecal);
    Define(key, Macro::INSTANCED, InstancedFlag());
    Define(key, Macro::SIMPLE_INSTANCED_DRAW, UseSimpleInstancedDraw());
    Define(key, Macro::UV_CLIP, UVClipFlag());
    Define(key, Macro::DRAW_ORDER_Z, UseDrawOrderZ());

    const Effect::BezierPatchType patch = BezierPatchEnabled();
    bool tessellates = true;
    // PN triangles win over a Bezier patch when both are set, so the two never share a key. The
    // patch test relies on the enumerators from BezierPatchQuadratic to BezierPatchRationalCubic
    // being contiguous.
    if (PNTriangleEnabled()) {
        Define(key, Macro::PNTRIANGLES);
    } else if (patch >= Effect::BezierPatchQuadratic && patch <= Effect::BezierPatchRationalCubic) {
        Define(key, Macro::BEZIER);
        const bool cubic = patch == Effect::BezierPatchCubic || patch == Effect::BezierPatchRationalCubic;
        Define(key, cubic ? Macro::CUBICBEZIER : Macro::QUADRICBEZIER);
        Define(key, Macro::RATIONALPATCHES,
               patch == Effect::BezierPatchRationalQuadratic || patch == Effect::BezierPatchRationalCubic);
    } else {
        tessellates = false;
    }
    if (tessellates) {
        // A rational quadratic patch ends with BEZIER, QUADRICBEZIER, RATIONALPATCHES and
        // TESSELLATION, and with the stages 1 + 4 + 8 + 16 = 29.
        Define(key, Macro::TESSELLATION);
        key.sources = TessellationStages;
        // Stream-out gets its macro only together with tessellation. It takes the pixel stage
        // away, which turns the stages from 29 into 25.
        if (StreamOutEnabled()) {
            Define(key, Macro::STREAMOUT);
            key.sources = StreamOutStages;
        }
    }
    // Reported beside the key because the macros cannot tell it: stream-out without tessellation
    // raises the level yet defines nothing, and so does a patch that PN triangles override.
    raisesLevel = StreamOutEnabled() || patch != Effect::BezierPatchNone;
    return key;
}

// Runs under the lock that ComputeSpecializationKey holds, since it reads and writes mKeyState.
// The result is true when the stored light bits were reused and false when they were worked out
// afresh; many-light drawing always takes the second way.
bool BasicMaterialEffectInstance::LightPart(ADrawContext& context, const BasicMaterialEffect* effect,
                                            bool extraLights, MacroDefinitionList* definitions,
                                            SpecializationKey& key) const {
    GraphicScheme& scheme = context.ActiveGraphicScheme();
    const IEffectDrawContext& view = EffectView(context);
    KeyState& state = mKeyState;
    const bool hasPlanes = view.ClippingPlanes() != nullptr;
    // These are the cheap conditions for reusing the stored light bits. The counts belong to the
    // test too, but are compared further down, once they have been gathered.
    const bool cacheIsValid = state.sceneStamp == context.VirtualDevice().SceneStamp() &&
                              hasPlanes == SpecializationKey{state.key.macros}.Defines(Macro::CLIPPING) &&
                              scheme.ActivateLightSet() == state.lightSet &&
                              scheme.ReceiveShadow() == (state.receiveShadow != 0);

    const bool manyLights = scheme.ManyLightEnable() && effect && effect->DrawsManyLights();
    if (scheme.ManyLightEnable() && !manyLights && effect) {
        effect->WarnOfFewerLights();
    }
    LightCounts counts = {0, 0, 0};
    if (manyLights) {
        Define(key, Macro::MANY_LIGHT);
    } else {
        scheme.GetSortedInstanceTable();
        const unsigned limit = extraLights ? kCountedExtraLights : kCountedLights;
        const int activated = scheme.ActivatedLightCount();
        // A light that the material draws: the scheme's other lights are not its to warn of.
        const auto drawn = [&scheme](int i) {
            const LightInstance* light = scheme.GetActivatedLight(i);
            return light && !light->LightProperties().IsDegenerate()
                       ? KindIndex(light->LightProperties().Type())
                       : -1;
        };
        int i = 0;
        // Lights that are missing, degenerate or of an uncounted type take no place in the limit.
        // With ten usable point lights and the limit of 8, the loop stops at i = 8 with {0, 8, 0},
        // and the next loop finds light 8 and warns. With exactly eight lights nothing is left to
        // look at.
        for (; i < activated && counts[0] + counts[1] + counts[2] < limit; ++i) {
            if (const int kind = drawn(i); kind >= 0) {
                ++counts[static_cast<std::size_t>(kind)];
            }
        }
        for (; i < activated; ++i) {
            if (drawn(i) >= 0) {
                scheme.WarnOfDroppedLights();
                break;
            }
        }
        if (cacheIsValid && counts == state.lightCounts) {
            // Shadow and clipping macros are among these bits, so the steps below can be skipped
            // as a whole.
            key.macros |= state.key.macros & kLightBits;
            return true;
        }
    }

    if (scheme.ReceiveShadow() && hasShadowLight(scheme)) {
        DefineShadow(key, scheme);
    }
    state.receiveShadow = scheme.ReceiveShadow() ? 1 : 0;
    Define(key, Macro::CLIPPING, HasEnabledClipPlane(&context));
    if (!manyLights) {
        state.lightSet = scheme.ActivateLightSet();
        // The counts are kept as counted, so that a scene without lights finds its key again.
        state.lightCounts = counts;
        counts = Shaded(counts);
        for (std::size_t kind = 0; kind < counts.size(); ++kind) {
            if (counts[kind] == 0) {
                continue;
            }
            // Only the macro is set here. Its number is added by the caller, which reads the
            // counts back from the state.
            if (definitions) {
                Define(key, kLightKinds[kind].counted);
            } else {
                Define(key, counts[kind] == 1 ? kLightKinds[kind].single : kLightKinds[kind].multiple);
            }
        }
    }
    return false;
}

SpecializationKey BasicMaterialEffectInstance::ComputeSpecializationKey(
    const ADrawContext* constContext, const BasicMaterialEffect* effect, bool extraLights,
    MacroDefinitionList* definitions) const {
    // Held to the end, because the material part, the light part and the final store all use the
    // same mKeyState.
    const Threads::Lock lock(KeyMutexOf(*this));
    KeyState& state = mKeyState;

    // The material part: computed afresh only while the values have changes that no variant has seen.
    SpecializationKey key{.sources = PlainStages};
    bool raisesLevel = false;
    if (Values().IsDirty()) {
        key = MaterialPart(raisesLevel);
        state.raisesLevel = raisesLevel;
    } else {
        // The mask drops whatever an earlier context or its lights left in the stored key; those
        // macros are decided anew below. The stages are rebuilt from the remaining macros, so a
        // geometry stage added for point sprites is not carried over.
        key.macros = state.key.macros & kMaterialBits;
        const SpecializationKey stored{state.key.macros};
        const bool tessellates = stored.Defines(Macro::TESSELLATION);
        key.sources = tessellates ? TessellationStages : PlainStages;
        if (stored.Defines(Macro::STREAMOUT)) {
            key.sources = tessellates ? StreamOutStages : VertexStage;
        }
        raisesLevel = state.raisesLevel;
    }
    EFeatureLevel level = raisesLevel ? EFeatureLevel::Level5_0 : EFeatureLevel::Level2_0;

    // Only what a draw context says is left to the context. Without one the key serves to ask for formats.
    auto* context = const_cast<ADrawContext*>(constContext);
    if (!context) {
        // With the light set cleared, a later context whose light set is not null fails
        // LightPart's test for reuse. The single directional light matches what Shaded gives for
        // an empty scene.
        state.receiveShadow = 0;
        state.lightCounts = {0, 0, 0};
        state.lightSet = nullptr;
        if (definitions) {
            Define(key, Macro::NUM_DIRECTIONAL_LIGHTS);
            AddCountDefinition(*definitions, Macro::NUM_DIRECTIONAL_LIGHTS, 1);
        } else {
            Define(key, Macro::LIGHT_DIRECTIONAL_SINGLE);
        }
    } else {
        const IEffectDrawContext& view = EffectView(*context);
        GraphicScheme& scheme = context->ActiveGraphicScheme();
        // Needs the material part to be in the key already, as the specular macro decides whether
        // reflection matters.
        if (key.Defines(Macro::SPECULAR) && ReflectionBlend() > 0) {
            if (UseIBLFlag()) {
                // With image-based lighting on but no radiance map found, there is no reflection
                // at all: the environment texture is not tried instead.
                if (const TextureInstance* map = FindIBLMap(scheme, EEnvironmentMap::Radiance)) {
                    Define(key, Macro::REFLECTION);
                    Define(key, Macro::USE_IBL);
                    Define(key, Macro::LATLONG_ENVMAP, IsLatitudeLongitude(map->TheTexture()));
                }
            } else if (const TextureInstance* environment = EnvironmentTexture()) {
                Define(key, Macro::REFLECTION);
                Define(key, Macro::LATLONG_ENVMAP, HasLatitudeLongitudeLayout(environment->TheTexture()));
            }
        }
        Define(key, Macro::LOCAL_VIEWER, view.LocalViewerEnabled());
        Define(key, Macro::FLIP_BACKFACING_NORMALS, view.FlipBackFacingNormals());
        Define(key, Macro::DEPTH_PRIORITY, view.DepthPriority() != 0);
        Define(key, Macro::ALPHA_TEST, view.AlphaTestEnabled());
        if (const ARasterizerState* rasterizer = BoundRasterizerState(context)) {
            Define(key, Macro::NO_COLOR_INTERPOLATION, !rasterizer->ColorInterpolationEnable());
            // Any size other than exactly 1 adds the geometry stage, so the plain stages 5 become
            // 7.
            if (rasterizer->PointSize() != 1.0f) {
                Define(key, Macro::POINT_SPRITE);
                key.sources |= GeometryStage;
            }
        }
        Define(key, Macro::CUTOUT, CutoutOpacity() > 0);
        DefineTransparency(key, scheme.OITMode());

        // The level is only ever raised from here on, so a demand of the material is not lost to a
        // smaller one of the scheme.
        level = std::max(level, Vyr::Utilities::OITRequiredFeatureLevel(scheme));
        if (const VoxelConeTracingSetting* tracing = scheme.VoxelConeTracing()) {
            const EVoxelConeTracingMode mode = tracing->Mode();
            if (mode == EVoxelConeTracingMode::Voxelization || mode == EVoxelConeTracingMode::ConeTracing) {
                level = std::max(level, EFeatureLevel::Level5_0);
            }
            Define(key, Macro::VCT_VOXELIZATION, mode == EVoxelConeTracingMode::Voxelization);
            Define(key, Macro::VCT_CONETRACING, mode == EVoxelConeTracingMode::ConeTracing);
            Define(key, Macro::VCT_CONETRACING_G_PASS, mode == EVoxelConeTracingMode::ConeTracingGPass);
        }
        Define(key, Macro::OUTPUT_SSAO_TARGETS, scheme.SSAOTargets());

        LightPart(*context, effect, extraLights, definitions, key);
        // The counts in the state are current whether LightPart reused its bits or not. Many-light
        // drawing leaves older counts there and is therefore left out. Counts of {0, 3, 1} add
        // NUM_POINT_LIGHTS as 3 and NUM_SPOT_LIGHTS as 1.
        if (definitions && !key.Defines(Macro::MANY_LIGHT)) {
            const LightCounts counts = Shaded(state.lightCounts);
            for (std::size_t kind = 0; kind < counts.size(); ++kind) {
                if (counts[kind] != 0) {
                    AddCountDefinition(*definitions, kLightKinds[kind].counted, counts[kind]);
                }
            }
        }
        // Stored only after LightPart, which compares the former stamp; stored earlier, that
        // comparison would always succeed.
        state.sceneStamp = context->VirtualDevice().SceneStamp();
    }
    const_cast<BasicMaterialEffectInstance*>(this)->RequiredFeatureLevel(level);

    // Follows the argument rather than the effect, and applies with and without a context.
    Define(key, Macro::EXTRA_LIGHTS, extraLights);
    if (key != state.key) {
        state.key = key;
    }
    return key;
}

} // namespace Vyr::Devices
