#pragma once

#include "opengl/native/Driver.h"

#include <cstdint>

namespace Vyr::Devices::OpenGL {

/// Names an object in a record of what is bound. OpenGL hands out the name of a deleted object again; the
/// serial number tells the two apart.
struct ObjectID {
    GLuint name = 0;
    std::uint64_t serial = 0;

    bool operator==(const ObjectID&) const = default;
};

/// Owns a buffer, a texture or a program. It may be destroyed on any thread.
class SharedObject {
public:
    SharedObject() = default;
    SharedObject(SharedObject&& other) noexcept { *this = std::move(other); }
    SharedObject& operator=(SharedObject&& other) noexcept;
    ~SharedObject();

    // These need a context current.
    static SharedObject NewBuffer(Driver& driver);
    static SharedObject NewTexture(Driver& driver, GLenum target);
    /// A texture that has no target yet, as `glTextureView` wants it.
    static SharedObject NewTextureName(Driver& driver);
    static SharedObject NewProgram(Driver& driver);

    explicit operator bool() const { return mID.name != 0; }
    GLuint Name() const { return mID.name; }
    ObjectID ID() const { return mID; }
    /// The name, in the form in which the library passes device objects around.
    void* Handle() const { return reinterpret_cast<void*>(std::uintptr_t{mID.name}); }
    Driver& Owner() const { return *mDriver; }

private:
    using Deleter = void (*)(GLuint);

    SharedObject(Driver& driver, GLuint name, Deleter deleter);

    std::shared_ptr<Driver> mDriver;
    ObjectID mID;
    Deleter mDeleter = nullptr;
};

/// Runs OpenGL calls and tells whether all of them succeeded, such as an allocation that memory may not
/// suffice for.
template <class Calls>
bool Succeeds(Calls calls) {
    glGetError();
    calls();
    return glGetError() == GL_NO_ERROR;
}

} // namespace Vyr::Devices::OpenGL
