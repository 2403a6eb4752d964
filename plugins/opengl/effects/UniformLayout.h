#pragma once

#include "common/effect_text/EffectDescription.h"

#include <epoxy/gl.h>

#include <cstdint>

// How a parameter's value lies in memory, in 32-bit words. The elements of a numeric parameter follow each
// other without gaps, and a matrix fills the top left of a 4 x 4 one. Structures are packed as the library's
// records are, by HLSL's rules: no member crosses a row of four words, and arrays, matrices and structures
// start one.
namespace Vyr::Devices::OpenGL {

using Word = std::uint32_t;
inline constexpr int kWordsPerRow = 4;

/// What one `glUniform` call sets.
struct Uniform {
    GLint location = -1;
    EffectText::EBaseType base{};
    int rows = 1;
    int columns = 1;
    int count = 1;
    int offset = 0; ///< From the start of the parameter's value.

    /// Sets it in the current program. Most uniforms that change from one draw to the next are a whole
    /// matrix, which goes straight to the driver.
    void Upload(const Word* value) const {
        if (rows == kWordsPerRow && columns == kWordsPerRow) {
            glUniformMatrix4fv(location, count, GL_FALSE, reinterpret_cast<const GLfloat*>(value + offset));
        } else {
            UploadOther(value + offset);
        }
    }

private:
    /// Any other uniform, from its first word.
    void UploadOther(const Word* value) const;
};

/// From one element of a numeric or structure parameter to the next.
int ElementStride(const EffectText::Type& type, const EffectText::EffectDescription& effect);

/// The uniforms of a linked program that a numeric or structure parameter fills.
std::vector<Uniform> FindUniforms(GLuint program, const EffectText::Parameter& parameter,
                                  const EffectText::EffectDescription& effect);

} // namespace Vyr::Devices::OpenGL
