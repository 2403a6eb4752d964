#pragma once

#include "vyr/foundation/Fwd.h"
#include "vyr/objects/Formats.h"

#include <epoxy/gl.h>

#include <array>

namespace Vyr::Devices::OpenGL {

using Swizzle = std::array<GLint, 4>;
inline constexpr Swizzle kNoSwizzle = {GL_RED, GL_GREEN, GL_BLUE, GL_ALPHA};

/// How OpenGL stores one of the library's formats, and how its texels lie in memory.
struct PixelFormat {
    EFormat format;
    GLenum internalFormat;
    GLenum layout = GL_NONE; ///< The "format" of a pixel transfer; none for a compressed format.
    GLenum type = GL_NONE;
    GLenum srgbFormat = GL_NONE; ///< For a view of the same texels that decodes sRGB, if there can be one.
    Swizzle swizzle = kNoSwizzle;

    bool IsCompressed() const { return layout == GL_NONE; }
    /// Also true for the colour twins of the packed depth formats.
    bool IsStoredAsDepth() const { return layout == GL_DEPTH_COMPONENT || layout == GL_DEPTH_STENCIL; }
    bool IsInteger() const;
    bool IsSignedInteger() const {
        return IsInteger() && (type == GL_BYTE || type == GL_SHORT || type == GL_INT);
    }
};

/// Null for a format that OpenGL does not have.
const PixelFormat* FindPixelFormat(EFormat format);

} // namespace Vyr::Devices::OpenGL
