/*
 * Opens the process's one EGL display and share group, and lends a context to threads that have
 * none of their own. `Acquire` returns the running `Driver` or opens a new one, trying X first and
 * then no display at all. The first context made becomes the lent one, and `NewContext` shares
 * every later one with it, which makes textures and buffers valid in all. `ResourceScope` borrows
 * that context under a lock and gives the thread its former one back. A display is terminated only
 * by the driver that owns it.
 */
#include "opengl/native/Driver.h"

#include "opengl/native/Context.h"
#include "opengl/native/WindowSurface.h"
#include "vyr/foundation/Fwd.h"
#include "vyr/objects/ObjModel.h"
#include "vyr/objects/Text.h"

#include <dlfcn.h>
#include <link.h>

#include <cstdlib>
#include <vector>

namespace Vyr::Devices::OpenGL {
namespace {

void GLAPIENTRY ReportError(GLenum source, GLenum type, GLuint, GLenum, GLsizei, const GLchar* message,
                            const void*) {
    // What the shader compiler refuses is the effect's fault, and reaches the host through `ErrorString`.
    const bool isError = type == GL_DEBUG_TYPE_ERROR || type == GL_DEBUG_TYPE_UNDEFINED_BEHAVIOR;
    if (isError && source != GL_DEBUG_SOURCE_SHADER_COMPILER) {
        ObjModel::Error(L"OpenGL error: ", ToWide(message).c_str());
    }
}

// A `DISPLAY` that is set but empty counts as none.
bool HasXDisplay() {
    const char* const name = std::getenv("DISPLAY");
    return name && *name;
}

/// Mesa unloads its driver with the last display. That loses what the driver keeps in globals, which a leak
/// checker reports, and makes the next device wait for the shader compiler to be loaded again.
void KeepMesaLoaded() {
    using Paths = std::vector<std::string>;
    Paths drivers;
    // Only collects paths; the libraries are reopened after the walk, so that the loader's list is
    // not touched during it. Returning 0 continues the walk.
    const auto collect = [](dl_phdr_info* library, std::size_t, void* paths) {
        if (std::string_view(library->dlpi_name).ends_with("_dri.so")) {
            static_cast<Paths*>(paths)->emplace_back(library->dlpi_name);
        }
        return 0;
    };
    dl_iterate_phdr(collect, &drivers);
    for (const std::string& path : drivers) {
        // `RTLD_NOLOAD` loads nothing new but lets `RTLD_NODELETE` be added to a library that is
        // already loaded. The handle is not needed afterwards.
        dlopen(path.c_str(), RTLD_LAZY | RTLD_NOLOAD | RTLD_NODELETE);
    }
}

} // namespace

std::shared_ptr<Driver> Driver::Acquire(std::string& whatIsMissing) {
    // Recursive, because a driver that fails to open is destroyed in here.
    static std::recursive_mutex lock;
    static auto& running = *new std::weak_ptr<Driver>; // a host's statics may release the last resource
    const std::scoped_lock guard(lock);
    if (std::shared_ptr<Driver> driver = running.lock()) {
        return driver;
    }
    if (!epoxy_has_egl() || !epoxy_has_egl_extension(EGL_NO_DISPLAY, "EGL_EXT_platform_base")) {
        whatIsMissing = "the EGL library, or a driver for it, is not installed";
        return nullptr;
    }
    for (const EGLenum platform : {EGL_PLATFORM_X11_EXT, EGL_PLATFORM_SURFACELESS_MESA}) {
        if (platform == EGL_PLATFORM_X11_EXT && !HasXDisplay()) {
            continue;
        }
        const std::shared_ptr<Driver> driver(new Driver, [](Driver* closing) {
            const std::scoped_lock closingGuard(lock);
            // A successor may have found the display still open, and then takes it over.
            if (const auto successor = running.lock();
                successor && successor->mDisplay == closing->mDisplay) {
                // When the last reference goes, `running` is empty at once, but this deleter may
                // still wait for the lock. A driver opened meanwhile finds the display initialised
                // and does not own it. Ownership passes on here, so that closing the old driver
                // does not terminate the display under the new one.
                successor->mOwnsDisplay |= std::exchange(closing->mOwnsDisplay, false);
            }
            delete closing;
        });
        if (driver->Open(platform, whatIsMissing)) {
            running = driver;
            return driver;
        }
    }
    return nullptr;
}

bool Driver::Open(EGLenum platform, std::string& whatIsMissing) {
    mDisplay = eglGetPlatformDisplayEXT(platform, EGL_DEFAULT_DISPLAY, nullptr);
    // Displays are common to the process: one that the host has opened is the host's to close.
    const bool wasOpen = mDisplay != EGL_NO_DISPLAY && eglQueryString(mDisplay, EGL_VERSION);
    if (mDisplay == EGL_NO_DISPLAY || !eglInitialize(mDisplay, nullptr, nullptr)) {
        whatIsMissing = "EGL can open neither an X display nor a surfaceless one";
        return false;
    }
    mOwnsDisplay = !wasOpen;
    KeepMesaLoaded();
    for (const char* const extension : {"EGL_KHR_surfaceless_context", "EGL_KHR_no_config_context"}) {
        if (!epoxy_has_egl_extension(mDisplay, extension)) {
            whatIsMissing = std::string("the driver lacks ") + extension;
            return false;
        }
    }
    // `mLentContext` is still empty during this call, so the first context shares with none and
    // founds the share group.
    mLentContext = NewContext();
    if (mLentContext == EGL_NO_CONTEXT) {
        whatIsMissing = "the driver has no OpenGL 4.5 core profile";
        return false;
    }
    return true;
}

// Also runs after a failed `Open`, so each part is released only if it was obtained. The context
// goes before its display.
Driver::~Driver() {
    if (mLentContext != EGL_NO_CONTEXT) {
        eglDestroyContext(mDisplay, mLentContext);
    }
    if (mOwnsDisplay) {
        eglTerminate(mDisplay);
    }
}

EGLContext Driver::NewContext() const {
    // clang-format off
    constexpr EGLint kAttributes[] = {EGL_CONTEXT_MAJOR_VERSION, 4,
                                      EGL_CONTEXT_MINOR_VERSION, 5,
                                      EGL_CONTEXT_OPENGL_PROFILE_MASK, EGL_CONTEXT_OPENGL_CORE_PROFILE_BIT,
                                      EGL_NONE};
    // clang-format on
    eglBindAPI(EGL_OPENGL_API);
    // The bound API is a setting of each thread, so it is set again before every creation.
    return eglCreateContext(mDisplay, EGL_NO_CONFIG_KHR, mLentContext, kAttributes);
}

void Driver::EnableDebugOutputHere(bool& isEnabled, const void* mark) const {
    glDebugMessageCallback(ReportError, mark);
    glEnable(GL_DEBUG_OUTPUT);
    // Makes OpenGL report on the calling thread, inside the call that fails.
    glEnable(GL_DEBUG_OUTPUT_SYNCHRONOUS);
    isEnabled = true;
}

std::shared_ptr<WindowSurface> Driver::SurfaceOf(void* window) {
    const std::scoped_lock guard(mSurfacesLock);
    std::erase_if(mSurfaces, [](const auto& entry) { return entry.second.expired(); });
    // Leaves an empty entry for an unknown window. If no surface can be made, the entry stays
    // expired, the next call removes it, and creation is tried again.
    std::shared_ptr<WindowSurface> surface = mSurfaces[window].lock();
    if (!surface) {
        surface = WindowSurface::Create(shared_from_this(), window);
        mSurfaces[window] = surface;
    }
    return surface;
}

bool MakeCurrent(const Driver& driver, EGLContext context) {
    eglBindAPI(EGL_OPENGL_API);
    if (!eglMakeCurrent(driver.Display(), EGL_NO_SURFACE, EGL_NO_SURFACE, context)) {
        return false;
    }
    // Rows follow each other without padding. At the default alignment of 4, a row of 15 bytes
    // would be taken as 16.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    return true;
}

ResourceScope::ResourceScope(Driver& driver) : mDriver(driver) {
    const EGLContext current = eglGetCurrentContext();
    // A nested scope finds the lent context current and stops here; locking `mLendingLock` twice
    // on one thread would hang.
    if (current == driver.mLentContext || Context::IsThisThreads(current)) {
        return;
    }
    // Locks before binding, because a context can be current on only one thread at a time.
    mLoan = std::unique_lock(driver.mLendingLock);
    mFormer = {eglGetCurrentDisplay(), eglGetCurrentSurface(EGL_DRAW), eglGetCurrentSurface(EGL_READ),
               current};
    MakeCurrent(driver, driver.mLentContext);
    driver.UpdateDebugOutput(driver.mLentContextReportsErrors);
}

ResourceScope::~ResourceScope() {
    if (!mLoan) {
        return;
    }
    glFinish();
    // A thread that had no context has no display to name either, but EGL needs one to unbind.
    // `mLoan` unlocks after this body, when the lent context is no longer current here.
    const EGLDisplay display = mFormer.context == EGL_NO_CONTEXT ? mDriver.Display() : mFormer.display;
    eglMakeCurrent(display, mFormer.draw, mFormer.read, mFormer.context);
}

} // namespace Vyr::Devices::OpenGL
