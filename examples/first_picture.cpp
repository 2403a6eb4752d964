// A whole host, from Sys::Initialize to a saved picture: a knot and its shadow on a chequered floor.

#include "common/Picture.h"
#include "common/Shapes.h"
#include "vyr/draw/DrawContext.h"
#include "vyr/draw/RenderCamera.h"
#include "vyr/draw/RenderItem.h"
#include "vyr/effects/builtin/SolidEffect.h"
#include "vyr/states/DeviceState.h"
#include "vyr/system/CreationParameters.h"
#include "vyr/system/DeviceNames.h"
#include "vyr/system/Sys.h"
#include "vyr/system/caches/CacheAccess.h"
#include "vyr/system/caches/CacheManager.h"
#include "vyr/system/caches/EffectCache.h"

#include <cstdio>
#include <cstdlib>

using namespace Vyr;
using namespace Vyr::Devices;
using namespace Vyr::Examples;

namespace {

constexpr int kWidth = 800;
constexpr int kHeight = 500;
constexpr vec4<float> kSky(0.93f, 0.94f, 0.96f, 1);
// Points from the scene towards the sun, close to unit length, so that its dot product with a unit
// normal stays near the range -1 to 1. The y part must stay above zero, since OntoFloor divides by
// it.
constexpr vec3<float> kToSun(-0.45f, 0.8f, -0.4f);

/// The solid effect is unlit, so the sunlight is baked into the vertex colours.
SurfacePoint PaintedKnot(float u, float v) {
    SurfacePoint point = Trefoil(u, v);
    // The blend weight is 1 at u = 0 and u = 1 and 0 at u = 0.5, so both ends of u get the same
    // colour and meet without a jump.
    const vec3<float> paint =
        Lerp(vec3<float>(1, 0.3f, 0.1f), vec3<float>(1, 0.85f, 0.2f), std::abs(2 * u - 1));
    // The factor runs from about 0.3 facing away from the sun to about 1 facing it. The dot
    // product is not clamped, so the far side keeps its shading.
    point.color = {paint * (0.65f + 0.35f * Dot(point.normal, kToSun)), 1};
    return point;
}

/// Flattens the world along the sun's rays to just above the floor.
ADevMatrix OntoFloor() {
    ADevMatrix matrix;
    // Vectors are rows here, so the second row says where height goes: a point at y = 1.6 slides
    // by 0.9 in x and 0.8 in z.
    matrix.M21 = -kToSun.x / kToSun.y;
    matrix.M22 = 0;
    matrix.M23 = -kToSun.z / kToSun.y;
    // Lifts the shadow off the floor tiles at y = 0, which would otherwise lie in the same plane
    // and flicker through it.
    matrix.M42 = 0.01f;
    return matrix;
}

void AddItem(ListOfRenderables& scene, SimpleMesh* mesh, EffectInstance* look, const ADevMatrix& world) {
    auto* item = new RenderItem;
    item->RenderGeometry(mesh);
    item->EffectInst(look);
    item->WorldMatrix(new SharedMatrix(world));
    scene.Add(item);
}

/// Empty when the solid effect is missing.
ListOfRenderables BuildScene(AVirtualDevice& device) {
    IRenderEffect* solid = device.Caches().Effects().Acquire(Intern(L"Stock_Solid"));
    if (!solid) {
        return {};
    }
    const auto plainColor = [&](const vec3<float>& color) {
        auto* instance = static_cast<SolidEffectInstance*>(solid->NewInstance());
        instance->Color(color);
        return AutoPtr<SolidEffectInstance>(instance);
    };
    const auto painted = plainColor(vec3<float>(1));
    painted->ColorSource(SolidEffect::ColorSource::VertexColors);

    ListOfRenderables scene;
    const auto knot = Tessellate(device, 240, 24, PaintedKnot);
    const ADevMatrix standing = Translation({0, 1.05f, 0, 0});
    AddItem(scene, knot, painted, standing);
    // The knot is raised first and flattened second; the other way round, the flat shadow would
    // hang 1.05 above the floor.
    AddItem(scene, knot, plainColor({0.55f, 0.57f, 0.63f}), standing * OntoFloor());

    const auto tile = Tessellate(device, 1, 1, [](float u, float v) { return SurfacePoint{{u, 0, 1 - v}}; });
    const AutoPtr<SolidEffectInstance> shades[] = {plainColor({0.86f, 0.87f, 0.9f}),
                                                   plainColor({0.76f, 0.78f, 0.83f})};
    for (int x = -2; x < 3; ++x) {
        for (int z = -1; z < 3; ++z) {
            // The & 1 also works for negative sums, where a remainder could be -1: x = -2 and z =
            // -1 give -3 & 1 = 1.
            AddItem(scene, tile, shades[(x + z) & 1], Translation(vec4<float>(vec4<int>(x, 0, z, 0))));
        }
    }
    return scene;
}

bool DrawAndSave(const char* path) {
    ACreationParameters parameters(nullptr, DeviceNames::GLCore());
    AVirtualDevice* device = Sys::CreateVirtualDevice(&parameters);
    if (!device) {
        return false;
    }
    ATarget* color =
        AcquireTarget(device, kWidth, kHeight, EFORMAT_R8G8B8A8_UNORM, EMultiSampleType::FourSamples);
    ATarget* depth = AcquireTarget(device, kWidth, kHeight, EFORMAT_D24S8, EMultiSampleType::FourSamples);
    IDeviceState* fill = AcquireRenderState(device, Intern(L"MSAAFillCullBack"));
    const ListOfRenderables scene = BuildScene(*device);
    // Checked before the frame begins, so that a failure here leaves no frame open.
    if (!color || !depth || !fill || scene.IsEmpty()) {
        return false;
    }
    const _Box2 viewport(0, 0, kWidth, kHeight);

    const AutoPtr<ADrawContext> context = new ADrawContext(device);
    // In the aspect ratio, 1.0f comes first to keep the division in floating point: 800 / 500
    // gives 1.6, not the integer 1.
    const AutoPtr<ARenderCamera> camera = new ARenderCamera(
        new SharedMatrix(ADevMatrix::LookAtMatrix({1.1f, 2.3f, -4.3f}, {0.3f, 0.75f, 0.3f}, {0, 1, 0})),
        new SharedMatrix(ADevMatrix::ComputeFOVProjection(0.62f, 1.0f * kWidth / kHeight, 0.5f, 20, true)));

    device->BeginFrame();
    device->BeginScene();
    device->SetTargets(1, &color, depth);
    device->SetViewport(&viewport);
    device->ClearTargets(EClearFlags::All, kSky);
    fill->Activate(*context, false);
    camera->Activate(*context);
    for (IRenderItem* item : scene) {
        item->Draw(*context, true);
    }
    device->EndScene();
    device->EndFrame();

    return SavePicture(*color, path);
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <picture.png>\n", argv[0]);
        return EXIT_FAILURE;
    }
    if (!Sys::Initialize()) {
        return EXIT_FAILURE;
    }
    // Kept in a variable so that Shutdown runs after a failure too. By then DrawAndSave has
    // returned and let go of its context, camera and scene.
    const bool saved = DrawAndSave(argv[1]);
    Sys::Shutdown();
    return saved ? EXIT_SUCCESS : EXIT_FAILURE;
}
