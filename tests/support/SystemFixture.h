#pragma once

#include "support/Messages.h"
#include "vyr/system/DeviceNames.h"
#include "vyr/system/DiagnosticDevice.h"
#include "vyr/system/Sys.h"
#include "vyr/system/VirtualDevice.h"

#include <gmock/gmock.h>

#include <map>
#include <string>
#include <vector>

namespace Vyr::Test {

/// Fails the test if, at its end, more counted objects of some class are alive than at its start.
class LeakCheck {
public:
    LeakCheck();
    ~LeakCheck();

private:
    std::map<std::string, int> mAtStart;
};

/// Brings the system up for one test. The test fails on an error or a warning that it has not taken with
/// `Messages`, but for the warning of a draw outside a scene, and on a counted object that outlives the
/// shutdown.
///
/// The system comes up in the constructor and goes down in the destructor, so the members of a derived
/// fixture may hold resources.
class SystemTest : public testing::Test {
protected:
    SystemTest();
    ~SystemTest() override;

    /// The system keeps the device. Each throws, which fails the test, when there is none to be had.
    static Devices::AVirtualDevice* CreateDevice(Objects::UString* className);
    static Devices::AVirtualDevice* CreateDevice(Devices::ACreationParameters& parameters);
    static Devices::AVirtualDevice* CreateDiagDevice(Devices::DiagnosticSetup setup = {});

    /// The errors and warnings since the last call.
    std::vector<std::string> Messages() { return mMessages.Take(); }

private:
    LeakCheck mLeakCheck;
    MessageLog mMessages;
};

/// `SystemTest` with one device: the diagnostic one, unless a derived fixture names another.
class DeviceTest : public SystemTest {
protected:
    DeviceTest() : mDevice(CreateDiagDevice()) {}
    explicit DeviceTest(const Devices::DiagnosticSetup& setup) : mDevice(CreateDiagDevice(setup)) {}
    explicit DeviceTest(Objects::UString* className) : mDevice(CreateDevice(className)) {}

    /// Begins and ends so many frames.
    void RunFrames(int count);

    Devices::AVirtualDevice* mDevice;
};

/// The controls of a diagnostic device.
Devices::IDiagnosticDevice& Diag(Devices::AVirtualDevice* device);

/// Takes what a diagnostic device has recorded since its creation or the last time, as texts such as
/// "Draw(4, 0, 2)", and keeps the calls whose names begin with the prefix.
std::vector<std::string> TakeCalls(Devices::AVirtualDevice* device, std::string_view prefix = "");

} // namespace Vyr::Test
