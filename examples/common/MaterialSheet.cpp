/*
 * Builds one ball mesh and two sets of six looks, then draws the balls row by row, each row under
 * its own lights. The constructor makes what lasts; DrawRow makes a fresh scheme from the lights
 * it is given, activates the camera, draws the shared ball once for each material and takes the
 * scheme off the context again. Looks, names and columns share one index, from 0 to kMaterials -
 * 1.
 */
#include "common/MaterialSheet.h"

#include "vyr/buffers/IndexBufferBuilder.h"
#include "vyr/buffers/VertexBufferBuilder.h"
#include "vyr/draw/DrawManager.h"
#include "vyr/draw/RenderCamera.h"
#include "vyr/draw/RenderItem.h"
#include "vyr/lights/LightInstance.h"
#include "vyr/materials/AdvancedMaterial.h"
#include "vyr/materials/MarvaneMaterial.h"
#include "vyr/materials/MarvaneWoodMaterial.h"
#include "vyr/materials/MaterialSources.h"
#include "vyr/system/Sys.h"
#include "vyr/system/caches/CacheAccess.h"

#include <cmath>
#include <numbers>

namespace Vyr::Examples {

using namespace Devices;

namespace {

constexpr float kPi = std::numbers::pi_v<float>;
// Far off compared with the balls' radius of 1, so that perspective hardly distorts them: with two
// rows the view opens only about 8.7 degrees.
constexpr float kEyeDistance = 30;

/// A unit ball with its tangent frame along the parallels and meridians.
AutoPtr<SimpleMesh> Ball(AVirtualDevice& device) {
    using enum EVertexFormat;
    constexpr int kRings = 32, kSectors = 64;
    VertexBufferBuilder vertices;
    vertices.SetVertexFormat(
        AcquireFormat(&device, Position | Normal | Tangent | Binormal | FloatColor | TexCoord0));
    // Both loops include their ends, which gives 33 x 65 = 2145 vertices. The seam is stored
    // twice, with u = 0 and u = 1, so that the texture does not run backwards across the last
    // sector.
    for (int ring = 0; ring <= kRings; ++ring) {
        const float theta = kPi * ring / kRings;
        for (int sector = 0; sector <= kSectors; ++sector) {
            const float phi = 2 * kPi * sector / kSectors;
            const vec3<float> n(std::sin(theta) * std::cos(phi), std::cos(theta),
                                std::sin(theta) * std::sin(phi));
            // The direction in which phi grows, without the factor sin(theta), so that it keeps
            // its unit length at the poles, where the parallels shrink to points.
            const vec3<float> t(-std::sin(phi), 0, std::cos(phi));
            const vec2<float> uv(float(sector) / kSectors, float(ring) / kRings), none(0, 0);
            vertices.AddVertex(n, n, t, Cross(n, t), vec4<float>(1), uv, none, none, none);
        }
    }
    IndexBufferBuilder indices;
    for (int ring = 0; ring < kRings; ++ring) {
        for (int sector = 0; sector < kSectors; ++sector) {
            // A ring takes kSectors + 1 = 65 indices: for ring 1 and sector 2, above is 67 and
            // below is 132.
            const int above = ring * (kSectors + 1) + sector, below = above + kSectors + 1;
            indices.AddTriangle(above, above + 1, below);
            indices.AddTriangle(below, above + 1, below + 1);
        }
    }
    return new SimpleMesh(EPrimitiveType::TriangleList, vertices.ToVertexBuffer(&device),
                          indices.ToIndexBuffer(&device, false));
}

/// Surroundings of an even grey, which the row without lights shows.
AutoPtr<EffectInstance> Surrounded(AutoPtr<EffectInstance> look) {
    // Writes into the instance it is given and returns that same one, so a look that is to stay
    // without surroundings must not be passed in. A name that the effect lacks gives a negative
    // index and is skipped.
    for (const wchar_t* name : {L"IrradianceEnv", L"SpecularEnv", L"SpecularEnv1"}) {
        const int index = look->Values().Parameters().IndexOfName(Intern(name));
        if (index >= 0) {
            look->Values().Value(index, vec3<float>(0.5f, 0.5f, 0.53f));
        }
    }
    return look;
}

AutoPtr<EffectInstance> AdvancedLook(AVirtualDevice& device, float level, float glossiness) {
    AdvancedMaterial material;
    material.DiffuseColor(ColorSource(vec3<float>(0.75f, 0.3f, 0.2f)));
    material.SpecularColor(ColorSource(vec3<float>(1, 1, 1)));
    material.SpecularLevel(FloatSource(level));
    material.SpecularGlossiness(FloatSource(glossiness));
    return AutoPtr<EffectInstance>(material.ToEffectInstance(device));
}

// Each type gets the same settings, so that these balls differ by their type alone.
AutoPtr<EffectInstance> MarvaneLook(AVirtualDevice& device, MarvaneMaterial::MaterialTypeEnum type) {
    MarvaneMaterial material;
    material.MaterialType(type);
    material.OpaqueDiffuseColor(ColorSource(vec3<float>(0.2f, 0.55f, 0.3f)));
    material.LayeredTopDiffuseColor(ColorSource(vec3<float>(0.15f, 0.3f, 0.7f)));
    material.MetalReflectance(ColorSource(vec3<float>(0.95f, 0.75f, 0.4f)));
    material.SurfaceRoughness(FloatSource(0.4f));
    return AutoPtr<EffectInstance>(material.ToEffectInstance(device));
}

AutoPtr<EffectInstance> WoodLook(AVirtualDevice& device) {
    MarvaneWoodMaterial material;
    material.RingThickness(0.08f);
    material.EarlywoodColor({0.8f, 0.52f, 0.26f}); // a light oak, whose darker latewood shows the rings
    // A satin finish. The default's glossy lobe is narrower than the slopes of the pores' relief within a
    // pixel, so that it lights single pixels, ten times as bright as their neighbours, where a pore's wall
    // happens to face the light's mirror direction.
    material.SurfaceRoughness(FloatSource(0.3f));
    return AutoPtr<EffectInstance>(material.ToEffectInstance(device));
}

// The direction may have any length but zero, as it is normalised here. Ambient light is black, so
// that adding lights does not lift the sides they do not reach.
BasicLightValues Distant(const vec3<float>& direction, const vec3<float>& color) {
    BasicLightValues light;
    light.type = ELightType::Directional;
    light.direction = Normalize(direction);
    light.color = light.specularColor = color;
    light.ambientColor = {0, 0, 0};
    return light;
}

} // namespace

std::vector<BasicLightValues> MaterialSheet::KeyLight() {
    return {Distant({0.5f, -0.6f, 1}, {1, 1, 1})};
}

std::vector<BasicLightValues> MaterialSheet::ColoredLights(int count, float share) {
    std::vector<BasicLightValues> lights;
    for (int i = 0; i < count; ++i) {
        // Around the view axis, in front of the balls, each of its own hue.
        const float around = 2 * kPi * i / count;
        // Three cosines a third of a turn apart, each moved into the range 0 to 1. Of four lights
        // the first is (1, 0.25, 0.25) and the second about (0.5, 0.93, 0.07), before `share`
        // scales them.
        const vec3<float> color(0.5f + 0.5f * std::cos(around), 0.5f + 0.5f * std::cos(around - 2 * kPi / 3),
                                0.5f + 0.5f * std::cos(around + 2 * kPi / 3));
        lights.push_back(Distant({std::cos(around), std::sin(around), 1.2f}, color * share));
    }
    return lights;
}

MaterialSheet::MaterialSheet(AVirtualDevice& device, int rows)
    : mDevice(device), mRows(rows), mBall(Ball(device)) {
    mLooks = {AdvancedLook(device, 0, 0.3f),
              AdvancedLook(device, 0.6f, 0.7f),
              MarvaneLook(device, MarvaneMaterial::Glazing),
              MarvaneLook(device, MarvaneMaterial::Metal),
              MarvaneLook(device, MarvaneMaterial::Layered),
              WoodLook(device)};
    // Built anew instead of taken from mLooks, because Surrounded changes its argument. The order
    // must match mLooks and kNames, since DrawRow picks by column.
    mSurroundedLooks = {Surrounded(AdvancedLook(device, 0, 0.3f)),
                        Surrounded(AdvancedLook(device, 0.6f, 0.7f)),
                        Surrounded(MarvaneLook(device, MarvaneMaterial::Glazing)),
                        Surrounded(MarvaneLook(device, MarvaneMaterial::Metal)),
                        Surrounded(MarvaneLook(device, MarvaneMaterial::Layered)),
                        Surrounded(WoodLook(device))};
}

void MaterialSheet::ActivateCamera(ADrawContext& context) const {
    // The view is fitted to the plane of the balls' nearest points, at distance 29, where two rows
    // are 4.4 high. The balls lie between 29 and 31, inside the near and far planes at 28 and 32.
    // The target needs the proportions kMaterials to mRows, or the balls come out stretched.
    const float halfHeight = 0.5f * kSpacing * mRows, aspect = float(kMaterials) / mRows;
    const AutoPtr<ARenderCamera> camera = new ARenderCamera(
        new SharedMatrix(ADevMatrix::LookAtMatrix({0, 0, -kEyeDistance}, {0, 0, 0}, {0, 1, 0})),
        new SharedMatrix(ADevMatrix::ComputeFOVProjection(2 * std::atan(halfHeight / (kEyeDistance - 1)),
                                                          aspect, kEyeDistance - 2, kEyeDistance + 2, true)));
    camera->Activate(context);
}

void MaterialSheet::DrawRow(ADrawContext& context, int row, const std::vector<BasicLightValues>& lights,
                            LightMode mode, bool surrounded) {
    // A new scheme for each call, so that neither lights nor mode carry over from the row before.
    const AutoPtr<GraphicScheme> scheme = new GraphicScheme;
    // The two modes exclude each other: turning one off turns the other on.
    if (mode == LightMode::UnlimitedLight) {
        scheme->UnlimitedLightEnable(true);
    } else if (mode == LightMode::ManyLight) {
        scheme->ManyLightEnable(true);
    }
    for (const BasicLightValues& light : lights) {
        scheme->AddInstance(AutoPtr<LightInstance>(new LightInstance(light)));
    }
    context.LocalGraphicScheme(scheme);
    ActivateCamera(context);
    for (int i = 0; i < kMaterials; ++i) {
        const AutoPtr<RenderItem> item = new RenderItem;
        item->RenderGeometry(mBall);
        item->EffectInst(surrounded || lights.empty() ? mSurroundedLooks[i] : mLooks[i]);
        // Centres the sheet on the origin: x runs from -5.5 to 5.5, and two rows lie at y = 1.1
        // and y = -1.1.
        item->WorldMatrix(new SharedMatrix(ADevMatrix(Translation(
            {kSpacing * (i - 0.5f * (kMaterials - 1)), kSpacing * (0.5f * (mRows - 1) - row), 0, 0}))));
        item->Draw(context, true);
    }
    // Comes before the scheme is taken off, so that whatever is still drawn here gets this row's
    // lights.
    Sys::Drawing().FlushConsolidated(context);
    context.LocalGraphicScheme(nullptr);
}

} // namespace Vyr::Examples
