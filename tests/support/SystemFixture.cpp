/*
 * Brings the system up and down around a test, makes its devices and reads back what a diagnostic
 * device has recorded. The live objects are counted before the system starts and again after it
 * has shut down, which rests on `mLeakCheck` being the first member of `SystemTest`: it is built
 * first and destroyed last. Each device made here passes through the `CreateDevice` that takes
 * parameters.
 */
#include "support/SystemFixture.h"

#include <stdexcept>

namespace Vyr::Test {

using namespace Devices;

namespace {

std::map<std::string, int> LiveObjects() {
    std::map<std::string, int> counts;
    Objects::VisitLiveObjectCounts(
        [](void* user, const char* className, int count) {
            (*static_cast<std::map<std::string, int>*>(user))[className] = count;
        },
        &counts);
    return counts;
}

} // namespace

LeakCheck::LeakCheck() : mAtStart(LiveObjects()) {}

LeakCheck::~LeakCheck() {
    // Only growth fails. A class that was not counted at the start reads as 0 through
    // `operator[]`, so even one leftover object of it is reported.
    for (const auto& [className, count] : LiveObjects()) {
        EXPECT_LE(count, mAtStart[className]) << "objects of " << className << " were left behind";
    }
}

SystemTest::SystemTest() {
    // Most tests record or draw on a device outside any scene on purpose; what a host is told for that, once
    // a device, has a test of its own.
    mMessages.Tolerate("A draw came outside a");
    EXPECT_TRUE(Sys::Initialize());
}

SystemTest::~SystemTest() {
    Sys::Shutdown();
}

AVirtualDevice* SystemTest::CreateDevice(UString* className) {
    ACreationParameters parameters(nullptr, className);
    parameters.DeviceFlags(EDeviceFlags::Debug);
    return CreateDevice(parameters);
}

AVirtualDevice* SystemTest::CreateDevice(ACreationParameters& parameters) {
    AVirtualDevice* device = Sys::CreateVirtualDevice(&parameters);
    if (!device) {
        throw std::runtime_error("cannot create a " + ToUtf8(ViewOf(parameters.API())));
    }
    // Drops the calls recorded during creation, so that a test sees only its own.
    if (auto* diagnostic = InterfaceCast<IDiagnosticDevice>(device)) {
        diagnostic->TakeCalls();
    }
    return device;
}

AVirtualDevice* SystemTest::CreateDiagDevice(DiagnosticSetup setup) {
    ACreationParameters parameters(nullptr, DeviceNames::Diag());
    setup.ApplyTo(parameters);
    return CreateDevice(parameters);
}

void DeviceTest::RunFrames(int count) {
    for (int i = 0; i < count; ++i) {
        // A failed assertion leaves only this function; the calling test goes on with its next
        // statement.
        ASSERT_TRUE(mDevice->BeginFrame());
        ASSERT_TRUE(mDevice->EndFrame());
    }
}

IDiagnosticDevice& Diag(AVirtualDevice* device) {
    auto* diagnostic = InterfaceCast<IDiagnosticDevice>(device);
    if (!diagnostic) {
        throw std::logic_error("not a diagnostic device");
    }
    return *diagnostic;
}

std::vector<std::string> TakeCalls(AVirtualDevice* device, std::string_view prefix) {
    std::vector<std::string> texts;
    // The whole record is taken, so calls that do not match the prefix are gone for the next call
    // too.
    for (const DeviceCall& call : Diag(device).TakeCalls()) {
        if (call.name.starts_with(prefix)) {
            texts.push_back(call.Text());
        }
    }
    return texts;
}

} // namespace Vyr::Test
