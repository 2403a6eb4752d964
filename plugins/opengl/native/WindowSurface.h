#pragma once

#include "opengl/native/Driver.h"

namespace Vyr::Devices::OpenGL {

class Image;

/// The EGL surface of an X11 window. A window can have only one, so the swap chains of a window share it
/// (`Driver::SurfaceOf`); they draw into images of their own.
class WindowSurface {
public:
    /// The window must exist. Null if none of the driver's formats fits it, and on a driver without a
    /// display.
    static std::shared_ptr<WindowSurface> Create(std::shared_ptr<Driver> driver, void* window);

    WindowSurface(std::shared_ptr<Driver> driver, EGLSurface surface)
        : mDriver(std::move(driver)), mSurface(surface) {}
    WindowSurface(const WindowSurface&) = delete;
    WindowSurface& operator=(const WindowSurface&) = delete;
    ~WindowSurface();

    /// Shows the image, stretched to the window's present size. Needs a context current.
    bool Present(Image& image);

private:
    std::shared_ptr<Driver> mDriver;
    EGLSurface mSurface;
};

} // namespace Vyr::Devices::OpenGL
