// Things that change from frame to frame: a warm point light circles two balls, an advanced material whose
// colour turns from red to blue and a gold metal that turns from rough to polished. Each frame moves the
// light through the instance that the scheme holds, and writes the materials' new values into the instances
// that are drawn, without converting the materials again. The picture is the last frame.

#include "common/Canvas.h"
#include "common/Shapes.h"
#include "vyr/draw/DrawContext.h"
#include "vyr/draw/DrawManager.h"
#include "vyr/draw/RenderCamera.h"
#include "vyr/draw/RenderItem.h"
#include "vyr/effects/EffectInstance.h"
#include "vyr/effects/parameters/ParameterSet.h"
#include "vyr/effects/parameters/ParameterValues.h"
#include "vyr/fragments/GraphicScheme.h"
#include "vyr/lights/LightInstance.h"
#include "vyr/materials/AdvancedMaterial.h"
#include "vyr/materials/BasicMaterialEffect.h"
#include "vyr/materials/MarvaneMaterial.h"
#include "vyr/materials/MaterialSources.h"
#include "vyr/objects/UString.h"
#include "vyr/system/Sys.h"
#include "vyr/system/VirtualDevice.h"

#include <cmath>
#include <numbers>

namespace Vyr::Examples::MovingLight {

using namespace Devices;

constexpr int kWidth = 480;
constexpr int kHeight = 300;
constexpr int kFrames = 24;

constexpr vec3<float> kEye{0, 1.6f, -3.2f}, kTarget{0, 0.3f, 0};
constexpr float kFov = 0.62f;
constexpr float kBallRadius = 0.4f;
constexpr vec3<float> kAdvancedAt{-0.55f, kBallRadius, 0}, kMetalAt{0.55f, kBallRadius, 0};

/// Where the light is at a frame: on a circle around the balls, a quarter turn over all the frames.
inline vec3<float> LightAt(int frame) {
    const float angle = std::numbers::pi_v<float> * (1.25f + 0.5f * frame / (kFrames - 1));
    return {1.6f * std::cos(angle), 1.3f, 1.6f * std::sin(angle)};
}

/// The advanced ball's colour and the metal's roughness at a frame.
inline vec3<float> ColorAt(int frame) {
    const float t = float(frame) / (kFrames - 1);
    return vec3<float>(0.8f, 0.15f, 0.1f) * (1 - t) + vec3<float>(0.1f, 0.25f, 0.8f) * t;
}
inline float RoughnessAt(int frame) {
    return 0.6f - 0.45f * frame / (kFrames - 1);
}

inline BasicLightValues Bulb(const vec3<float>& at) {
    BasicLightValues bulb;
    bulb.type = ELightType::Point;
    bulb.color = bulb.specularColor = {1.6f, 1.4f, 1.1f};
    bulb.ambientColor = {0.06f, 0.06f, 0.07f};
    bulb.position = at;
    return bulb;
}

inline AutoPtr<EffectInstance> Advanced(AVirtualDevice& device, const vec3<float>& color) {
    AdvancedMaterial material;
    material.DiffuseColor(ColorSource(color));
    material.SpecularLevel(FloatSource(0.6f));
    material.SpecularGlossiness(FloatSource(0.7f));
    return AutoPtr<EffectInstance>(material.ToEffectInstance(device));
}

inline AutoPtr<EffectInstance> Gold(AVirtualDevice& device, float roughness) {
    MarvaneMaterial material;
    material.MaterialType(MarvaneMaterial::Metal);
    material.MetalReflectance(ColorSource(vec3<float>(1.0f, 0.78f, 0.34f)));
    material.SurfaceRoughness(FloatSource(roughness));
    AutoPtr<EffectInstance> look = material.ToEffectInstance(device);
    // The surroundings: a warm grey, so that the metal mirrors something besides the light; in dim ones gold
    // reads as olive.
    const int index = look->Values().Parameters().IndexOfName(Intern(L"SpecularEnv"));
    if (index >= 0) {
        look->Values().Value(index, vec3<float>(0.65f, 0.62f, 0.56f));
    }
    return look;
}

/// The scene as it stands at `frame`. A host that changes it from frame to frame makes it once and calls
/// `Change` before each frame; a new scene at the last frame draws the same picture.
class Scene {
public:
    Scene(AVirtualDevice& device, int frame)
        : mLight(new LightInstance(Bulb(LightAt(frame)))),
          mAdvanced(Advanced(device, ColorAt(frame))),
          mGold(Gold(device, RoughnessAt(frame))) {
        mScheme->AddInstance(mLight);
        // The literal values of a material's instance are parameters named for its settings: the advanced
        // material's under the setter's name, a Marvane material's with "_value" after its channel's. The
        // indices stay as long as the instance.
        mDiffuseColor = mAdvanced->Values().Parameters().IndexOfName(Intern(L"DiffuseColor"));
        mRoughness = mGold->Values().Parameters().IndexOfName(Intern(L"SurfaceRough_value"));

        const AutoPtr<SimpleMesh> ball = Tessellate(device, 48, 24, Sphere, true);
        const Surface floor = [](float u, float v) {
            return SurfacePoint{.position = {3 * (2 * u - 1), 0, 2 * (1 - 2 * v)}};
        };
        auto grey = NewStockInstance<BasicMaterialEffectInstance>(device, L"Stock_BasicMaterial");
        grey->DiffuseColor({0.55f, 0.55f, 0.57f});
        grey->AmbientColor({0.55f, 0.55f, 0.57f});
        mFloor = Item(Tessellate(device, 8, 8, floor), grey, ADevMatrix());
        mBalls[0] = Item(ball, mAdvanced, Place(kAdvancedAt));
        mBalls[1] = Item(ball, mGold, Place(kMetalAt));
    }

    /// Moves the light and changes the materials' values to those of `frame`.
    void Change(int frame) {
        MoveLight(frame);
        ChangeMaterials(frame);
    }

    /// The materials take the lights once per scene, at their first draw after `BeginScene`: a light moved
    /// within a scene is drawn where it was until the next.
    void MoveLight(int frame) { mLight->LightProperties().Position(LightAt(frame), nullptr); }

    /// An instance's values are sent at each draw: the next draw shows them, in the same scene or the next.
    void ChangeMaterials(int frame) {
        mAdvanced->Values().Value(mDiffuseColor, ColorAt(frame));
        mGold->Values().Value(mRoughness, RoughnessAt(frame));
    }

    void Draw(ADrawContext& context) {
        context.LocalGraphicScheme(mScheme);
        mCamera->Activate(context);
        mFloor->Draw(context, true);
        for (const AutoPtr<RenderItem>& ball : mBalls) {
            ball->Draw(context, true);
        }
        Sys::Drawing().FlushConsolidated(context);
        context.LocalGraphicScheme(nullptr);
    }

private:
    static ADevMatrix Place(const vec3<float>& at) {
        ADevMatrix matrix;
        matrix.m[0] = matrix.m[5] = matrix.m[10] = kBallRadius;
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

    AutoPtr<GraphicScheme> mScheme = new GraphicScheme;
    AutoPtr<LightInstance> mLight;
    AutoPtr<EffectInstance> mAdvanced, mGold;
    int mDiffuseColor = -1, mRoughness = -1;
    AutoPtr<RenderItem> mFloor;
    AutoPtr<RenderItem> mBalls[2];
    const AutoPtr<ARenderCamera> mCamera = new ARenderCamera(
        new SharedMatrix(ADevMatrix::LookAtMatrix(kEye, kTarget, {0, 1, 0})),
        new SharedMatrix(ADevMatrix::ComputeFOVProjection(kFov, float(kWidth) / kHeight, 0.5f, 20, true)));
};

} // namespace Vyr::Examples::MovingLight

#ifndef MOVING_LIGHT_WITHOUT_MAIN
int main(int argc, char** argv) {
    using namespace Vyr;
    using namespace Vyr::Examples;
    using namespace Vyr::Examples::MovingLight;
    constexpr vec4<float> kBackground(0.08f, 0.08f, 0.1f, 1);
    return PaintPicture(argc, argv, {kWidth, kHeight}, kBackground, [&](Devices::ADrawContext& context) {
        Devices::AVirtualDevice& device = context.VirtualDevice();
        Scene scene(device, 0);
        // The frames before the last, each a frame and a scene of its own; the last is the picture's.
        for (int frame = 0; frame + 1 < kFrames; ++frame) {
            scene.Change(frame);
            scene.Draw(context);
            device.EndScene();
            device.EndFrame();
            device.BeginFrame();
            device.BeginScene();
            device.ClearTargets(Devices::EClearFlags::All, kBackground);
        }
        scene.Change(kFrames - 1);
        scene.Draw(context);
    });
}
#endif
