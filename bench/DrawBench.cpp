// Many items of one small triangle each, so that the cost of a draw call dominates.

#include "BareOpenGL.h"
#include "Row.h"
#include "RunningSystem.h"
#include "vyr/buffers/IndexBuffer.h"
#include "vyr/buffers/VertexBuffer.h"
#include "vyr/draw/DrawContext.h"
#include "vyr/draw/RenderItem.h"
#include "vyr/effects/builtin/SolidEffect.h"
#include "vyr/geometry/SimpleMesh.h"
#include "vyr/system/CreationParameters.h"
#include "vyr/system/DeviceNames.h"
#include "vyr/system/VirtualDevice.h"
#include "vyr/system/caches/BufferCache.h"
#include "vyr/system/caches/CacheAccess.h"
#include "vyr/system/caches/CacheManager.h"
#include "vyr/system/caches/EffectCache.h"

namespace Vyr::Bench {
namespace {

using namespace Devices;

constexpr int kSize = 256;
constexpr int kItemsPerRow = 100;
constexpr int kItemCount = kItemsPerRow * kItemsPerRow;
constexpr int kColorCount = 16;
constexpr float kPositions[] = {0, 0, 0, 0, 0.015f, 0, 0.015f, 0, 0};
constexpr std::uint32_t kIndices[] = {0, 1, 2};

mat4<float> PlaceOf(int item) {
    const vec2<float> cell(vec2<int>(item % kItemsPerRow, item / kItemsPerRow));
    return Translation({{cell * (2.0f / kItemsPerRow) - 1.0f, 0.5f}, 0});
}

vec3<float> ColorOf(int item) {
    return {static_cast<float>(item % kColorCount) / kColorCount, 0.5f, 1};
}

ListOfRenderables MakeItems(AVirtualDevice& device) {
    BufferCache& buffers = device.Caches().Buffers();
    const AutoPtr<SimpleMesh> triangle = new SimpleMesh(
        EPrimitiveType::TriangleList,
        buffers.Acquire(AcquireFormat(&device, EVertexFormat::Position), 3, 0, kPositions, {}, {},
                        EBufferState::Device),
        buffers.Acquire(3, EElementFormat::Index32, false, kIndices, {}, {}, EBufferState::Device));

    IRenderEffect* solid = device.Caches().Effects().Acquire(VYR_NAME(L"Stock_Solid"));
    std::vector<AutoPtr<SolidEffectInstance>> looks;
    for (int i = 0; i < kColorCount; ++i) {
        looks.emplace_back(InterfaceCast<SolidEffectInstance>(solid->NewInstance()))->Color(ColorOf(i));
    }

    ListOfRenderables items;
    for (int i = 0; i < kItemCount; ++i) {
        auto* item = new RenderItem;
        item->RenderGeometry(triangle);
        item->EffectInst(looks[i % kColorCount]);
        item->WorldMatrix()->Set(PlaceOf(i));
        items.Add(item);
    }
    return items;
}

template <UString* (*kDeviceClass)()>
void DrawItems(benchmark::State& state) {
    const RunningSystem system;
    ACreationParameters parameters(nullptr, kDeviceClass());
    AVirtualDevice* device = Sys::CreateVirtualDevice(&parameters);
    if (!device) {
        return state.SkipWithError("no device");
    }
    ATarget* color = AcquireTarget(device, kSize, kSize, EFORMAT_R8G8B8A8_UNORM);
    ATarget* depth = AcquireTarget(device, kSize, kSize, EFORMAT_D24S8);
    const _Box2 viewport(0, 0, kSize, kSize);
    const ListOfRenderables items = MakeItems(*device);
    const AutoPtr<ADrawContext> context = new ADrawContext(device);
    context->ViewMatrix(nullptr);
    context->ProjMatrix(nullptr);

    const auto drawFrame = [&] {
        device->BeginFrame();
        device->BeginScene();
        device->SetTargets(1, &color, depth);
        device->SetViewport(&viewport);
        device->ClearTargets(EClearFlags::All, {});
        for (IRenderItem* item : items) {
            item->Draw(*context, true);
        }
        device->EndScene();
        device->FinishCommands(EFinishCommandOptions::Wait);
        device->EndFrame();
    };
    drawFrame(); // Compiles the shaders.
    for (auto _ : state) {
        drawFrame();
    }
}

void DrawWithBareOpenGL(benchmark::State& state) {
    BareOpenGL gl(kSize);
    if (!gl || !gl.UseSolidProgram()) {
        return state.SkipWithError("no OpenGL");
    }
    GLuint buffers[2] = {};
    glGenBuffers(2, buffers);
    glBindBuffer(GL_ARRAY_BUFFER, buffers[0]);
    glBufferData(GL_ARRAY_BUFFER, sizeof kPositions, kPositions, GL_STATIC_DRAW);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, buffers[1]);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, sizeof kIndices, kIndices, GL_STATIC_DRAW);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 0, nullptr);
    glEnableVertexAttribArray(0);

    std::vector<mat4<float>> places;
    for (int i = 0; i < kItemCount; ++i) {
        places.push_back(PlaceOf(i));
    }
    const auto drawFrame = [&] {
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
        for (int i = 0; i < kItemCount; ++i) {
            glUniformMatrix4fv(BareOpenGL::kWorldViewProjection, 1, GL_FALSE, places[i].Data());
            glUniform3fv(BareOpenGL::kColor, 1, ColorOf(i).Data());
            glDrawElements(GL_TRIANGLES, 3, GL_UNSIGNED_INT, nullptr);
        }
        glFinish();
    };
    drawFrame();
    for (auto _ : state) {
        drawFrame();
    }
}

const Row kItemsOnOpenGL("draw.items_gl", 1.25, DrawItems<DeviceNames::GLCore>, DrawWithBareOpenGL);
const Row kItemsOnNull("draw.items_null", 0.15, DrawItems<DeviceNames::Null>, DrawWithBareOpenGL);

} // namespace
} // namespace Vyr::Bench
