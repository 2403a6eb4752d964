/*
 * Checks how a device class is chosen, brought up, listed and torn down, and how settings and
 * configurations turn into creation parameters. For the choice of class, scripted back-ends are
 * entered in the class factory under real device names; each attempt to bring one up runs its
 * script, which notes the attempt and returns whether it succeeds. The order of the notes is then
 * the order in which the system tried the classes. Further tests use the diagnostic and null
 * devices for capabilities, default state and settings. The enumerator is tested alone, with a
 * subclass that accepts every configuration, and a last table pins the stock configurations.
 */
#include "common/memory/MemoryDevice.h"
#include "support/SystemFixture.h"
#include "support/TestAllocator.h"
#include "vyr/objects/ClassFactory.h"
#include "vyr/system/DeviceEnumerator.h"

#include <functional>

namespace Vyr::Test {
namespace {

using namespace Devices;
using testing::ElementsAre;
using testing::ElementsAreArray;

/// Stands in the class factory under any name. A script decides whether it comes up.
class ScriptedBackEnd final : public MemoryDevice, public NetObjectCountImpl<ScriptedBackEnd> {
public:
    VYR_COUNTED_OBJECT(ScriptedBackEnd)

    using Script = std::function<bool(const AVirtualDevice&)>;

    // The object handed over is a prototype. The devices that come up are made by Clone, which
    // copies the script along, so one registration serves any number of attempts.
    static void Register(UString* className, Script script) {
        ObjModel::Factory().AddObject(new ScriptedBackEnd(className, std::move(script)));
    }

    IClone* Clone() const override { return new ScriptedBackEnd(*this); }

    bool Initialize(ACreationParameters* parameters) override {
        // The base class goes first: scripts read the creation parameters from the device, and the
        // short circuit keeps a script from running on a device whose own set-up failed.
        return MemoryDevice::Initialize(parameters) && mScript(*this);
    }

    void ReleaseDeviceObjects() override {
        // Ends the simulated shortage before the base class releases its objects, so the tear-down
        // itself runs with working memory.
        mAllocator.reset();
        MemoryDevice::ReleaseDeviceObjects();
    }

    /// From now until the tear-down.
    void ExhaustMemory() const { (mAllocator = std::make_shared<TestAllocator>())->Fail(true); }

private:
    // Private, so that instances come from Register or Clone alone.
    ScriptedBackEnd(UString* className, Script script)
        : MemoryDevice(className), mScript(std::move(script)) {}

    // Succeeds without a condition, which leaves the outcome to the rest of the base class's
    // set-up and to the script.
    bool CreateNativeDevice() override {
        Simulate({});
        return true;
    }

    Script mScript;
    // Mutable because scripts see the device as const, and shared so that the class stays copyable
    // for Clone. It is empty until ExhaustMemory is called.
    mutable std::shared_ptr<TestAllocator> mAllocator;
};

// The registered scripts hold a pointer to the fixture and write to its record, so no back-end may
// be brought up after the fixture is gone.
class DeviceCreation : public SystemTest {
protected:
    /// Registers every back-end as one that fails, unless its attempt reads as `succeeding`.
    void RegisterBackEnds(std::string succeeding = "") {
        for (UString* name : {DeviceNames::Dx9(), DeviceNames::Dx9SW(), DeviceNames::Dx10(),
                              DeviceNames::Dx11(), DeviceNames::Dx12(), DeviceNames::GLCore()}) {
            // The expected text is captured by value, since the script runs long after this call
            // has returned.
            ScriptedBackEnd::Register(name, [=, this](const AVirtualDevice& device) {
                const ACreationParameters& parameters = *device.CreationParameters();
                // The size of the literal counts its terminating null, so 14 - 1 = 13 characters
                // are cut: VirtualDeviceDx10 becomes "Dx10". With an RGBA back buffer and the
                // software type the attempt reads "Dx10 rgba software", in that order.
                mAttempts.push_back(ToUtf8(device.Name()->View().substr(std::size(L"VirtualDevice") - 1)) +
                                    (parameters.BackBufferFormat() == EFORMAT_R8G8B8A8_UNORM ? " rgba" : "") +
                                    (parameters.DeviceType() == EDeviceType::Software ? " software" : ""));
                // The whole text has to match: "Dx9" lets the plain attempt through, but not "Dx9
                // software".
                return mAttempts.back() == succeeding;
            });
        }
    }

    // One entry for each script run, failed ones included, in the order of the attempts. It grows
    // until a test empties it.
    std::vector<std::string> mAttempts;
};

TEST_F(DeviceCreation, TheDefaultDeviceTriesTheBackEndsInACycleAndThenSoftware) {
    RegisterBackEnds();
    // Five hardware attempts, then two in software. Dx9SW is a class of its own and is not asked
    // for with the software device type, so its entry lacks the suffix.
    const std::vector<std::string> fromTheStart = {
        "Dx12", "Dx11", "Dx10 rgba", "Dx9", "GLCore", "Dx10 rgba software", "Dx9SW"};
    // No preference and the null device count alike: neither is a place in the cycle, so the
    // search begins at its start, and the null device is not handed out as a substitute. The cast
    // gives both list elements one type.
    for (UString* preferred : {static_cast<UString*>(nullptr), DeviceNames::Null()}) {
        EXPECT_EQ(Sys::DefaultVirtualDevice(nullptr, preferred), nullptr);
        // Takes the record and leaves it empty, so that the next round is compared from its own
        // first attempt.
        EXPECT_THAT(std::exchange(mAttempts, {}), ElementsAreArray(fromTheStart));
    }
    // A start in the middle wraps round: Dx9 and GLCore, then Dx12, Dx11 and Dx10. The software
    // attempts stay last wherever the cycle begins.
    Sys::DefaultVirtualDevice(nullptr, DeviceNames::Dx9());
    EXPECT_THAT(mAttempts,
                ElementsAre("Dx9", "GLCore", "Dx12", "Dx11", "Dx10 rgba", "Dx10 rgba software", "Dx9SW"));
    // A device that failed to come up must not remain in the list.
    EXPECT_TRUE(Sys::VirtualDevices().IsEmpty());
}

TEST_F(DeviceCreation, TheDefaultDeviceIsTheFirstThatWorks) {
    RegisterBackEnds("Dx9");
    // Dx10 is refused and Dx9, the next in the cycle, comes up, which ends the search: GLCore and
    // the rest are not attempted.
    AVirtualDevice* device = Sys::DefaultVirtualDevice(this, DeviceNames::Dx10());
    EXPECT_THAT(mAttempts, ElementsAre("Dx10 rgba", "Dx9"));
    ASSERT_NE(device, nullptr);
    // The address of the fixture serves as a window handle that can be recognised again.
    EXPECT_EQ(device->CreationParameters()->Window(), this);
    EXPECT_EQ(Sys::FindVirtualDevice(DeviceNames::Dx9()), device);
    // Without a name the search gives the one device that is listed.
    EXPECT_EQ(Sys::FindVirtualDevice(nullptr), device);
    EXPECT_EQ(Sys::FindVirtualDevice(DeviceNames::Dx10()), nullptr);
}

TEST_F(DeviceCreation, SoftwareDirect3D9WithoutARendererIsItsOwnBackEnd) {
    RegisterBackEnds();
    // The cast selects the constructor that takes a class name over the one that takes a setting.
    ACreationParameters parameters(nullptr, static_cast<UString*>(nullptr));
    parameters.DeviceType(EDeviceType::Software);
    parameters.IsDiagDevice(true);
    // No class is named, so it follows from the other parameters. Each call makes a single
    // attempt: unlike the default device, it does not move on to another back-end after a failure.
    Sys::CreateVirtualDevice(&parameters);
    parameters.IsDiagDevice(false);
    // With a renderer handle the same software type goes to the ordinary Dx9 class. Any address
    // that is not null will do here.
    parameters.SoftwareRendererHandle(this);
    Sys::CreateVirtualDevice(&parameters);
    EXPECT_THAT(mAttempts, ElementsAre("Dx9SW software", "Dx9 software"));
}

TEST_F(DeviceCreation, NoParametersOrNoBackEndGiveNoDevice) {
    ACreationParameters unknown(nullptr, Intern(L"VirtualDeviceNone"));
    EXPECT_EQ(Sys::CreateVirtualDevice(&unknown), nullptr);
    // Looked at before the next call, which does leave a message.
    EXPECT_THAT(Messages(), testing::IsEmpty()) << "an unknown class is not worth a message";
    EXPECT_EQ(Sys::CreateVirtualDevice(nullptr), nullptr);
    EXPECT_THAT(Messages(), ElementsAre("no creation parameters"));
    EXPECT_TRUE(Sys::VirtualDevices().IsEmpty());
}

TEST_F(DeviceCreation, OnlyTheNullDeviceMayBeBelowTheMinimum) {
    DiagnosticSetup feeble;
    // Without any features the simulated capabilities fall below what the system demands of a
    // device.
    feeble.caps.features = {};
    for (UString* api : {DeviceNames::Diag(), DeviceNames::Null()}) {
        ACreationParameters parameters(nullptr, api);
        feeble.ApplyTo(parameters);
        EXPECT_EQ(Sys::CreateVirtualDevice(&parameters) != nullptr, api == DeviceNames::Null());
    }
    // The null device is listed, the refused diagnostic one is not.
    EXPECT_EQ(Sys::VirtualDevices().Count(), 1);
}

TEST_F(DeviceCreation, ADeviceThatCannotBeListedIsTornDown) {
    // The script is the last step of Initialize, so the device itself comes up. Memory fails only
    // afterwards, when the system tries to enter it in its list.
    ScriptedBackEnd::Register(DeviceNames::Dx10(), [](const AVirtualDevice& device) {
        // The cast holds because this script is attached to a ScriptedBackEnd and to nothing else.
        static_cast<const ScriptedBackEnd&>(device).ExhaustMemory();
        return true;
    });
    ACreationParameters parameters(nullptr, DeviceNames::Dx10());
    EXPECT_EQ(Sys::CreateVirtualDevice(&parameters), nullptr);
    // A second object here would mean that the unlisted device had leaked.
    EXPECT_EQ(ScriptedBackEnd::NetObjectCount(), 1) << "only the prototype";
}

// A new device starts from the default states, with every sampler unit of every stage told so.
TEST_F(DeviceCreation, ANewDeviceStartsFromTheDefaultState) {
    ACreationParameters parameters(nullptr, DeviceNames::Diag());
    AVirtualDevice* device = Sys::CreateVirtualDevice(&parameters);
    ASSERT_NE(device, nullptr);
    EXPECT_EQ(TakeCalls(device, "SetSamplerState").size(), 48u);
    EXPECT_EQ(device->BlendState(), device->DefaultBlendState());
    // A viewport is not part of the default state; there is none until one is set.
    EXPECT_EQ(device->Viewport(), nullptr);
}

TEST_F(DeviceCreation, TheDiagnosticDeviceAnswersToAnyName) {
    AVirtualDevice* device = CreateDiagDevice({.className = DeviceNames::Dx12(), .nextGeneration = true});
    EXPECT_EQ(device->Name(), DeviceNames::Dx12());
    EXPECT_EQ(device->ClassName(), DeviceNames::Dx12());
    EXPECT_EQ(device->CreationParameters()->API(), DeviceNames::Dx12());
    EXPECT_TRUE(device->IsNextGen());
    // Without a class name the device goes by its own.
    EXPECT_EQ(CreateDiagDevice()->Name(), DeviceNames::Diag());
}

TEST_F(DeviceCreation, SettingsAreEnumeratedQualifiedAndTurnedIntoParameters) {
    // Passes settings with a 32-bit float depth format and drops the others.
    struct OnlyFloatDepth : IQualifyDeviceHandler {
        bool QualifySetting(const DeviceSettingsDesc& setting) override {
            return setting.DepthStencilFormat == EFORMAT_D32_FLOAT;
        }
    } qualifier;

    ACreationParameters parameters;
    // On success the parameters are filled from the configuration, here with its four samples, and
    // the window handed in last.
    ASSERT_TRUE(
        Sys::ValidateDevice(DeviceNames::Null(), ACreationParameters::MSAA_DX10_CONFIG, &parameters, this));
    ACreationParameters expected(this, DeviceNames::Null());
    expected.BackBufferFormat(EFORMAT_R8G8B8A8_UNORM);
    expected.DepthStencilFormat(EFORMAT_D24X8);
    expected.MultiSampleCount(4);
    EXPECT_TRUE(parameters == expected);
    // Assignment and Clone have to carry over everything that the comparison looks at.
    ACreationParameters assigned;
    assigned = expected;
    EXPECT_TRUE(assigned == expected);
    const std::unique_ptr<ACreationParameters> clone(expected.Clone());
    EXPECT_TRUE(*clone == expected);
    // A configuration left at its defaults is refused. The parameters may be omitted when only the
    // answer matters.
    EXPECT_FALSE(Sys::ValidateDevice(DeviceNames::Null(), SDeviceConfig()));

    Sys::QualifyDeviceHandler(&qualifier);
    Sys::EnumerateDeviceSettings();
    // The second run replaces the list of the first; if it appended, the count below would be 4.
    Sys::EnumerateDeviceSettings();
    // The handler is a local object, so it is withdrawn as soon as the enumeration is done.
    Sys::QualifyDeviceHandler(nullptr);
    const DeviceSettingsList& settings = Sys::AvailableDeviceSettings();
    ASSERT_EQ(settings.Count(), 2) << "one for each back-buffer format";

    ACreationParameters fromSetting(nullptr, settings[1]);
    EXPECT_EQ(fromSetting.BackBufferFormat(), settings[1]->BackBufferFormat);
    // The qualifier let only D32_FLOAT through, yet the parameters hold D24S8: unlike the
    // back-buffer format, the depth format is not taken from the setting.
    EXPECT_EQ(fromSetting.DepthStencilFormat(), EFORMAT_D24S8);
    EXPECT_EQ(CreateDevice(fromSetting)->Name(), DeviceNames::Null());

    ASSERT_TRUE(Sys::Reset());
    EXPECT_EQ(Sys::AvailableDeviceSettings().Count(), 0) << "a reset forgets them";
}

/// Accepts everything, but cannot list the modes of its second display format.
class GenerousEnumerator : public ADeviceEnumerator {
    static constexpr EFormat kFormats[] = {EFORMAT_B8G8R8X8, EFORMAT_B8G8R8A8};

    bool ValidateConfig(const SDeviceConfig& config, DeviceSettingsDesc* setting) const override {
        // Keeps the latest configuration for the test to look at, and passes on just the two
        // fields that the tests read back from the setting.
        asked = config;
        setting->DeviceType = config.DeviceType;
        setting->IsWindowed = config.Windowed;
        return true;
    }
    bool EnumerateDisplayModes(int, EDeviceType, EFormat format, CDisplayModeList* modes) const override {
        // The second format adds a mode and then reports failure, so a caller that ignored the
        // result would end up with a mode too many.
        return modes->Add({.Format = format}) && format == kFormats[0];
    }
    void EnumerateMultiSamples(int, EDeviceType, EFormat, bool windowed,
                               MultiSampleList* options) const override {
        // Different counts for the two cases let a test tell from the samples whether a setting is
        // windowed.
        options->Add({.Count = windowed ? 2 : 8});
    }
    int AdapterFormatCount() const override { return 2; }
    const EFormat* AdapterFormats() const override { return kFormats; }
    // One format out of the shared array of two, which keeps the number of combinations small.
    int BackBufferFormatCount() const override { return 1; }
    const EFormat* BackBufferFormats() const override { return kFormats; }
    int DepthStencilFormatCount() const override { return 1; }
    const EFormat* DepthStencilFormats() const override { return kFormats; }

public:
    // Mutable because the validation that writes it is const.
    mutable SDeviceConfig asked;
};

// A setting is checked as the configuration of its adapter and formats, on a display of 32-bit colour.
TEST(DeviceEnumerator, ValidatesASettingAsItsConfiguration) {
    GenerousEnumerator enumerator;
    DeviceSettingsDesc setting;
    ASSERT_TRUE(enumerator.ValidateDeviceSetting(2, EDeviceType::Reference, EFORMAT_R8G8B8A8_UNORM,
                                                 EFORMAT_D24S8, false, &setting));
    const SDeviceConfig& asked = enumerator.asked;
    // The adapter format is not among the arguments above; the enumerator supplies it.
    EXPECT_EQ(std::tuple(asked.AdapterOrdinal, asked.DeviceType, asked.BackBufferFormat,
                         asked.DepthStencilFormat, asked.AdapterFormat, asked.Windowed),
              std::tuple(2, EDeviceType::Reference, EFORMAT_R8G8B8A8_UNORM, EFORMAT_D24S8, EFORMAT_B8G8R8A8,
                         false));
    EXPECT_FALSE(setting.IsWindowed);
}

TEST(DeviceEnumerator, ListsHardwareFirstAndWindowedBeforeFullScreen) {
    DeviceSettingsList settings;
    // Three device types, windowed and full screen, with one back-buffer and one depth format: 3 *
    // 2 * 1 * 1 = 6. The second display format contributes nothing, as its modes cannot be listed.
    EXPECT_EQ(GenerousEnumerator().EnumerateAdapter(0, settings), 6);

    std::vector<std::pair<int, int>> typesAndSamples;
    for (DeviceSettingsDesc* setting : settings) {
        typesAndSamples.emplace_back(ToBits(setting->DeviceType), setting->MultiSamples[0].Count);
        EXPECT_EQ(setting->DisplayModes.Count(), 1);
        // The settings belong to whoever passed the list in.
        delete setting;
    }
    // The types come in the order 1, 3, 2, which is not that of their numbers. Within each type
    // the windowed setting, with 2 samples, precedes the full-screen one with 8.
    EXPECT_EQ(typesAndSamples,
              (std::vector<std::pair<int, int>>{{1, 2}, {1, 8}, {3, 2}, {3, 8}, {2, 2}, {2, 8}}));
}

// The nine configurations that hosts start from, with the format numbers that stored settings hold.
TEST(DeviceConfigurations, HoldTheirFormatsAndSamples) {
    using P = ACreationParameters;
    const struct {
        const char* name;
        const SDeviceConfig& config;
        // Plain numbers instead of enumerators, so that renumbering the formats fails here and
        // does not silently change the meaning of stored values.
        int backBuffer, depthStencil, adapter, samples;
    } kCases[] = {
        {"DEFAUTL_DX9_CONFIG", P::DEFAUTL_DX9_CONFIG, 52, 2, 53, 1},
        {"DEFAULT_DX10_CONFIG", P::DEFAULT_DX10_CONFIG, 46, 2, 46, 1},
        {"DEFAULT_OGL_CONFIG", P::DEFAULT_OGL_CONFIG, 52, 2, 53, 1},
        {"STENCIL_DX9_CONFIG", P::STENCIL_DX9_CONFIG, 52, 1, 53, 1},
        {"STENCIL_DX10_CONFIG", P::STENCIL_DX10_CONFIG, 46, 1, 46, 1},
        {"STENCIL_OGL_CONFIG", P::STENCIL_OGL_CONFIG, 52, 1, 53, 1},
        {"MSAA_DX9_CONFIG", P::MSAA_DX9_CONFIG, 52, 2, 53, 4},
        {"MSAA_DX10_CONFIG", P::MSAA_DX10_CONFIG, 46, 2, 46, 4},
        {"MSAA_OGL_CONFIG", P::MSAA_OGL_CONFIG, 52, 2, 53, 4},
    };
    for (const auto& c : kCases) {
        const SDeviceConfig& config = c.config;
        // Adapter 0, device type 1, quality 0 and windowed are common to all rows; the table lists
        // just what differs.
        EXPECT_EQ(std::tuple(config.AdapterOrdinal, int(config.DeviceType), int(config.BackBufferFormat),
                             int(config.DepthStencilFormat), int(config.AdapterFormat),
                             config.MultiSampleCount, config.MultiSampleQuality, config.Windowed),
                  std::tuple(0, 1, c.backBuffer, c.depthStencil, c.adapter, c.samples, 0, true))
            << c.name;
    }
}

} // namespace
} // namespace Vyr::Test
