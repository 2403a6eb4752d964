#pragma once

// An octahedron drawn as PN triangles, worked out in double: the control points that the hull stage makes
// of each face, the cubic patch that the domain stage evaluates, and the picture of the tessellated
// surface that both fragment compilers must draw.

#include "support/Image.h"
#include "support/PictureTest.h"
#include "support/Vectors.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>
#include <vector>

namespace Vyr::Test::PNOctahedron {

struct Corner {
    V3 p;
    V3 n;
};

/// The hull's control points of one corner, in the order of its output record.
inline std::array<V3, 5> ControlPoint(const std::array<Corner, 3>& face, int c) {
    const int d = c < 2 ? c + 1 : 0;
    const V3 &pi = face[c].p, &pj = face[d].p, &ni = face[c].n, &nj = face[d].n;
    const auto w = [](const V3& from, const V3& to, const V3& n) { return Dot(Sub(to, from), n); };
    const V3 position1 = Scale(Sub(Add(Scale(pi, 2), pj), Scale(ni, w(pi, pj, ni))), 1.0 / 3);
    const V3 position2 = Scale(Sub(Add(Scale(pj, 2), pi), Scale(nj, w(pj, pi, nj))), 1.0 / 3);
    const V3 e = Sub(pj, pi);
    const double ee = Dot(e, e);
    const double v = ee == 0 ? 0 : 2 * Dot(e, Add(ni, nj)) / ee;
    return {pi, position1, position2, ni, Sub(Add(ni, nj), Scale(e, v))};
}

/// The domain's point at barycentric (u, v, w), corner 0 at w = 1.
inline V3 PNPoint(const std::array<Corner, 3>& face, double u, double v, double w) {
    const auto p0 = ControlPoint(face, 0), p1 = ControlPoint(face, 1), p2 = ControlPoint(face, 2);
    const V3 b300 = p0[0], b210 = p0[1], b120 = p0[2], b030 = p1[0], b021 = p1[1], b012 = p1[2], b003 = p2[0],
             b102 = p2[1], b201 = p2[2];
    const V3 e = Scale(Add(Add(Add(b210, b120), Add(b021, b012)), Add(b102, b201)), 1.0 / 6);
    const V3 centre = Scale(Add(Add(b003, b030), b300), 1.0 / 3);
    const V3 b111 = Add(e, Scale(Sub(e, centre), 0.5));
    V3 p = Add(Add(Scale(b300, w * w * w), Scale(b030, u * u * u)), Scale(b003, v * v * v));
    p = Add(p, Add(Scale(b210, 3 * w * w * u), Scale(b120, 3 * w * u * u)));
    p = Add(p, Add(Scale(b201, 3 * w * w * v), Scale(b021, 3 * u * u * v)));
    p = Add(p, Add(Scale(b102, 3 * w * v * v), Scale(b012, 3 * u * v * v)));
    return Add(p, Scale(b111, 6 * w * u * v));
}

/// A triangle of the picture, in its x, y and depth.
using Triangle = std::array<V3, 3>;

/// At a level of detail of 2 every edge of a patch is halved and the inside is the patch's centre, so the
/// patch is drawn as the fan of six triangles from its centre to its corners and edge midpoints.
inline std::vector<Triangle> Tessellated(const std::array<Corner, 3>& face) {
    const V3 ring[6] = {PNPoint(face, 0, 0, 1),     PNPoint(face, 0.5, 0, 0.5), PNPoint(face, 1, 0, 0),
                        PNPoint(face, 0.5, 0.5, 0), PNPoint(face, 0, 1, 0),     PNPoint(face, 0, 0.5, 0.5)};
    const V3 centre = PNPoint(face, 1.0 / 3, 1.0 / 3, 1.0 / 3);
    std::vector<Triangle> fan;
    for (int k = 0; k < 6; ++k) {
        fan.push_back({centre, ring[k], ring[(k + 1) % 6]});
    }
    return fan;
}

/// The depth of the nearest triangle whose inside, grown by `grow` (negative shrinks it), holds the point.
inline std::optional<double> NearestDepth(const std::vector<Triangle>& triangles, double x, double y,
                                          double grow) {
    std::optional<double> nearest;
    for (const Triangle& t : triangles) {
        const auto edge = [&](const V3& a, const V3& b) {
            const double length = std::hypot(b[0] - a[0], b[1] - a[1]);
            return ((b[0] - a[0]) * (y - a[1]) - (b[1] - a[1]) * (x - a[0])) / length;
        };
        double e0 = edge(t[1], t[2]), e1 = edge(t[2], t[0]), e2 = edge(t[0], t[1]);
        const double area =
            (t[1][0] - t[0][0]) * (t[2][1] - t[0][1]) - (t[1][1] - t[0][1]) * (t[2][0] - t[0][0]);
        if (std::abs(area) < 1e-12) {
            continue;
        }
        const double sign = area > 0 ? 1 : -1;
        if (sign * e0 < -grow || sign * e1 < -grow || sign * e2 < -grow) {
            continue;
        }
        // Barycentric weights by the signed areas, for the depth.
        const auto weight = [&](const V3& a, const V3& b) {
            return ((b[0] - a[0]) * (y - a[1]) - (b[1] - a[1]) * (x - a[0])) / area;
        };
        const double z =
            weight(t[1], t[2]) * t[0][2] + weight(t[2], t[0]) * t[1][2] + weight(t[0], t[1]) * t[2][2];
        nearest = nearest ? std::min(*nearest, z) : z;
    }
    return nearest;
}

/// The octahedron's eight faces as a triangle list of positions and normals (six floats a vertex), and the
/// triangles of its tessellated patches. Its corners carry their own directions as normals, so every patch
/// bulges out of its face. It is turned about z and a little about x, and stretched, so that its outline
/// has no symmetry a picture could hide a fault behind.
struct Mesh {
    std::vector<float> vertices;
    std::vector<Triangle> expected;
};

inline Mesh Build() {
    const double cz = std::cos(0.4), sz = std::sin(0.4), cx = std::cos(0.3), sx = std::sin(0.3);
    const auto turn = [&](const V3& d) {
        const V3 r = {cz * d[0] - sz * d[1], sz * d[0] + cz * d[1], d[2]};
        return V3{r[0], cx * r[1] - sx * r[2], sx * r[1] + cx * r[2]};
    };
    const V3 centre = {0.05, -0.04, 0.5};
    const V3 axes[3] = {{0.8, 0, 0}, {0, 0.6, 0}, {0, 0, 0.3}};
    std::vector<Corner> corners;
    for (const V3& axis : axes) {
        for (const double sign : {1.0, -1.0}) {
            const V3 d = turn(Scale(axis, sign));
            corners.push_back({Add(centre, d), Scale(d, 1 / std::sqrt(Dot(d, d)))});
        }
    }
    Mesh mesh;
    for (int face = 0; face < 8; ++face) {
        const std::array<Corner, 3> patch = {corners[face & 1], corners[2 + ((face >> 1) & 1)],
                                             corners[4 + ((face >> 2) & 1)]};
        for (const Corner& c : patch) {
            for (const double value : {c.p[0], c.p[1], c.p[2], c.n[0], c.n[1], c.n[2]}) {
                mesh.vertices.push_back(static_cast<float>(value));
            }
        }
        for (const Triangle& t : Tessellated(patch)) {
            mesh.expected.push_back(t);
        }
    }
    return mesh;
}

/// Compares a picture of the model position of the nearest tessellated surface (x and y are the pixel's,
/// the depth is the patch's; the background elsewhere) with the triangles worked out here.
inline void ExpectPicture(const Image& got, const std::vector<Triangle>& expected, const Color& background) {
    const int width = got.Width(), height = got.Height();
    int compared = 0, covered = 0;
    const double pixel = 2.0 / width;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const double px = -1 + (x + 0.5) * pixel, py = 1 - (y + 0.5) * pixel;
            // A pixel whose centre lies on an outline may go either way; elsewhere the picture is decided.
            const auto inner = NearestDepth(expected, px, py, -0.01 * pixel);
            const auto outer = NearestDepth(expected, px, py, 0.01 * pixel);
            if (inner.has_value() != outer.has_value() || (inner && std::abs(*inner - *outer) > 1e-6)) {
                continue;
            }
            ++compared;
            const Color want = inner ? Color(static_cast<float>(px), static_cast<float>(py),
                                             static_cast<float>(*inner), 1.0f)
                                     : background;
            covered += inner ? 1 : 0;
            EXPECT_THAT(got.At(x, y), IsColor(want, 2e-5f)) << "pixel " << x << ", " << y;
        }
    }
    // Nearly every pixel is decided, and the octahedron fills a good part of the picture.
    EXPECT_GT(compared, width * height * 9 / 10);
    EXPECT_GT(covered, width * height / 4);
}

/// The pictures of the octahedron drawn as PN triangles.
class Pictures : public PictureTest {
protected:
    using PictureTest::PictureTest;

    /// Draws the octahedron's triangle list with a hull and domain pair into a float target, at a level of
    /// detail of 2 that reaches the hull as it stands, so that every edge is halved, and checks the picture.
    void DrawAndExpect(Devices::EffectInstance* instance) {
        const Mesh mesh = Build();
        const Objects::AutoPtr<Devices::SimpleMesh> octahedron =
            MakeMesh(Objects::EPrimitiveType::TriangleList,
                     Objects::EVertexFormat::Position | Objects::EVertexFormat::Normal, mesh.vertices);
        mContext->LODforDeviceCB([](float lod) { return lod; });
        mContext->ActiveGeomLOD(2);
        const Objects::AutoPtr<Devices::ATarget> target = MakeTarget(Objects::EFORMAT_R32G32B32A32_FLOAT);
        RenderInto({target}, mDepthTarget, [&] {
            UseState("FillNoCull");
            Draw(octahedron, instance);
        });
        ExpectPicture(ReadBack(target), mesh.expected, mBackground);
    }
};

} // namespace Vyr::Test::PNOctahedron
