/*
 * Sets up an EGL display without a surface and an OpenGL 4.5 context on it, then binds a
 * framebuffer, a vertex array and the fixed states that later draws inherit. The constructor works
 * in strict order and leaves mIsCurrent false when any EGL step fails, so callers test the object
 * before issuing GL calls. UseSolidProgram is optional and leaves its program in use in the same
 * context.
 */
#include "BareOpenGL.h"

#include <utility>

namespace Vyr::Bench {
namespace {

// The matrix location has to equal kWorldViewProjection. Nobody sends depthPriority, so its
// initialiser of 0 leaves z unchanged.
constexpr const char* kVertexText = R"(#version 450 core
layout(location = 0) in vec3 position;
layout(location = 0) uniform mat4 worldViewProjection;
uniform float depthPriority = 0.0;
void main() {
    gl_Position = worldViewProjection * vec4(position, 1.0);
    gl_Position.z -= 2.0 * gl_Position.w * depthPriority;
})";

// Both alpha factors default to 1, so a caller sends the colour alone and gets an opaque result.
constexpr const char* kPixelText = R"(#version 450 core
layout(location = 1) uniform vec3 color;
uniform float opacity = 1.0;
uniform vec4 extraColorAndAlpha = vec4(1.0);
out vec4 result;
void main() { result = vec4(color, opacity * extraColorAndAlpha.a); })";

// Attaches to whatever framebuffer is bound to GL_FRAMEBUFFER, so that binding must come first.
// The buffer's name is not kept.
void AttachNewBuffer(GLenum attachment, GLenum format, int size) {
    GLuint buffer = 0;
    glCreateRenderbuffers(1, &buffer);
    glNamedRenderbufferStorage(buffer, format, size, size);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, attachment, GL_RENDERBUFFER, buffer);
}

} // namespace

BareOpenGL::BareOpenGL(int size)
    : mDisplay(eglGetPlatformDisplayEXT(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr)) {
    constexpr EGLint kVersion[] = {EGL_CONTEXT_MAJOR_VERSION, 4, EGL_CONTEXT_MINOR_VERSION, 5, EGL_NONE};
    if (eglInitialize(mDisplay, nullptr, nullptr) && eglBindAPI(EGL_OPENGL_API)) {
        mContext = eglCreateContext(mDisplay, EGL_NO_CONFIG_KHR, EGL_NO_CONTEXT, kVersion);
    }
    // The short circuit keeps a missing context from being made current.
    mIsCurrent =
        mContext != EGL_NO_CONTEXT && eglMakeCurrent(mDisplay, EGL_NO_SURFACE, EGL_NO_SURFACE, mContext);
    if (!mIsCurrent) {
        return;
    }

    GLuint framebuffer = 0, vertexArray = 0;
    glGenFramebuffers(1, &framebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    AttachNewBuffer(GL_COLOR_ATTACHMENT0, GL_RGBA8, size);
    AttachNewBuffer(GL_DEPTH_STENCIL_ATTACHMENT, GL_DEPTH24_STENCIL8, size);
    glGenVertexArrays(1, &vertexArray);
    glBindVertexArray(vertexArray);
    glViewport(0, 0, size, size);
    glEnable(GL_DEPTH_TEST);
    glEnable(GL_CULL_FACE);
    // Culling drops back faces, and a triangle such as (0,0), (0,0.015), (0.015,0) runs clockwise;
    // under GL's counter-clockwise default it would vanish.
    glFrontFace(GL_CW);
}

// The context takes its objects with it.
BareOpenGL::~BareOpenGL() {
    // Released first, because EGL defers the destruction of a context that is still current.
    eglMakeCurrent(mDisplay, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    eglDestroyContext(mDisplay, mContext);
    eglTerminate(mDisplay);
}

bool BareOpenGL::MakeCurrent() const {
    return mIsCurrent && eglMakeCurrent(mDisplay, EGL_NO_SURFACE, EGL_NO_SURFACE, mContext);
}

bool BareOpenGL::UseSolidProgram() {
    const GLuint program = glCreateProgram();
    for (const auto& [stage, text] :
         {std::pair(GL_VERTEX_SHADER, kVertexText), std::pair(GL_FRAGMENT_SHADER, kPixelText)}) {
        const GLuint shader = glCreateShader(stage);
        glShaderSource(shader, 1, &text, nullptr);
        glCompileShader(shader);
        glAttachShader(program, shader);
    }
    glLinkProgram(program);
    glUseProgram(program);
    // Using a program that failed to link raises GL_INVALID_OPERATION, so this one check covers
    // compiling and linking. It also reports an error left over from earlier calls.
    return glGetError() == GL_NO_ERROR;
}

} // namespace Vyr::Bench
