#pragma once

#include "vyr/foundation/Fwd.h"
#include "vyr/objects/math/DevMatrix.h"

// Copies vertices field by field, and moves them into world space on the way.

namespace Vyr::Devices {
class AVertexFormat;
}

namespace Vyr::Utilities {

struct VectorizedMatrix;

/// Fills every field of the destination format that the source format has too; the others keep what they
/// held. Large copies run in parallel, unless the destination format's device `IsNextGen`.
///
/// @param sources       The start of each stream of the source.
/// @param freeFloats    The room at `destination`. Nothing is copied when the vertices need more.
/// @param streamStarts  Null to interleave. Otherwise the fields lie packed, one after the other, and this
///                      receives the word at which each starts and then the end of the last.
/// @param world         Null, or what moves positions, normals, tangents and binormals.
VYR_DEVICES_API void CopyVertexData(const float* const* sources, const Devices::AVertexFormat& sourceFormat,
                                    float* destination, int freeFloats,
                                    const Devices::AVertexFormat& destinationFormat, int vertexCount,
                                    unsigned* streamStarts, const ADevMatrix* world);

/// Copies one field of many vertices, bit for bit. Strides are in words.
///
/// Like the tasks below it takes the vertices from `begin` up to `end`, so that any number of threads may
/// each take a range.
struct VYR_DEVICES_API CopyDataTask {
    int destinationStride = 0;
    int sourceStride = 0;
    int words = 0;
    float* destination = nullptr;
    const float* source = nullptr;

    void operator()(int begin, int end) const;
};

// These change x, y and z. The field must have them; a fourth word is copied.

struct VYR_DEVICES_API CopyTranslateDataTask {
    CopyDataTask field;
    vec3<float> translation;

    void operator()(int begin, int end) const;
};

/// Divides by w, unless that is 0.
struct VYR_DEVICES_API CopyTransformPositionTask {
    CopyDataTask field;
    ADevMatrix matrix;

    void operator()(int begin, int end) const;
};

/// Applies the inverse transpose and normalises; a zero normal stays zero.
class VYR_DEVICES_API CopyTransformNormalTask {
public:
    CopyTransformNormalTask(const CopyDataTask& field, const ADevMatrix& matrix);

    void operator()(int begin, int end) const;

private:
    CopyDataTask mField;
    ADevMatrix mInverseTranspose;
};

/// Leaves out the translation, and does not normalise.
struct VYR_DEVICES_API CopyTransformTangentTask {
    CopyDataTask field;
    ADevMatrix matrix;

    void operator()(int begin, int end) const;
};

using CopyTransformBiTangentTask = CopyTransformTangentTask;

/// Does not divide by w. Answers `result`, which may be `point`.
inline vec3<float>* TransformPoint(const ADevMatrix& matrix, vec3<float>* result, const vec3<float>& point) {
    *result = matrix.TransformPoint(point);
    return result;
}

/// Sixteen floats.
inline const float* IdentityMatrix() {
    return ADevMatrix::Identity().Data();
}

/// Looks at the first three rows only: true for any pure translation.
VYR_DEVICES_API bool IsIdentityMatrix(const ADevMatrix& matrix);

VYR_DEVICES_API VectorizedMatrix LoadVectorizedMatrix(const ADevMatrix& matrix);
/// A singular matrix gives infinite or NaN elements.
VYR_DEVICES_API VectorizedMatrix InvertVectorizedMatrix(const VectorizedMatrix& matrix);

} // namespace Vyr::Utilities
