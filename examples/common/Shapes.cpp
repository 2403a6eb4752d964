/*
 * Turns a function of (u, v) into an indexed triangle mesh and supplies two such functions, a ball
 * and a knotted tube. Tessellate calls the surface once for each grid point and takes its normals
 * as given, so a surface must return unit normals itself.
 */
#include "common/Shapes.h"

#include "vyr/buffers/IndexBufferBuilder.h"
#include "vyr/buffers/VertexBufferBuilder.h"
#include "vyr/system/caches/CacheAccess.h"

#include <numbers>

namespace Vyr::Examples {

using namespace Devices;

namespace {

constexpr float kTurn = 2 * std::numbers::pi_v<float>;

// The curve gets as far as 3 from the origin, which the division brings to 0.833; with the tube's
// radius of 0.16 the knot reaches 0.993 and stays within the unit ball.
vec3<float> TrefoilSpine(float t) {
    return vec3<float>(std::sin(t) + 2 * std::sin(2 * t), std::cos(t) - 2 * std::cos(2 * t),
                       -std::sin(3 * t)) /
           3.6f;
}

} // namespace

AutoPtr<SimpleMesh> Tessellate(AVirtualDevice& device, int columns, int rows, const Surface& surface,
                               bool framed) {
    using enum EVertexFormat;
    VertexBufferBuilder vertices;
    vertices.SetVertexFormat(
        AcquireFormat(&device, framed ? Position | Normal | Tangent | Binormal | FloatColor | TexCoord0
                                      : Position | Normal | FloatColor | TexCoord0));
    for (int row = 0; row <= rows; ++row) {
        for (int column = 0; column <= columns; ++column) {
            // Converted to float before dividing, as whole numbers would give 0 everywhere but at
            // the last column and row. Both counts must be at least 1.
            const vec2<float> uv =
                vec2<float>(vec2<int>(column, row)) / vec2<float>(vec2<int>(columns, rows));
            const SurfacePoint point = surface(uv.x, uv.y);
            if (framed) {
                const vec2<float> none(0, 0);
                vertices.AddVertex(point.position, point.normal, point.tangent,
                                   Cross(point.normal, point.tangent), point.color, uv, none, none, none);
            } else {
                vertices.AddVertex(point.position, point.normal, point.color, uv);
            }
        }
    }

    // Front faces are clockwise.
    IndexBufferBuilder indices;
    for (int row = 0; row < rows; ++row) {
        for (int column = 0; column < columns; ++column) {
            // With 4 columns a row takes 5 indices: row 1, column 2 gives above = 7 and below =
            // 12, hence the triangles 7, 8, 12 and 12, 8, 13.
            const int above = row * (columns + 1) + column;
            const int below = above + columns + 1;
            indices.AddTriangle(above, above + 1, below);
            indices.AddTriangle(below, above + 1, below + 1);
        }
    }
    return new SimpleMesh(EPrimitiveType::TriangleList, vertices.ToVertexBuffer(&device),
                          indices.ToIndexBuffer(&device, false));
}

SurfacePoint Sphere(float u, float v) {
    const float theta = v * kTurn / 2, phi = u * kTurn;
    const vec3<float> n(std::sin(theta) * std::cos(phi), std::cos(theta), std::sin(theta) * std::sin(phi));
    return {.position = n, .normal = n, .tangent = {-std::sin(phi), 0, std::cos(phi)}};
}

// The spine's direction comes from a central difference. It never runs parallel to z, so the cross
// product with z cannot vanish, and the fixed axis makes the tube's ends meet at u = 0 and u = 1.
// Colour and tangent keep their defaults, so the tangent does not follow u.
SurfacePoint Trefoil(float u, float v) {
    constexpr float kStep = 0.01f;
    constexpr float kRadius = 0.16f;
    const float t = u * kTurn;
    const vec3<float> along = Normalize(TrefoilSpine(t + kStep) - TrefoilSpine(t - kStep));
    const vec3<float> side = Normalize(Cross(along, vec3<float>(0, 0, 1)));
    const vec3<float> normal = side * std::cos(v * kTurn) + Cross(side, along) * std::sin(v * kTurn);
    return {TrefoilSpine(t) + normal * kRadius, normal};
}

} // namespace Vyr::Examples
