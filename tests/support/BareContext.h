#pragma once

// An OpenGL context of the test's own, beside any device, for asking the driver directly. A test that
// includes this links epoxy and builds with EGL_NO_X11.

#include <epoxy/egl.h>
#include <epoxy/gl.h>

#include <array>
#include <initializer_list>
#include <string>
#include <string_view>

namespace Vyr::Test {

/// A surfaceless OpenGL 4.5 context, current while it lives; the context that was current before is current
/// again after it.
class BareContext {
public:
    BareContext()
        : mPreviousDisplay(eglGetCurrentDisplay()),
          mPreviousContext(eglGetCurrentContext()),
          mPreviousDraw(eglGetCurrentSurface(EGL_DRAW)),
          mPreviousRead(eglGetCurrentSurface(EGL_READ)) {
        mDisplay = eglGetPlatformDisplayEXT(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
        constexpr EGLint kVersion[] = {EGL_CONTEXT_MAJOR_VERSION, 4, EGL_CONTEXT_MINOR_VERSION, 5, EGL_NONE};
        if (eglInitialize(mDisplay, nullptr, nullptr) && eglBindAPI(EGL_OPENGL_API)) {
            mContext = eglCreateContext(mDisplay, EGL_NO_CONFIG_KHR, EGL_NO_CONTEXT, kVersion);
        }
        mCurrent =
            mContext != EGL_NO_CONTEXT && eglMakeCurrent(mDisplay, EGL_NO_SURFACE, EGL_NO_SURFACE, mContext);
    }
    BareContext(const BareContext&) = delete;
    BareContext& operator=(const BareContext&) = delete;
    // The context takes its objects with it. The display stays open: the device may share it, and closing it
    // unloads Mesa's driver, whose own allocations would then look leaked.
    ~BareContext() {
        eglMakeCurrent(mDisplay, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
        if (mContext != EGL_NO_CONTEXT) {
            eglDestroyContext(mDisplay, mContext);
        }
        if (mPreviousContext != EGL_NO_CONTEXT) {
            eglMakeCurrent(mPreviousDisplay, mPreviousDraw, mPreviousRead, mPreviousContext);
        }
    }

    explicit operator bool() const { return mCurrent; }

    struct Stage {
        GLenum kind;
        /// An empty text is no stage.
        std::string_view text;
    };

    /// Zero, with the driver's messages in `log`, when a stage does not compile or the program does not link.
    static GLuint Link(std::initializer_list<Stage> stages, std::string& log) {
        const GLuint program = glCreateProgram();
        for (const Stage& stage : stages) {
            if (stage.text.empty()) {
                continue;
            }
            const GLuint shader = glCreateShader(stage.kind);
            const char* source = stage.text.data();
            const GLint length = static_cast<GLint>(stage.text.size());
            glShaderSource(shader, 1, &source, &length);
            glCompileShader(shader);
            GLint compiled = 0;
            glGetShaderiv(shader, GL_COMPILE_STATUS, &compiled);
            if (!compiled) {
                std::array<char, 4096> message{};
                glGetShaderInfoLog(shader, message.size(), nullptr, message.data());
                log += message.data();
                return 0;
            }
            glAttachShader(program, shader);
        }
        glLinkProgram(program);
        GLint linked = 0;
        glGetProgramiv(program, GL_LINK_STATUS, &linked);
        if (!linked) {
            std::array<char, 4096> message{};
            glGetProgramInfoLog(program, message.size(), nullptr, message.data());
            log += message.data();
            return 0;
        }
        return program;
    }

private:
    EGLDisplay mPreviousDisplay;
    EGLContext mPreviousContext;
    EGLSurface mPreviousDraw, mPreviousRead;
    EGLDisplay mDisplay = EGL_NO_DISPLAY;
    EGLContext mContext = EGL_NO_CONTEXT;
    bool mCurrent = false;
};

} // namespace Vyr::Test
