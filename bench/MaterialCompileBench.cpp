// A lit material on the road from its fragments to the device: generating its effect text, and drawing it
// frame after frame once it is compiled.

#include "BareOpenGL.h"
#include "Row.h"
#include "RunningSystem.h"
#include "common/effect_text/EffectReader.h"
#include "vyr/buffers/IndexBuffer.h"
#include "vyr/buffers/VertexBuffer.h"
#include "vyr/draw/DrawContext.h"
#include "vyr/draw/RenderItem.h"
#include "vyr/effects/builtin/SolidEffect.h"
#include "vyr/fragments/Fragment.h"
#include "vyr/fragments/FragmentEffect.h"
#include "vyr/fragments/GraphicScheme.h"
#include "vyr/fragments/MaterialInstance.h"
#include "vyr/geometry/SimpleMesh.h"
#include "vyr/lights/LightInstance.h"
#include "vyr/objects/ClassFactory.h"
#include "vyr/objects/ObjModel.h"
#include "vyr/system/CreationParameters.h"
#include "vyr/system/DeviceNames.h"
#include "vyr/system/VirtualDevice.h"
#include "vyr/system/caches/BufferCache.h"
#include "vyr/system/caches/CacheAccess.h"
#include "vyr/system/caches/CacheManager.h"
#include "vyr/system/caches/EffectCache.h"
#include "vyr/system/caches/GeneratedEffectSource.h"

#include <cmath>
#include <cstdlib>
#include <optional>
#include <string>

namespace Vyr::Bench {
namespace {

using namespace Devices;

constexpr int kSize = 256;
constexpr int kItemsPerRow = 100;
// 100 * 100 = 10,000 items, each a draw call of its own.
constexpr int kItemCount = kItemsPerRow * kItemsPerRow;
// Three vertices of six floats: a position, then the normal (0, 0, -1). The vertex format in
// Triangle and the attribute offsets in BareMaterialFrames both depend on this order. The sides of
// 0.015 fit into cells 0.02 apart, so items do not overlap.
constexpr float kTriangle[] = {0, 0, 0, 0, 0, -1, 0, 0.015f, 0, 0, 0, -1, 0.015f, 0, 0, 0, 0, -1};
constexpr std::uint32_t kIndices[] = {0, 1, 2};

/// Opens the effect cache's compile paths to the measurement.
class CompilePaths : public EffectCache {
public:
    using EffectCache::GenerateStageCompilerSource;
};

AutoPtr<GraphicScheme> SchemeOfLights(int count) {
    AutoPtr<GraphicScheme> scheme = new GraphicScheme;
    for (int i = 0; i < count; ++i) {
        BasicLightValues light;
        // Spreads the directions around the z axis, one radian from light to light, so that no two
        // are equal: light 0 has (0.3, 0, 1) and light 1 about (0.162, 0.252, 1). They are not of
        // unit length.
        light.direction = {0.3f * std::cos(float(i)), 0.3f * std::sin(float(i)), 1};
        light.color = {0.05f, 0.04f, 0.03f};
        scheme->AddInstance(new LightInstance(light));
    }
    return scheme;
}

/// The library's Blinn surface as a material, lit by so many lights.
struct LitMaterial {
    explicit LitMaterial(AVirtualDevice& device, int lights)
        : surface(ObjModel::Factory().CreateAs<AFragment>(VYR_NAME(L"blinnSurface"))),
          effect(new AFragmentEffect(device)),
          scheme(SchemeOfLights(lights)) {
        // The effect is given its surface before an instance is made from it.
        effect->Initialize(surface);
        instance = effect->NewInstance();
        // Generate uses the scheme outside any frame, so its key is brought up to date here by
        // hand.
        scheme->UpdateActivateCompositeKey(device.SceneStamp());
    }

    const AFragmentEffectInstance& Instance() const {
        // A cast to a reference throws std::bad_cast if the instance is of another class, where a
        // cast to a pointer would give null.
        return dynamic_cast<const AFragmentEffectInstance&>(*instance);
    }

    // Members are destroyed in reverse order: the scheme and the instance go before the effect,
    // and the effect before the surface it was initialized with.
    AutoPtr<AFragment> surface;
    AutoPtr<AFragmentEffect> effect;
    AutoPtr<EffectInstance> instance;
    AutoPtr<GraphicScheme> scheme;
};

// Goes straight to the function that writes the text, which is static and needs no cache object.
// The result comes back through the last argument; a failure shows as an empty Source, for which
// GenerateLitMaterial checks.
GeneratedEffectSource Generate(AVirtualDevice& device, const LitMaterial& material) {
    GeneratedEffectSource generated;
    CompilePaths::GenerateStageCompilerSource(material.effect->Material(), &material.Instance(), &device,
                                              InternA("blinn8"), material.scheme, nullptr, &generated);
    return generated;
}

/// Where the driver keeps what it compiled: in its disk cache, which answers a text it has seen at once, or
/// nowhere, so that each compile is done afresh.
enum class EDriverCache { Kept, Off };

/// Switches the driver's shader cache off while it lives. The driver reads the setting when its display is
/// opened, so this comes before the device and goes after it.
class DriverCacheSetting {
public:
    // With Kept, nothing is touched: the environment stays as the user set it, and the destructor
    // has nothing to undo.
    explicit DriverCacheSetting(EDriverCache cache) {
        if (cache == EDriverCache::Off) {
            const char* before = std::getenv(kName);
            // Copied into a string, because the setenv below may invalidate the memory that getenv
            // returned.
            mBefore = before ? std::optional<std::string>(before) : std::nullopt;
            // Remembers success, so that the destructor undoes a change only if one was made.
            mChanged = setenv(kName, "true", 1) == 0;
        }
    }

    // A copy would put the old value back a second time, possibly while the original still needs
    // the changed one.
    DriverCacheSetting(const DriverCacheSetting&) = delete;
    DriverCacheSetting& operator=(const DriverCacheSetting&) = delete;

    ~DriverCacheSetting() {
        if (mChanged) {
            // A variable that was set gets its old value back, even an empty one; a variable that
            // was not set is removed again.
            mBefore ? setenv(kName, mBefore->c_str(), 1) : unsetenv(kName);
        }
    }

private:
    static constexpr const char* kName = "MESA_SHADER_CACHE_DISABLE";
    std::optional<std::string> mBefore;
    bool mChanged = false;
};

/// Both sides of a compile row on one OpenGL device, kept from the first turn to the last.
template <EDriverCache kCache>
struct CompileTurns {
    // A static inside a template: each value of kCache has its own pair of turns, with its own
    // device. The optional is returned by reference, so that the last turn can empty it.
    static std::optional<CompileTurns>& Shared() {
        static std::optional<CompileTurns> shared;
        return shared;
    }

    // Builds the turns on first use, whichever side comes first; later turns find the same device,
    // material and text.
    static CompileTurns& Get() {
        std::optional<CompileTurns>& turns = Shared();
        if (!turns) {
            turns.emplace();
        }
        return *turns;
    }

    // The text is generated once, under the same eight lights that GenerateLitMaterial uses, so
    // the driver compiles what the other side writes.
    CompileTurns()
        : cache(kCache),
          system(DeviceNames::GLCore()),
          material(system.Device(), 8),
          text(Generate(system.Device(), material).Source.View()) {}

    // The order of these members matters. They are built from top to bottom, so the environment is
    // set before the system opens its device, and material and text come when the device exists.
    // They are destroyed from bottom to top, so the environment is restored last.
    const DriverCacheSetting cache;
    const RunningSystem system;
    const LitMaterial material;
    const std::string text;
};

template <EDriverCache kCache>
void GenerateLitMaterial(benchmark::State& state) {
    const CompileTurns<kCache>& turns = CompileTurns<kCache>::Get();
    for (auto _ : state) {
        // A new source is generated and thrown away in each round; the check for empty text also
        // keeps a failed generation from passing as a fast one.
        if (Generate(turns.system.Device(), turns.material).Source.IsEmpty()) {
            return state.SkipWithError("the material does not compile");
        }
    }
}

/// The driver's compile and link of the text that the other side generates.
template <EDriverCache kCache>
void CompileGeneratedText(benchmark::State& state) {
    const CompileTurns<kCache>& turns = CompileTurns<kCache>::Get();
    EffectCache& effects = turns.system.Device().Caches().Effects();
    const std::string& text = turns.text;
    for (auto _ : state) {
        if (!effects.Acquire(text.data(), int(text.size()), nullptr, nullptr, 0)) {
            return state.SkipWithError("the driver refuses the text");
        }
        // Called with the arguments that acquired the effect, to take it out of the effect cache
        // again. If it stayed, the next round would find it there and the driver would have
        // nothing to compile.
        effects.RemoveEffect(text.data(), int(text.size()), nullptr, nullptr, 0);
    }
    // The reference has the last turn.
    if (AlternatingRow::LastTurn(state)) {
        // Closes the device and restores the environment now, where the static would keep both
        // until the program ends. The references taken above dangle from here on.
        CompileTurns<kCache>::Shared().reset();
    }
}

AutoPtr<SimpleMesh> Triangle(AVirtualDevice& device) {
    BufferCache& buffers = device.Caches().Buffers();
    return new SimpleMesh(
        EPrimitiveType::TriangleList,
        buffers.Acquire(AcquireFormat(&device, EVertexFormat::Position | EVertexFormat::Normal), 3, 0,
                        kTriangle, {}, {}, EBufferState::Device),
        buffers.Acquire(3, EElementFormat::Index32, false, kIndices, {}, {}, EBufferState::Device));
}

mat4<float> PlaceOf(int item) {
    // The last item, 9999, is in column 99 of row 99 and lands at 99 * 0.02 - 1 = 0.98; its
    // triangle reaches to 0.995 and so stays on the target.
    const vec2<float> cell(vec2<int>(item % kItemsPerRow, item / kItemsPerRow));
    return Translation({{cell * (2.0f / kItemsPerRow) - 1.0f, 0.5f}, 0});
}

/// Frames of many items that share one look, on a device of its own.
class Frames {
public:
    /// With `material`, the lit material under one light; else the solid effect.
    Frames(UString* deviceClass, bool material) : mSystem(deviceClass), mDevice(mSystem.Device()) {
        mColor = AcquireTarget(&mDevice, kSize, kSize, EFORMAT_R8G8B8A8_UNORM);
        mDepth = AcquireTarget(&mDevice, kSize, kSize, EFORMAT_D24S8);
        if (material) {
            mMaterial.emplace(mDevice, 1);
            // One instance is shared by all the items, so that they differ in their world matrices
            // alone.
            mLook = mMaterial->instance;
        } else {
            mLook = mDevice.Caches().Effects().Acquire(VYR_NAME(L"Stock_Solid"))->NewInstance();
        }
        const AutoPtr<SimpleMesh> triangle = Triangle(mDevice);
        // Unlike the mesh and the look, the item is made anew for each place, because it carries
        // the world matrix.
        for (int i = 0; i < kItemCount; ++i) {
            auto* item = new RenderItem;
            item->RenderGeometry(triangle);
            item->EffectInst(mLook);
            item->WorldMatrix()->Set(PlaceOf(i));
            mItems.Add(item);
        }
        mContext = new ADrawContext(&mDevice);
        mContext->ViewMatrix(nullptr);
        mContext->ProjMatrix(nullptr);
        // The solid effect gets no scheme, so lighting costs appear on the side of the material
        // only.
        if (mMaterial) {
            mContext->LocalGraphicScheme(mMaterial->scheme);
        }
        // The first frames compile.
        Draw();
        Draw();
    }

    // Asked by the benchmarks before their loops, so that frames without an effect are not timed
    // as if they were very fast.
    bool Drawn() const { return mLook && mLook->Effect(); }

    /// The text of the compiled material, empty for the solid effect.
    std::string Text() {
        // Asks the cache with the material, instance and scheme that the draws have used, so it is
        // called after the frames of the constructor.
        const IRenderEffect* compiled =
            mMaterial ? mDevice.Caches().Effects().Acquire(mMaterial->effect->Material(),
                                                           mMaterial->Instance(), mMaterial->scheme, nullptr)
                      : nullptr;
        // The key of a compiled effect holds the text it was made from. The text is copied by its
        // size, without relying on a terminating zero; a missing effect or buffer gives an empty
        // string.
        const EffectBufferHashKey* source = compiled ? &compiled->GetBufferHashKey() : nullptr;
        return source && source->Buffer()
                   ? std::string(static_cast<const char*>(source->Buffer()), std::size_t(source->Size()))
                   : std::string();
    }

    void Draw() {
        mDevice.BeginFrame();
        mDevice.BeginScene();
        mDevice.SetTargets(1, &mColor, mDepth);
        mDevice.SetViewport(&mViewport);
        mDevice.ClearTargets(EClearFlags::All, {});
        for (IRenderItem* item : mItems) {
            item->Draw(*mContext, true);
        }
        mDevice.EndScene();
        // Waits for the device, as glFinish does in BareMaterialFrames, so that each frame is
        // timed to its end.
        mDevice.FinishCommands(EFinishCommandOptions::Wait);
        mDevice.EndFrame();
    }

private:
    // Declared first, since mDevice refers to the device it owns. It is therefore destroyed last,
    // after the items, the look and the material that were made on that device.
    const RunningSystem mSystem;
    AVirtualDevice& mDevice;
    ATarget* mColor = nullptr;
    ATarget* mDepth = nullptr;
    const _Box2 mViewport{0, 0, kSize, kSize};
    std::optional<LitMaterial> mMaterial;
    AutoPtr<EffectInstance> mLook;
    ListOfRenderables mItems;
    AutoPtr<ADrawContext> mContext;
};

template <bool kMaterial>
void DrawOnNull(benchmark::State& state) {
    // Construction and its first two frames happen before the loop and are not timed.
    Frames frames(DeviceNames::Null(), kMaterial);
    if (!frames.Drawn()) {
        return state.SkipWithError("nothing to draw with");
    }
    for (auto _ : state) {
        frames.Draw();
    }
}

/// The same frames through OpenGL alone, with the program that the device made from the material's text: per
/// item its three matrices and a draw.
class BareMaterialFrames {
public:
    explicit BareMaterialFrames(const std::string& effectText) : mGL(kSize) {
        // Returning early leaves mPlaces empty, and that is how the conversion to bool tells that
        // this object cannot draw.
        if (!mGL || !UseProgramOf(effectText)) {
            return;
        }
        GLuint buffers[2] = {};
        glGenBuffers(2, buffers);
        glBindBuffer(GL_ARRAY_BUFFER, buffers[0]);
        glBufferData(GL_ARRAY_BUFFER, sizeof kTriangle, kTriangle, GL_STATIC_DRAW);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, buffers[1]);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, sizeof kIndices, kIndices, GL_STATIC_DRAW);
        // Field 0 is the position at byte 0 and field 1 the normal at byte 12, both with a stride
        // of 24 bytes.
        for (GLuint field = 0; field < 2; ++field) {
            glVertexAttribPointer(field, 3, GL_FLOAT, GL_FALSE, 6 * sizeof(float),
                                  reinterpret_cast<const void*>(field * 3 * sizeof(float)));
            glEnableVertexAttribArray(field);
        }
        for (int i = 0; i < kItemCount; ++i) {
            mPlaces.push_back(PlaceOf(i));
        }
        // A first frame outside the measurement, as Frames also draws before it is timed.
        Draw();
    }

    explicit operator bool() const { return !mPlaces.empty(); }

    void Draw() {
        // The device on the other side has an OpenGL context of its own, and the two sides take
        // turns, so the bare context has to be made current before any call.
        mGL.MakeCurrent();
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
        for (const mat4<float>& place : mPlaces) {
            // The camera is the identity: the world and the projection of each item are its place.
            glUniformMatrix4fv(mWorldViewProjection, 1, GL_FALSE, place.Data());
            glUniformMatrix4fv(mWorld, 1, GL_FALSE, place.Data());
            // The place serves as its own inverse transpose: for a translation, the upper three by
            // three part that turns directions is the identity in both. The upload costs the same.
            glUniformMatrix4fv(mWorldInverseTranspose, 1, GL_FALSE, place.Data());
            glDrawElements(GL_TRIANGLES, 3, GL_UNSIGNED_INT, nullptr);
        }
        glFinish();
    }

private:
    bool UseProgramOf(const std::string& effectText) {
        // Takes the effect text apart, because OpenGL knows only single stages; the first pass of
        // the first technique supplies them.
        const EffectText::ReadResult read = EffectText::ReadEffect(effectText);
        if (!read.effect || read.effect->techniques.empty() || read.effect->techniques[0].passes.empty()) {
            return false;
        }
        const EffectText::Pass& pass = read.effect->techniques[0].passes[0];
        const GLuint program = glCreateProgram();
        for (const auto& [type, stage] : {std::pair(GL_VERTEX_SHADER, EffectText::EStage::Vertex),
                                          std::pair(GL_FRAGMENT_SHADER, EffectText::EStage::Pixel)}) {
            const GLuint shader = glCreateShader(type);
            const char* text = pass.Source(stage).c_str();
            glShaderSource(shader, 1, &text, nullptr);
            // The result of the compile is not asked for here: a shader that failed to compile
            // makes the link fail, and the link status is read below.
            glCompileShader(shader);
            glAttachShader(program, shader);
        }
        glLinkProgram(program);
        GLint linked = GL_FALSE;
        glGetProgramiv(program, GL_LINK_STATUS, &linked);
        glUseProgram(program);
        mWorldViewProjection = glGetUniformLocation(program, "WorldViewProj");
        mWorld = glGetUniformLocation(program, "World");
        mWorldInverseTranspose = glGetUniformLocation(program, "WorldIT");
        // A uniform that the linker dropped has location -1, and OpenGL ignores uploads to it, so
        // World and WorldIT may be absent. Without WorldViewProj the items could not be placed, so
        // that one is required.
        return linked == GL_TRUE && mWorldViewProjection >= 0 && glGetError() == GL_NO_ERROR;
    }

    BareOpenGL mGL;
    GLint mWorldViewProjection = -1;
    GLint mWorld = -1;
    GLint mWorldInverseTranspose = -1;
    std::vector<mat4<float>> mPlaces;
};

/// Both sides of the OpenGL row, kept from the first turn to the last so that they take turns on one driver.
struct DrawTurns {
    static std::optional<DrawTurns>& Shared() {
        static std::optional<DrawTurns> shared;
        return shared;
    }

    // The members are initialized before this body runs, so ours has already drawn its first
    // frames and has a compiled text to hand over.
    DrawTurns() { bare.emplace(ours.Text()); }

    // The device goes first, while the bare context is still there.
    std::optional<BareMaterialFrames> bare;
    Frames ours{DeviceNames::GLCore(), true};
};

// Either side may come first; whichever does builds both, and the building falls outside its timed
// loop.
DrawTurns& TheDrawTurns() {
    std::optional<DrawTurns>& turns = DrawTurns::Shared();
    if (!turns) {
        turns.emplace();
    }
    return *turns;
}

void DrawMaterialOnOpenGL(benchmark::State& state) {
    Frames& frames = TheDrawTurns().ours;
    if (!frames.Drawn()) {
        return state.SkipWithError("nothing to draw with");
    }
    for (auto _ : state) {
        frames.Draw();
    }
}

void DrawProgramWithBareOpenGL(benchmark::State& state) {
    // The constructor of DrawTurns always fills bare, so the optional can be dereferenced; whether
    // it can draw is a separate question, asked next.
    BareMaterialFrames& frames = *TheDrawTurns().bare;
    if (!frames) {
        return state.SkipWithError("the program does not link");
    }
    for (auto _ : state) {
        frames.Draw();
    }
    // The reference has the last turn.
    if (AlternatingRow::LastTurn(state)) {
        // Takes down both contexts here and not at program exit; frames must not be used after
        // this.
        DrawTurns::Shared().reset();
    }
}

const AlternatingRow kCompileMaterial("compile.material", 0.2, 20, GenerateLitMaterial<EDriverCache::Kept>,
                                      CompileGeneratedText<EDriverCache::Kept>);
// The functions of the row above, with the other cache setting. That makes a separate
// CompileTurns, so this row opens its own device after the environment has been changed.
const AlternatingRow kCompileMaterialUncached("compile.material_uncached", 0.05, 20,
                                              GenerateLitMaterial<EDriverCache::Off>,
                                              CompileGeneratedText<EDriverCache::Off>);
const AlternatingRow kMaterialOnOpenGL("draw.material_gl", 1.3, 5, DrawMaterialOnOpenGL,
                                       DrawProgramWithBareOpenGL);
// Both sides draw the same 10,000 triangles on the null device, so the difference between them is
// what the lit material costs over the solid effect.
const Row kMaterialOnNull("draw.material_null", 1.5, DrawOnNull<true>, DrawOnNull<false>);

} // namespace
} // namespace Vyr::Bench
