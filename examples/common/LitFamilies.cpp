#include "common/LitFamilies.h"

#include "common/Canvas.h"
#include "vyr/buffers/IndexBufferBuilder.h"
#include "vyr/buffers/VertexBufferBuilder.h"
#include "vyr/draw/DrawManager.h"
#include "vyr/draw/RenderCamera.h"
#include "vyr/draw/RenderItem.h"
#include "vyr/effects/builtin/DepthMapEffect.h"
#include "vyr/lights/LightInstance.h"
#include "vyr/lights/LightingMode.h"
#include "vyr/materials/AdvancedMaterial.h"
#include "vyr/materials/BasicMaterialEffect.h"
#include "vyr/materials/MarvaneMaterial.h"
#include "vyr/materials/MarvaneWoodMaterial.h"
#include "vyr/materials/MaterialSources.h"
#include "vyr/objects/UString.h"
#include "vyr/states/StateCaches.h"
#include "vyr/system/Sys.h"
#include "vyr/system/caches/CacheAccess.h"
#include "vyr/textures/Target.h"
#include "vyr/textures/TextureInstance.h"

namespace Vyr::Examples {

using namespace Devices;

namespace {

// Coarse enough that the filter's blend between neighbouring texels spans several pixels of the picture, so
// that the shadow's edge is soft: with texels smaller than a pixel the edge is as hard as no filter's,
// stepping from pixel to pixel.
constexpr int kMapSize = 64;

/// A rectangle at height y, facing up, with its tangent frame along x and z.
AutoPtr<SimpleMesh> Flat(AVirtualDevice& device, const vec2<float>& from, const vec2<float>& to, float y) {
    using enum EVertexFormat;
    constexpr int kSteps = 8;
    VertexBufferBuilder vertices;
    vertices.SetVertexFormat(
        AcquireFormat(&device, Position | Normal | Tangent | Binormal | FloatColor | TexCoord0));
    for (int row = 0; row <= kSteps; ++row) {
        for (int column = 0; column <= kSteps; ++column) {
            const vec2<float> uv = vec2<float>(vec2<int>(column, row)) / float(kSteps);
            const vec3<float> position(from.x + (to.x - from.x) * uv.x, y, to.y + (from.y - to.y) * uv.y);
            const vec2<float> none(0, 0);
            vertices.AddVertex(position, {0, 1, 0}, {1, 0, 0}, {0, 0, -1}, vec4<float>(1), uv, none, none,
                               none);
        }
    }
    // Front faces are clockwise.
    IndexBufferBuilder indices;
    for (int row = 0; row < kSteps; ++row) {
        for (int column = 0; column < kSteps; ++column) {
            const int above = row * (kSteps + 1) + column;
            const int below = above + kSteps + 1;
            indices.AddTriangle(above, above + 1, below);
            indices.AddTriangle(below, above + 1, below + 1);
        }
    }
    return new SimpleMesh(EPrimitiveType::TriangleList, vertices.ToVertexBuffer(&device),
                          indices.ToIndexBuffer(&device, false));
}

/// A grey of `level` from everywhere, which a metal mirrors; at 0 the scene's lights are all the light there
/// is.
void Surroundings(EffectInstance& look, float level) {
    for (const wchar_t* name : {L"IrradianceEnv", L"SpecularEnv", L"SpecularEnv1"}) {
        const int index = look.Values().Parameters().IndexOfName(Intern(name));
        if (index >= 0) {
            look.Values().Value(index, vec3<float>(level, level, level));
        }
    }
}

AutoPtr<EffectInstance> Basic(AVirtualDevice& device, const vec3<float>& diffuse,
                              const vec3<float>& specular) {
    auto look = NewStockInstance<BasicMaterialEffectInstance>(device, L"Stock_BasicMaterial");
    look->DiffuseColor(diffuse);
    look->AmbientColor(diffuse);
    look->SpecularColor(specular);
    look->Glossiness(24);
    return AutoPtr<EffectInstance>(look.Get());
}

AutoPtr<EffectInstance> Advanced(AVirtualDevice& device, const vec3<float>& diffuse, float specularLevel) {
    AdvancedMaterial material;
    material.DiffuseColor(ColorSource(diffuse));
    material.SpecularColor(ColorSource(vec3<float>(1, 1, 1)));
    material.SpecularLevel(FloatSource(specularLevel));
    material.SpecularGlossiness(FloatSource(0.6f));
    AutoPtr<EffectInstance> look = material.ToEffectInstance(device);
    Surroundings(*look, 0);
    return look;
}

AutoPtr<EffectInstance> Metal(AVirtualDevice& device) {
    MarvaneMaterial material;
    material.MaterialType(MarvaneMaterial::Metal);
    material.MetalReflectance(ColorSource(vec3<float>(1.0f, 0.77f, 0.32f)));
    material.SurfaceRoughness(FloatSource(0.35f));
    AutoPtr<EffectInstance> look = material.ToEffectInstance(device);
    // A metal shows little but what it mirrors: in black surroundings, only the lights' highlights.
    Surroundings(*look, 0.55f);
    return look;
}

AutoPtr<EffectInstance> Wood(AVirtualDevice& device) {
    MarvaneWoodMaterial material;
    material.RingThickness(0.05f);
    material.EarlywoodColor({0.85f, 0.58f, 0.32f});
    // Without it the wood's diffuse is a physically based one, a third as bright as the other families' under
    // the same lights.
    material.UsePhysicallyBasedDiffuse(false);
    AutoPtr<EffectInstance> look = material.ToEffectInstance(device);
    Surroundings(*look, 0);
    return look;
}

} // namespace

BasicLightValues LitFamilies::Spot() {
    BasicLightValues spot;
    spot.type = ELightType::Spot;
    spot.castsShadow = true;
    spot.color = spot.specularColor = {1, 0.93f, 0.8f};
    spot.ambientColor = {0, 0, 0};
    spot.position = {0, 2.2f, -0.3f};
    spot.direction = Normalize(vec3<float>(0, 0, 0.1f) - spot.position);
    spot.spotCone = {1.7f, 2.1f};
    return spot;
}

BasicLightValues LitFamilies::Bulb() {
    BasicLightValues bulb;
    bulb.type = ELightType::Point;
    bulb.color = bulb.specularColor = {0.3f, 0.4f, 0.65f};
    // A little even light besides, which the spot's shadow leaves.
    bulb.ambientColor = {0.1f, 0.12f, 0.18f};
    bulb.position = {-1.6f, 0.8f, -0.9f};
    return bulb;
}

AutoPtr<PhotometricLight> LitFamilies::Downlight(AVirtualDevice& device, const wchar_t* profileFile) {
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
    light->LightColor({1.0f, 0.62f, 0.28f});
    light->LightIntens(2.0f);
    return light;
}

ADevMatrix LitFamilies::View() {
    return ADevMatrix::LookAtMatrix(kEye, kTarget, {0, 1, 0});
}

ADevMatrix LitFamilies::Projection() {
    return ADevMatrix::ComputeFOVProjection(kFov, 1.0f * kFamiliesWidth / kFamiliesHeight, 0.5f, 20, true);
}

LitFamilies::LitFamilies(AVirtualDevice& device, bool spot, bool bulb)
    : mDevice(device), mSpot(spot), mBulb(bulb), mScheme(new GraphicScheme) {
    mFloor = Flat(device, {-2.2f, -1.1f}, {2.2f, 1.1f}, 0);
    mTile = Flat(device, kTileMin, kTileMax, kTileHeight);
    mCaster = Flat(device, kTileMin, kTileMax, kCasterHeight);
    for (int i = 0; i < kFamilies; ++i) {
        mPatches[i] = Flat(device, {kPatchX[i] - kPatchHalf, -kPatchHalf},
                           {kPatchX[i] + kPatchHalf, kPatchHalf}, kPatchLift);
    }
    // A matt grey floor of the advanced material, which takes the downlight; the basic material takes none.
    mFloorLook = Advanced(device, {0.55f, 0.55f, 0.58f}, 0);
    mTileLook = Basic(device, {0.9f, 0.9f, 0.9f}, {0, 0, 0});
    mLooks = {Basic(device, {0.85f, 0.3f, 0.2f}, {0.6f, 0.6f, 0.6f}),
              Advanced(device, {0.2f, 0.5f, 0.85f}, 0.4f), Metal(device), Wood(device)};
    // The depth that the light's camera sees, into red, where the shadow test reads it.
    mDepthLook =
        AutoPtr<EffectInstance>(NewStockInstance<DepthMapEffectInstance>(device, L"Stock_DepthMap").Get());
}

void LitFamilies::DrawMesh(ADrawContext& context, SimpleMesh* mesh, EffectInstance* look) {
    const AutoPtr<RenderItem> item = new RenderItem;
    item->RenderGeometry(mesh);
    item->EffectInst(look);
    item->WorldMatrix(new SharedMatrix(ADevMatrix()));
    item->Draw(context, true);
}

void LitFamilies::DrawShadowMap(ADrawContext& context, BasicLightValues& spot) {
    ATarget* const color = mDevice.Target(0);
    ATarget* const depth = mDevice.DepthTarget();
    const _Box2 viewport = *mDevice.Viewport();

    ATarget* map = AcquireTarget(&mDevice, kMapSize, kMapSize, EFORMAT_R32G32B32A32_FLOAT,
                                 EMultiSampleType::SampleNone, 0, 1, true, EAccessFlags::None, true);
    ATarget* mapDepth = AcquireTarget(&mDevice, kMapSize, kMapSize, EFORMAT_D24S8);
    SBox3 box(vec3<double>(-2.3, -0.1, -1.2), vec3<double>(2.3, kTileHeight + 0.1, 1.2));
    const AutoPtr<ARenderCamera> camera = new ARenderCamera;
    ARenderCamera::ComputeLightCamera(*camera, BasicLightProperties(spot), box);

    const _Box2 mapViewport(0, 0, kMapSize, kMapSize);
    mDevice.SetTargets(1, &map, mapDepth);
    mDevice.SetViewport(&mapViewport);
    mDevice.ClearTargets(EClearFlags::All, vec4<float>(1));
    camera->Activate(context);
    // Only the tile casts, a little below itself so that it does not shadow its own face; the patches and
    // the floor only receive.
    DrawMesh(context, mCaster, mDepthLook);
    Sys::Drawing().FlushConsolidated(context);

    // The material turns the light's clip coordinates into the map's texture coordinates itself.
    spot.shadowMap = new TextureInstance(map);
    spot.shadowMap->SamplerState(mDevice.Caches().SamplerStates().Acquire(Intern(L"PointClamp")));
    spot.shadowMapTransform = (*camera->ViewMatrix() * *camera->ProjectionMatrix()).ToMat4();
    spot.shadowMapViewTransform = camera->ViewMatrix()->ToMat4();

    mDevice.SetTargets(1, &color, depth);
    mDevice.SetViewport(&viewport);
}

void LitFamilies::Draw(ADrawContext& context) {
    mScheme->RemoveAllInstances();
    if (mSpot) {
        BasicLightValues spot = Spot();
        spot.castsShadow = mShadow;
        if (mShadow) {
            DrawShadowMap(context, spot);
        }
        const AutoPtr<LightInstance> light = new LightInstance(spot);
        mScheme->AddInstance(light);
        mScheme->ReceiveShadow(mShadow);
    }
    if (mBulb) {
        mScheme->AddInstance(AutoPtr<LightInstance>(new LightInstance(Bulb())));
    }
    if (mPhotometric) {
        mScheme->AddInstance(AutoPtr<LightInstance>(mPhotometric->CreateLightInstance()));
    }
    context.LocalGraphicScheme(mScheme);
    const AutoPtr<ARenderCamera> camera =
        new ARenderCamera(new SharedMatrix(View()), new SharedMatrix(Projection()));
    camera->Activate(context);
    if (mOnly < 0) {
        DrawMesh(context, mFloor, mFloorLook);
        if (mShowTile) {
            DrawMesh(context, mTile, mTileLook);
        }
    }
    for (int i = 0; i < kFamilies; ++i) {
        if (mOnly < 0 || mOnly == i) {
            DrawMesh(context, mPatches[i], mLooks[i]);
        }
    }
    Sys::Drawing().FlushConsolidated(context);
    context.LocalGraphicScheme(nullptr);
}

} // namespace Vyr::Examples
