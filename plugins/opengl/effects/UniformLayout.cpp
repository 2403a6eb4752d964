/*
 * Works out where a parameter's parts lie in its words, finds the program's uniforms for them by
 * name, and sends them with the `glUniform` call that fits. `LayOut` is the one walk over a
 * structure, used both to measure it and to place its members, and it recurses through
 * `SizeInStructure` for nested ones. `ElementStride` sizes the store's words while `FindUniforms`
 * records offsets into them, so the two have to agree on the layout.
 */
#include "opengl/effects/UniformLayout.h"

#include <algorithm>

namespace Vyr::Devices::OpenGL {
namespace {

using namespace EffectText;

constexpr int kWordsPerMatrix = kWordsPerRow * kWordsPerRow;

// 5 words become 8, while 8 and 0 stay as they are.
int RoundUpToRow(int words) {
    return (words + kWordsPerRow - 1) / kWordsPerRow * kWordsPerRow;
}

/// Calls `visit(member, offset, stride)` for each member of a structure, and answers the structure's size.
template <class Visit>
int LayOut(const Type& structure, const EffectDescription& effect, Visit visit);

int SizeInStructure(const Type& type, const EffectDescription& effect) {
    if (type.base == EBaseType::Struct) {
        return LayOut(type, effect, [](const Variable&, int, int) {});
    }
    // The last row is not padded: a 3 x 3 matrix takes 2 * 4 + 3 = 11 words, and a following float
    // can use the twelfth. Textures and samplers take none.
    return type.IsNumeric() ? (type.rows - 1) * kWordsPerRow + type.columns : 0;
}

template <class Visit>
int LayOut(const Type& structure, const EffectDescription& effect, Visit visit) {
    int end = 0;
    // The description has to contain the structure, as the result is not tested.
    for (const Variable& member : effect.FindStructure(structure.name)->members) {
        const int size = SizeInStructure(member.type, effect);
        // Take float3 a, float2 b, float c[2], float d. b would cross a row (3 + 2 > 4) and moves
        // to 4; c starts a row at 8 with stride 4 and ends at 8 + 4 + 1 = 13; d fits behind it at
        // 13. A matrix of two rows or more exceeds four words, so the last test makes it start a
        // row.
        const bool startsRow = member.arraySize > 0 || member.type.base == EBaseType::Struct ||
                               end % kWordsPerRow + size > kWordsPerRow;
        const int offset = startsRow ? RoundUpToRow(end) : end;
        visit(member, offset, RoundUpToRow(size));
        end = offset + (std::max(member.arraySize, 1) - 1) * RoundUpToRow(size) + size;
    }
    return end;
}

class UniformFinder {
public:
    UniformFinder(GLuint program, const EffectDescription& effect) : mProgram(program), mEffect(effect) {}

    // Each element becomes a uniform of its own with count 1, because elements inside a structure
    // are padded to rows, while a call with a higher count reads them as a numeric parameter's
    // elements lie.
    void AddElements(const Variable& variable, const std::string& name, int offset, int stride) {
        if (variable.arraySize == 0) {
            Add(variable.type, name, offset, 1);
        }
        for (int i = 0; i < variable.arraySize; ++i) {
            Add(variable.type, name + '[' + std::to_string(i) + ']', offset + i * stride, 1);
        }
    }

    void Add(const Type& type, const std::string& name, int offset, int count) {
        if (type.base == EBaseType::Struct) {
            // Names grow as GLSL spells them. With a stride of 8, a member `color` at word 4 of
            // `lights[1]` is looked up as `lights[1].color` and gets offset 12.
            LayOut(type, mEffect, [&](const Variable& member, int memberOffset, int stride) {
                AddElements(member, name + '.' + member.shaderName, offset + memberOffset, stride);
            });
        } else if (type.IsNumeric() && type.base != EBaseType::Double) {
            // The location is -1 for a name that is not an active uniform, for instance one the
            // linker removed; such parts are left out.
            if (const GLint location = glGetUniformLocation(mProgram, name.c_str()); location >= 0) {
                mUniforms.push_back({location, type.base, type.rows, type.columns, count, offset});
            }
        }
    }

    std::vector<Uniform> Take() { return std::move(mUniforms); }

private:
    GLuint mProgram;
    const EffectDescription& mEffect;
    std::vector<Uniform> mUniforms;
};

void UploadMatrices(const Uniform& uniform, const GLfloat* values) {
    if (uniform.rows == kWordsPerRow && uniform.columns == kWordsPerRow) {
        glUniformMatrix4fv(uniform.location, uniform.count, GL_FALSE, values);
        return;
    }
    // Smaller matrices have to lose their padding.
    thread_local std::vector<GLfloat> packed;
    // Clearing keeps the capacity, so later uploads on this thread seldom allocate.
    packed.clear();
    for (int matrix = 0; matrix < uniform.count; ++matrix) {
        for (int row = 0; row < uniform.rows; ++row) {
            // The rows of a 3 x 3 matrix start at words 0, 4 and 8, and the next matrix at 16;
            // nine floats of each are kept.
            const GLfloat* const first = values + matrix * kWordsPerMatrix + row * kWordsPerRow;
            packed.insert(packed.end(), first, first + uniform.columns);
        }
    }
    // GL names columns first, and each stored row is sent as a GLSL column: 3 rows of 4 go to
    // `glUniformMatrix3x4fv`. Rows and columns both have to be from 2 to 4.
    const PFNGLUNIFORMMATRIX4FVPROC uploaders[3][3] = {
        {glUniformMatrix2fv, glUniformMatrix2x3fv, glUniformMatrix2x4fv},
        {glUniformMatrix3x2fv, glUniformMatrix3fv, glUniformMatrix3x4fv},
        {glUniformMatrix4x2fv, glUniformMatrix4x3fv, glUniformMatrix4fv}};
    uploaders[uniform.rows - 2][uniform.columns - 2](uniform.location, uniform.count, GL_FALSE,
                                                     packed.data());
}

template <class Scalar, class Uploader>
void UploadVectors(const Uniform& uniform, const Word* values,
                   const std::array<Uploader, kWordsPerRow>& uploaders) {
    uploaders[uniform.columns - 1](uniform.location, uniform.count, reinterpret_cast<const Scalar*>(values));
}

} // namespace

void Uniform::UploadOther(const Word* value) const {
    if (rows > 1) {
        UploadMatrices(*this, reinterpret_cast<const GLfloat*>(value));
    } else if (base == EBaseType::Float) {
        UploadVectors<GLfloat>(*this, value,
                               std::array{glUniform1fv, glUniform2fv, glUniform3fv, glUniform4fv});
    } else if (base == EBaseType::UInt) {
        UploadVectors<GLuint>(*this, value,
                              std::array{glUniform1uiv, glUniform2uiv, glUniform3uiv, glUniform4uiv});
    } else {
        // Bools come here too, as GL accepts integers for them.
        UploadVectors<GLint>(*this, value,
                             std::array{glUniform1iv, glUniform2iv, glUniform3iv, glUniform4iv});
    }
}

int ElementStride(const Type& type, const EffectDescription& effect) {
    if (type.base == EBaseType::Struct) {
        return RoundUpToRow(SizeInStructure(type, effect));
    }
    // A matrix parameter takes 16 words per element whatever its size, unlike a matrix within a
    // structure; a float3 takes 3.
    return type.IsMatrix() ? kWordsPerMatrix : type.columns;
}

std::vector<Uniform> FindUniforms(GLuint program, const Parameter& parameter,
                                  const EffectDescription& effect) {
    UniformFinder finder(program, effect);
    if (parameter.type.base == EBaseType::Struct) {
        finder.AddElements(parameter, parameter.shaderName, 0, ElementStride(parameter.type, effect));
    } else {
        // The plain name of an array finds its first element, and the count covers the rest in one
        // call.
        finder.Add(parameter.type, parameter.shaderName, 0, std::max(parameter.arraySize, 1));
    }
    return finder.Take();
}

} // namespace Vyr::Devices::OpenGL
