#pragma once

#include "vyr/selection/SelectionRegion.h"

#include <cstddef>

namespace Vyr::Devices {

/// A geometry's positions in object space.
struct Positions {
    const float* data = nullptr;
    int stride = 0;
    int count = 0;
    bool hasW = false;

    vec3<float> operator[](std::ptrdiff_t vertex) const { return vec3<float>::Load(data + vertex * stride); }
    vec4<float> Homogeneous(std::ptrdiff_t vertex) const {
        return {(*this)[vertex], hasW ? data[vertex * stride + 3] : 1};
    }

    vec3<float> At(const LineIndices& line, float lambda) const {
        return (*this)[line.i0] * (1 - lambda) + (*this)[line.i1] * lambda;
    }
    vec3<float> At(const TriangleIndices& triangle, const vec2<float>& uv) const {
        return (*this)[triangle.i0] * (1 - uv.x - uv.y) + (*this)[triangle.i1] * uv.x +
               (*this)[triangle.i2] * uv.y;
    }
};

constexpr EVertexState StateOf(bool inside) {
    return inside ? EVertexState::Inside : EVertexState::Outside;
}

/// The coordinates in a triangle of the point at `lambda` on edge 0, 1 or 2, which starts at that corner.
inline vec2<float> OnTriangleEdge(int edge, float lambda) {
    constexpr vec2<float> kCorners[] = {{0, 0}, {1, 0}, {0, 1}};
    return Lerp(kCorners[edge], kCorners[(edge + 1) % 3], lambda);
}

/// Whether an edge parameter, or the coordinates in a triangle, name a point of the element.
inline bool IsOnElement(float lambda) {
    return lambda >= -ISelectionRegion::EPSILON && lambda <= 1 + ISelectionRegion::EPSILON;
}

inline bool IsOnElement(const vec2<float>& uv) {
    constexpr float kLeast = -ISelectionRegion::EPSILON;
    return uv.x >= kLeast && uv.y >= kLeast && 1 - uv.x - uv.y >= kLeast;
}

/// Takes a point from object space to where hits report it; `transform` may be null.
inline vec3<float> ToOutputSpace(const vec4<float>& point, const SharedMatrix* transform, bool projective) {
    if (!transform) {
        return point.xyz();
    }
    return projective ? transform->TransformProjected(point).xyz() : transform->TransformPoint(point.xyz());
}

/// Shows a geometry's positions to the collectors for a scope, if the query wants points.
class [[nodiscard]] ScopedPointSource {
public:
    ScopedPointSource(NodeState& state, const Positions& positions, const SelectionContext& selection,
                      ADrawContext& context, const ADevMatrix* world)
        : mState(selection.WantsPoints() ? &state : nullptr) {
        if (mState) {
            Set(positions.data, positions.stride,
                ISelectionRegion::ComputeTransformMatrix(selection, context, world));
        }
    }
    ScopedPointSource(const ScopedPointSource&) = delete;
    ScopedPointSource& operator=(const ScopedPointSource&) = delete;
    ~ScopedPointSource() {
        if (mState) {
            Set(nullptr, -1, nullptr);
        }
    }

private:
    void Set(const float* vertices, int stride, SharedMatrix* transform) {
        mState->Vertices(vertices);
        mState->Stride(stride);
        mState->TransformMatrix(transform);
    }

    NodeState* mState;
};

} // namespace Vyr::Devices
