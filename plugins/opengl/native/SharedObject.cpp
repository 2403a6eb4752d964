/*
 * Creates OpenGL objects and ties each to an owner that can be moved but not copied. The owner
 * shares ownership of the driver, so the driver still exists when the destructor enters a
 * ResourceScope to delete the object.
 */
#include "opengl/native/SharedObject.h"

#include <utility>

namespace Vyr::Devices::OpenGL {
namespace {

// Atomic, since objects may be made on several threads. The first serial given out is 1, which
// leaves 0 to the empty object.
std::atomic<std::uint64_t> gLastSerial = 0;

void DeleteTexture(GLuint name) {
    glDeleteTextures(1, &name);
}

} // namespace

SharedObject::SharedObject(Driver& driver, GLuint name, Deleter deleter)
    : mDriver(driver.shared_from_this()), mID{name, ++gLastSerial}, mDeleter(deleter) {}

// After the swap, `other` holds the object this one had and deletes it when it is destroyed
// itself.
SharedObject& SharedObject::operator=(SharedObject&& other) noexcept {
    std::swap(mDriver, other.mDriver);
    std::swap(mID, other.mID);
    std::swap(mDeleter, other.mDeleter);
    return *this;
}

SharedObject::~SharedObject() {
    if (*this) {
        const ResourceScope scope(*mDriver);
        mDeleter(mID.name);
    }
}

SharedObject SharedObject::NewBuffer(Driver& driver) {
    GLuint name = 0;
    glCreateBuffers(1, &name);
    return {driver, name, [](GLuint buffer) { glDeleteBuffers(1, &buffer); }};
}

SharedObject SharedObject::NewTexture(Driver& driver, GLenum target) {
    GLuint name = 0;
    glCreateTextures(target, 1, &name);
    return {driver, name, DeleteTexture};
}

SharedObject SharedObject::NewTextureName(Driver& driver) {
    GLuint name = 0;
    glGenTextures(1, &name);
    return {driver, name, DeleteTexture};
}

SharedObject SharedObject::NewProgram(Driver& driver) {
    return {driver, glCreateProgram(), [](GLuint program) { glDeleteProgram(program); }};
}

} // namespace Vyr::Devices::OpenGL
