// The basic material: many lit draws on OpenGL against the same lighting program in OpenGL alone, and clean
// updates of its instances against those of the solid effect.

#include "BareOpenGL.h"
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
#include "vyr/materials/BasicMaterialEffect.h"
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
// 100 rows of 100 items make 10,000 draws per frame, on both sides.
constexpr int kItemCount = kItemsPerRow * kItemsPerRow;
constexpr int kColorCount = 16;
// Positions, then normals.
constexpr float kVertices[] = {0, 0, 0, 0, 0.015f, 0, 0.015f, 0, 0, 0, 0, -1, 0, 0, -1, 0, 0, -1};
constexpr std::uint32_t kIndices[] = {0, 1, 2};
// Points away from the light. Against the normal (0, 0, -1) the cosine is 1 / sqrt(0.09 + 0.04 +
// 1), about 0.94, so the triangles face the light and the diffuse and specular terms are really
// computed.
constexpr vec3<float> kLightDirection{0.3f, -0.2f, 1};

mat4<float> PlaceOf(int item) {
    const vec2<float> cell(vec2<int>(item % kItemsPerRow, item / kItemsPerRow));
    return Translation({{cell * (2.0f / kItemsPerRow) - 1.0f, 0.5f}, 0});
}

// Red steps through sixteenths and repeats every 16 items: items 5 and 21 both get 0.3125. Both
// sides take their colours from here, so they send equal values.
vec3<float> ColorOf(int item) {
    return {static_cast<float>(item % kColorCount) / kColorCount, 0.5f, 1};
}

// The buffers come from the cache of the given device, so the mesh belongs with that device. One
// mesh serves all the items, which keeps geometry changes out of the comparison.
AutoPtr<SimpleMesh> MakeTriangle(AVirtualDevice& device) {
    BufferCache& buffers = device.Caches().Buffers();
    return new SimpleMesh(
        EPrimitiveType::TriangleList,
        buffers.Acquire(AcquireFormat(&device, EVertexFormat::Position | EVertexFormat::Normal), 3, 0,
                        kVertices, {}, {}, EBufferState::Device),
        buffers.Acquire(3, EElementFormat::Index32, false, kIndices, {}, {}, EBufferState::Device));
}

/// The items, lit by one directional light, on a device of ours. Its first frame compiles the variant.
class OurFrames {
public:
    // When no device can be created, the constructor returns with mDevice null. The object then
    // tests false and must not be drawn, since Draw uses mDevice unchecked.
    OurFrames() {
        ACreationParameters parameters(nullptr, DeviceNames::GLCore());
        if (!(mDevice = Sys::CreateVirtualDevice(&parameters))) {
            return;
        }
        mColor = AcquireTarget(mDevice, kSize, kSize, EFORMAT_R8G8B8A8_UNORM);
        mDepth = AcquireTarget(mDevice, kSize, kSize, EFORMAT_D24S8);
        const AutoPtr<SimpleMesh> triangle = MakeTriangle(*mDevice);
        IRenderEffect* basic = mDevice->Caches().Effects().Acquire(VYR_NAME(L"Stock_BasicMaterial"));
        std::vector<AutoPtr<BasicMaterialEffectInstance>> looks;
        // Sixteen instances are shared by the 10,000 items, 625 items each. Consecutive items use
        // different instances, so the material values change from one draw to the next.
        for (int i = 0; i < kColorCount; ++i) {
            looks.emplace_back(InterfaceCast<BasicMaterialEffectInstance>(basic->NewInstance()))
                ->DiffuseColor(ColorOf(i));
        }
        for (int i = 0; i < kItemCount; ++i) {
            auto* item = new RenderItem;
            item->RenderGeometry(triangle);
            item->EffectInst(looks[i % kColorCount]);
            item->WorldMatrix()->Set(PlaceOf(i));
            mItems.Add(item);
        }
        BasicLightValues sun;
        sun.direction = kLightDirection;
        mScheme->AddInstance(AutoPtr<LightInstance>(new LightInstance(sun)));
        mContext = new ADrawContext(mDevice);
        mContext->LocalGraphicScheme(mScheme);
        // No view or projection is given, which corresponds to the bare side sending the plain
        // place as its worldViewProjection.
        mContext->ViewMatrix(nullptr);
        mContext->ProjMatrix(nullptr);
        // Drawn once here so that the one-time work of a first frame falls outside the timed loop.
        Draw();
    }

    explicit operator bool() const { return mDevice; }

    // One whole frame, with the scene nested inside the frame. Targets, viewport and clear are set
    // anew each time, so a frame does not depend on what was bound before it.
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
        // Waits for the device as glFinish does on the bare side, so that both sides time finished
        // frames and not just queued commands.
        mDevice->FinishCommands(EFinishCommandOptions::Wait);
        mDevice->EndFrame();
    }

private:
    // Declared first, so it is constructed before the device is asked for and destroyed after the
    // items, the scheme and the context that came from it.
    const RunningSystem mSystem;
    AVirtualDevice* mDevice = nullptr;
    ATarget* mColor = nullptr;
    ATarget* mDepth = nullptr;
    const _Box2 mViewport{0, 0, kSize, kSize};
    ListOfRenderables mItems;
    const AutoPtr<GraphicScheme> mScheme = new GraphicScheme;
    AutoPtr<ADrawContext> mContext;
};

// The default variant's lighting: one directional light per vertex, Blinn-Phong, with the material's
// colours and a light list of eight records, as the variant has them.
constexpr const char* kLitVertexText = R"(#version 450 core
layout(location = 0) in vec3 position;
layout(location = 1) in vec3 normal;
layout(location = 0) uniform mat4 worldViewProjection;
layout(location = 1) uniform mat4 world;
layout(location = 2) uniform mat4 worldInverseTranspose;
layout(location = 3) uniform vec3 diffuseColor;
layout(location = 4) uniform vec3 ambientColor;
layout(location = 5) uniform vec3 emissiveColor;
layout(location = 6) uniform vec3 specularColor;
layout(location = 7) uniform float glossiness;
layout(location = 8) uniform vec4 light[8 * 7];
layout(location = 64) uniform vec3 viewDirection;
layout(location = 65) uniform int directionalCount;
layout(location = 66) uniform vec4 extraColorAndAlpha;
out vec4 litColor;
void main() {
    gl_Position = worldViewProjection * vec4(position, 1.0);
    vec3 N = normalize(mat3(worldInverseTranspose) * normal);
    vec3 E = -viewDirection;
    vec3 diffuse = vec3(0.0), ambient = vec3(0.0), specular = vec3(0.0);
    for (int i = 0; i < min(directionalCount, 8); ++i) {
        vec3 L = light[7 * i + 3].xyz;
        float nl = dot(N, L), nh = dot(N, normalize(E + L));
        diffuse += light[7 * i].rgb * max(nl, 0.0);
        ambient += light[7 * i + 1].rgb;
        specular += light[7 * i + 2].rgb * ((nl < 0.0 || nh < 0.0) ? 0.0 : pow(nh, glossiness));
    }
    vec3 lit = diffuse * diffuseColor + ambientColor * ambient + emissiveColor + specularColor * specular;
    litColor = clamp(vec4(lit, extraColorAndAlpha.a), 0.0, 1.0);
})";

// Uniform locations are shared by both stages. The light array of 56 vectors takes 8 to 63 and the
// vertex stage goes on to 66, so the opacity has to start at 67.
constexpr const char* kLitPixelText = R"(#version 450 core
in vec4 litColor;
layout(location = 67) uniform float opacity;
out vec4 result;
void main() { result = vec4(litColor.rgb, opacity); })";

/// The same frames through OpenGL alone, with the uniforms of each draw sent as the library sends them.
class BareFrames {
public:
    // Each early return leaves mIsReady false. The program, buffers and attribute pointers set
    // here stay bound in the context, and Draw relies on that.
    BareFrames() : mGL(kSize) {
        if (!mGL) {
            return;
        }
        const GLuint program = glCreateProgram();
        for (const auto& [stage, text] :
             {std::pair(GL_VERTEX_SHADER, kLitVertexText), std::pair(GL_FRAGMENT_SHADER, kLitPixelText)}) {
            const GLuint shader = glCreateShader(stage);
            glShaderSource(shader, 1, &text, nullptr);
            glCompileShader(shader);
            glAttachShader(program, shader);
        }
        glLinkProgram(program);
        glUseProgram(program);
        GLuint buffers[2] = {};
        glGenBuffers(2, buffers);
        glBindBuffer(GL_ARRAY_BUFFER, buffers[0]);
        glBufferData(GL_ARRAY_BUFFER, sizeof kVertices, kVertices, GL_STATIC_DRAW);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, buffers[1]);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, sizeof kIndices, kIndices, GL_STATIC_DRAW);
        glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 0, nullptr);
        // Positions fill the first 9 floats, so the normals start at byte 36. A stride of 0 means
        // tightly packed, three floats per vertex.
        glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, 0, reinterpret_cast<const void*>(9 * sizeof(float)));
        glEnableVertexAttribArray(0);
        glEnableVertexAttribArray(1);
        // Worked out in advance, so that the timed loop sends matrices and does not build them.
        for (int i = 0; i < kItemCount; ++i) {
            mPlaces.push_back(PlaceOf(i));
        }
        const vec3<float> toLight = -Normalize(kLightDirection);
        // Only record 0 is read, because the directional count sent below is 1. Its vectors are
        // diffuse, ambient, specular and direction, matching the shader's 7 * i + 0 to 3. The
        // direction is negated since the shader's L points towards the light.
        vec4<float> lights[8 * 7] = {{1, 1, 1, 1}, {0.1f, 0.1f, 0.1f, 1}, {1, 1, 1, 1}, {toLight, 0}};
        glUniform4fv(8, 8 * 7, lights[0].Data());
        glUniform1i(65, 1);
        glUniform3f(4, 1, 1, 1);
        glUniform3f(5, 0, 0, 0);
        glUniform3f(6, 1, 1, 1);
        glUniform1f(7, 32);
        glUniform3f(64, 0, 0, 1);
        glUniform1f(67, 1);
        // One check at the end is enough: GL keeps an error until it is read, and a program that
        // did not link makes glUseProgram and the uniform calls fail.
        mIsReady = glGetError() == GL_NO_ERROR;
    }

    explicit operator bool() const { return mIsReady; }

    void Draw() {
        // The other side's device may have made its own context current since the last turn.
        // Without this the calls below would go to that context.
        mGL.MakeCurrent();
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
        for (int i = 0; i < kItemCount; ++i) {
            const mat4<float>& place = mPlaces[static_cast<std::size_t>(i)];
            // One matrix serves three uniforms. Without view and projection, worldViewProjection
            // equals world. The inverse transpose of a translation has the identity as its upper
            // 3x3 part, which is all the shader takes from it.
            glUniformMatrix4fv(0, 1, GL_FALSE, place.Data());
            glUniformMatrix4fv(1, 1, GL_FALSE, place.Data());
            glUniformMatrix4fv(2, 1, GL_FALSE, place.Data());
            glUniform3fv(3, 1, ColorOf(i).Data());
            glUniform4f(66, 1, 1, 1, 1);
            glDrawElements(GL_TRIANGLES, 3, GL_UNSIGNED_INT, nullptr);
        }
        glFinish();
    }

private:
    BareOpenGL mGL;
    std::vector<mat4<float>> mPlaces;
    bool mIsReady = false;
};

// Expects the frames to be fully built, so the loop times drawing alone. A side that could not be
// set up is reported as an error instead of being timed as an empty loop.
template <class Frames>
void DrawFrames(benchmark::State& state, Frames& frames) {
    if (!frames) {
        return state.SkipWithError("nothing to draw on");
    }
    for (auto _ : state) {
        frames.Draw();
    }
}

/// Both sides of the OpenGL row, kept from the first turn to the last so that they take turns on one driver.
struct OpenGLTurns {
    // An optional and not a plain static, so that the last turn can destroy both sides at a known
    // moment instead of at program exit.
    static std::optional<OpenGLTurns>& Shared() {
        static std::optional<OpenGLTurns> shared;
        return shared;
    }

    // Members are built in this order and destroyed in reverse. Since ours is built after bare,
    // bare cannot count on its context still being current when its first turn comes.
    BareFrames bare;
    OurFrames ours;
};

// kSide is a pointer to one of the members of OpenGLTurns. Whichever side runs first builds both,
// outside the timed loop, and later turns find them ready.
template <auto kSide>
void TakeTurn(benchmark::State& state) {
    std::optional<OpenGLTurns>& turns = OpenGLTurns::Shared();
    if (!turns) {
        turns.emplace();
    }
    DrawFrames(state, *turns.*kSide);
    // The reference has the last turn.
    if constexpr (std::is_same_v<decltype(kSide), BareFrames OpenGLTurns::*>) {
        // Only the bare instantiation contains this. If the other side released the pair, the bare
        // turn that follows would have to build everything again.
        if (AlternatingRow::LastTurn(state)) {
            turns.reset();
        }
    }
}

// A single update is short, so each timed iteration makes 10,000 of them and the cost of the loop
// itself hardly counts.
constexpr int kUpdates = 10000;

/// Clean updates of one instance of the stock effect: its values have all reached its variant.
template <class Instance>
void UpdateCleanInstances(benchmark::State& state, const wchar_t* stockName) {
    // Comes before the instance, the scheme and the context, so it outlives them when the function
    // returns. The null device keeps a graphics driver out of the measurement.
    const RunningSystem system(DeviceNames::Null());
    AVirtualDevice& device = system.Device();
    IRenderEffect* effect = device.Caches().Effects().Acquire(Intern(stockName));
    const AutoPtr<EffectInstance> instance = effect->NewInstance();
    const AutoPtr<GraphicScheme> scheme = new GraphicScheme;
    const AutoPtr<ADrawContext> context = new ADrawContext(&device);
    context->LocalGraphicScheme(scheme);
    context->ViewMatrix(nullptr);
    context->ProjMatrix(nullptr);
    device.BeginFrame();
    device.BeginScene();
    // The effect has to be active for its updates, and Terminate closes that span after the loop,
    // before the scene and the frame end.
    effect->Activate(*context, false);
    // Sends the instance's values once, untimed. Nothing changes the instance afterwards, so the
    // updates in the loop find it clean.
    effect->Update(*context, *instance);
    for (auto _ : state) {
        for (int i = 0; i < kUpdates; ++i) {
            effect->Update(*context, *instance);
        }
    }
    effect->Terminate();
    device.EndScene();
    device.EndFrame();
    // Counts single updates: 3 iterations report 30,000 items.
    state.SetItemsProcessed(state.iterations() * kUpdates);
}

void UpdateBasicMaterial(benchmark::State& state) {
    UpdateCleanInstances<BasicMaterialEffectInstance>(state, L"Stock_BasicMaterial");
}

void UpdateSolid(benchmark::State& state) {
    UpdateCleanInstances<SolidEffectInstance>(state, L"Stock_Solid");
}

const AlternatingRow kBasicOnOpenGL("materials.basic_gl", 1.25, 5, TakeTurn<&OpenGLTurns::ours>,
                                    TakeTurn<&OpenGLTurns::bare>);
// Both sides run the same template and differ in the stock effect, so the ratio shows what the
// basic material's update costs beyond the solid one's.
const Row kBasicUpdate("materials.basic_update", 1.5, UpdateBasicMaterial, UpdateSolid);

} // namespace
} // namespace Vyr::Bench
