// A frame of many small draws, under a scheme of eight lights that do not change and under one without; and
// the first frame of a lit material under many lights in unlimited-light mode, whose passes compile.

#include "Row.h"
#include "RunningSystem.h"
#include "vyr/buffers/IndexBuffer.h"
#include "vyr/buffers/VertexBuffer.h"
#include "vyr/draw/DrawContext.h"
#include "vyr/draw/RenderItem.h"
#include "vyr/effects/builtin/SolidEffect.h"
#include "vyr/fragments/GraphicScheme.h"
#include "vyr/geometry/SimpleMesh.h"
#include "vyr/lights/LightInstance.h"
#include "vyr/materials/AdvancedMaterial.h"
#include "vyr/system/DeviceNames.h"
#include "vyr/system/VirtualDevice.h"
#include "vyr/system/caches/BufferCache.h"
#include "vyr/system/caches/CacheAccess.h"
#include "vyr/system/caches/CacheManager.h"
#include "vyr/system/caches/EffectCache.h"

namespace Vyr::Bench {
namespace {

using namespace Devices;

// One and the same item is drawn this many times a frame, so that the cost per draw outweighs that
// of beginning and ending the frame.
constexpr int kDraws = 1000;
constexpr float kPositions[] = {0, 0, 0, 0, 0.01f, 0, 0.01f, 0, 0};
constexpr std::uint32_t kIndices[] = {0, 1, 2};

/// A small triangle in device buffers.
AutoPtr<SimpleMesh> Triangle(AVirtualDevice& device) {
    BufferCache& buffers = device.Caches().Buffers();
    return new SimpleMesh(
        EPrimitiveType::TriangleList,
        buffers.Acquire(AcquireFormat(&device, EVertexFormat::Position), 3, 0, kPositions, {}, {},
                        EBufferState::Device),
        buffers.Acquire(3, EElementFormat::Index32, false, kIndices, {}, {}, EBufferState::Device));
}

// With no lights the scheme is still made and set, only empty, so the two sides differ in the
// lights alone.
template <int kLights>
void DrawUnderLights(benchmark::State& state) {
    const RunningSystem system(DeviceNames::Null());
    AVirtualDevice& device = system.Device();
    const AutoPtr<SimpleMesh> triangle = Triangle(device);
    const AutoPtr<EffectInstance> solid =
        device.Caches().Effects().Acquire(VYR_NAME(L"Stock_Solid"))->NewInstance();
    const AutoPtr<RenderItem> item = new RenderItem;
    item->RenderGeometry(triangle);
    item->EffectInst(solid);

    const AutoPtr<GraphicScheme> scheme = new GraphicScheme;
    for (int i = 0; i < kLights; ++i) {
        BasicLightValues values;
        // Cycles through the type values 1, 2 and 3, so that eight lights get 1, 2, 3, 1, 2, 3, 1,
        // 2 and kinds are mixed.
        values.type = static_cast<ELightType>(1 + i % 3);
        values.position = {static_cast<float>(i), 1, 0};
        scheme->AddInstance(AutoPtr<LightInstance>(new LightInstance(values)));
    }
    const AutoPtr<ADrawContext> context = new ADrawContext(&device);
    // The scheme reaches the draws through the context, so it is set before the first frame.
    context->LocalGraphicScheme(scheme);
    context->ViewMatrix(nullptr);
    context->ProjMatrix(nullptr);

    const auto drawFrame = [&] {
        device.BeginFrame();
        device.BeginScene();
        for (int i = 0; i < kDraws; ++i) {
            item->Draw(*context, true);
        }
        device.EndScene();
        device.EndFrame();
    };
    // The first frame does the work that is needed once; the loop then measures frames in which
    // neither lights nor material change.
    drawFrame();
    for (auto _ : state) {
        drawFrame();
    }
}

const Row kFrameUnderLights("lights.frame", 1.3, DrawUnderLights<8>, DrawUnderLights<0>);

/// The first frame of a new lit material under so many point lights in unlimited-light mode, on OpenGL, with
/// the effect cache and the light-set table emptied before it: every pass that needs an effect compiles one.
template <int kLights>
void FirstUnlimitedFrame(benchmark::State& state) {
    // A real OpenGL device, since the compiling of the passes is what is measured here.
    const RunningSystem system(DeviceNames::GLCore());
    AVirtualDevice& device = system.Device();
    const AutoPtr<SimpleMesh> triangle = Triangle(device);
    // A target of 16 by 16 pixels keeps filling cheap, even when many passes draw over one
    // another.
    ATarget* color = AcquireTarget(&device, 16, 16, EFORMAT_R8G8B8A8_UNORM);
    ATarget* depth = AcquireTarget(&device, 16, 16, EFORMAT_D24S8);
    const _Box2 viewport{0, 0, 16, 16};

    const AutoPtr<GraphicScheme> scheme = new GraphicScheme;
    scheme->UnlimitedLightEnable(true);
    for (int i = 0; i < kLights; ++i) {
        BasicLightValues values;
        values.type = ELightType::Point;
        // Divided by the count, so that the colours of all the lights add up to 0.5 a channel,
        // whether there are 8 or 256.
        values.color = {0.5f / kLights, 0.5f / kLights, 0.5f / kLights};
        // Places the lights on a grid of 16 columns, 1/8 apart; i / 16 is an integer division and
        // gives the row. Light 17 is in column 1 of row 1, at x = y = -0.875. The 256 lights span
        // -1 to 0.875 both ways, while 8 lights stay in the first row, from -1 to -0.125.
        values.position = {static_cast<float>(i % 16) / 8 - 1, static_cast<float>(i / 16) / 8 - 1, -1};
        scheme->AddInstance(AutoPtr<LightInstance>(new LightInstance(values)));
    }
    const AutoPtr<ADrawContext> context = new ADrawContext(&device);
    context->LocalGraphicScheme(scheme);
    context->ViewMatrix(nullptr);
    context->ProjMatrix(nullptr);

    for (auto _ : state) {
        state.PauseTiming();
        // Both tables are emptied in each round; whatever stayed in them would spare the next
        // frame a part of its compiling.
        device.Caches().Effects().ClearCacheAndFactory();
        GraphicScheme::ClearLightSetTable();
        AdvancedMaterial material;
        material.DiffuseColor(ColorSource(vec3<float>(0.2f, 0.4f, 0.6f)));
        const AutoPtr<RenderItem> item = new RenderItem;
        item->RenderGeometry(triangle);
        // The conversion to an instance runs with the clock stopped, so what it costs is not in
        // the figure; the timed part begins with the frame.
        item->EffectInst(material.ToEffectInstance(device));
        state.ResumeTiming();

        device.BeginFrame();
        device.BeginScene();
        device.SetTargets(1, &color, depth);
        device.SetViewport(&viewport);
        device.ClearTargets(EClearFlags::All, {});
        item->Draw(*context, true);
        device.EndScene();
        // Waiting is part of the timed frame, so work that the driver puts off is still counted.
        device.FinishCommands(EFinishCommandOptions::Wait);
        device.EndFrame();
    }
    // Drops what the last round left behind while the device is still alive.
    device.Caches().Effects().ClearCacheAndFactory();
    GraphicScheme::ClearLightSetTable();
}

const Row kFirstUnlimitedFrame("lights.unlimited_first", 4.0, FirstUnlimitedFrame<256>,
                               FirstUnlimitedFrame<8>);

} // namespace
} // namespace Vyr::Bench
