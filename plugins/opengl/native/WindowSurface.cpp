/*
 * Puts finished images on an X11 window through EGL. `Create` tries the driver's matching configs
 * until one yields a surface, and the surface then holds on to the driver, whose display the
 * destructor needs. `Present` borrows the caller's current context, binds it to the surface just
 * for the stretch and the swap, and leaves it current without a surface.
 */
#include "opengl/native/WindowSurface.h"

#include "opengl/native/Image.h"

#include <array>
#include <span>

namespace Vyr::Devices::OpenGL {

std::shared_ptr<WindowSurface> WindowSurface::Create(std::shared_ptr<Driver> driver, void* window) {
    // clang-format off
    constexpr EGLint kWanted[] = {EGL_SURFACE_TYPE, EGL_WINDOW_BIT,
                                  EGL_RENDERABLE_TYPE, EGL_OPENGL_BIT,
                                  EGL_RED_SIZE, 8, EGL_GREEN_SIZE, 8, EGL_BLUE_SIZE, 8,
                                  EGL_NONE};
    // clang-format on
    const EGLDisplay display = driver->Display();
    constexpr std::size_t kMostConfigs = 256;
    std::array<EGLConfig, kMostConfigs> configs{};
    // Stays 0 if the call below fails, as it does without a display, so that the loop has nothing
    // to try and the result is null.
    EGLint count = 0;
    eglChooseConfig(display, kWanted, configs.data(), static_cast<EGLint>(configs.size()), &count);

    // EGL lists deeper colours first, and only creating the surface tells whether the window's visual fits.
    auto windowID = reinterpret_cast<unsigned long>(window);
    for (const EGLConfig config : std::span(configs).first(count)) {
        EGLint redBits = 0;
        // The sizes asked for are minimums, so a config with 10 bits of red is listed too; only
        // exactly 8 goes on.
        if (!eglGetConfigAttrib(display, config, EGL_RED_SIZE, &redBits) || redBits != 8) {
            continue;
        }
        const EGLSurface surface = eglCreatePlatformWindowSurfaceEXT(display, config, &windowID, nullptr);
        if (surface != EGL_NO_SURFACE) {
            return std::make_shared<WindowSurface>(std::move(driver), surface);
        }
    }
    return nullptr;
}

WindowSurface::~WindowSurface() {
    eglDestroySurface(mDriver->Display(), mSurface);
}

bool WindowSurface::Present(Image& image) {
    const EGLDisplay display = mDriver->Display();
    const EGLContext context = eglGetCurrentContext();
    EGLint width = 0;
    EGLint height = 0;
    if (!eglQuerySurface(display, mSurface, EGL_WIDTH, &width) ||
        !eglQuerySurface(display, mSurface, EGL_HEIGHT, &height) ||
        !eglMakeCurrent(display, mSurface, mSurface, context)) {
        return false;
    }
    // A failed stretch skips the swap, so no unfinished picture is shown.
    const bool shown = image.StretchToWindow(width, height) && eglSwapBuffers(display, mSurface);
    // A surface that stayed current could be neither destroyed nor used by another thread.
    eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, context);
    return shown;
}

} // namespace Vyr::Devices::OpenGL
