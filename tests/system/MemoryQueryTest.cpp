/*
 * Checks how graphics memory is measured, how the adapter is chosen on switchable graphics, and
 * how the shader compiler library is found beside a plug-in. Most tests build a scripted machine,
 * alter what it offers, and then run the query or ask for an enumerator; these take no machine as
 * an argument, so the scripted one has to be set up first. Expected numbers stem from its script,
 * so a result tells which source was used.
 */
#include "support/ScratchFolder.h"
#include "support/SystemFixture.h"
#include "system/FolderFiles.h"
#include "system/PowerXpressQuery.h"
#include "system/ScriptedMachine.h"
#include "vyr/objects/ClassFactory.h"
#include "vyr/objects/ObjModel.h"
#include "vyr/system/FileHandler.h"
#include "vyr/system/MemoryQuery.h"

#include <fstream>

namespace Vyr::Test {
namespace {

using namespace Devices;
using testing::ElementsAre;
using testing::EndsWith;
using testing::HasSubstr;

using Script = void (*)(ScriptedMachine&);

// Takes away the library under both of its names, since one alone would still be found.
void WithoutAdl(ScriptedMachine& machine) {
    machine.missing.insert({"atiadlxx.dll", "atiadlxy.dll"});
}

TEST(MemoryQuery, KnowsThisMachinesSystemMemoryAndNoAdapter) {
    std::string label;
    std::int64_t kibibytes = 0;
    // The first line of /proc/meminfo is a label followed by the total memory in kibibytes.
    std::ifstream("/proc/meminfo") >> label >> kibibytes;

    const Win32MemoryQuery query(true);
    std::int64_t used = 0;
    EXPECT_GE(query.SysMemorySize(), kibibytes * 1024) << "a container may show less than the machine has";
    EXPECT_EQ(query.DeviceMemorySize(0), 0);
    EXPECT_FALSE(query.AppUsedDeviceMemory(used));
}

// Each case removes or changes one source and names the figures that the next best source gives.
// The description yields 123 and 120, for example, while the budget yields 777 for both.
TEST(MemoryQuery, MeasuresThePrimaryAdapterByTheBestMeansAtHand) {
    const struct {
        const char* what;
        bool kernelStatistics;
        Script script;
        std::int64_t device, dedicated, used;
    } kCases[] = {
        {"the description", false, [](ScriptedMachine&) {}, 123, 120, 0},
        {"the first adapter's description", false, [](ScriptedMachine& m) { m.primaryAdapter = 0; }, 123, 120,
         0},
        {"the probe and WMI", false,
         [](ScriptedMachine& m) {
             // Without a description, the size comes from the probe and the dedicated part from
             // the list of controllers. The expected 512 is the figure of one VEN_1 entry: not the
             // sum 513, and not the larger 9999 or 8192 of the entries whose identifiers lack
             // VEN_1.
             m.description.reset();
             m.controllers = {{L"PCI\\VEN_1&A", 1},
                              {L"PCI\\VEN_1&B", 512},
                              {L"PCI\\MIRROR", 9999},
                              {L"PCI\\GEN_1&C", 8192}};
         },
         640, 512, 0},
        {"no Direct3D 9", false, [](ScriptedMachine& m) { m.missing.insert("d3d9.dll"); }, 0, 0, 0},
        {"an integrated adapter's budget", true, WithoutAdl, 777, 777, 34},
        {"an integrated adapter's budget on Windows 8", true,
         [](ScriptedMachine& m) {
             WithoutAdl(m);
             // The lowest version in these cases that still gets the budget; with 6.1 below, the
             // limits of 1300 take its place.
             m.version = {6, 2};
         },
         777, 777, 34},
        {"its limits before Windows 8", true,
         [](ScriptedMachine& m) {
             WithoutAdl(m);
             m.version = {6, 1};
         },
         1300, 1300, 34},
        {"its limits before DXGI 1.4", true,
         [](ScriptedMachine& m) {
             WithoutAdl(m);
             // Without this interface there is no budget to ask for, so the limits are used
             // whatever the version.
             m.missing.emplace(Platform::DxgiLibrary::kFactory14Interface);
         },
         1300, 1300, 34},
        {"a discrete adapter's local segments", true,
         [](ScriptedMachine& m) {
             WithoutAdl(m);
             // Only the vendor changes, and with it the figures: 300 and 30 from the local
             // segments, where the integrated adapter had 777 and 34.
             m.description->vendor = 0x10DE;
         },
         300, 300, 30},
        {"switchable graphics", true, [](ScriptedMachine& m) { m.hitLists[2] = {"viewer.exe"}; }, 4000, 4000,
         30},
        {"no kernel statistics", true, [](ScriptedMachine& m) { m.missing.insert("gdi32.dll"); }, 0, 0, 0},
    };
    for (const auto& c : kCases) {
        ScriptedMachine machine;
        c.script(machine);
        Win32MemoryQuery query(c.kernelStatistics);
        // Constructing the query may leave the adapter unmeasured, as the next test shows, so each
        // case updates before it reads.
        query.UpdateMemoryState(true);
        EXPECT_EQ(query.DeviceMemorySize(0), c.device) << c.what;
        EXPECT_EQ(query.DedicatedMemorySize(0), c.dedicated) << c.what;
        EXPECT_EQ(query.UsedDeviceMemory(0), c.used) << c.what;
        // An index past the primary adapter answers 0 and does not repeat the first one's size.
        EXPECT_EQ(query.DeviceMemorySize(1), 0) << c.what;
        EXPECT_EQ(query.SysMemorySize(), 8000) << c.what;
    }
}

TEST(MemoryQuery, MeasuresNoAdapterAtFirstWithoutDxgiOrAnAdapterOnThePrimaryDisplay) {
    // The second entry is no library: it leaves DXGI in place but without an adapter to find.
    for (const char* missing : {"dxgi.dll", "adapters"}) {
        ScriptedMachine machine;
        machine.missing.insert(missing);
        Win32MemoryQuery query;
        EXPECT_EQ(query.DeviceMemorySize(0), 0) << missing;
        query.UpdateMemoryState(true);
        EXPECT_EQ(query.DeviceMemorySize(0), 640) << missing << ": asked, it measures by Direct3D 9";
    }
}

TEST(MemoryQuery, AsksForSwitchableGraphicsOnlyUntilThatFails) {
    ScriptedMachine machine;
    WithoutAdl(machine);
    Win32MemoryQuery query(true);
    query.UpdateMemoryState(false);
    // The count covers both the constructor and the update, so two attempts mean that the update
    // did not try again.
    EXPECT_EQ(machine.adlAttempts, 2) << "once for each of the library's two names";

    std::int64_t used = 0;
    // Asks a temporary copy, which must be able to answer for itself. The figure for this
    // application, 55, is separate from the adapter's used memory in the cases above.
    EXPECT_TRUE(Win32MemoryQuery(query).AppUsedDeviceMemory(used));
    EXPECT_EQ(used, 55);
}

TEST(MemoryQuery, ReportsADxgiWithoutEntryPointsToTheDebugger) {
    ScriptedMachine machine;
    // With only the newer entry point gone, the older one still serves and the description's 123
    // is found.
    machine.missing = {"CreateDXGIFactory1"};
    EXPECT_EQ(Win32MemoryQuery().DeviceMemorySize(0), 123);
    machine.missing.insert("CreateDXGIFactory");
    const Win32MemoryQuery query;
    EXPECT_EQ(query.DeviceMemorySize(0), 0);
    // The whole output is compared, so the message came once and the query before it, which had an
    // entry point left, reported nothing.
    EXPECT_EQ(machine.debuggerOutput, "ERROR: dxgi.dll missing entry-point\n");
    EXPECT_TRUE(machine.dxgi.expired()) << "a library without the entry points is let go at once";
}

// Each case gives the machine a reason for one adapter and names the one selected. A list entry
// outweighs the power scheme, and the scheme outweighs the profile; with no reason at all the
// integrated adapter stays.
TEST(SwitchableGraphics, FollowsTheListsThenThePowerSchemeThenTheProfile) {
    const struct {
        const char* what;
        Script script;
        const char* selected;
    } kCases[] = {
        {"nothing asks for more", [](ScriptedMachine&) {}, "integrated"},
        {"listed, whatever the power scheme",
         [](ScriptedMachine& m) {
             // The name matches in capitals too and need not come first; it wins although the
             // battery setting below asks for saving.
             m.hitLists[2] = {"other.exe", "VIEWER.EXE"};
             m.powerSettingOnMains[false] = 0;
         },
         "discrete"},
        {"on both lists", [](ScriptedMachine& m) { m.hitLists[2] = m.hitLists[3] = {"Viewer.exe"}; },
         "integrated"},
        {"performance on battery", [](ScriptedMachine& m) { m.powerSettingOnMains[false] = 3; }, "discrete"},
        {"performance on mains only", [](ScriptedMachine& m) { m.powerSettingOnMains[true] = 3; },
         "integrated"},
        {"an unreadable power status",
         [](ScriptedMachine& m) {
             m.powerSettingOnMains[false] = 3;
             // Error 5 makes the status unknown, so the battery setting of 3 has no effect and the
             // integrated adapter stays.
             m.powerLine = {std::nullopt, 5};
         },
         "integrated"},
        {"a power status that fails without an error number, as on battery",
         [](ScriptedMachine& m) {
             m.powerSettingOnMains[false] = 3;
             // The same missing status with error 0 counts as running on battery, so the setting
             // of 3 applies and selects the discrete adapter.
             m.powerLine = {std::nullopt, 0};
         },
         "discrete"},
        {"the profile",
         [](ScriptedMachine& m) {
             // The search has to go past the unrelated entry to reach the affinity of 2.
             m.profile = {{{"Other", 1}, {"PXGPUAffinity", 2}}};
         },
         "discrete"},
        {"the profile's other affinity",
         [](ScriptedMachine& m) {
             m.profile = {{{"PXGPUAffinity", 1}}};
         },
         "integrated"},
        {"power saving over the profile",
         [](ScriptedMachine& m) {
             // Taken alone this selects the discrete adapter, as shown above; the battery setting
             // of 0 overrules it.
             m.profile = {{{"PXGPUAffinity", 2}}};
             m.powerSettingOnMains[false] = 0;
         },
         "integrated"},
        {"its own partner",
         [](ScriptedMachine& m) {
             m.hitLists[2] = {"Viewer.exe"};
             // The list asks for the discrete adapter, but the integrated one is named as its own
             // partner, so neither of the two may be answered.
             m.partners = {{ScriptedMachine::kIntegrated}};
         },
         ""},
    };
    for (const auto& [what, script, selected] : kCases) {
        ScriptedMachine machine;
        script(machine);
        EXPECT_EQ(PowerXpressQuery().SelectAdapter().name, selected) << what;
    }

    // A query asked again keeps nothing of its last answer.
    ScriptedMachine machine;
    machine.profile = {{{"PXGPUAffinity", 2}}};
    PowerXpressQuery query;
    EXPECT_EQ(query.SelectAdapter().name, "discrete");
    // Turns the same machine into the case of an adapter that is its own partner; the name
    // "discrete" from the first answer must not survive.
    machine.hitLists[2] = {"Viewer.exe"};
    machine.partners = {{ScriptedMachine::kIntegrated}};
    EXPECT_EQ(query.SelectAdapter().name, "");
}

// Every failure is thrown as a runtime_error whose text must match exactly, and no session may
// stay open afterwards, wherever the selection stopped.
TEST(SwitchableGraphics, SaysWhyItFailsAndEndsItsSession) {
    const std::pair<Script, const char*> kCases[] = {
        {WithoutAdl, "Can't load ADL library"},
        {[](ScriptedMachine& m) {
             // The library still loads under its second name, so the failure moves on to the
             // missing export and the message changes.
             m.missing = {"atiadlxx.dll", "ADL_Adapter_Active_Get"};
         },
         "Can't load ADL export"},
        {[](ScriptedMachine& m) { m.missing = {"PowerReadDCValueIndex"}; }, "Can't load powrprof export"},
        {[](ScriptedMachine& m) { m.scheme = 1; }, "The system is not in PowerExpress mode"},
        {[](ScriptedMachine& m) { m.activeAdapter = 0; }, "No active adapters"},
        {[](ScriptedMachine& m) {
             // Asks for the discrete adapter, which is looked up through the list of partners, so
             // that the unreadable list matters.
             m.powerSettingOnMains[false] = 3;
             m.partners = std::nullopt;
         },
         "Can't get the list of ancillary devices for one of the adapters"},
        {[](ScriptedMachine& m) {
             // The error number given here reappears at the end of the message.
             m.processPath = {std::nullopt, 122};
         },
         "Can't get current process file name. Error code : 122"},
    };
    for (const auto& [script, message] : kCases) {
        ScriptedMachine machine;
        script(machine);
        // The matcher needs something to call, hence the lambda; the query is made inside it, so a
        // throwing constructor would be caught as well.
        EXPECT_THAT([] { PowerXpressQuery().SelectAdapter(); },
                    testing::ThrowsMessage<std::runtime_error>(testing::StrEq(message)));
        EXPECT_EQ(machine.adlSessions, 0);
    }
}

using ShaderCompiler = SystemTest;

TEST_F(ShaderCompiler, IsLoadedFromBesideADirect3D11Plugin) {
    const Vyr::Test::ScratchFolder plugins;
    // The file only has to exist: loading it as a plug-in fails, but its place tells where the
    // compiler's folders are.
    plugins.Write("VyrDeviceDx11.dll", "not a library");
    const std::wstring folder = ToWide(plugins.Root());
    // The capture reads the present directory before the next line replaces it, and the guard puts
    // it back even when an assertion ends the test early.
    const ScopeExit restore([directory = Sys::PluginDirectory()] { Sys::PluginDirectory(directory); });
    Sys::PluginDirectory(folder);

    ScriptedMachine machine;
    Sys::GetEnumerator(DeviceNames::Dx12()); // Its plug-in is nowhere, so there is no folder to look in.
    Sys::GetEnumerator(DeviceNames::Dx11());
    machine.version = {6, 3};
    // The compiler now fails to load as well, which adds the message asking to check whether it is
    // already loaded.
    machine.missing = {"d3dcompiler_47.dll"};
    Sys::GetEnumerator(DeviceNames::Dx11());

    // The first request looked in the v2 folder, and the one on version 6.3 in v1. The failed load
    // is listed too, as the path is noted when it is tried.
    EXPECT_THAT(machine.residentLibraries, ElementsAre(folder + L"/d3dcompiler_v2/d3dcompiler_47.dll",
                                                       folder + L"/d3dcompiler_v1/d3dcompiler_47.dll"));
    // The order matters: in the last request the compiler's message precedes the plug-in's, so the
    // compiler is tried first.
    EXPECT_THAT(Messages(),
                ElementsAre(HasSubstr("VyrDeviceDx12.dll"), HasSubstr("VyrDeviceDx11.dll"),
                            EndsWith("please check if it's already loaded"), HasSubstr("VyrDeviceDx11.dll")));

    // This machine itself has no such library to load.
    Platform::Machine::Replace(nullptr);
    Sys::GetEnumerator(DeviceNames::Dx11());
    EXPECT_THAT(Messages(),
                ElementsAre(EndsWith("please check if it's already loaded"), HasSubstr("VyrDeviceDx11.dll")));
}

// The host's handler is filed ahead of the plug-in's, before the system first asks for one.
TEST(ShaderCompilerOfAHostsFiles, IsFoundBesideAPluginWhosePathHasBackslashes) {
    // Declared first and so destroyed last, after the log and the file handler have gone.
    const LeakCheck leaks;
    MessageLog messages;
    ObjModel::Factory().AddObject(VYR_NAME(L"FileHandler"),
                                  static_cast<IClone*>(new FolderFiles(L"C:\\Vyr\\plugins\\")));
    ASSERT_TRUE(Sys::Initialize());
    // Takes ownership, because shutting down does not delete the handler; it lives until the end
    // of the test.
    const std::unique_ptr<IFileHandler> made(Sys::FileHandler()); // The system only forgets it.
    EXPECT_TRUE(dynamic_cast<FolderFiles*>(made.get()));
    {
        ScriptedMachine machine;
        Sys::GetEnumerator(DeviceNames::Dx11());
        // The folder was given with backslashes, and the path asked for has forward slashes
        // throughout.
        EXPECT_THAT(machine.residentLibraries,
                    ElementsAre(L"C:/Vyr/plugins/d3dcompiler_v2/d3dcompiler_47.dll"));
    }
    Sys::Shutdown();
    // The factory is not part of what Shutdown ends, so the handler has to be taken out by hand or
    // later tests would be given it.
    ObjModel::Factory().RemoveObject(VYR_NAME(L"FileHandler"));
    EXPECT_THAT(messages.Take(), testing::Contains(HasSubstr("VyrDeviceDx11.dll")));
}

} // namespace
} // namespace Vyr::Test
