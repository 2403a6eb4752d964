/*
 * Locates the transform of an instance within interleaved float data and turns it into a matrix.
 * TransformWords does the addressing for both GetTransform versions; the base one hands the floats
 * to the matrix, the other builds the matrix from seven floats.
 */
#include "vyr/buffers/InstanceBuffer.h"

#include "vyr/objects/math/DevMatrix.h"

#include <algorithm>

namespace Vyr::Devices {

int BaseInstanceBuffer::GetMatrixFieldIndex() const {
    return Format() ? Format()->IndexOf(MatrixFieldName()) : -1;
}

// Falls back to 0 if the format or the field is missing or the field's offset is negative.
int BaseInstanceBuffer::GetMatrixFieldOffset() const {
    const int field = GetMatrixFieldIndex();
    return field >= 0 ? std::max(Format()->Field(field).Offset(), 0) : 0;
}

// The transform must end within the stride: at offset 4 with 12 floats, the stride has to be at
// least 16.
bool BaseInstanceBuffer::HasTransforms() const {
    return Format() && GetMatrixFieldOffset() + TransformSize() <= Format()->Stride();
}

const float* BaseInstanceBuffer::TransformWords(const float* data, int instance) const {
    const int stride = Format() ? Format()->Stride() : 0;
    // With stride 16 and offset 4, instance 2 starts 36 floats after `data`. The product is formed
    // as ptrdiff_t so that large instance numbers do not overflow an int.
    return data + std::ptrdiff_t(stride) * instance + GetMatrixFieldOffset();
}

void BaseInstanceBuffer::GetTransform(const float* data, int instance, ADevMatrix& transform) const {
    transform.Set(TransformWords(data, instance));
}

void ScaleAndOffsetInstanceBuffer::GetTransform(const float* data, int instance,
                                                ADevMatrix& transform) const {
    const float* words = TransformWords(data, instance);
    // Four floats hold the scale and three more the offset; scale.w becomes the last matrix
    // element, beside the translation in the fourth row.
    const auto scale = vec4<float>::Load(words);
    const auto offset = vec3<float>::Load(words + 4);
    // clang-format off
    transform = ADevMatrix(scale.x,  0,        0,        0,
                           0,        scale.y,  0,        0,
                           0,        0,        scale.z,  0,
                           offset.x, offset.y, offset.z, scale.w);
    // clang-format on
}

} // namespace Vyr::Devices
