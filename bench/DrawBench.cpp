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

#include <optional>
#include <type_traits>
#include <vector>

namespace Vyr::Bench {
namespace {

using namespace Devices;

constexpr int kSize = 256;
constexpr int kItemsPerRow = 100;
// 10,000 items, so the cost per draw is the frame time divided by that.
constexpr int kItemCount = kItemsPerRow * kItemsPerRow;
constexpr int kColorCount = 16;
// About 1.9 pixels wide on the 256-pixel target (0.015 * 128), which leaves next to no pixel work.
constexpr float kPositions[] = {0, 0, 0, 0, 0.015f, 0, 0.015f, 0, 0};
constexpr std::uint32_t kIndices[] = {0, 1, 2};

// Maps an item to the lower left corner of its grid cell. Item 0 goes to (-1, -1) and item 9,999,
// cell (99, 99), to (0.98, 0.98), so the whole grid stays inside clip space.
mat4<float> PlaceOf(int item) {
    const vec2<float> cell(vec2<int>(item % kItemsPerRow, item / kItemsPerRow));
    return Translation({{cell * (2.0f / kItemsPerRow) - 1.0f, 0.5f}, 0});
}

// The modulo makes item 16 repeat the colour of item 0, which lets 16 effect instances stand for
// all items while the bare side computes the same colour for each draw.
vec3<float> ColorOf(int item) {
    return {static_cast<float>(item % kColorCount) / kColorCount, 0.5f, 1};
}

// All items share one mesh and draw on 16 effect instances, but each has a world matrix of its
// own. The items must be used with the device passed in, whose caches supply the buffers and the
// effect.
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
        // Neighbouring items get different instances, so a colour has to be sent at each draw, as
        // the bare side does.
        item->EffectInst(looks[i % kColorCount]);
        item->WorldMatrix()->Set(PlaceOf(i));
        items.Add(item);
    }
    return items;
}

/// The items on a device of ours, ready to be drawn frame after frame. Its first frame compiles the shaders.
class OurFrames {
public:
    // Takes the device class, so the same frames can run on the null device or on OpenGL. If
    // creation fails, mDevice stays null and the members after it stay empty.
    explicit OurFrames(UString* deviceClass) {
        ACreationParameters parameters(nullptr, deviceClass);
        if (!(mDevice = Sys::CreateVirtualDevice(&parameters))) {
            return;
        }
        mColor = AcquireTarget(mDevice, kSize, kSize, EFORMAT_R8G8B8A8_UNORM);
        mDepth = AcquireTarget(mDevice, kSize, kSize, EFORMAT_D24S8);
        mItems = MakeItems(*mDevice);
        mContext = new ADrawContext(mDevice);
        mContext->ViewMatrix(nullptr);
        mContext->ProjMatrix(nullptr);
        Draw();
    }

    explicit operator bool() const { return mDevice; }

    // Needs a device, so callers test the object first. The context is reused from frame to frame;
    // targets and viewport are set again within each scene.
    void Draw() {
        mDevice->BeginFrame();
        mDevice->BeginScene();
        mDevice->SetTargets(1, &mColor, mDepth);
        mDevice->SetViewport(&mViewport);
        mDevice->ClearTargets(EClearFlags::All, {});
        for (IRenderItem* item : mItems) {
            item->Draw(*mContext, true);
        }
        mDevice->EndScene();
        // Without the wait, a frame could end while its commands are still queued, and the time
        // would not compare with the bare side's glFinish.
        mDevice->FinishCommands(EFinishCommandOptions::Wait);
        mDevice->EndFrame();
    }

private:
    // First member, hence destroyed last, after the context and the items that depend on the
    // running system.
    const RunningSystem mSystem;
    AVirtualDevice* mDevice = nullptr;
    ATarget* mColor = nullptr;
    ATarget* mDepth = nullptr;
    const _Box2 mViewport{0, 0, kSize, kSize};
    ListOfRenderables mItems;
    AutoPtr<ADrawContext> mContext;
};

/// The same frames through OpenGL alone.
class BareFrames {
public:
    BareFrames() : mGL(kSize) {
        // The order matters: UseSolidProgram issues GL calls and needs the context that the first
        // test confirms.
        if (!mGL || !mGL.UseSolidProgram()) {
            return;
        }
        GLuint buffers[2] = {};
        glGenBuffers(2, buffers);
        glBindBuffer(GL_ARRAY_BUFFER, buffers[0]);
        glBufferData(GL_ARRAY_BUFFER, sizeof kPositions, kPositions, GL_STATIC_DRAW);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, buffers[1]);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, sizeof kIndices, kIndices, GL_STATIC_DRAW);
        // Reads from the buffer bound to GL_ARRAY_BUFFER at this moment, so it has to follow that
        // binding. The attribute is 0, as in the solid program.
        glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 0, nullptr);
        glEnableVertexAttribArray(0);
        for (int i = 0; i < kItemCount; ++i) {
            mPlaces.push_back(PlaceOf(i));
        }
        // An untimed frame, like the one the other side draws in its constructor, so that
        // first-use costs in the driver are paid before the loop.
        Draw();
    }

    // The places double as the success flag: they are filled only once the context and the program
    // have worked.
    explicit operator bool() const { return !mPlaces.empty(); }

    void Draw() {
        // The two sides take turns in one process, each with its own context, so the right one is
        // chosen again before each frame.
        mGL.MakeCurrent();
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
        for (int i = 0; i < kItemCount; ++i) {
            glUniformMatrix4fv(BareOpenGL::kWorldViewProjection, 1, GL_FALSE, mPlaces[i].Data());
            glUniform3fv(BareOpenGL::kColor, 1, ColorOf(i).Data());
            glDrawElements(GL_TRIANGLES, 3, GL_UNSIGNED_INT, nullptr);
        }
        glFinish();
    }

private:
    BareOpenGL mGL;
    std::vector<mat4<float>> mPlaces;
};

// Works for either side, needing only a bool test and Draw. The test comes before the loop, so a
// failed setup ends the run with an error.
template <class Frames>
void DrawFrames(benchmark::State& state, Frames& frames) {
    if (!frames) {
        return state.SkipWithError("nothing to draw on");
    }
    for (auto _ : state) {
        frames.Draw();
    }
}

// The frames are local: they are built before the timed loop and torn down after it, so neither
// counts. The null device leaves the library's own work per item to be timed.
void DrawItemsOnNull(benchmark::State& state) {
    OurFrames frames(DeviceNames::Null());
    DrawFrames(state, frames);
}

void DrawWithBareOpenGL(benchmark::State& state) {
    BareFrames frames;
    DrawFrames(state, frames);
}

/// Both sides of the OpenGL row, kept from the first turn to the last so that they take turns on one driver.
struct OpenGLTurns {
    // Starts out empty. The first turn fills it, and the bare side's last turn empties it again.
    static std::optional<OpenGLTurns>& Shared() {
        static std::optional<OpenGLTurns> shared;
        return shared;
    }

    BareFrames bare;
    OurFrames ours{DeviceNames::GLCore()};
};

// The member pointer picks the side at compile time. Both sides are built on the first turn, even
// though that turn draws just one of them.
template <auto kSide>
void TakeTurn(benchmark::State& state) {
    std::optional<OpenGLTurns>& turns = OpenGLTurns::Shared();
    if (!turns) {
        turns.emplace();
    }
    DrawFrames(state, *turns.*kSide);
    // The reference has the last turn.
    if constexpr (std::is_same_v<decltype(kSide), BareFrames OpenGLTurns::*>) {
        // Destroys both sides, so it may run only when no turn is left to use them.
        if (AlternatingRow::LastTurn(state)) {
            turns.reset();
        }
    }
}

const AlternatingRow kItemsOnOpenGL("draw.items_gl", 1.25, 5, TakeTurn<&OpenGLTurns::ours>,
                                    TakeTurn<&OpenGLTurns::bare>);
// The sides here do not draw to the same end: ours stops at the null device, while the reference
// includes the driver and the wait for it. The ratio therefore sets the library's share against a
// full OpenGL frame.
const Row kItemsOnNull("draw.items_null", 0.15, DrawItemsOnNull, DrawWithBareOpenGL);

} // namespace
} // namespace Vyr::Bench
