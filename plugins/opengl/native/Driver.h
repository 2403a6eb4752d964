#pragma once

#include <epoxy/egl.h>
#include <epoxy/gl.h>

#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <string>

namespace Vyr::Devices::OpenGL {

class WindowSurface;

/// The connection to OpenGL: one EGL display and one share group for all devices, so that every native object
/// is valid on every device. It lives as long as a device, a context or an object holds it.
///
/// **Threads.** OpenGL may only be called with a context current, and there are two ways to get one:
/// - Drawing, clearing, presenting and queries use the calling thread's own `Context`, which is made on first
///   use and stays current. One thread at a time draws with a device.
/// - Making, filling, mapping, copying and releasing resources is allowed on any thread, inside a
///   `ResourceScope`. A thread that has no context of its own borrows the driver's for that long.
class Driver : public std::enable_shared_from_this<Driver> {
public:
    /// The running driver, or a new one: on the X display if there is one, else without any display.
    /// Null when there is no usable OpenGL; `whatIsMissing` then says why.
    static std::shared_ptr<Driver> Acquire(std::string& whatIsMissing);

    Driver(const Driver&) = delete;
    Driver& operator=(const Driver&) = delete;
    ~Driver();

    EGLDisplay Display() const { return mDisplay; }

    /// A new OpenGL 4.5 core context in the share group, or `EGL_NO_CONTEXT`.
    EGLContext NewContext() const;

    /// From now on every OpenGL error becomes an `ObjModel::Error`, at the call that causes it.
    void EnableDebugOutput() { mReportsErrors = true; }
    /// Brings the current context into line with that. `isEnabled` is that context's own record, and `mark`
    /// the debug callback's user pointer that the context keeps.
    void UpdateDebugOutput(bool& isEnabled, const void* mark = nullptr) const {
        if (!isEnabled && mReportsErrors.load(std::memory_order_relaxed)) {
            EnableDebugOutputHere(isEnabled, mark);
        }
    }

    /// The one surface of an X11 window, shared by all who ask; null if the window cannot have one.
    std::shared_ptr<WindowSurface> SurfaceOf(void* window);

private:
    friend class ResourceScope;

    Driver() = default;
    bool Open(EGLenum platform, std::string& whatIsMissing);
    /// Turns the current context's debug output on, and records it in `isEnabled`.
    void EnableDebugOutputHere(bool& isEnabled, const void* mark) const;

    EGLDisplay mDisplay = EGL_NO_DISPLAY;
    bool mOwnsDisplay = false;
    std::atomic<bool> mReportsErrors = false;

    std::mutex mLendingLock;
    EGLContext mLentContext = EGL_NO_CONTEXT;
    bool mLentContextReportsErrors = false;

    std::mutex mSurfacesLock;
    std::map<void*, std::weak_ptr<WindowSurface>> mSurfaces;
};

/// Lets the calling thread work on shared objects. Scopes nest.
class ResourceScope {
public:
    explicit ResourceScope(Driver& driver);
    ResourceScope(const ResourceScope&) = delete;
    ResourceScope& operator=(const ResourceScope&) = delete;
    /// Work done in a borrowed context is complete afterwards, and the thread has its former context back.
    ~ResourceScope();

private:
    struct Binding {
        EGLDisplay display = EGL_NO_DISPLAY;
        EGLSurface draw = EGL_NO_SURFACE;
        EGLSurface read = EGL_NO_SURFACE;
        EGLContext context = EGL_NO_CONTEXT;
    };

    Driver& mDriver;
    std::unique_lock<std::mutex> mLoan;
    Binding mFormer;
};

/// Makes a context current without a surface, and sets how pixel rows are packed.
bool MakeCurrent(const Driver& driver, EGLContext context);

} // namespace Vyr::Devices::OpenGL
