#include "support/BlindImageHandler.h"
#include "support/RunThreads.h"
#include "support/SystemFixture.h"
#include "system/FolderFiles.h"
#include "system/TestResources.h"
#include "vyr/buffers/Pager.h"
#include "vyr/effects/parameters/ParameterSet.h"
#include "vyr/effects/parameters/SystemShaderParameters.h"
#include "vyr/fragments/GraphicScheme.h"
#include "vyr/fragments/compiler/FragmentInputs.h"
#include "vyr/lights/LightSet.h"
#include "vyr/lights/LightingMode.h"
#include "vyr/lights/VoxelClipRegions.h"
#include "vyr/objects/ClassFactory.h"
#include "vyr/objects/MemoryMonitor.h"
#include "vyr/objects/math/DevMatrix.h"
#include "vyr/states/DeviceState.h"
#include "vyr/system/FileHandler.h"
#include "vyr/system/ImageHandler.h"
#include "vyr/system/MemoryQuery.h"
#include "vyr/system/Statistics.h"
#include "vyr/system/caches/CacheAccess.h"
#include "vyr/system/caches/CacheManager.h"
#include "vyr/system/caches/DeviceContextCache.h"
#include "vyr/system/caches/IESCache.h"
#include "vyr/system/caches/TextureCache.h"

#include <thread>

namespace Vyr::Test {
namespace {

using namespace Devices;
using testing::AllOf;
using testing::ElementsAre;
using testing::HasSubstr;
using testing::IsEmpty;
using testing::StartsWith;

/// For tests that bring the system up and down themselves.
class SysLifeCycle : public testing::Test {
protected:
    static AVirtualDevice* Create(UString* className) {
        ACreationParameters parameters(nullptr, className);
        return Sys::CreateVirtualDevice(&parameters);
    }

    LeakCheck mLeakCheck;
    MessageLog mMessages;
};

TEST_F(SysLifeCycle, LeavesNothingBehindHoweverOftenItComesAndGoes) {
    Sys::Shutdown(); // Without an Initialize it does nothing.
    for (int round = 0; round < 3; ++round) {
        const LeakCheck leakCheck;
        ASSERT_TRUE(Sys::Initialize());
        ASSERT_TRUE(Sys::Initialize());
        for (int resets = 0; resets <= round; ++resets) {
            ASSERT_TRUE(Sys::Reset());
            EXPECT_TRUE(Sys::VirtualDevices().IsEmpty());
            for (UString* className : {DeviceNames::Null(), DeviceNames::Diag()}) {
                AVirtualDevice* device = Create(className);
                ASSERT_TRUE(device);
                device->SetDepthStencilState(
                    static_cast<ADepthStencilState*>(AcquireRenderState(device, VYR_NAME(L"ZOff"))));
                device->PushDepthStencilState();
            }
            Sys::EnumerateDeviceSettings();
        }
        ASSERT_NE(DiskManager::BinaryPager(true), nullptr);

        Sys::Shutdown();
        EXPECT_EQ(Sys::VirtualDevices().Count(), 2) << "only the last Shutdown tears down";
        EXPECT_NE(DiskManager::BinaryPager(false), nullptr);
        EXPECT_FALSE(Sys::Resetting());
        Sys::Shutdown();
        EXPECT_TRUE(Sys::Resetting());
        EXPECT_EQ(Sys::FindVirtualDevice(nullptr), nullptr);
        EXPECT_EQ(DiskManager::BinaryPager(false), nullptr) << "the pages go with the system";
    }
}

// What a host registers lives as long as the system: the next start has only the library's own entries.
TEST_F(SysLifeCycle, AHostsSystemParameterGoesWithTheSystem) {
    for (int round = 0; round < 2; ++round) {
        ASSERT_TRUE(Sys::Initialize());
        EXPECT_EQ(Sys::ShaderParameters().Find(Intern(L"HostLamp")), nullptr) << round;
        EXPECT_TRUE(
            Sys::ShaderParameters().Add({Intern(L"HostLamp"), nullptr, EParameterActivationGroup::Frame}));
        Sys::Shutdown();
    }
}

// Scenes count from 1 when the system comes up. A reset keeps the count, since what it keeps may carry
// stamps of the scenes before.
TEST_F(SysLifeCycle, ScenesCountFromOneOnlyWhenTheSystemComesUp) {
    for (int round = 0; round < 2; ++round) {
        ASSERT_TRUE(Sys::Initialize());
        AVirtualDevice* first = Create(DeviceNames::Null());
        ASSERT_TRUE(first);
        EXPECT_EQ(first->SceneStamp(), 1);
        first->NextSceneStamp();
        first->NextSceneStamp();
        ASSERT_TRUE(Sys::Reset());
        AVirtualDevice* next = Create(DeviceNames::Null());
        ASSERT_TRUE(next);
        EXPECT_EQ(next->SceneStamp(), 3);
        Sys::Shutdown();
    }
}

TEST_F(SysLifeCycle, ResourcesMayOutliveTheirCachesAndTheirDevice) {
    ASSERT_TRUE(Sys::Initialize());
    AVirtualDevice* device = Create(DeviceNames::Diag());
    auto* cache = new NamedCache(device);
    device->Caches().AddResourceCache(cache);
    AutoPtr<TestResource> kept = cache->Make(VYR_NAME(L"kept"));

    // The device's binding is this one's last reference, so it dies during the reset, still listed.
    ATarget* bound = nullptr;
    {
        const AutoPtr<TestResource> resource = cache->Make(VYR_NAME(L"bound"));
        bound = resource;
        ASSERT_TRUE(device->SetTargets(1, &bound, nullptr));
    }
    Diag(device).TakeCalls();
    ASSERT_TRUE(Sys::Reset());

    EXPECT_THAT(TakeCalls(kept->VirtualDevice()), ElementsAre("ReleaseDeviceObjects()", "DestroyDevice()"));
    EXPECT_EQ(kept->Owner(), nullptr);
    EXPECT_EQ(TestResource::NetObjectCount(), 1);
    kept.Reset();
    Sys::Shutdown();
}

// A reset releases every device as the last shutdown does. What stays is the library's own: a prototype
// of each back-end class in the class factory until its module is unloaded, and the parameter sets that
// exist from the library's load.
TEST_F(SysLifeCycle, AResetReleasesTheDevicesThatAShutdownWould) {
    const int setsAtLoad = AParameterSet::NetObjectCount();
    const auto createEach = [] {
        for (UString* className : {DeviceNames::GLCore(), DeviceNames::Null(), DeviceNames::Diag()}) {
            AVirtualDevice* device = Create(className);
            ASSERT_TRUE(device) << ToUtf8(ViewOf(className));
            ASSERT_TRUE(AcquireEffect(device, VYR_NAME(L"Stock_Solid")));
            ASSERT_TRUE(AcquireTarget(device, 8, 8, EFORMAT_R8G8B8A8_UNORM));
        }
    };
    ASSERT_TRUE(Sys::Initialize());
    createEach();
    ASSERT_TRUE(Sys::Reset());
    const int prototypes = AVirtualDevice::NetObjectCount();
    const int sets = AParameterSet::NetObjectCount();
    EXPECT_LE(prototypes, 3);
    for (int cycle = 1; cycle <= 3; ++cycle) {
        createEach();
        ASSERT_TRUE(Sys::Reset());
        EXPECT_EQ(AVirtualDevice::NetObjectCount(), prototypes) << "after reset " << cycle;
        EXPECT_EQ(AParameterSet::NetObjectCount(), sets) << "after reset " << cycle;
    }
    Sys::Shutdown();
    EXPECT_EQ(AVirtualDevice::NetObjectCount(), 0);
    EXPECT_EQ(AParameterSet::NetObjectCount(), setsAtLoad);
}

// What a host gave the memory schedule is forgotten at a reset, with everything of the devices.
TEST_F(SysLifeCycle, AResetEmptiesTheMemorySchedule) {
    struct Holder : IFreeCrawlable {
        void FreeCrawl(float) override { ++crawls; }
        void ClearResourceCaches() override {}
        int crawls = 0;
    } holder;
    ASSERT_TRUE(Sys::Initialize());
    ObjModel::mMemoryScheduler->Add(nullptr, &holder);
    AVirtualDevice* device = Create(DeviceNames::Diag());
    ASSERT_TRUE(device && device->BeginFrame() && device->EndFrame());
    EXPECT_EQ(holder.crawls, 1);

    ASSERT_TRUE(Sys::Reset());
    ObjModel::mMemoryScheduler->FreeCrawl(ObjModel::mPercentageForFreeCrawl);
    EXPECT_EQ(holder.crawls, 1);

    ObjModel::mMemoryScheduler->Add(nullptr, &holder);
    Sys::Shutdown();
    ObjModel::mMemoryScheduler->FreeCrawl(ObjModel::mPercentageForFreeCrawl);
    EXPECT_EQ(holder.crawls, 1) << "so is it at the last shutdown";
}

// A target that the host keeps across a reset, without a reference of its own, died with its pool: handing
// it back reads nothing of it, and says so.
TEST_F(SysLifeCycle, ATargetKeptAcrossAResetIsHandedBackSafely) {
    for (UString* className : {DeviceNames::Diag(), DeviceNames::Null(), DeviceNames::GLCore()}) {
        ASSERT_TRUE(Sys::Initialize());
        AVirtualDevice* device = Create(className);
        ASSERT_TRUE(device);
        // The cache holds the only reference.
        ATarget* kept = AcquireTarget(device, 16, 16, EFORMAT_B8G8R8A8);
        ASSERT_TRUE(kept);
        ReleaseTargetToCache(kept);
        EXPECT_EQ(AcquireTarget(device, 16, 16, EFORMAT_B8G8R8A8), kept) << "handed back while it lives";
        ASSERT_TRUE(Sys::Reset());
        ReleaseTargetToCache(kept);
        EXPECT_THAT(mMessages.Take(), ElementsAre(HasSubstr("in no live device's cache")));
        Sys::Shutdown();
    }
}

TEST_F(SysLifeCycle, AResetAttachesPluginsAgainWithoutInitialisingThem) {
    Sys::Plugins().Add(VYR_NAME(L"VyrTestPlugin.dll"));
    ASSERT_TRUE(Sys::Initialize());
    EXPECT_THAT(mMessages.Take(), ElementsAre("plug-in up"));
    ASSERT_TRUE(Sys::Reset());
    EXPECT_THAT(mMessages.Take(), IsEmpty());

    Sys::AddShutdownCallback([] { Sys::Warning(Sys::FindVirtualDevice(nullptr) ? L"too early" : L"first"); });
    Sys::AddShutdownCallback([] { Sys::Warning(L"second"); });
    Create(DeviceNames::Null());
    Sys::Shutdown();
    EXPECT_THAT(mMessages.Take(), ElementsAre("first", "second", "plug-in down", "plug-in down"));

    // Neither the plug-in nor the callbacks are remembered.
    ASSERT_TRUE(Sys::Initialize());
    Sys::Shutdown();
}

// The shading areas keep process-wide tables that a reset and the last shutdown must empty, the histogram
// only after the shutdown callbacks have had their last use of it.
TEST_F(SysLifeCycle, ResetAndShutdownEmptyTheShadingTables) {
    using Utilities::VCTHistogram;
    const auto addLightSets = [] {
        auto* sets = new LightSetList;
        sets->Add(new LightSet);
        GraphicScheme::AddLightSets(VYR_NAME(L"scheme"), VYR_NAME(L"effect"), sets);
    };
    const auto ownInput = [] { return VYR_NAME(L"hostsOwnPixelInput"); };

    ASSERT_TRUE(Sys::Initialize());
    addLightSets();
    ASSERT_TRUE(Sys::Reset());
    EXPECT_EQ(GraphicScheme::QueryLightSets(VYR_NAME(L"scheme"), VYR_NAME(L"effect")), nullptr);

    addLightSets();
    const AutoPtr<AParameter> own = new AParameter(ownInput(), nullptr, EParameterType::Float3, false);
    FragmentInputs::AddDefaultInput(own, EShaderType::Pixel);
    ASSERT_NE(FragmentInputs::PixelInputs()[ownInput()], nullptr);
    Sys::AddShutdownCallback([] { VCTHistogram::Instance().Reset(1, 0, 4, 0.5f); });
    Sys::Shutdown();

    ASSERT_TRUE(Sys::Initialize());
    EXPECT_EQ(GraphicScheme::QueryLightSets(VYR_NAME(L"scheme"), VYR_NAME(L"effect")), nullptr);
    EXPECT_EQ(FragmentInputs::PixelInputs()[ownInput()], nullptr);
    EXPECT_EQ(FragmentInputs::PixelInputs().Count(), 43) << "the built-in rows come back once";
    EXPECT_THAT(VCTHistogram::Instance().Bins(), IsEmpty());
    Sys::Shutdown();
}

TEST_F(SysLifeCycle, BadPluginsAreReportedAndLeaveTheSystemUsable) {
    Sys::Plugins().Add(VYR_NAME(L"libVyrObjects.so")); // It loads, but is no plug-in.
    Sys::Plugins().Add(VYR_NAME(L"NoSuchPlugin.dll"));
    ASSERT_TRUE(Sys::Initialize());
    EXPECT_THAT(mMessages.Take(),
                ElementsAre(StartsWith("Fail to initialize plugin. Cannot find VyrInitialize symbol."),
                            AllOf(StartsWith("Can't load plugin: "), HasSubstr("NoSuchPlugin.dll"))));

    EXPECT_EQ(Sys::CreateVRSystem(nullptr), nullptr);
    EXPECT_THAT(mMessages.Take(), ElementsAre(HasSubstr("VyrOpenVRSystem.dll")));
    EXPECT_EQ(Create(VYR_NAME(L"NoSuchDevice")), nullptr);
    EXPECT_NE(Create(DeviceNames::Null()), nullptr);

    Sys::Shutdown();
    EXPECT_THAT(mMessages.Take(),
                ElementsAre(AllOf(StartsWith("Fail to tear down plugin."), HasSubstr("libVyrObjects.so"))));
}

/// A class of a layer above the library, which the system knows by its name only.
struct ForeignObject : IClone {
    IClone* Clone() const override { return new ForeignObject; }
};

// The text classes of the layers above are made by the name that the parameters give as their interface.
TEST_F(SysLifeCycle, TheTextClassesAboveAreMadeByTheirName) {
    ASSERT_TRUE(Sys::Initialize());
    ObjModel::Factory().AddObject(VYR_NAME(L"HostTextClass"), static_cast<IClone*>(new ForeignObject));
    ACreationParameters known(nullptr, VYR_NAME(L"HostTextClass")),
        unknown(nullptr, VYR_NAME(L"NoTextClass"));
    const std::unique_ptr<IClone> font(reinterpret_cast<IClone*>(Sys::CreateFontDevice(&known)));
    const std::unique_ptr<IClone> languages(
        reinterpret_cast<IClone*>(Sys::CreateMultilanguageHandler(&known)));
    EXPECT_TRUE(dynamic_cast<ForeignObject*>(font.get()));
    EXPECT_TRUE(dynamic_cast<ForeignObject*>(languages.get()));
    EXPECT_NE(font, languages);
    EXPECT_EQ(Sys::CreateFontDevice(&unknown), nullptr);
    EXPECT_EQ(Sys::CreateMultilanguageHandler(&unknown), nullptr);
    ObjModel::Factory().RemoveObject(VYR_NAME(L"HostTextClass"));
    Sys::Shutdown();
}

TEST_F(SysLifeCycle, AResetBeforeInitializeIsNotCounted) {
    ASSERT_TRUE(Sys::Reset());
    Sys::Shutdown();
    EXPECT_FALSE(Sys::Resetting());

    ASSERT_TRUE(Sys::Initialize());
    EXPECT_TRUE(ObjModel::Factory().Contains(VYR_NAME(L"TentFilter")));
    EXPECT_TRUE(ObjModel::Factory().Contains(VYR_NAME(L"DevMatrix")));
    Sys::Shutdown();
    EXPECT_FALSE(ObjModel::Factory().Contains(VYR_NAME(L"DevMatrix")));
}

// The statistics, when enabled, are printed before the last shutdown; the shared identity, which any holder
// could change, is the identity again after it.
TEST_F(SysLifeCycle, TheLastShutdownReportsTheStatisticsAndMendsTheSharedIdentity) {
    ASSERT_TRUE(Sys::Initialize());
    Sys::Stats().Enabled(true);
    Sys::Stats().AddToParameter(L"Draws", 2, true);
    SharedMatrix::Identity()->M42 = 3;
    Sys::Shutdown();
    EXPECT_THAT(mMessages.Take(), testing::Contains("    <Draws>2</Draws>"));
    EXPECT_TRUE(SharedMatrix::Identity()->IsIdentity());
}

TEST_F(SysLifeCycle, TheWindingIsFixedWhileTheSystemIsUp) {
    Sys::FrontIsCounterClockwise(true);
    ASSERT_TRUE(Sys::Initialize());
    Sys::FrontIsCounterClockwise(false);
    EXPECT_TRUE(Sys::FrontIsCounterClockwise());
    Sys::Shutdown();
    Sys::FrontIsCounterClockwise(false);
    EXPECT_FALSE(Sys::FrontIsCounterClockwise());
}

class FixedMemory : public IMemoryQueryHandler, public NetObjectCountImpl<FixedMemory> {
public:
    std::int64_t DeviceMemorySize(int) const override { return device; }
    std::int64_t DedicatedMemorySize(int) const override { return device; }
    std::int64_t SysMemorySize() const override { return system; }
    void UpdateMemoryState(bool) override {}
    std::int64_t UsedDeviceMemory(int) const override { return 0; }
    bool AppUsedDeviceMemory(std::int64_t& used) const override { return (used = inUse) > 0; }

    std::int64_t device = std::int64_t{1} << 30;
    std::int64_t system = std::int64_t{2} << 30;
    std::int64_t inUse = 0;
};

TEST_F(SysLifeCycle, MemoryLimitsFollowTheHandlerUnlessItMeasuredNothing) {
    const AMemoryMonitor& monitor = *ObjModel::mMemoryMonitor;
    auto* memory = new FixedMemory;
    Sys::MemoryQueryHandler(memory);
    ASSERT_TRUE(Sys::Initialize());
    EXPECT_EQ(monitor.DeviceMemoryLimit(), 1020054720u);
    EXPECT_EQ(monitor.SystemMemoryLimit(), 2040109440u);

    memory->device = 0;
    Sys::CPUMemoryLimitPercent(0.5f);
    ASSERT_TRUE(Sys::Reset());
    EXPECT_EQ(ObjModel::mDeviceMemoryLimit, 1020054720u);
    EXPECT_EQ(ObjModel::mSysMemoryLimit, 1u << 30);
    Sys::CPUMemoryLimitPercent(0.95f);
    memory->device = std::int64_t{3} << 28;
    Sys::GPUMemoryLimitPercent(0.5f);
    ASSERT_TRUE(Sys::Reset());
    EXPECT_EQ(monitor.DeviceMemoryLimit(), 3u << 27);
    Sys::GPUMemoryLimitPercent(0.95f);

    // Only a hardware device has video memory to ask about.
    memory->inUse = 12345;
    ACreationParameters software(nullptr, DeviceNames::Null());
    software.DeviceType(EDeviceType::Software);
    Sys::CreateVirtualDevice(&software);
    EXPECT_NE(monitor.DeviceMemory(), 12345);
    Create(DeviceNames::Null());
    EXPECT_EQ(monitor.DeviceMemory(), 12345);
    ObjModel::mMemoryMonitor->SetDeviceMemory(0);
    Sys::Shutdown();
}

// In a process whose handler measures nothing, the limits are shares of 1 GiB of video memory and 2 GiB of
// memory. Later starts keep what an earlier one measured, so this runs in a process of its own.
TEST(SysMemoryDefaults, AreOneAndTwoGibibytesWhenNothingIsMeasured) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const auto firstStart = [] {
        auto* memory = new FixedMemory;
        memory->device = memory->system = 0;
        Sys::MemoryQueryHandler(memory);
        const AMemoryMonitor& monitor = *ObjModel::mMemoryMonitor;
        const bool defaults = Sys::Initialize() && monitor.DeviceMemoryLimit() == 1020054720u &&
                              monitor.SystemMemoryLimit() == 2040109440u;
        std::_Exit(defaults ? EXIT_SUCCESS : EXIT_FAILURE);
    };
    EXPECT_EXIT(firstStart(), testing::ExitedWithCode(EXIT_SUCCESS), "");
}

TEST(SysSettings, KeepWhatTheHostSetFromTheirDefaults) {
    EXPECT_TRUE(Sys::EnableStateSorting());
    EXPECT_FALSE(Sys::EnableNextGenCopyContext());
    const int hardware = std::max(static_cast<int>(std::thread::hardware_concurrency()), 1);
    EXPECT_EQ(Sys::MaxPipelineThreads(), hardware);
    EXPECT_EQ(Sys::QualifyDeviceHandler(), nullptr);

    Sys::EnableStateSorting(false);
    Sys::EnableNextGenCopyContext(true);
    Sys::MaxPipelineThreads(1);
    EXPECT_EQ(Sys::MaxPipelineThreads(), 1);
    Sys::MaxPipelineThreads(3);
    EXPECT_FALSE(Sys::EnableStateSorting());
    EXPECT_TRUE(Sys::EnableNextGenCopyContext());
    EXPECT_EQ(Sys::MaxPipelineThreads(), 3);
    Sys::EnableStateSorting(true);
    Sys::EnableNextGenCopyContext(false);
    Sys::MaxPipelineThreads(0);
    EXPECT_EQ(Sys::MaxPipelineThreads(), hardware);

    EXPECT_FALSE(Sys::EnableDualBufferMode());
    EXPECT_FALSE(Sys::EnableUberSorbelMaterial());
    EXPECT_EQ(Sys::FragmentCompilerVersion(), EFragmentCompilerVersion::StageCompiler);
    EXPECT_EQ(Sys::DynamicBufferSetDescription().mCount[DynamicBufferSetDesc::kLarge], 0);
    Sys::EnableDualBufferMode(true);
    Sys::EnableUberSorbelMaterial(true);
    Sys::FragmentCompilerVersion(EFragmentCompilerVersion::FragmentCompiler);
    DynamicBufferSetDesc buffers;
    buffers.mCount[DynamicBufferSetDesc::kLarge] = 2;
    buffers.mVertexBytes[DynamicBufferSetDesc::kShared] = 1 << 20;
    Sys::DynamicBufferSetDescription(buffers);
    EXPECT_TRUE(Sys::EnableDualBufferMode());
    EXPECT_TRUE(Sys::EnableUberSorbelMaterial());
    EXPECT_EQ(Sys::FragmentCompilerVersion(), EFragmentCompilerVersion::FragmentCompiler);
    EXPECT_EQ(Sys::DynamicBufferSetDescription().mCount[DynamicBufferSetDesc::kLarge], 2);
    EXPECT_EQ(Sys::DynamicBufferSetDescription().mVertexBytes[DynamicBufferSetDesc::kShared], 1 << 20);
    Sys::DynamicBufferSetDescription().mCount[DynamicBufferSetDesc::kLarge] = 3;
    EXPECT_EQ(Sys::DynamicBufferSetDescription().mCount[DynamicBufferSetDesc::kLarge], 3) << "a reference";
    Sys::EnableDualBufferMode(false);
    Sys::EnableUberSorbelMaterial(false);
    Sys::FragmentCompilerVersion(EFragmentCompilerVersion::StageCompiler);
    Sys::DynamicBufferSetDescription({});

    const KString before = Sys::ApplicationTempDirectory();
    Sys::ApplicationTempDirectory(KString(L"/tmp/elsewhere/"));
    EXPECT_EQ(Sys::ApplicationTempDirectory(), KString(L"/tmp/elsewhere/"));
    EXPECT_EQ(ObjModel::ApplicationTempDirectory(), KString(L"/tmp/elsewhere/"));
    Sys::ApplicationTempDirectory(before);
}

TEST(Statistics, ACopyHasTheStatisticsInASetOfItsOwn) {
    Statistics statistics;
    statistics.Enabled(true);
    const KString output = L"frames.xml";
    statistics.OutputFilename(&output);
    statistics.SetParameter(L"Draws", 7, true);
    const Statistics copy(statistics);
    Statistics assigned;
    assigned = statistics;
    statistics.SetParameter(L"Draws", 8, true);
    for (const Statistics* other : {&copy, static_cast<const Statistics*>(&assigned)}) {
        EXPECT_TRUE(other->Enabled());
        ASSERT_NE(other->OutputFilename(), nullptr);
        EXPECT_EQ(*other->OutputFilename(), output);
        EXPECT_EQ(other->Parameters()[Intern(L"Draws")]->AsInt(), 7);
    }
}

TEST(Statistics, TimesAreTicksOfTheClockBetweenTwoCalls) {
    std::int64_t ticks = 0;
    Statistics::StartTime(&ticks);
    const std::int64_t start = ticks, before = Statistics::ClockTicks();
    EXPECT_GE(before, start);
    Statistics::EndTime(&ticks);
    EXPECT_GE(ticks, before - start);
    EXPECT_LE(ticks, Statistics::ClockTicks() - start);
    EXPECT_FLOAT_EQ(Statistics::MSecPerIteration(Statistics::ClockFrequency(), 4), 250);
}

// The shorthands report as the object library does.
TEST_F(SysLifeCycle, ReportsReachTheLogWithTheirArgument) {
    const KString message(L"Failed to open"), argument(L"lamp.ies");
    Sys::Error(L"Failed to open", L"lamp.ies");
    Sys::Error(&message, &argument);
    Sys::Warning(&message, &argument);
    Sys::Warning(L"Failed to open", nullptr);
    EXPECT_THAT(mMessages.Take(), ElementsAre("Failed to open lamp.ies", "Failed to open lamp.ies",
                                              "Failed to open lamp.ies", "Failed to open"));
}

TEST_F(SysLifeCycle, TheHostsImageHandlerIsIgnoredOnlyWhileThePluginsIsInstalled) {
    auto* hosts = new BlindImageHandler;
    ASSERT_TRUE(Sys::Initialize());
    ObjModel::Factory().AddObject(VYR_NAME(L"ImageHandler"),
                                  new BlindImageHandler);              // Ahead of the plug-in's.
    const std::unique_ptr<IImageHandler> plugins(Sys::ImageHandler()); // The system only ever forgets it.
    mMessages.Take();                                                  // The plug-in need not be installed.
    Sys::ImageHandler(hosts);
    EXPECT_EQ(Sys::ImageHandler(), plugins.get());
    Sys::Shutdown();

    ASSERT_TRUE(Sys::Initialize());
    Sys::ImageHandler(hosts);
    EXPECT_EQ(Sys::ImageHandler(), hosts);
    Sys::Shutdown();
    EXPECT_EQ(BlindImageHandler::NetObjectCount(), 1) << "the host's is deleted";
}

// The managers of command lists go with the shutdown: a device of the next start makes its own.
TEST_F(SysLifeCycle, CommandListManagersGoWithTheShutdown) {
    const int native = 0; // Stands for the native device that the managers are kept by.
    for (int start = 0; start < 2; ++start) {
        ASSERT_TRUE(Sys::Initialize());
        ACreationParameters parameters(nullptr, DeviceNames::Diag());
        DiagnosticSetup setup{.className = DeviceNames::Dx12()};
        setup.ApplyTo(parameters);
        AVirtualDevice* device = Sys::CreateVirtualDevice(&parameters);
        ASSERT_NE(device, nullptr);
        TakeCalls(device);
        EXPECT_NE(CommandListManagerCache::GetInstance().AcquireCommandListManager(&native, device), nullptr);
        EXPECT_THAT(TakeCalls(device, "CreateCommandListManager"), testing::SizeIs(1)) << "start " << start;
        Sys::Shutdown();
    }
}

// Threads that ask at once for an image handler that is not made yet are all given the one that was made.
TEST_F(SysLifeCycle, TheImageHandlerIsMadeOnceForThreadsThatAskAtOnce) {
    for (int round = 0; round < 6; ++round) {
        ASSERT_TRUE(Sys::Initialize());
        ObjModel::Factory().AddObject(VYR_NAME(L"ImageHandler"), new BlindImageHandler);
        constexpr int kThreads = 4;
        IImageHandler* given[kThreads] = {};
        RunThreads(kThreads, [&](int thread) { given[thread] = Sys::ImageHandler(); });
        const std::unique_ptr<IImageHandler> made(given[0]);
        EXPECT_THAT(given, testing::Each(given[0]));
        EXPECT_EQ(BlindImageHandler::NetObjectCount(), 2) << "the prototype and the one made";
        mMessages.Take();
        Sys::Shutdown();
    }
}

// A file that the host's handler finds where it is not is refused by the caches, which say so.
TEST_F(SysLifeCycle, AFileFoundWhereItIsNotIsRefusedWithAWarning) {
    ObjModel::Factory().AddObject(VYR_NAME(L"FileHandler"),
                                  static_cast<IClone*>(new FolderFiles(L"/absent/")));
    ASSERT_TRUE(Sys::Initialize());
    const std::unique_ptr<IFileHandler> made(Sys::FileHandler()); // The system only forgets it.
    AVirtualDevice* device = Create(DeviceNames::Diag());
    ASSERT_NE(device, nullptr);
    mMessages.Take();
    AutoPtr<IESLightingMode> mode;
    EXPECT_FALSE(device->Caches().IESLightingModes().Acquire(KString(L"lamp.ies"), mode));
    AutoPtr<ASimpleTexture> texture;
    EXPECT_EQ(device->Caches().Textures().Acquire(texture, Intern(L"wood.png"), EResizeMethod::Default, -1),
              ETextureResult::Failed);
    EXPECT_THAT(mMessages.Take(),
                ElementsAre("fail to retrieve the file info", "fail to retrieve the file info"));
    Sys::Shutdown();
    ObjModel::Factory().RemoveObject(VYR_NAME(L"FileHandler"));
}

// A host's handler that writes no lines says so, and knows nothing of the files it is asked about.
TEST_F(SysLifeCycle, AnImageHandlerHasDefaultsForWhatAHostLeavesOut) {
    BlindImageHandler handler;
    const KString file(L"lamp.png");
    EXPECT_FALSE(handler.writeImageOneLineAtATime(file, 72, nullptr, 4, 4, 4));
    EXPECT_EQ(handler.SupportLoad(file, 4, 4, 1, EFORMAT_B8G8R8A8), ImageHandlerStatus::Unknown);
    EXPECT_EQ(handler.SupportSave(file, 4, 4, 1, EFORMAT_B8G8R8A8), ImageHandlerStatus::Unknown);
}

// The fragment manager and the style engine are made once each, from the classes that a host registers
// under their names; they belong to the host.
TEST_F(SysLifeCycle, TheFragmentManagerAndTheStyleEngineAreTheHostsClasses) {
    ASSERT_TRUE(Sys::Initialize());
    EXPECT_EQ(Sys::DefaultFragmentManager(), nullptr);
    ObjModel::Factory().AddObject(VYR_NAME(L"SystemFragmentManager"), new BlindImageHandler);
    ObjModel::Factory().AddObject(VYR_NAME(L"StylizationEngine"), new BlindImageHandler);
    const auto made = [](auto* made) {
        return dynamic_cast<BlindImageHandler*>(reinterpret_cast<IClone*>(made));
    };
    const std::unique_ptr<BlindImageHandler> manager(made(Sys::DefaultFragmentManager()));
    const std::unique_ptr<BlindImageHandler> engine(made(Sys::StyleEngine()));
    ASSERT_NE(manager, nullptr);
    ASSERT_NE(engine, nullptr);
    EXPECT_NE(manager, engine);
    EXPECT_EQ(made(Sys::DefaultFragmentManager()), manager.get());
    EXPECT_EQ(made(Sys::StyleEngine()), engine.get());
    Sys::ClearStyleEngine();
    const std::unique_ptr<BlindImageHandler> next(made(Sys::StyleEngine()));
    EXPECT_NE(next, nullptr);
    Sys::Shutdown();

    // A new start makes them anew: the host may have deleted those of before.
    ASSERT_TRUE(Sys::Initialize());
    const std::unique_ptr<BlindImageHandler> restartedManager(made(Sys::DefaultFragmentManager()));
    BlindImageHandler* restarted = made(Sys::StyleEngine());
    EXPECT_NE(restartedManager, manager);
    EXPECT_NE(restarted, next.get());
    if (restarted != next.get()) {
        delete restarted;
    }
    Sys::Shutdown();
    ObjModel::Factory().RemoveObject(VYR_NAME(L"SystemFragmentManager"));
    ObjModel::Factory().RemoveObject(VYR_NAME(L"StylizationEngine"));
}

TEST_F(SysLifeCycle, TheCodecListMayBeSetFromItself) {
    ImageCodecList codecs;
    codecs.Add({});
    Sys::ImageHandlerParams(&codecs);
    Sys::ImageHandlerParams(Sys::ImageHandlerParams());
    EXPECT_EQ(Sys::ImageHandlerParams()->Count(), 1);
    Sys::ImageHandlerParams(nullptr);
}

// At exit a module's statics go before those made ahead of loading it; the plug-ins' shutdown runs after.
TEST(SysAtExit, AHostMayShutTheSystemDownFromAStaticDestructor) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const auto upUntilExit = [] {
        struct Host {
            ~Host() { Sys::Shutdown(); }
        };
        static const Host host;
        if (!Sys::Initialize() || !Sys::FileHandler() || !Sys::ImageHandler()) {
            std::_Exit(EXIT_FAILURE);
        }
        std::exit(EXIT_SUCCESS);
    };
    EXPECT_EXIT(upUntilExit(), testing::ExitedWithCode(EXIT_SUCCESS), "");
}

} // namespace
} // namespace Vyr::Test
