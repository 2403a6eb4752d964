// The mistakes that a new host makes most often, each answered at the call by a message that names what went
// wrong: a row holds the mistake and the messages that it must give, no more and no fewer.

#include "support/StockEffects.h"
#include "support/SystemFixture.h"
#include "vyr/draw/DrawContext.h"
#include "vyr/draw/DrawManager.h"
#include "vyr/geometry/SimpleMesh.h"
#include "vyr/materials/AdvancedMaterial.h"
#include "vyr/materials/ChannelSources.h"
#include "vyr/materials/MarvaneMaterial.h"
#include "vyr/materials/MarvaneTileMaterial.h"
#include "vyr/materials/MarvaneWoodMaterial.h"
#include "vyr/objects/KString.h"
#include "vyr/system/caches/CacheAccess.h"
#include "vyr/system/caches/CacheManager.h"
#include "vyr/system/caches/EffectCache.h"

#include <functional>
#include <limits>
#include <mutex>
#include <ostream>
#include <string>
#include <vector>

namespace Vyr::Test {
namespace {

using namespace Devices;
using Objects::ESeverity;
using Objects::IMessageHandler;

/// What one message must be: its severity, and words that it holds.
struct Told {
    ESeverity severity;
    std::vector<std::string> words;
};

struct Mistake {
    // Serves as the suffix of the generated test's name, so it must be unique in the table and
    // hold nothing but letters, digits and underscores.
    const char* name;
    /// Made before `Sys::Initialize`; may be empty.
    std::function<void()> beforeInitialize;
    /// Made on the system brought up.
    std::function<void()> made;
    // Compared in order and by count; an empty list means that the case must stay silent.
    std::vector<Told> told;
};

/// Every message with its severity, while it lives.
class Recorder : private IMessageHandler {
public:
    // Takes the place of the current handler and remembers it, so that the destructor can put it
    // back. Recorders that overlap must therefore end in the reverse order of their making.
    Recorder() : mPrevious(Objects::ObjModel::MessageHandler()) { Objects::ObjModel::MessageHandler(this); }
    ~Recorder() override { Objects::ObjModel::MessageHandler(mPrevious); }

    // Swaps the list for an empty one under the lock, so a second call gives just what came in
    // between.
    std::vector<std::pair<ESeverity, std::string>> Take() {
        const std::lock_guard lock(mMutex);
        return std::exchange(mMessages, {});
    }

private:
    // Stores the finished text and not the message, which is known to be valid only during this
    // call. The lock lets a message come from another thread while `Take` runs.
    void OnMessage(const Message& message) override {
        const std::lock_guard lock(mMutex);
        mMessages.emplace_back(message.severity, Objects::ToUtf8(Describe(message)));
    }

    IMessageHandler* mPrevious;
    std::mutex mMutex;
    std::vector<std::pair<ESeverity, std::string>> mMessages;
};

// The expectation does not end the test, so a failed creation is reported here and the null still
// reaches the caller.
AVirtualDevice* Device(UString* className) {
    ACreationParameters parameters(nullptr, className);
    AVirtualDevice* device = Sys::CreateVirtualDevice(&parameters);
    EXPECT_NE(device, nullptr) << ToUtf8(ViewOf(className));
    return device;
}

/// A diagnostic device that calls itself `className`.
AVirtualDevice* DiagDevice(UString* className = nullptr) {
    ACreationParameters parameters(nullptr, DeviceNames::Diag());
    // A null `className` is passed on as it is. The setup stays in scope until the device has been
    // made from the parameters.
    DiagnosticSetup setup{.className = className};
    setup.ApplyTo(parameters);
    AVirtualDevice* device = Sys::CreateVirtualDevice(&parameters);
    EXPECT_NE(device, nullptr);
    return device;
}

/// So many draws of a solid, each through every pass of its effect.
void DrawSolid(AVirtualDevice* device, int draws) {
    // The context, the solid and the mesh live for this one call. Several draws in a row show
    // whether a warning is repeated: the first row of the table draws three times and expects a
    // single message.
    const AutoPtr<ADrawContext> context = new ADrawContext(device);
    context->ViewMatrix(nullptr);
    context->ProjMatrix(nullptr);
    const AutoPtr<SolidEffectInstance> solid = NewSolid(device);
    const AutoPtr<SimpleMesh> mesh = new SimpleMesh;
    for (int i = 0; i < draws; ++i) {
        DrawManager::DrawEffectPasses(*context, *solid, mesh);
    }
}

constexpr ESeverity kWarning = ESeverity::Warning;

// Must stay above the table, which copies it: objects of one source file are initialised in the
// order of their definition.
const std::string kOutOfRange = "A material value is out of its range, and the old value is kept:";

// The expected words are worked out while the table is built, before `main`; the functions run
// later, in the test that takes the row. An `ASSERT` inside one of them leaves that function
// alone, and the test body goes on to shut the system down.
const Mistake kMistakes[] = {
    {"DrawingWithoutAFrameOrAScene",
     {},
     [] { DrawSolid(DiagDevice(), 3); },
     {{kWarning, {"outside a frame and a scene", "BeginFrame", "BeginScene", "EndScene", "EndFrame"}}}},
    {"DrawingInAFrameWithoutAScene",
     {},
     [] {
         AVirtualDevice* device = DiagDevice();
         // Two frames of two draws make four draws outside a scene, and one warning must cover
         // them all.
         for (int frame = 0; frame < 2; ++frame) {
             ASSERT_TRUE(device->BeginFrame());
             DrawSolid(device, 2);
             ASSERT_TRUE(device->EndFrame());
         }
     },
     {{kWarning, {"outside a scene", "BeginScene", "EndScene"}}}},
    {"DrawingInAScene",
     {},
     [] {
         // The proper order, with the scene nested inside the frame, is the counterpart to the two
         // cases above: it must draw no message.
         AVirtualDevice* device = DiagDevice();
         ASSERT_TRUE(device->BeginFrame() && device->BeginScene());
         DrawSolid(device, 1);
         ASSERT_TRUE(device->EndScene() && device->EndFrame());
     },
     {}},
    {"ARoughnessAboveItsRange",
     {},
     [] {
         MarvaneMaterial material;
         material.SurfaceRoughness(FloatSource(3.0f));
         // Checks that the refused number was not stored, without tying the test to the default
         // value.
         EXPECT_NE(material.SurfaceRoughness().Literal(), 3.0f);
     },
     {{kWarning, {kOutOfRange, "SurfaceRoughness 3 (it must lie in [0, 1])"}}}},
    {"ARoughnessBelowItsRange",
     {},
     [] {
         AdvancedMaterial material;
         material.DiffuseRoughness(-1.0f);
         // Comparing with a fresh material also catches a refusal that disturbs some other field.
         EXPECT_EQ(material, AdvancedMaterial());
     },
     {{kWarning, {kOutOfRange, "DiffuseRoughness -1 (it must lie in [0, 1])"}}}},
    {"AReflectanceAboveADielectricsRange",
     {},
     [] {
         MarvaneMaterial material;
         // 0.5 would pass a check against [0, 1], so this row shows that the reflectance has an
         // upper bound of its own, 0.08.
         material.OpaqueReflectance(FloatSource(0.5f));
         EXPECT_NE(material.OpaqueReflectance().Literal(), 0.5f);
     },
     {{kWarning, {kOutOfRange, "OpaqueReflectance 0.5 (it must lie in [0, 0.08])"}}}},
    {"AColourOutOfItsRange",
     {},
     [] {
         // One component out of range, the 2, is enough to refuse the colour, and the message
         // gives all three.
         MarvaneMaterial().SurfaceAlbedo(ColorSource({0.5f, 2.0f, 0.0f}));
     },
     {{kWarning, {kOutOfRange, "SurfaceAlbedo (0.5, 2, 0) (it must lie in [0, 1])"}}}},
    {"ACountOutOfItsRange",
     {},
     [] { MarvaneWoodMaterial().RayNumSlices(0); },
     {{kWarning, {kOutOfRange, "RayNumSlices 0 (it must be at least 1)"}}}},
    {"ALengthThatMustBePositive",
     {},
     [] { MarvaneWoodMaterial().PoreRadius(0.0f); },
     {{kWarning, {kOutOfRange, "PoreRadius 0 (it must be above 0)"}}}},
    {"AnUnknownRenderState",
     {},
     [] { EXPECT_EQ(AcquireRenderState(DiagDevice(), VYR_NAME(L"MSAAFillCullNone")), nullptr); },
     {{ESeverity::Error, {"does not exist", "\"MSAAFillCullNone\""}}}},
    {"AMissingEffectFile",
     {},
     [] {
         AVirtualDevice* device = Device(DeviceNames::Null());
         EXPECT_EQ(device->Caches().Effects().Acquire(VYR_NAME(L"Mine"), KString(L"no/such/file.vyrfx"),
                                                      nullptr, nullptr, 0, device),
                   nullptr);
     },
     {{ESeverity::Error, {"Cannot read the effect file", "no/such/file.vyrfx"}}}},
    {"AnEffectThatDoesNotCompile",
     {},
     [] {
         const std::string text = "float4 = ;";
         AVirtualDevice* device = Device(DeviceNames::Null());
         EXPECT_EQ(device->Caches().Effects().Acquire(text.data(), static_cast<int>(text.size()), nullptr,
                                                      nullptr, 0, device),
                   nullptr);
     },
     {{kWarning, {"Failed to compile effect.", "line 1"}}}},
    {"ADeviceBeforeInitialize",
     [] { EXPECT_NE(Device(DeviceNames::Null()), nullptr) << "the device is still made"; },
     [] { EXPECT_EQ(Sys::VirtualDevices().Count(), 1) << "and kept by the system"; },
     {{kWarning, {"before Sys::Initialize", "VirtualDeviceNull"}}}},
    {"ATargetOfNoPixels",
     {},
     [] { EXPECT_EQ(AcquireTarget(DiagDevice(), 0, 0, EFORMAT_R8G8B8A8_UNORM), nullptr); },
     {{kWarning, {"at least 1 x 1", "0 x 0"}}}},
    {"ATileMaterialOnOpenGL",
     {},
     [] {
         // The device is a diagnostic one that merely bears the OpenGL class name, so the case
         // needs no OpenGL driver.
         AVirtualDevice* device = DiagDevice(DeviceNames::GLCore());
         MarvaneTileMaterial tile;
         // Both conversions must fail, yet the warning is expected once.
         for (int conversion = 0; conversion < 2; ++conversion) {
             EXPECT_EQ(tile.ToEffectInstance(*device), nullptr);
         }
     },
     {{kWarning, {"Marvane tile material", "no instance", "VirtualDeviceGLCore"}}}},
    {"AMissingPlugIn",
     [] { Sys::Plugins().Add(VYR_NAME(L"VyrNoSuchPlugin.so")); },
     [] {},
     {{kWarning,
       {"Can't load plugin: ", "VyrNoSuchPlugin.so", "(looked for ", ToUtf8(Sys::PluginDirectory())}}}},
    {"ABumpScaleThatIsNotFinite",
     {},
     [] {
         BumpMap bump(nullptr);
         // Sets a finite scale first, so that there is a known old value to keep. A stored NaN
         // could not slip through the comparisons below, since NaN equals nothing, not even
         // itself.
         bump.Scale({2.0f, 3.0f});
         bump.Scale({std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::quiet_NaN()});
         EXPECT_EQ(bump.Scale().x, 2.0f);
         EXPECT_EQ(bump.Scale().y, 3.0f);
     },
     {{kWarning, {"A material value is not finite, and the old value is kept:", "BumpMap::Scale"}}}},
};

// GoogleTest finds this overload through the argument's namespace and prints the row by its name;
// without it a failure would show the raw bytes of the struct.
void PrintTo(const Mistake& mistake, std::ostream* out) {
    *out << mistake.name;
}

class Mistakes : public testing::TestWithParam<Mistake> {
protected:
    // Declared before the recorder, so it is built first and destroyed last.
    LeakCheck mLeakCheck;
    // Already listening when the test body starts, which is what catches the messages of
    // `beforeInitialize`.
    Recorder mRecorder;
};

TEST_P(Mistakes, AreToldAtTheCallInWordsThatNameTheThing) {
    const Mistake& mistake = GetParam();
    // Calling an empty `std::function` would throw, and most rows leave this one empty.
    if (mistake.beforeInitialize) {
        mistake.beforeInitialize();
    }
    ASSERT_TRUE(Sys::Initialize());
    mistake.made();
    // Taken before the shutdown, so that nothing said while shutting down counts against the row.
    // The checks wait until after it, since a failed `ASSERT` would otherwise leave the system up
    // for the next test.
    const auto told = mRecorder.Take();
    Sys::Shutdown();

    // Has to stop the test on a mismatch, because the loop uses one index for both lists.
    ASSERT_EQ(told.size(), mistake.told.size()) << testing::PrintToString(told);
    for (std::size_t i = 0; i < told.size(); ++i) {
        EXPECT_EQ(told[i].first, mistake.told[i].severity) << told[i].second;
        for (const std::string& word : mistake.told[i].words) {
            EXPECT_THAT(told[i].second, testing::HasSubstr(word));
        }
    }
}

INSTANTIATE_TEST_SUITE_P(OfANewHost, Mistakes, testing::ValuesIn(kMistakes),
                         [](const testing::TestParamInfo<Mistake>& info) { return info.param.name; });

} // namespace
} // namespace Vyr::Test
