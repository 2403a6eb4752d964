#pragma once

#include "vyr/foundation/Fwd.h"
#include "vyr/objects/math/Matrix.h"

#include <bit>

namespace Vyr::Devices {
class ADrawContext;
class AVertexFormat;
class IRenderCamera;
} // namespace Vyr::Devices

namespace Vyr::Utilities {

/// In the order in which a vertex passes through them. The last two count pixels from the top left of the
/// viewport and of the target.
enum class ETransformSpace : int { Object = 0, World = 1, View = 2, Clip = 3, Viewport = 4, Window = 5 };

/// A matrix as four rows that each fit a vector register.
struct VectorizedMatrix {
    using Row = float __attribute__((vector_size(16)));

    Row rows[4];
};

/// Moves points, vectors, normals and planes between coordinate spaces. Matrices apply to row vectors.
/// Nothing is reported: inverting a singular matrix gives results that are not finite. Any thread may call.
class VYR_DEVICES_API TransformHelper {
public:
    TransformHelper() = delete;

    /// The near and the far distance of a projection that does not tell its own.
    static constexpr float MINIMUM_NEARPLANE = 1e-5f;
    static constexpr float MAXIMUM_NEARPLANE = std::bit_cast<float>(0x7F7FFFEEu);

    /// Makes no division by w. The second form takes the context's world matrix as `object`.
    static mat4<float> GetTransform(const Devices::ADrawContext& context, const SharedMatrix* object,
                                    ETransformSpace from, ETransformSpace to);
    static mat4<float> GetTransform(const Devices::ADrawContext& context, ETransformSpace from,
                                    ETransformSpace to);

    /// Between the world and window space, whose z is the depth from 0 to 1.
    static vec3<float> TargetToWorld(const Devices::ADrawContext& context, const vec3<float>& point);
    static vec2<float> WorldToTarget(const Devices::ADrawContext& context, const vec3<float>& point);

    /// (near, far) of a perspective or orthographic projection of either handedness, with depth 0 to w.
    static vec2<float> GetNearFarFromProjection(const ADevMatrix* projection);

    /// @name Single values
    /// No division by w is made. The forms with `outCount` write the first 1 to 4 components.
    /// @{
    static void TransformPoint(float* out, int outCount, const vec3<float>& in, const mat4<float>& matrix);
    static void TransformPoint(float* out, int outCount, const float* in, const mat4<float>& matrix) {
        TransformPoint(out, outCount, vec3<float>::Load(in), matrix);
    }
    static void TransformPoint(vec3<float>& out, const vec3<float>& in, const mat4<float>& matrix) {
        out = (matrix * vec4<float>(in, 1)).xyz();
    }
    static void TransformPoint(vec3<float>& out, const float* in, const mat4<float>& matrix) {
        TransformPoint(out, vec3<float>::Load(in), matrix);
    }

    static void TransformVector(float* out, int outCount, bool normalize, const vec3<float>& in,
                                const mat4<float>& matrix);
    static void TransformVector(float* out, int outCount, bool normalize, const float* in,
                                const mat4<float>& matrix) {
        TransformVector(out, outCount, normalize, vec3<float>::Load(in), matrix);
    }
    static void TransformVector(vec3<float>& out, bool normalize, const vec3<float>& in,
                                const mat4<float>& matrix);
    static void TransformVector(vec3<float>& out, bool normalize, const float* in,
                                const mat4<float>& matrix) {
        TransformVector(out, normalize, vec3<float>::Load(in), matrix);
    }

    /// `matrix` is the one that carries points.
    static vec3<float> TransformNormal(const mat4<float>& matrix, const vec3<float>& normal, bool normalize);
    /// The result has a unit normal.
    static XPlane<float> TransformPlane(const XPlane<float>& plane, const ADevMatrix& matrix);
    /// @}

    /// @name Arrays
    /// Strides and offsets count floats. `out` may be `in` when both are laid out alike.
    /// @{
    static void TransformPoints(float* out, const float* in, const mat4<float>& matrix, int count,
                                int inStride, int inOffset, int outStride, int outOffset);
    static void TransformVectors(float* out, bool normalize, const float* in, const mat4<float>& matrix,
                                 int count, int inStride, int inOffset, int outStride, int outOffset);
    /// @}

    /// @name Vertex buffers
    /// @{
    /// Transforms `count` vertices from `first` on in place, in parallel: positions with the division by w,
    /// normals to unit length, tangents and bitangents as vectors. Only float components are touched.
    /// `streams` has the data of each stream of the format. False when an argument is null.
    static bool TransformBuffer(float* const* streams, const Devices::AVertexFormat* format, int first,
                                int count, const ADevMatrix* matrix);
    static void InverseMatrix(const VectorizedMatrix* source, VectorizedMatrix* inverse);
    static bool IsTranslationOnlyMatrix(const VectorizedMatrix* matrix);
    /// @}

    /// @name The winding that a viewer sees
    /// False for a polygon without area.
    /// @{
    static bool IsClockwisePolygon(const mat4<float>& view, const mat4<float>& projection,
                                   const float* points, int stride, int count);
    static bool IsClockwisePolygon(const mat4<float>& view, const mat4<float>& projection,
                                   const vec3<float>* points, int count);
    static bool IsClockwisePolygon(const Devices::IRenderCamera& camera, const float* points, int stride,
                                   int count);
    static bool IsClockwisePolygon(const Devices::IRenderCamera& camera, const vec3<float>* points,
                                   int count);
    static bool IsClockwiseTriangle(const mat4<float>& view, const mat4<float>& projection,
                                    const vec3<float>& a, const vec3<float>& b, const vec3<float>& c);
    static bool IsClockwiseTriangle(const Devices::IRenderCamera& camera, const vec3<float>& a,
                                    const vec3<float>& b, const vec3<float>& c);
    /// @}
};

} // namespace Vyr::Utilities
