// Five balls on a wooden floor, one for each way of shading a surface: a basic material, an advanced one,
// and three metals, polished, rough and brushed, on Marvane's procedural wood. A spot light from behind at
// the left casts their shadows across the floor, softened by the library's filter; a dim light from the
// camera's side fills the shadows in, and a downlight whose IES profile narrows its beam throws a warm pool
// on the floor at the front right.
//
// The file reads from the top down: the lights, the shadow, the materials, and the scene that draws them.

#include "common/Canvas.h"
#include "common/Shapes.h"
#include "vyr/draw/DrawContext.h"
#include "vyr/draw/DrawManager.h"
#include "vyr/draw/RenderCamera.h"
#include "vyr/draw/RenderItem.h"
#include "vyr/effects/builtin/DepthMapEffect.h"
#include "vyr/fragments/GraphicScheme.h"
#include "vyr/lights/LightInstance.h"
#include "vyr/lights/LightingMode.h"
#include "vyr/lights/PhotometricLight.h"
#include "vyr/materials/AdvancedMaterial.h"
#include "vyr/materials/BasicMaterialEffect.h"
#include "vyr/materials/MarvaneMaterial.h"
#include "vyr/materials/MarvaneWoodMaterial.h"
#include "vyr/materials/MaterialSources.h"
#include "vyr/objects/UString.h"
#include "vyr/states/StateCaches.h"
#include "vyr/system/Sys.h"
#include "vyr/system/VirtualDevice.h"
#include "vyr/system/caches/CacheAccess.h"
#include "vyr/system/caches/CacheManager.h"
#include "vyr/system/caches/EffectCache.h"
#include "vyr/textures/Target.h"
#include "vyr/textures/TextureInstance.h"

#include <array>

namespace Vyr::Examples::LitScene {

using namespace Devices;

constexpr int kWidth = 960;
constexpr int kHeight = 440;

// ---- Where things are ----------------------------------------------------------------------------------

/// The camera looks from kEye at kTarget, with a vertical field of view of kFov (radians).
constexpr vec3<float> kEye{0, 3.1f, -3.6f}, kTarget{0, 0, 0.45f};
constexpr float kFov = 0.62f;

/// The balls stand on the floor (y = 0) in a row along x: basic, advanced, polished, rough and brushed metal.
constexpr int kBalls = 5;
// Only the picture test of this example reads the names.
[[maybe_unused]] constexpr const char* kBallNames[kBalls] = {"basic", "advanced", "polished metal",
                                                             "rough metal", "brushed metal"};
constexpr float kBallRadius = 0.36f;
constexpr float kBallX[kBalls] = {-1.8f, -0.9f, 0, 0.9f, 1.8f};
constexpr vec3<float> BallCentre(int ball) {
    return {kBallX[ball], kBallRadius, 0};
}

/// The wooden floor covers x from -kFloorHalf.x to kFloorHalf.x and z from -kFloorHalf.y to kFloorHalf.y.
constexpr vec2<float> kFloorHalf{5.2f, 5.2f};

/// Where the downlight hangs, pointing straight down.
constexpr vec3<float> kDownlightAt{1.35f, 1.4f, -0.9f};

inline ADevMatrix View() {
    return ADevMatrix::LookAtMatrix(kEye, kTarget, {0, 1, 0});
}

inline ADevMatrix Projection() {
    return ADevMatrix::ComputeFOVProjection(kFov, float(kWidth) / kHeight, 0.5f, 20, true);
}

// ---- The lights ----------------------------------------------------------------------------------------

/// The key light: a warm spot from behind and above at the left, which casts the balls' shadows.
inline BasicLightValues KeyLight() {
    BasicLightValues spot;
    spot.type = ELightType::Spot;
    spot.castsShadow = true;
    spot.color = spot.specularColor = {2.0f, 1.85f, 1.6f};
    spot.ambientColor = {0, 0, 0};
    spot.position = {-3.0f, 2.5f, 1.1f};
    spot.direction = Normalize(vec3<float>(0.4f, 0, -0.3f) - spot.position);
    spot.spotCone = {1.3f, 1.7f}; // the full inner and outer angles
    return spot;
}

/// A dim, cool light from the camera's side, so that the shadows are not pure black.
inline BasicLightValues FillLight() {
    BasicLightValues fill;
    fill.type = ELightType::Directional;
    fill.color = fill.specularColor = {0.45f, 0.5f, 0.6f};
    fill.ambientColor = {0, 0, 0};
    fill.direction = Normalize(vec3<float>(-0.4f, -0.6f, 1));
    return fill;
}

/// A downlight with the beam of an IES profile; none when the profile cannot be read.
inline AutoPtr<PhotometricLight> Downlight(AVirtualDevice& device, const wchar_t* profileFile) {
    const AutoPtr<IESLightingMode> profile = new IESLightingMode(Intern(profileFile));
    // A profile read from a file has no web texture until it makes one for the device; without it the light
    // gives nothing.
    if (!profile->GenerateTexture(&device)) {
        return nullptr;
    }
    AutoPtr<PhotometricLight> light =
        new PhotometricLight(Intern(L"downlight"), profile, AutoPtr<ALightShape>(new PointLightShape));
    light->LightPosition(kDownlightAt, static_cast<ALocale*>(nullptr));
    light->LightDirection({0, -1, 0});
    light->LightColor({1.0f, 0.8f, 0.55f});
    light->LightIntens(6.0f);
    return light;
}

// ---- The shadow ----------------------------------------------------------------------------------------

/// The shadow map's texels on a side. Each texel covers a few pixels of the floor, and the filter blends
/// four of them, so that the shadow's edge fades over a few pixels instead of stepping.
constexpr int kMapSize = 256;

/// Draws the depth that the key light sees of the balls into a map with the stock depth-map effect, and
/// gives the light the map and the transform from the world to the light's clip space.
inline void DrawShadowMap(ADrawContext& context, BasicLightValues& light,
                          const std::array<AutoPtr<RenderItem>, kBalls>& casters) {
    AVirtualDevice& device = context.VirtualDevice();
    ATarget* const color = device.Target(0);
    ATarget* const depth = device.DepthTarget();
    const _Box2 viewport = *device.Viewport();

    ATarget* map = AcquireTarget(&device, kMapSize, kMapSize, EFORMAT_R32G32B32A32_FLOAT,
                                 EMultiSampleType::SampleNone, 0, 1, true, EAccessFlags::None, true);
    ATarget* mapDepth = AcquireTarget(&device, kMapSize, kMapSize, EFORMAT_D24S8);
    // The light's camera frames what casts and what receives.
    SBox3 scene(vec3<double>(-2.4, -0.1, -1.6), vec3<double>(2.4, 2 * kBallRadius + 0.1, 1.0));
    const AutoPtr<ARenderCamera> camera = new ARenderCamera;
    ARenderCamera::ComputeLightCamera(*camera, BasicLightProperties(light), scene);

    const _Box2 mapViewport(0, 0, kMapSize, kMapSize);
    device.SetTargets(1, &map, mapDepth);
    device.SetViewport(&mapViewport);
    device.ClearTargets(EClearFlags::All, vec4<float>(1)); // nothing nearer than the far plane
    camera->Activate(context);
    // The casters are items of their own, which already carry the depth map's look: an item has one look,
    // and setting this one on the items that the camera draws would leave them drawing depth from then on.
    for (const AutoPtr<RenderItem>& caster : casters) {
        caster->Draw(context, true);
    }
    Sys::Drawing().FlushConsolidated(context);

    // The filter reads each texel's depth as it was written, unblended.
    light.shadowMap = new TextureInstance(map);
    light.shadowMap->SamplerState(device.Caches().SamplerStates().Acquire(Intern(L"PointClamp")));
    light.shadowMapTransform = (*camera->ViewMatrix() * *camera->ProjectionMatrix()).ToMat4();
    light.shadowMapViewTransform = camera->ViewMatrix()->ToMat4();

    device.SetTargets(1, &color, depth);
    device.SetViewport(&viewport);
}

// ---- The materials -------------------------------------------------------------------------------------

/// What the surroundings give a material that takes them: a grey of `level` from everywhere, so that a
/// metal mirrors something besides the lights.
inline void Surroundings(EffectInstance& look, float level) {
    for (const wchar_t* name : {L"IrradianceEnv", L"SpecularEnv", L"SpecularEnv1"}) {
        const int index = look.Values().Parameters().IndexOfName(Intern(name));
        if (index >= 0) {
            look.Values().Value(index, vec3<float>(level, level, 1.05f * level));
        }
    }
}

/// The basic material: red plastic with a sharp white highlight.
inline AutoPtr<EffectInstance> RedPlastic(AVirtualDevice& device) {
    auto look = NewStockInstance<BasicMaterialEffectInstance>(device, L"Stock_BasicMaterial");
    look->DiffuseColor({0.75f, 0.12f, 0.08f});
    look->AmbientColor({0.75f, 0.12f, 0.08f});
    look->SpecularColor({0.7f, 0.7f, 0.7f});
    look->Glossiness(60);
    return AutoPtr<EffectInstance>(look.Get());
}

/// The advanced material: a glossy blue.
inline AutoPtr<EffectInstance> GlossyBlue(AVirtualDevice& device) {
    AdvancedMaterial material;
    material.DiffuseColor(ColorSource(vec3<float>(0.1f, 0.3f, 0.75f)));
    material.SpecularColor(ColorSource(vec3<float>(1, 1, 1)));
    material.SpecularLevel(FloatSource(0.8f));
    material.SpecularGlossiness(FloatSource(0.75f));
    AutoPtr<EffectInstance> look = material.ToEffectInstance(device);
    Surroundings(*look, 0.1f);
    return look;
}

/// A Marvane metal. Roughness spreads the highlight. Anisotropy keeps the roughness along the mesh's tangent
/// and smooths the surface across it, as brushing does along grooves that run across the tangent: the
/// highlight is drawn out along the tangent, across the grooves. A metal shows little but what it mirrors:
/// the lights, and `surroundings`, the grey of what is around it.
inline AutoPtr<EffectInstance> Metal(AVirtualDevice& device, const vec3<float>& reflectance, float roughness,
                                     float anisotropy, float surroundings = 0.3f) {
    MarvaneMaterial material;
    material.MaterialType(MarvaneMaterial::Metal);
    material.MetalReflectance(ColorSource(reflectance));
    material.SurfaceRoughness(FloatSource(roughness));
    material.SurfaceAnisotropy(FloatSource(anisotropy));
    AutoPtr<EffectInstance> look = material.ToEffectInstance(device);
    Surroundings(*look, surroundings);
    return look;
}

/// Marvane's procedural wood, its rings a few centimetres apart across the floor.
inline AutoPtr<EffectInstance> Wood(AVirtualDevice& device) {
    MarvaneWoodMaterial material;
    material.RingThickness(0.06f);
    material.EarlywoodColor({0.8f, 0.52f, 0.26f}); // a light oak; the latewood is darker
    AutoPtr<EffectInstance> look = material.ToEffectInstance(device);
    // The floor takes nothing from its surroundings: the lights alone show its shadows.
    Surroundings(*look, 0);
    return look;
}

/// The brushed metal's roughness and anisotropy. The roughness across the tangent is the roughness times one
/// less the anisotropy, and the lobe's width goes with its square: at 0.3 and 0.85 the highlight would be
/// some 45 times narrower across than along, a thin bright line a fraction of a pixel high. At 0.5 and 0.6
/// it is some six times longer than high, and a few pixels high, as a brushed surface shows it.
constexpr float kBrushedRoughness = 0.5f, kBrushedAnisotropy = 0.6f;

// ---- The scene -----------------------------------------------------------------------------------------

class Scene {
public:
    /// `profileFile` names the downlight's IES profile; null leaves the downlight out.
    Scene(AVirtualDevice& device, const wchar_t* profileFile) {
        const AutoPtr<SimpleMesh> ball = Tessellate(device, 64, 32, Sphere, true);
        const std::array<AutoPtr<EffectInstance>, kBalls> looks = {
            RedPlastic(device), GlossyBlue(device),
            // Polished gold in dim surroundings mirrors a dark olive; brighter ones show its colour.
            Metal(device, {1.0f, 0.77f, 0.32f}, 0.25f, 0, 0.65f),
            Metal(device, {0.95f, 0.62f, 0.5f}, 0.45f, 0),
            Metal(device, {0.8f, 0.8f, 0.82f}, kBrushedRoughness, kBrushedAnisotropy)};
        mDepthMap = NewStockInstance<DepthMapEffectInstance>(device, L"Stock_DepthMap");
        // Moves what the map holds a little away from the light, so that a lit face is not its own blocker.
        mDepthMap->ConstantBias(0.004f);
        mDepthMap->SlopeBiasFlag(true);
        // Each ball is two items on one mesh and one matrix: the one that the camera draws with the ball's
        // look, and the one that the shadow map draws with the depth map's.
        for (int i = 0; i < kBalls; ++i) {
            mBalls[i] = Item(ball, looks[i], Scale(kBallRadius, BallCentre(i)));
            mCasters[i] = Item(ball, mDepthMap, Scale(kBallRadius, BallCentre(i)));
        }
        const Surface floor = [](float u, float v) {
            return SurfacePoint{.position = {kFloorHalf.x * (2 * u - 1), 0, kFloorHalf.y * (1 - 2 * v)}};
        };
        mFloor = Item(Tessellate(device, 16, 16, floor, true), Wood(device), ADevMatrix());
        if (profileFile) {
            mDownlight = Downlight(device, profileFile);
        }
    }

    /// With `shadow` false the key light casts no shadow; with `fill` false there is no fill light.
    void Draw(ADrawContext& context, bool shadow = true, bool fill = true) {
        const AutoPtr<GraphicScheme> scheme = new GraphicScheme;
        BasicLightValues key = KeyLight();
        key.castsShadow = shadow;
        if (shadow) {
            DrawShadowMap(context, key, mCasters);
        }
        const AutoPtr<LightInstance> keyLight = new LightInstance(key);
        // The first light of the scheme is the one whose shadow the basic material takes.
        scheme->AddInstance(keyLight);
        scheme->ReceiveShadow(shadow);
        if (fill) {
            scheme->AddInstance(AutoPtr<LightInstance>(new LightInstance(FillLight())));
        }
        if (mDownlight) {
            // The basic material takes no photometric light; the other families do.
            scheme->AddInstance(AutoPtr<LightInstance>(mDownlight->CreateLightInstance()));
        }

        context.LocalGraphicScheme(scheme);
        const AutoPtr<ARenderCamera> camera =
            new ARenderCamera(new SharedMatrix(View()), new SharedMatrix(Projection()));
        camera->Activate(context);
        mFloor->Draw(context, true);
        Sys::Drawing().FlushConsolidated(context);
        // The balls take no shadows: their own shading darkens their far sides smoothly, where a map's texels
        // would draw a saw-toothed edge along the line between light and dark.
        scheme->ReceiveShadow(false);
        for (const AutoPtr<RenderItem>& ball : mBalls) {
            ball->Draw(context, true);
        }
        Sys::Drawing().FlushConsolidated(context);
        context.LocalGraphicScheme(nullptr);
    }

private:
    static ADevMatrix Scale(float size, const vec3<float>& at) {
        ADevMatrix matrix;
        matrix.m[0] = matrix.m[5] = matrix.m[10] = size;
        matrix.m[12] = at.x, matrix.m[13] = at.y, matrix.m[14] = at.z;
        return matrix;
    }

    static AutoPtr<RenderItem> Item(SimpleMesh* mesh, EffectInstance* look, const ADevMatrix& world) {
        AutoPtr<RenderItem> item = new RenderItem;
        item->RenderGeometry(mesh);
        item->EffectInst(look);
        item->WorldMatrix(new SharedMatrix(world));
        return item;
    }

    std::array<AutoPtr<RenderItem>, kBalls> mBalls, mCasters;
    AutoPtr<RenderItem> mFloor;
    AutoPtr<DepthMapEffectInstance> mDepthMap;
    AutoPtr<PhotometricLight> mDownlight;
};

} // namespace Vyr::Examples::LitScene

#ifndef LIT_SCENE_WITHOUT_MAIN
int main(int argc, char** argv) {
    using namespace Vyr;
    using namespace Vyr::Examples;
    return PaintPicture(argc, argv, {LitScene::kWidth, LitScene::kHeight},
                        vec4<float>(0.05f, 0.05f, 0.07f, 1), [](Devices::ADrawContext& context) {
                            LitScene::Scene scene(context.VirtualDevice(), EXAMPLES_FOLDER L"/downlight.ies");
                            scene.Draw(context);
                        });
}
#endif
