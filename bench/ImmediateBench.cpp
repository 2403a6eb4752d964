// A client's arrays on their way to the device: one very large draw, and very many small ones.

#include "BareOpenGL.h"
#include "Row.h"
#include "RunningSystem.h"
#include "vyr/buffers/VertexFormat.h"
#include "vyr/draw/DrawContext.h"
#include "vyr/draw/DrawManager.h"
#include "vyr/effects/builtin/SolidEffect.h"
#include "vyr/system/VirtualDevice.h"
#include "vyr/system/caches/CacheAccess.h"

#include <cstring>
#include <vector>

namespace Vyr::Bench {
namespace {

using namespace Devices;
using Point = vec3<float>;

// Both camera matrices are given as null. The quads' places are written directly in clip space, so
// the world matrix alone puts them on the target.
AutoPtr<ADrawContext> NewContext(AVirtualDevice& device) {
    const AutoPtr<ADrawContext> context = new ADrawContext(&device);
    context->ViewMatrix(nullptr);
    context->ProjMatrix(nullptr);
    return context;
}

constexpr int kVertexCount = 1'000'000;

/// Makes the draw manager gather normals too.
class SolidWithNormals : public SolidEffectInstance {
public:
    explicit SolidWithNormals(IRenderEffect& solid) : SolidEffectInstance(solid, /*id=*/1) {}

    AVertexFormat& RequiredVertexFormat(ShaderStageSet*) const override {
        return *AcquireFormat(VirtualDevice(), EVertexFormat::Position | EVertexFormat::Normal);
    }
};

void DrawLargeArrays(benchmark::State& state) {
    const RunningSystem system(DeviceNames::Null());
    const AutoPtr<ADrawContext> context = NewContext(system.Device());
    const AutoPtr<EffectInstance> instance =
        new SolidWithNormals(*AcquireEffect(&system.Device(), VYR_NAME(L"Stock_Solid")));
    // Two separate arrays, so that the draw has to bring positions and normals together from two
    // sources.
    const std::vector<Point> positions(kVertexCount, {1, 2, 3}), normals(kVertexCount, {0, 0, 1});
    const auto draw = [&] {
        Sys::Drawing().DrawPrimitive(*context, EPrimitiveType::PointList, kVertexCount, positions.data(),
                                     instance,
                                     /*direct=*/true, normals.data(), nullptr, 0);
    };
    draw(); // Makes the dynamic buffers.
    for (auto _ : state) {
        draw();
    }
}

void CopyLargeArrays(benchmark::State& state) {
    // As many points as the positions and normals of the draw together: 2,000,000 points of 12
    // bytes, or 24,000,000 bytes.
    const std::vector<Point> source(2 * kVertexCount, {1, 2, 3});
    std::vector<Point> copy(source.size());
    for (auto _ : state) {
        std::memcpy(copy.data(), source.data(), source.size() * sizeof(Point));
        // Together with the clobber below, makes the copy count as read, so that the compiler
        // cannot remove it.
        benchmark::DoNotOptimize(copy.data());
        benchmark::ClobberMemory();
    }
}

constexpr int kTargetSize = 256;
constexpr int kQuadsPerRow = 100;
constexpr int kQuadCount = kQuadsPerRow * kQuadsPerRow;
// A quad is 0.01 wide and the places are 2 / 100 = 0.02 apart, so neighbours never overlap. On a
// target of 256 pixels, 0.01 in clip space is 1.28 pixels, which keeps the pixel work small beside
// the cost of the draws.
constexpr Point kCorners[] = {{0, 0, 0}, {0, 0.01f, 0}, {0.01f, 0.01f, 0}, {0.01f, 0, 0}};
// Two triangles that share the diagonal from corner 0 to corner 2.
constexpr int kIndices[] = {0, 1, 2, 0, 2, 3};

std::vector<AutoPtr<SharedMatrix>> QuadPlaces() {
    std::vector<AutoPtr<SharedMatrix>> places;
    for (int i = 0; i < kQuadCount; ++i) {
        // Remainder and quotient are taken as integers before the conversion to float. Quad 250 is
        // in column 50 of row 2, and so lands at x = 50 * 0.02 - 1 = 0 and y = 2 * 0.02 - 1 =
        // -0.96.
        const vec2<float> cell(vec2<int>(i % kQuadsPerRow, i / kQuadsPerRow));
        places.push_back(
            new SharedMatrix(Translation(vec4<float>({cell * (2.0f / kQuadsPerRow) - 1.0f, 0.5f}, 0))));
    }
    return places;
}

// Passes the same four corners and six indices from client memory 10,000 times a frame, with
// nothing but the world matrix changing between the calls.
void DrawQuadsConsolidated(benchmark::State& state) {
    const RunningSystem system(DeviceNames::GLCore());
    AVirtualDevice& device = system.Device();
    ATarget* color = AcquireTarget(&device, kTargetSize, kTargetSize, EFORMAT_R8G8B8A8_UNORM);
    ATarget* depth = AcquireTarget(&device, kTargetSize, kTargetSize, EFORMAT_D24S8);
    const _Box2 viewport(0, 0, kTargetSize, kTargetSize);
    const AutoPtr<ADrawContext> context = NewContext(device);
    const AutoPtr<EffectInstance> solid = AcquireEffect(&device, VYR_NAME(L"Stock_Solid"))->NewInstance();
    // Made before the loop, so that neither side is charged for building the matrices.
    const auto places = QuadPlaces();
    DrawManager& drawing = Sys::Drawing();
    drawing.EnableConsolidation(true);

    const auto drawFrame = [&] {
        device.BeginFrame();
        device.BeginScene();
        device.SetTargets(1, &color, depth);
        device.SetViewport(&viewport);
        device.ClearTargets(EClearFlags::All, {});
        for (SharedMatrix* place : places) {
            context->WorldMatrix(place);
            drawing.DrawIndexedPrimitive(
                *context, EPrimitiveType::TriangleList, std::ssize(kCorners), kCorners, solid,
                /*direct=*/true, kIndices, std::ssize(kIndices), nullptr, nullptr, 0);
        }
        // Quads that the manager still holds back have to go out before the scene ends, or they
        // would miss the frame they belong to.
        drawing.FlushConsolidated(*context);
        device.EndScene();
        // Waits for the device as glFinish does in the reference, so that both sides are timed to
        // the end of the drawing.
        device.FinishCommands(EFinishCommandOptions::Wait);
        device.EndFrame();
    };
    drawFrame(); // Compiles the shaders.
    for (auto _ : state) {
        drawFrame();
    }
}

/// The quad is resident here, which spares the reference all copying.
void DrawQuadsWithBareOpenGL(benchmark::State& state) {
    BareOpenGL gl(kTargetSize);
    if (!gl || !gl.UseSolidProgram()) {
        return state.SkipWithError("no OpenGL");
    }
    GLuint buffers[2] = {};
    glGenBuffers(2, buffers);
    glBindBuffer(GL_ARRAY_BUFFER, buffers[0]);
    glBufferData(GL_ARRAY_BUFFER, sizeof kCorners, kCorners, GL_STATIC_DRAW);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, buffers[1]);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, sizeof kIndices, kIndices, GL_STATIC_DRAW);
    // A stride of 0 means tightly packed, and the null pointer is an offset of 0 into the array
    // buffer bound above.
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 0, nullptr);
    glEnableVertexAttribArray(0);
    glUniform3f(BareOpenGL::kColor, 1, 1, 1);

    const auto places = QuadPlaces();
    const auto drawFrame = [&] {
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
        for (const SharedMatrix* place : places) {
            // With no camera, the place of a quad is already its whole world, view and projection
            // matrix.
            glUniformMatrix4fv(BareOpenGL::kWorldViewProjection, 1, GL_FALSE, place->Data());
            // An element array buffer is bound, so the null pointer is an offset into it and not a
            // client address.
            glDrawElements(GL_TRIANGLES, std::ssize(kIndices), GL_UNSIGNED_INT, nullptr);
        }
        glFinish();
    };
    // One frame outside the loop, to keep first-use work in the driver out of the measurement, as
    // on the other side.
    drawFrame();
    for (auto _ : state) {
        drawFrame();
    }
}

const Row kImmediate("draw.immediate", 2.0, DrawLargeArrays, CopyLargeArrays);
const Row kConsolidated("draw.consolidated", 0.5, DrawQuadsConsolidated, DrawQuadsWithBareOpenGL);

} // namespace
} // namespace Vyr::Bench
