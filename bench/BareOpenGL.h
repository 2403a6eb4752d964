#pragma once

#include <epoxy/egl.h>
#include <epoxy/gl.h>

namespace Vyr::Bench {

/// OpenGL without the library, for the references of the drawing rows. While it lives, a context is current
/// that draws into a square colour and depth target with the library's default states.
class BareOpenGL {
public:
    explicit BareOpenGL(int size);
    BareOpenGL(const BareOpenGL&) = delete;
    BareOpenGL& operator=(const BareOpenGL&) = delete;
    ~BareOpenGL();

    explicit operator bool() const { return mIsCurrent; }
    /// Makes the context current again after another one was.
    bool MakeCurrent() const;

    /// Makes current a program that does what the plain solid effect does, with positions in attribute 0.
    /// False when it does not link.
    bool UseSolidProgram();
    static constexpr GLint kWorldViewProjection = 0, kColor = 1;

private:
    EGLDisplay mDisplay;
    EGLContext mContext = EGL_NO_CONTEXT;
    bool mIsCurrent = false;
};

} // namespace Vyr::Bench
