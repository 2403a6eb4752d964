/*
 * Opens windows on a private X server, presents OpenGL frames to them and compares what the server
 * shows, then checks what is refused without a display or a driver. SwapChainFor makes the target,
 * Show draws and presents a frame, and ExpectToSee polls the server until the frame arrives. The
 * availability tests rest on SystemTest instead and start no server.
 */
#include "opengl/OpenGLTest.h"
#include "opengl/XServer.h"
#include "vyr/system/CreationParameters.h"
#include "vyr/system/caches/CacheAccess.h"
#include "vyr/textures/SwapChain.h"

#include <cstdio>
#include <cstdlib>
#include <thread>

namespace Vyr::Test {
namespace {

using namespace Devices;

// The server is the first base: it must run before the device is made and after it is gone.
class OpenGLWindow : protected XServer, public OpenGLTest {
protected:
    AutoPtr<ASwapChain> SwapChainFor(void* window, int width, int height, int samples = 1) {
        // A copy is changed, so the device's own parameters keep their window and size.
        ACreationParameters parameters = *mDevice->CreationParameters();
        parameters.Window(window);
        parameters.Width(width);
        parameters.Height(height);
        parameters.MultiSampleCount(samples);
        return AcquirePresentableTarget(mDevice, &parameters);
    }

    /// Draws the top left quarter in a colour, on blue.
    void Show(ASwapChain* swapChain, const Color& color) {
        mBackground = kBlue;
        RenderInto({swapChain}, nullptr, [&] { DrawFlat(MakeQuad(-1, 0, 0, 1), color); });
        EXPECT_TRUE(swapChain->Present());
    }

    /// The picture travels on the driver's own connection, so it may arrive a moment after `Present`.
    void ExpectToSee(void* window, const Image& expected) {
        constexpr int kAttempts = 200;
        for (int i = 0; i < kAttempts && !SamePixels(expected).Matches(Capture(window)); ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        // After at most 200 waits of 10 ms, two seconds in all, one more capture lets a picture
        // that never came fail with the matcher's message.
        EXPECT_THAT(Capture(window), SamePixels(expected));
    }
};

TEST_F(OpenGLWindow, ShowsFramesAlsoAfterAResize) {
    void* const window = OpenWindow(40, 20);
    const auto small = SwapChainFor(window, 40, 20);
    ASSERT_TRUE(small);
    for (const Color& color : {kRed, kYellow}) {
        Show(small, color);
        ExpectToSee(window, Image(40, 20, kBlue).Fill(0, 0, 20, 10, color));
    }

    Resize(window, 64, 48);
    const auto large = SwapChainFor(window, 64, 48, /*samples=*/4);
    ASSERT_TRUE(large);
    Show(large, kGreen);
    ExpectToSee(window, Image(64, 48, kBlue).Fill(0, 0, 32, 24, kGreen));
    // Drawing off the screen must still work after the window's frames.
    EXPECT_THAT(Render([&] { Cover(kRed); }), AllPixels(kRed));
}

using OpenGLAvailability = SystemTest;

TEST_F(OpenGLAvailability, WithoutADisplayOnlyAWindowIsRefused) {
    unsetenv("DISPLAY");
    AVirtualDevice* const device = CreateDevice(DeviceNames::GLCore());
    const auto swapChainFor = [&](void* window) {
        return AcquirePresentableTarget(device, window, 8, 8, EFORMAT_B8G8R8A8, EMultiSampleType::SampleNone);
    };
    EXPECT_FALSE(swapChainFor(reinterpret_cast<void*>(0x200001)));
    EXPECT_THAT(Messages(), testing::ElementsAre(testing::HasSubstr("cannot present")));
    // A null window needs no display, so this swap chain must be made and must present.
    ASwapChain* const hidden = swapChainFor(nullptr);
    EXPECT_TRUE(hidden && hidden->Present());
}

// EGL looks for its drivers once, so this needs a process of its own.
TEST_F(OpenGLAvailability, WithoutADriverThereIsAMessageAndNoDevice) {
    // In this style the child process runs the test binary afresh, so EGL has not looked for
    // drivers before the variable is set.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const auto tryWithoutDriver = [&] {
        setenv("__EGL_VENDOR_LIBRARY_FILENAMES", "/nonexistent.json", 1);
        ACreationParameters parameters(nullptr, DeviceNames::GLCore());
        const bool isRefused = !Sys::CreateVirtualDevice(&parameters);
        for (const std::string& message : Messages()) {
            // EXPECT_EXIT matches its pattern against the child's stderr, so the messages have to
            // be printed there. That stream is unbuffered, so _Exit loses none of them.
            std::fputs(message.c_str(), stderr);
        }
        Sys::Shutdown();
        std::_Exit(isRefused ? EXIT_SUCCESS : EXIT_FAILURE);
    };
    EXPECT_EXIT(tryWithoutDriver(), testing::ExitedWithCode(EXIT_SUCCESS),
                "OpenGL 4.5 is not available.*EGL");
}

} // namespace
} // namespace Vyr::Test
