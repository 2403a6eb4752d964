// Runs the texts of the computing fragments on the OpenGL device, one row of inputs per float pixel, and
// compares each pixel with the formula in double precision. A subset runs its HLSL text too, compiled by
// glslang, turned into GLSL by spirv-cross and drawn by the same driver.

#include "fragments/library/EvaluationRows.h"
#include "fragments/library/GlslLiterals.h"
#include "support/FragmentSweep.h"
#include "support/PixelProbe.h"
#include "support/RunCommand.h"
#include "support/Vectors.h"
#include "vyr/fragments/BlendFragments.h"
#include "vyr/objects/ClassFactory.h"
#include "vyr/objects/ObjModel.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <functional>
#include <regex>

namespace Vyr::Test {
namespace {

using namespace Devices;
using EType = EParameterType;

/// What a discarded pixel keeps.
constexpr float kDiscarded = -5.0f;
// A formula returns this for a row whose shader discards. It must equal both the background that
// FragmentRows sets and the colour that the HLSL pixel stage starts from, or rows that discard
// would no longer match.
const Result kDiscard = {kDiscarded, kDiscarded, kDiscarded, kDiscarded};

/// The languages whose texts a case runs: GLSL 3.0, HLSL 10.0 or both.
enum class ERun { GLSL, HLSL, Both };

// One fragment text with its input rows and the formula they must match. Row i is drawn as pixel
// i. The values of a row stand in the order of the text's arguments; an empty list marks an input
// that is no argument, which the shader side skips while the formula still counts it as an index.
// The members are set by position in the aggregates below, so their order matters.
struct Case {
    const char* fragment;
    bool vertexText; ///< The alternate source, the vertex stage's half of an interpolant.
    std::vector<Args> rows;
    Formula formula;
    ERun run = ERun::GLSL;
    const char* member = nullptr; ///< The member of a returned record that is compared.
    int memberComponents = 3;     ///< 3 or 4.
    bool relative = false;        ///< Compared relatively however small, for values far below 1.
};

// ---- the double-precision side --------------------------------------------------------------------------

V3 TransformXyz(const V3& v, double w, const Values& m) {
    // With w 1 the matrix's translation applies, for positions; with w 0 it drops out, for
    // directions.
    const auto p = Transform(v, w, m);
    return {p[0], p[1], p[2]};
}

/// A normal of the rows' space, by the general inverse transpose: n times the transpose of the inverse.
V3 InverseTransposeNormal(const V3& n, const Values& r0, const Values& r1, const Values& r2) {
    const double m[3][3] = {{r0[0], r0[1], r0[2]}, {r1[0], r1[1], r1[2]}, {r2[0], r2[1], r2[2]}};
    // The determinant is divided by below, so the three rows of a case must be linearly
    // independent. The fourth component of each row is not read.
    const double det = m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) -
                       m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0]) +
                       m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]);
    double inverse[3][3];
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) {
            // The cofactor of (j, i) over the determinant.
            const int r[2] = {(j + 1) % 3, (j + 2) % 3}, c[2] = {(i + 1) % 3, (i + 2) % 3};
            // The indices run cyclically, which already gives the cofactor its sign, so no factor
            // of -1 to the power i + j is needed. For i = 0 and j = 1 the rows are 2, 0 and the
            // columns 1, 2: m[2][1] * m[0][2] - m[2][2] * m[0][1], the negated minor.
            inverse[i][j] = (m[r[0]][c[0]] * m[r[1]][c[1]] - m[r[0]][c[1]] * m[r[1]][c[0]]) / det;
        }
    }
    // Row vectors: n' = n (M^-1)^T, so n'_i = sum_j n_j inverse[i][j].
    V3 out{};
    for (int i = 0; i < 3; ++i) {
        out[i] = inverse[i][0] * n[0] + inverse[i][1] * n[1] + inverse[i][2] * n[2];
    }
    // Normalising removes the size of the determinant but not its sign, so a mirroring matrix
    // still turns the normal: (1, 0, 0) under the rows (-1, 0, 0), (0, 1, 0), (0, 0, 1) becomes
    // (-1, 0, 0).
    return Normalize(out);
}

Values Identity() {
    return {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
}

// Sixteen values by rows, for row vectors, with the translation in the last row. kWorld turns in
// the xy plane, doubles z and moves by (1.5, -2, 3), so the point (1, 2, 3) goes to (1.1, 0.2, 9).
// kSkew has rows that are not perpendicular, so a transposed or inverted matrix gives another
// result. kClip puts z into w as a projection does: (1, 2, 3) goes to (1.2, 3.2, 2.903, 3).
const Values kWorld = {0.8, 0.6, 0, 0, -0.6, 0.8, 0, 0, 0, 0, 2, 0, 1.5, -2, 3, 1};
const Values kSkew = {1, 0.5, 0, 0, 0, 2, 0.25, 0, 0.5, 0, 1, 0, -1, 4, 0.5, 1};
const Values kClip = {1.2, 0, 0, 0, 0, 1.6, 0, 0, 0, 0, 1.001, 1, 0, 0, -0.1, 0};

// ---- the cases --------------------------------------------------------------------------------------

std::vector<Case> Cases() {
    std::vector<Case> cases;
    const auto add = [&](Case c) { cases.push_back(std::move(c)); };

    // Positions in each space.
    for (const char* name : {"Pw", "Pv", "Pt"}) {
        add({name,
             true,
             {{{1, 2, 3}, kWorld}, {{-0.5, 0.25, 4}, kSkew}, {{0, 0, 0}, Identity()}},
             [](const Args& a) { return R3(TransformXyz(Xyz(a[0]), 1, a[1])); },
             ERun::Both});
    }
    // All four components are compared as they leave the transform, before any division by w.
    add({"Pc", true, {{{1, 2, 3}, kClip}, {{-0.5, 0.25, 4}, kWorld}}, [](const Args& a) {
             const auto p = Transform(Xyz(a[0]), 1, a[1]);
             return Result{p[0], p[1], p[2], p[3]};
         }});
    // The GLSL depth runs over twice the range.
    add({"PcPriority", true, {{{1, 2, 3}, {0.25}, kClip}, {{-0.5, 0.25, 4}, {0}, kWorld}}, [](const Args& a) {
             auto p = Transform(Xyz(a[0]), 1, a[2]);
             // For (1, 2, 3) under kClip z is 2.903 and w is 3, so a priority of 0.25 gives 2.903
             // - 3 * 2 * 0.25 = 1.403. Scaling by w makes the shift constant after the perspective
             // division.
             p[2] -= p[3] * 2.0 * a[1][0];
             return Result{p[0], p[1], p[2], p[3]};
         }});
    // The clip distances of Direct3D 10: distance i is the world position's product with plane i, row i of
    // the first matrix or row i - 4 of the second; an all-zero row gives 0.
    const Values planes0 = {1, 0, 0, -1, 0, 1, 0, 0, 0, 0, -1, 2, 0, 0, 0, 0};
    const Values planes4 = {0.5, 0.5, 0, 0, 0, 0, 0, 0, -1, 0, 1, 0.25, 0, 2, 0, -3};
    const auto distances = [](const Values& pm, const Values& world, const Values& planes) {
        const auto pw = Transform(Xyz(pm), 1, world);
        Result d{};
        for (int i = 0; i < 4; ++i) {
            for (int j = 0; j < 4; ++j) {
                // The point is taken to world space first. (1, 2, 3) under kWorld is (1.1, 0.2, 9,
                // 1), so the plane (1, 0, 0, -1) gives 1.1 - 1 = 0.1 and the plane (0, 1, 0, 0)
                // gives 0.2.
                d[i] += planes[i * 4 + j] * pw[j];
            }
        }
        return d;
    };
    for (const auto& [member, planes] : {std::pair{"Clip0", &planes0}, std::pair{"Clip1", &planes4}}) {
        // The formulas below capture this by value and so copy the planes. They are called after
        // Cases() has returned, when planes0 and planes4 no longer exist.
        const Values& chosen = *planes;
        add({"PcClip",
             true,
             {{{1, 2, 3}, kClip, kWorld, planes0, planes4},
              {{-0.5, 0.25, 4}, kClip, kSkew, planes0, planes4}},
             [distances, chosen](const Args& a) { return distances(a[0], a[2], chosen); },
             ERun::HLSL,
             member,
             4});
        // The priority is an additional value at index 1, which moves the world matrix from index
        // 2 to 3. The expected distances do not depend on the priority, since they come from the
        // world position alone.
        add({"PcPriorityClip",
             true,
             {{{1, 2, 3}, {0.25}, kClip, kWorld, planes0, planes4}},
             [distances, chosen](const Args& a) { return distances(a[0], a[3], chosen); },
             ERun::HLSL,
             member,
             4});
    }
    // The same fragment once more without a member, so that its position is compared. Here the
    // priority is subtracted once rather than twice as in GLSL: 2.903 - 3 * 0.25 = 2.153.
    add({"PcPriorityClip",
         true,
         {{{1, 2, 3}, {0.25}, kClip, kWorld, planes0, planes4}},
         [](const Args& a) {
             auto p = Transform(Xyz(a[0]), 1, a[2]);
             p[2] -= p[3] * a[1][0];
             return Result{p[0], p[1], p[2], p[3]};
         },
         ERun::HLSL});
    add({"InstancedPosition",
         true,
         {{{1, 2, 3}, {1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {4, 5, 6, 1}},
          {{0.5, -1, 2}, {0, 2, 0, 0}, {-1, 0, 0, 0}, {0, 0, 3, 0}, {0.5, 0.5, 0.5, 1}}},
         [](const Args& a) {
             // The instance's four rows arrive as separate inputs. Joined in order they form one
             // matrix of 16 values, with the translation (4, 5, 6) of the first case in the last
             // row.
             Values m;
             for (int r = 1; r <= 4; ++r) {
                 m.insert(m.end(), a[r].begin(), a[r].end());
             }
             return R3(TransformXyz(Xyz(a[0]), 1, m));
         },
         ERun::Both});

    // Normals and tangent frames.
    add({"Nw",
         true,
         {{{0, 0, 1}, kWorld}, {{0.3, -0.4, 0.5}, kSkew}},
         [](const Args& a) { return R3(TransformXyz(Xyz(a[0]), 0, a[1])); },
         ERun::Both});
    // The vertex half above leaves the length as the matrix makes it; this half, which receives
    // the interpolated value, normalises: (0, 3, 4) becomes (0, 0.6, 0.8).
    add({"Nw", false, {{{0, 3, 4}}, {{-2, 0, 0}}}, [](const Args& a) { return R3(Normalize(Xyz(a[0]))); }});
    // The frame of a procedural texture's coordinates, as directions.
    for (const char* name : {"Npt", "Tpt", "Bpt"}) {
        add({name,
             true,
             {{{0.3, -0.4, 0.5}, kSkew}, {{1, 0, 0}, kWorld}},
             [](const Args& a) { return R3(TransformXyz(Xyz(a[0]), 0, a[1])); },
             ERun::Both});
    }
    add({"adjustGain", false, {{{0.2, 0.4, 0.8}, {0.5, 2, 0.25}}}, [](const Args& a) {
             return Result{a[0][0] * a[1][0], a[0][1] * a[1][1], a[0][2] * a[1][2], 0};
         }});
    add({"Tw", true, {{{1, 0, 0}, kSkew}}, [](const Args& a) {
             return R3(TransformXyz(Xyz(a[0]), 0, a[1]));
         }});
    // The cross product is taken before the transform, and the result is not normalised. (1, 0, 0)
    // x (0, 0, 1) is (0, -1, 0), which kWorld turns into (0.6, -0.8, 0). Under kSkew, crossing two
    // transformed vectors would give another vector, so that row fixes the order of the steps.
    add({"computeBw",
         true,
         {{{1, 0, 0}, {0, 0, 1}, kWorld}, {{0.5, 1, 0}, {0, 0.2, 1}, kSkew}},
         [](const Args& a) { return R3(TransformXyz(Cross(Xyz(a[0]), Xyz(a[1])), 0, a[2])); }});
    const auto instancedNormal = [](const Args& a) {
        return R3(InverseTransposeNormal(Xyz(a[0]), a[1], a[2], a[3]));
    };
    // The first row is a uniform scale, which must cancel out. The second mirrors x, so the normal
    // has to turn round with it. The last two are skewed, where the inverse transpose differs from
    // the matrix itself.
    add({"InstancedNormalWM",
         true,
         {{{0, 0, 1}, {2, 0, 0, 0}, {0, 2, 0, 0}, {0, 0, 2, 0}},
          {{1, 0, 0}, {-1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}},
          {{0.3, -0.7, 0.2}, {1, 0.5, 0, 0}, {0, 2, 0.25, 0}, {0.5, 0, 1, 0}},
          {{0.6, 0.1, -0.5}, {0, -3, 1, 0}, {2, 0.5, 0, 0}, {0.25, 1, -1, 0}}},
         instancedNormal,
         ERun::Both});
    // Unlike InstancedNormalWM this uses the instance rows themselves, with no inverse and no
    // normalising: 0.3 * (1, 0.5, 0) - 0.7 * (0, 2, 0.25) + 0.2 * (0.5, 0, 1) = (0.4, -1.25,
    // 0.025). InstancedVector below takes the same sum and normalises it.
    add({"InstancedNormal",
         true,
         {{{0.3, -0.7, 0.2}, {1, 0.5, 0, 0}, {0, 2, 0.25, 0}, {0.5, 0, 1, 0}}},
         [](const Args& a) {
             return R3(
                 Add(Add(Scale(Xyz(a[1]), a[0][0]), Scale(Xyz(a[2]), a[0][1])), Scale(Xyz(a[3]), a[0][2])));
         }});
    add({"InstancedVector",
         false,
         {{{0.3, -0.7, 0.2}, {1, 0.5, 0, 0}, {0, 2, 0.25, 0}, {0.5, 0, 1, 0}}},
         [](const Args& a) {
             return R3(Normalize(
                 Add(Add(Scale(Xyz(a[1]), a[0][0]), Scale(Xyz(a[2]), a[0][1])), Scale(Xyz(a[3]), a[0][2]))));
         }});
    // The world-to-tangent frame's first row is the world tangent.
    add({"TBN",
         false,
         {{{0, 0, 1}, {1, 0, 0}, kWorld}, {{0.6, 0, 0.8}, {0.8, 0, -0.6}, kSkew}},
         [](const Args& a) { return R3(TransformXyz(Xyz(a[1]), 0, a[2])); },
         ERun::Both});
    // A tangent frame with rows T, B, N takes a world vector to (T.V, B.V, N.V).
    add({"Vt",
         true,
         {{{1, 2, 3}, {0, 0, 10}, {0, 1, 0, 0, 0, 0, 1, 0, 1, 0, 0, 0, 0, 0, 0, 1}, Identity()},
          {{0.5, -1, 2}, {3, 1, -2}, {0.6, 0.8, 0, 0, -0.8, 0.6, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}, kWorld}},
         [](const Args& a) {
             // In the first row the view vector is (0, 0, 10) - (1, 2, 3) = (-1, -2, 7). The
             // frame's rows are (0, 1, 0), (0, 0, 1) and (1, 0, 0), which gives (-2, 7, -1).
             const V3 v = Sub(Xyz(a[1]), TransformXyz(Xyz(a[0]), 1, a[3]));
             const Values& t = a[2];
             return R3({Dot({t[0], t[1], t[2]}, v), Dot({t[4], t[5], t[6]}, v), Dot({t[8], t[9], t[10]}, v)});
         },
         ERun::Both});

    // View vectors.
    add({"Vw",
         true,
         {{{1, 2, 3}, {0, 0, 10}, kWorld}},
         [](const Args& a) { return R3(Sub(Xyz(a[1]), TransformXyz(Xyz(a[0]), 1, a[2]))); },
         ERun::Both});
    add({"VwLocal",
         true,
         {{{1, 2, 3}, {0, 0, 10}, kWorld, {0, 0.6, 0.8}, {1}},
          {{1, 2, 3}, {0, 0, 10}, kWorld, {0, 0.6, 0.8}, {0}}},
         [](const Args& a) {
             // The last value chooses: set, the vector runs from the position to the eye; clear,
             // it is the given direction negated, (0, -0.6, -0.8) here, and neither the position
             // nor the eye matters.
             return R3(a[4][0] ? Sub(Xyz(a[1]), TransformXyz(Xyz(a[0]), 1, a[2])) : Scale(Xyz(a[3]), -1));
         }});
    // The eye vectors of a domain stage, from an interpolated position or a transformed model position.
    add({"Vb",
         false,
         {{{1, 2, 3}, {0, 0, 10}}},
         [](const Args& a) { return R3(Sub(Xyz(a[1]), Xyz(a[0]))); },
         ERun::Both});
    add({"Vq",
         false,
         {{{1, 2, 3}, {1, 2, 3}}, {{-1, 0.5, 2}, {0, 0, 10}}},
         [](const Args& a) { return R3(Sub(Xyz(a[1]), Xyz(a[0]))); },
         ERun::HLSL});
    // The position brings its own w. In the second row it is 0.5, so only half of kSkew's
    // translation applies; a text that assumed 1 would fail there.
    add({"VbPm",
         false,
         {{{1, 2, 3, 1}, {0, 0, 10}, kWorld}, {{-0.5, 0.25, 4, 0.5}, {3, 1, -2}, kSkew}},
         [](const Args& a) { return R3(Sub(Xyz(a[1]), TransformXyz(Xyz(a[0]), a[0][3], a[2]))); },
         ERun::Both});
    add({"VbLocal",
         false,
         {{{1, 2, 3}, {0, 0, 10}, kWorld, {0, 0.6, 0.8}, {1}},
          {{1, 2, 3}, {0, 0, 10}, kWorld, {0, 0.6, 0.8}, {0}},
          {{-0.5, 0.25, 4}, {3, 1, -2}, kSkew, {0.6, 0, 0.8}, {0}}},
         [](const Args& a) {
             return R3(a[4][0] ? Sub(Xyz(a[1]), TransformXyz(Xyz(a[0]), 1, a[2])) : Scale(Xyz(a[3]), -1));
         },
         ERun::Both});
    // Values over a patch, run in HLSL, whose functions take the control points (GLSL reads them from the
    // domain stage's built-ins). A triangle weighs points 0, 1, 2 by the location's z, x, y; a quad is
    // bilinear, points 0 and 1 along u at v = 0.
    const auto point = [](const Values& points, int i, std::size_t width) {
        // Copies the values of point i out of the flat list: with a width of 3, point 1 is the
        // values 3 to 5.
        return Values(points.begin() + i * width, points.begin() + (i + 1) * width);
    };
    const auto triangle = [point](const Values& points, const Values& at, std::size_t width) {
        Result r{};
        for (std::size_t j = 0; j < width; ++j) {
            // At the location (0.2, 0.3, 0.5) point 0 weighs 0.5, point 1 0.2 and point 2 0.3. For
            // the corners below x is 0.5 * 1 + 0.2 * -4 + 0.3 * 0 = -0.3, and the whole result
            // (-0.3, 3.5, 1.6).
            r[j] = at[2] * point(points, 0, width)[j] + at[0] * point(points, 1, width)[j] +
                   at[1] * point(points, 2, width)[j];
        }
        return r;
    };
    const Values corners = {1, 2, 3, -4, 0.5, 2, 0, 8, -1};
    // The first three locations each give one point its full weight, so exchanged weights show up
    // at once; the fourth mixes all three. The empty list in the middle holds the place of an
    // input that is no argument, which keeps the location at index 2 for the formulas.
    const std::vector<Args> locations = {{corners, {}, {0, 0, 1}},
                                         {corners, {}, {1, 0, 0}},
                                         {corners, {}, {0, 1, 0}},
                                         {corners, {}, {0.2, 0.3, 0.5}}};
    for (const char* name : {"Pb", "Pmb", "U0b", "U1b", "U2b", "U3b", "U4b", "U5b", "U6b", "U7b"}) {
        add({name, false, locations, [triangle](const Args& a) { return triangle(a[0], a[2], 3); },
             ERun::HLSL});
    }
    // These are directions, so the blend is normalised after the sum: the three unit vectors give
    // (0.2, 0.3, 0.5) before that step.
    for (const char* name : {"Nb", "Tb", "Bb"}) {
        add({name,
             false,
             {{{0, 0, 1, 1, 0, 0, 0, 1, 0}, {}, {0.2, 0.3, 0.5}}},
             [triangle](const Args& a) {
                 const Result r = triangle(a[0], a[2], 3);
                 return R3(Normalize({r[0], r[1], r[2]}));
             },
             ERun::HLSL});
    }
    // Four values per point instead of three: the alphas 1, 0.5 and 0 blend to 0.5 * 1 + 0.2 * 0.5
    // + 0.3 * 0 = 0.6.
    add({"C_DWb",
         false,
         {{{1, 0, 0, 1, 0, 1, 0, 0.5, 0, 0, 1, 0}, {}, {0.2, 0.3, 0.5}}},
         [triangle](const Args& a) { return triangle(a[0], a[2], 4); },
         ERun::HLSL});
    // The first texture coordinate, or one made from the model's bounding box: a box that is not flat gives
    // (p.x - min.x, 0, 0), one flat in z (p.x - min.x, p.y - min.y, 0).
    add({"U0bCompute",
         false,
         {{corners, {}, {0.2, 0.3, 0.5}, {0}, {2, 2, 2, 1}, {1, 1, 1, 1, 3, 4, 5, 1}},
          {corners, {}, {0.2, 0.3, 0.5}, {1}, {2, 2, 2, 1}, {1, 1, 1, 1, 3, 4, 5, 1}},
          {corners, {}, {0.2, 0.3, 0.5}, {1}, {2.5, 3, 1, 1}, {1, 1, 1, 1, 3, 4, 1, 1}}},
         [triangle](const Args& a) {
             // While the flag is clear the coordinate is blended from the control points like the
             // others, and the position and the box go unused.
             if (!a[3][0]) {
                 return triangle(a[0], a[2], 3);
             }
             const Values& p = a[4];
             const Values& box = a[5];
             // The box is two groups of four values, the minimum at 0 to 3 and the maximum at 4 to
             // 7, so 2 and 6 are its z limits. The second row's box runs from z 1 to 5 and gives
             // (1, 0, 0); the third is flat at z 1 and gives (1.5, 2, 0).
             const bool flatInZ = std::abs(box[6] - box[2]) < 0.0001;
             return Result{p[0] - box[0], flatInZ ? p[1] - box[1] : 0.0, 0, 0};
         },
         ERun::HLSL});
    const auto bilinear = [point](const Args& a) {
        const double u = a[2][0], v = a[2][1];
        // At (0.25, 0.5) the weights are 0.375, 0.125, 0.375 and 0.125. They always sum to 1. For
        // the quad below this gives (0.5, 3.4375, 1.03125).
        const double weights[4] = {(1 - u) * (1 - v), u * (1 - v), (1 - u) * v, u * v};
        Result r{};
        for (int i = 0; i < 4; ++i) {
            for (int j = 0; j < 3; ++j) {
                r[j] += weights[i] * point(a[0], i, 3)[j];
            }
        }
        return r;
    };
    const Values quad = {1, 2, 3, -4, 0.5, 2, 0, 8, -1, 5, -3, 0.25};
    // The four corner locations pick out points 0, 1, 2 and 3 in this order, which fixes that
    // points 2 and 3 lie at v = 1.
    add({"Pq",
         false,
         {{quad, {}, {0, 0}},
          {quad, {}, {1, 0}},
          {quad, {}, {0, 1}},
          {quad, {}, {1, 1}},
          {quad, {}, {0.25, 0.5}}},
         bilinear,
         ERun::HLSL});
    // Between opposite normals the quad gives zero: nothing is normalised.
    add({"Nq", false, {{{0, 0, 1, 0, 0, -1, 0, 0, 1, 0, 0, -1}, {}, {0.5, 0.3}}}, bilinear, ERun::HLSL});
    for (const char* name : {"Pmq", "U3q"}) {
        add({name, false, {{quad, {}, {0.25, 0.5}}}, bilinear, ERun::HLSL});
    }
    // The view vector is mirrored at the normal, 2 (n.v) n - v. In the second row that is (0, 0,
    // 2) - (1, 0, 1) = (-1, 0, 1), then normalised. The view vectors are not unit length, so the
    // normalising is tested too.
    add({"ReflectionVw",
         false,
         {{{0, 0, 1}, {0, 0, 1}}, {{0, 0, 1}, {1, 0, 1}}, {{0.6, 0, 0.8}, {0, 1, 1}}},
         [](const Args& a) {
             const V3 n = Xyz(a[0]), v = Xyz(a[1]);
             return R3(Normalize(Sub(Scale(n, 2 * Dot(n, v)), v)));
         }});
    // GLSL's factor is positive on front faces: only a negative one turns the normal.
    add({"faceForward",
         false,
         {{{0, 0, 1}, {1}}, {{0, 0, 1}, {-1}}, {{0.6, 0.8, 0}, {0}}},
         [](const Args& a) { return R3(a[1][0] < 0 ? Scale(Xyz(a[0]), -1) : Xyz(a[0])); }});
    // In HLSL the sign means the opposite, so the same rows need a second case with its own
    // formula. In both languages a factor of 0 leaves the normal alone.
    add({"faceForward",
         false,
         {{{0, 0, 1}, {1}}, {{0, 0, 1}, {-1}}, {{0.6, 0.8, 0}, {0}}},
         [](const Args& a) { return R3(a[1][0] > 0 ? Scale(Xyz(a[0]), -1) : Xyz(a[0])); },
         ERun::HLSL});
    // Direct3D 10 and 11 give -1 on front faces.
    add({"facingFactorVirtualDeviceDx10",
         false,
         {{{1}}, {{0}}},
         [](const Args& a) { return R1(a[0][0] ? -1.0 : 1.0); },
         ERun::HLSL});
    add({"faceForwardIntrinsic", false, {{{0, 0, 1}, {0, 1, 1}}, {{0, 0, 1}, {0, 1, -1}}}, [](const Args& a) {
             return R3(Dot(Xyz(a[0]), Xyz(a[1])) > 0 ? Xyz(a[0]) : Scale(Xyz(a[0]), -1));
         }});
    // The normal turns only when the flag is set and the dot product is negative. Both rows have a
    // dot product of -1 and differ in the flag alone.
    add({"faceForwardIntrinsicConditional",
         false,
         {{{0, 0, 1}, {0, 1, -1}, {1}}, {{0, 0, 1}, {0, 1, -1}, {0}}},
         [](const Args& a) {
             const bool flip = a[2][0] && Dot(Xyz(a[0]), Xyz(a[1])) < 0;
             return R3(flip ? Scale(Xyz(a[0]), -1) : Xyz(a[0]));
         }});
    // Clear, the flag gives the second vector whatever the others hold. Set, the dot product of
    // the second and third decides, and only a positive one keeps the second: in the last row it
    // is exactly 0, so the first vector (0, 0, 1) is expected.
    add({"faceForwardSelect",
         false,
         {{{0, 0, 1}, {1, 0, 0}, {0, 0, 1}, {0}},
          {{0, 0, 1}, {1, 0, 0}, {1, 0, 0}, {1}},
          {{0, 0, 1}, {1, 0, 0}, {0, 1, 0}, {1}}},
         [](const Args& a) {
             if (!a[3][0]) {
                 return R3(Xyz(a[1]));
             }
             return R3(Dot(Xyz(a[1]), Xyz(a[2])) > 0 ? Xyz(a[1]) : Xyz(a[0]));
         }});

    // Lighting helpers.
    const auto dots = [](const Args& a, bool clamped) {
        const V3 n = Xyz(a[0]), l = Xyz(a[1]), v = Xyz(a[2]), h = Xyz(a[3]);
        const Result r = {Dot(n, l), Dot(n, v), Dot(n, h), Dot(v, h)};
        return clamped ? Result{Sat(r[0]), Sat(r[1]), Sat(r[2]), Sat(r[3])} : r;
    };
    // The second row is behind the surface: its products are -1, -0.8, 0 and 0.6. The clamped
    // fragment must give 0 for the first two and the unclamped one must keep them, so this row
    // tells the two apart.
    const std::vector<Args> geometry = {{{0, 0, 1}, {0.6, 0, 0.8}, {0, 0.8, 0.6}, {0, 0.6, 0.8}},
                                        {{0, 0, 1}, {0, 0, -1}, {0.6, 0, -0.8}, {1, 0, 0}}};
    add({"shaderGeom", false, geometry, [dots](const Args& a) { return dots(a, true); }, ERun::Both});
    add({"unclampedShaderGeom", false, geometry, [dots](const Args& a) { return dots(a, false); }});
    add({"shaderAnisoGeom", false, {{{0.6, 0, 0.8}, {1, 0, 0}, {0, 1, 0}}}, [](const Args& a) {
             return Result{Dot(Xyz(a[0]), Xyz(a[1])), Dot(Xyz(a[0]), Xyz(a[2])), 0, 0};
         }});
    add({"HVector", false, {{{1, 0, 0}, {0, 1, 0}}}, [](const Args& a) {
             return R3(Normalize(Add(Xyz(a[0]), Xyz(a[1]))));
         }});
    add({"BVector", false, {{{1, 0, 0}, {0, 0, 1}}}, [](const Args& a) {
             return R3(Cross(Xyz(a[0]), Xyz(a[1])));
         }});
    // The components of the first vector weigh the three axes and nothing is normalised. The
    // second row uses axes other than the standard ones: 0.1 * (0, 0, 1) + 0.2 * (0, 1, 0) + 0.9 *
    // (-1, 0, 0) = (-0.9, 0.2, 0.1).
    add({"NtToW",
         false,
         {{{0.5, -0.25, 0.8}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}},
          {{0.1, 0.2, 0.9}, {0, 0, 1}, {0, 1, 0}, {-1, 0, 0}}},
         [](const Args& a) {
             return R3(
                 Add(Add(Scale(Xyz(a[1]), a[0][0]), Scale(Xyz(a[2]), a[0][1])), Scale(Xyz(a[3]), a[0][2])));
         },
         ERun::Both});

    // Converters, components, interpolation and products.
    add({"FToF3",
         false,
         {{{2.5}}},
         [](const Args& a) {
             return Result{a[0][0], a[0][0], a[0][0], 0};
         },
         ERun::Both});
    add({"F3ToF4", false, {{{1, 2, 3}}}, [](const Args& a) { return Result{a[0][0], a[0][1], a[0][2], 1}; }});
    const char* components[] = {"xOfFloat4", "yOfFloat4", "zOfFloat4", "wOfFloat4"};
    for (int i = 0; i < 4; ++i) {
        // The formula captures i by value, as it runs long after the loop has ended.
        add({components[i], false, {{{1, 2, 3, 4}}}, [i](const Args& a) { return R1(a[0][i]); }});
    }
    add({"multiplyWofFloat4", false, {{{1, 2, 3, 4}, {0.5}}}, [](const Args& a) {
             return Result{a[0][0], a[0][1], a[0][2], a[0][3] * a[1][0]};
         }});
    add({"averageOfFloat3", false, {{{1, 2, 4}}}, [](const Args& a) {
             return R1((a[0][0] + a[0][1] + a[0][2]) / 3);
         }});
    add({"lerpFloat1", false, {{{1}, {3}, {0.25}}}, [](const Args& a) {
             return R1(a[0][0] + (a[1][0] - a[0][0]) * a[2][0]);
         }});
    add({"lerpFloat3",
         false,
         {{{1, 2, 3}, {3, 2, 1}, {0.25}}},
         [](const Args& a) { return R3(Add(Xyz(a[0]), Scale(Sub(Xyz(a[1]), Xyz(a[0])), a[2][0]))); },
         ERun::Both});
    // The end colour's alpha scales the factor: alpha 0.5 and factor 1 give the mid-point.
    add({"lerpFloat3ToFloat4", false, {{{0, 0, 1}, {1, 0, 0, 0.5}, {1}}}, [](const Args& a) {
             return R3(Add(Xyz(a[0]), Scale(Sub(Xyz(a[1]), Xyz(a[0])), a[2][0] * a[1][3])));
         }});
    add({"multiplyFloat", false, {{{1.5}, {-2}}}, [](const Args& a) { return R1(a[0][0] * a[1][0]); }});
    add({"multiplyFloat3", false, {{{1, 2, 3}, {-1, 0.5, 2}}}, [](const Args& a) {
             return Result{a[0][0] * a[1][0], a[0][1] * a[1][1], a[0][2] * a[1][2], 0};
         }});
    // The products are written out, 1 * -1, 2 * 0.5, 3 * 2 and 4 * 0.25. A formula that ignores
    // its arguments holds only for the rows beside it: another row here needs one that reads them.
    add({"multiplyFloat4", false, {{{1, 2, 3, 4}, {-1, 0.5, 2, 0.25}}}, [](const Args&) {
             return Result{-1, 1, 6, 1};
         }});
    add({"saturateFloat3", false, {{{-1, 0.5, 2}}}, [](const Args&) { return Result{0, 0.5, 1, 0}; }});
    add({"opacitySplitter", false, {{{0.66, 0.3, 0.1, 1}, {0.25}}}, [](const Args& a) {
             return Result{a[0][0], a[0][1], a[0][2], a[1][0]};
         }});
    add({"opacity", false, {{{0.2, 0.4, 0.6, 1}, {0.5}}}, [](const Args&) {
             return Result{0.2, 0.4, 0.6, 0.5};
         }});
    add({"textureSelector",
         false,
         {{{1, 2, 3, 4}, {5, 6, 7, 8}, {1}}, {{1, 2, 3, 4}, {5, 6, 7, 8}, {0}}},
         [](const Args& a) {
             return a[2][0] ? Result{1, 2, 3, 4} : Result{5, 6, 7, 8};
         }});
    add({"textureSelectorF3", false, {{{1, 2, 3}, {5, 6, 7}, {0}}}, [](const Args&) {
             return Result{5, 6, 7, 0};
         }});

    // Cut-out and alpha test: a discarded pixel keeps the background.
    add({"CutoutClip",
         false,
         {{{0.02}}, {{0.005}}, {{1}}},
         [](const Args& a) { return a[0][0] < 0.01 ? kDiscard : R1(a[0][0]); },
         ERun::Both});
    // A row is the colour, the comparison code and the reference. The first separates the two
    // languages under code 2: 0.49995 is not below 0.5 - 0.0001, so GLSL discards it, but it is
    // below 0.5 - 0.00001, so HLSL keeps it.
    const std::vector<Args> alphaRows = {
        {{0, 0, 0, 0.49995}, {2}, {0.5}}, {{0, 0, 0, 0.4}, {2}, {0.5}}, {{0, 0, 0, 0.6}, {2}, {0.5}},
        {{0, 0, 0, 0.5}, {1}, {0.5}},     {{0, 0, 0, 0.5}, {8}, {0.5}}, {{0, 0, 0, 0.5}, {0}, {0.5}},
        {{0, 0, 0, 0.5}, {3}, {0.5}},     {{0, 0, 0, 0.7}, {3}, {0.5}}, {{0, 0, 0, 0.7}, {6}, {0.5}},
        {{0, 0, 0, 0.3}, {5}, {0.5}},     {{0, 0, 0, 0.7}, {7}, {0.5}}, {{0, 0, 0, 0.3}, {4}, {0.5}}};
    const auto alphaTest = [](double epsilon) {
        return [epsilon](const Args& a) {
            const double alpha = a[0][3], reference = a[2][0];
            const int code = static_cast<int>(a[1][0]);
            // The codes from 2 to 7 compare less, equal, less or equal, greater, not equal,
            // greater or equal, with epsilon as the margin; 1 discards whatever the alpha. Any
            // other code keeps the pixel, as the rows with 0 and 8 expect.
            const bool kept = code == 1   ? false
                              : code == 2 ? alpha <= reference - epsilon
                              : code == 3 ? std::abs(alpha - reference) <= epsilon
                              : code == 4 ? alpha <= reference + epsilon
                              : code == 5 ? alpha >= reference + epsilon
                              : code == 6 ? std::abs(alpha - reference) >= epsilon
                              : code == 7 ? alpha >= reference - epsilon
                                          : true;
            return kept ? Result{a[0][0], a[0][1], a[0][2], alpha} : kDiscard;
        };
    };
    add({"alphaTest", false, alphaRows, alphaTest(1e-4)});
    add({"alphaTest", false, alphaRows, alphaTest(1e-5), ERun::HLSL});

    // Outputs for ambient occlusion, and named-usage and texture channels.
    add({"Float4Constant", false, {{}}, [](const Args&) { return Result{0, 0, 0, 0}; }, ERun::Both});
    // The facing factor as the stage hands it over.
    add({"facingFactor", false, {{{-1}}, {{0.5}}}, [](const Args& a) { return R1(a[0][0]); }, ERun::Both});
    // The depth arrives in the fourth component and is written to the first; the other three
    // inputs must not show up.
    add({"MRTDepth", false, {{{0.1, 0.2, 0.3, 7.5}}}, [](const Args&) { return Result{7.5, 0, 0, 0}; }});
    // The normal, flipped on back faces when asked, mapped to [0, 1]. GLSL asks the rasteriser, which sees
    // the front of the rows' quad; HLSL takes the flag.
    const auto encoded = [](const Args& a, bool frontFacing) {
        // The input has four values, of which only the first three form the normal: the 7 in the
        // rows below must have no effect.
        V3 n = Normalize(Xyz(a[2]));
        if (a[0][0] && !frontFacing) {
            n = Scale(n, -1);
        }
        return Result{(n[0] + 1) * 0.5, (n[1] + 1) * 0.5, (n[2] + 1) * 0.5, 1};
    };
    // A row is the flip request, the front facing flag and the normal. (0, 3, 4) normalises to (0,
    // 0.6, 0.8) and is stored as (0.5, 0.8, 0.9). The last row asks for a flip with the flag
    // clear: HLSL must give (0.5, 0.2, 0.1), while GLSL still gives the unflipped value.
    const std::vector<Args> normalRows = {{{1}, {0}, {0, 0, 2, 7}},
                                          {{0}, {0}, {0, 0, 2, 7}},
                                          {{1}, {1}, {0, 3, 4, 1}},
                                          {{1}, {0}, {0, 3, 4, 1}}};
    add({"MRTNormal", false, normalRows, [encoded](const Args& a) { return encoded(a, true); }});
    add({"MRTNormal", false, normalRows, [encoded](const Args& a) { return encoded(a, a[1][0] != 0); },
         ERun::HLSL});
    add({"ViewNormalDepth", true, {{{0, 0, 1}, {1, 2, 3}, {-1}, kWorld, kSkew}}, [](const Args& a) {
             V3 n = TransformXyz(Xyz(a[0]), 0, a[3]);
             // The third input multiplies the normal's z and the depth but not the normal's x and
             // y. (0, 0, 1) under kWorld is (0, 0, 2), and (1, 2, 3) has z 4 under kSkew, so a
             // factor of -1 gives (0, 0, -2, -4).
             n[2] *= a[2][0];
             return Result{n[0], n[1], n[2], a[2][0] * Transform(Xyz(a[1]), 1, a[4])[2]};
         }});
    add({"namedUsage3_F2", false, {{{0.25, -4}}}, [](const Args& a) {
             return Result{a[0][0], a[0][1], 0, 0};
         }});
    add({"namedUsage15_I2", true, {{{7, -3}}}, [](const Args&) { return Result{7, -3, 0, 0}; }, ERun::Both});
    // What a geometry stage may write: zero from the vertex stage, and the value as it arrives.
    for (const auto& [name, value] :
         {std::pair{"UVFromGS", Values{0.25, -0.5, 0.75}}, std::pair{"UVFromGS1", Values{0.25, -0.5, 0.75}},
          std::pair{"ColorFromGS", Values{0.25, -0.5, 0.75, 2}},
          std::pair{"ColorFromGS1", Values{0.25, -0.5, 0.75, 2}}}) {
        add({name, true, {{}}, [](const Args&) { return Result{0, 0, 0, 0}; }, ERun::Both});
        add({name, false, {{value}}, [](const Args& a) {
                 // The values have three or four components; with three, the fourth is expected to
                 // be padded with 0.
                 return Result{a[0][0], a[0][1], a[0][2], a[0].size() > 3 ? a[0][3] : 0};
             }});
    }
    add({"U0", true, {{{0.25, 0.75}}}, [](const Args& a) { return Result{a[0][0], a[0][1], 0, 0}; }});
    add({"C_4F", true, {{{1, 0, 0, 1}, {1}}}, [](const Args&) { return Result{1, 0, 0, 1}; }});
    // A packed colour is read with red and blue exchanged under Direct3D 10.
    const std::vector<Args> packed = {{{1, 0.5, 0, 1}, {1}}, {{1, 0.5, 0, 1}, {0}}};
    add({"C_DW", true, packed, [](const Args&) { return Result{1, 0.5, 0, 1}; }});
    // With the flag set HLSL must give (0, 0.5, 1, 1) for the stored (1, 0.5, 0, 1), with green
    // and alpha in place. The GLSL case above expects the stored order for both flags.
    add({"C_DW", true, packed,
         [](const Args& a) {
             return a[1][0] ? Result{0, 0.5, 1, 1} : Result{1, 0.5, 0, 1};
         },
         ERun::HLSL});

    // The default tangent frame: (0, 0, +-1) give the frames that the others continue.
    const std::vector<Args> normals = {{{}, {0, 0, 1}}, {{}, {0, 0, -1}}};
    // The formula looks at the sign of z alone, so it holds only for these two normals. Other
    // directions are covered by TheDefaultTangentFrameIsOrthonormal, which tests properties
    // instead of values.
    add({"tangentBitangent", false, normals,
         [](const Args& a) {
             return a[1][2] > 0 ? Result{0, 1, 0, 0} : Result{0, -1, 0, 0};
         },
         ERun::Both, "Tw"});
    add({"tangentBitangent", false, normals,
         [](const Args& a) {
             return a[1][2] > 0 ? Result{1, 0, 0, 0} : Result{-1, 0, 0, 0};
         },
         ERun::GLSL, "Bw"});

    // The texture family's arithmetic.
    add({"glossBlinnPhongToPhongExponent", false, {{{1}}, {{0.5}}, {{0}}}, [](const Args& a) {
             return R1(2250 * a[0][0]);
         }});
    // The fifth power falls quickly: a gloss of 1 gives 3200, one of 0.5 only 3200 / 32 = 100.
    add({"glossWardToPhongExponent", false, {{{1}}, {{0.5}}, {{0.8}}}, [](const Args& a) {
             return R1(3200 * std::pow(a[0][0], 5));
         }});
    // A factor of 0 gives the glossy colour and 1 the radiance colour.
    const auto blend = [](double s, const Values& glossy, const Values& radiance) {
        return R3(Add(Xyz(glossy), Scale(Sub(Xyz(radiance), Xyz(glossy)), s)));
    };
    add({"blendGlossyRadianceEnv",
         false,
         {{{1}, {512}, {0.2, 0.4, 0.6}, {1, 0.5, 0}},
          {{512}, {512}, {0.2, 0.4, 0.6}, {1, 0.5, 0}},
          {{1024}, {512}, {0.2, 0.4, 0.6}, {1, 0.5, 0}},
          {{2048}, {512}, {0.2, 0.4, 0.6}, {1, 0.5, 0}},
          {{5000}, {512}, {0.2, 0.4, 0.6}, {1, 0.5, 0}},
          {{100}, {64}, {0.2, 0.4, 0.6}, {1, 0.5, 0}}},
         [&](const Args& a) {
             // The blend runs over two doublings of the exponent above the limit. With a limit of
             // 512, or 2 to the power 9, an exponent of 1024 gives 0.5 * (10 - 9) = 0.5 and 2048
             // gives 1. 5000 is clamped to 1, and exponents up to the limit stay fully glossy.
             const double t = std::log2(a[0][0]), m = std::log2(a[1][0]);
             return blend(t <= m ? 0 : std::clamp(0.5 * (t - m), 0.0, 1.0), a[2], a[3]);
         }});
    // Here the factor is linear in the exponent: 1024 / 2048 = 0.5. The rows with -3 and 4096 lie
    // outside the range on each side and test the clamping.
    add({"blendSingleGlossyRadianceEnv",
         false,
         {{{-3}, {0.2, 0.4, 0.6}, {1, 0.5, 0}},
          {{1024}, {0.2, 0.4, 0.6}, {1, 0.5, 0}},
          {{4096}, {0.2, 0.4, 0.6}, {1, 0.5, 0}}},
         [&](const Args& a) { return blend(std::clamp(a[0][0] / 2048, 0.0, 1.0), a[1], a[2]); }});
    add({"rainbow",
         false,
         {{{0.5}, {0.25, 0.5, 0.75, 4}}, {{0}, {0.25, 0.5, 0.75, 4}}, {{0.3}, {0.1, 0.3, 0.9, 2}}},
         [](const Args& a) {
             Result r{};
             for (int i = 0; i < 3; ++i) {
                 // Each channel is a parabola around its own centre, with the fourth value as its
                 // steepness. At 0.5, with steepness 4, the centre 0.25 gives 1 - 1 = 0, the
                 // centre 0.5 gives 1 and the centre 0.75 gives 0 again. Further out the value
                 // would be negative, hence the clamp.
                 const double x = a[1][3] * (a[0][0] - a[1][i]);
                 r[i] = Sat(1 - x * x);
             }
             return r;
         }});
    // Maps [0, 1] to [-1, 1] and drops the fourth component; vec2Tex below goes the other way and
    // sets it to 1. (0.5, 0.5, 1) becomes (0, 0, 1).
    add({"tex2Vec", false, {{{0.5, 0.5, 1, 0.3}}, {{0, 0.25, 0.9, 1}}}, [](const Args& a) {
             return R3(Sub(Scale(Xyz(a[0]), 2), {1, 1, 1}));
         }});
    add({"vec2Tex", false, {{{0, 0, 1}}, {{-1, 0.5, 0.2}}}, [](const Args& a) {
             const V3 v = Scale(Add(Xyz(a[0]), {1, 1, 1}), 0.5);
             return Result{v[0], v[1], v[2], 1};
         }});
    // The factor is not clamped: 1.5 goes past the first normal, from (0, 1, 0) towards (1, 0, 0)
    // to (1.5, -0.5, 0), before normalising. At 0 the result is the second normal, whose length of
    // 2 must be removed.
    add({"scaleNormalContribution",
         false,
         {{{0}, {0.6, 0.8, 0}, {0, 0, 2}}, {{1}, {0.6, 0.8, 0}, {0, 0, 2}}, {{1.5}, {1, 0, 0}, {0, 1, 0}}},
         [](const Args& a) {
             return R3(Normalize(Add(Xyz(a[2]), Scale(Sub(Xyz(a[1]), Xyz(a[2])), a[0][0]))));
         }});

    // The blends' tint: an overlay, blended halfway, then halfway towards its product with the tint.
    add({"mixColorWithTint",
         false,
         {{{0.25, 0.5, 1}, {1, 1, 1}}, {{0.1, 0.7, 0.4}, {0.5, 0.2, 0.9}}},
         [](const Args& a) {
             Result r{};
             for (int i = 0; i < 3; ++i) {
                 const double x = a[0][i], t = a[1][i];
                 // Both branches give t at x = 0.5, so the curve has no step there. For x = 0.1
                 // and t = 0.5 the overlay is 0.1, the half-way blend stays at 0.1, and moving
                 // halfway towards 0.1 * 0.5 = 0.05 gives 0.075.
                 const double overlay = x < 0.5 ? 2 * x * t : 1 - 2 * (1 - x) * (1 - t);
                 const double half = x + (overlay - x) * 0.5;
                 r[i] = half + (t * half - half) * 0.5;
             }
             return r;
         }});
    // Order-independent transparency. GLSL depth runs -1..1: z = -1 is the near plane, 1 the far one.
    const std::vector<Args> colors = {{{0.2, 0.4, 0.6, 0.5}}, {{1, 0.5, 0.25, 0}}, {{0.8, 0.1, 0.3, 1}}};
    add({"weightedAverage", false, colors, [](const Args& a) {
             return Result{a[0][0] * a[0][3], a[0][1] * a[0][3], a[0][2] * a[0][3], a[0][3]};
         }});
    add({"weightedAverageDepthComplexity", false, {{}}, [](const Args&) { return Result{1, 1, 1, 1}; }});
    // The colour is multiplied by its alpha and the fourth component holds what still shines
    // through: (0.2, 0.4, 0.6, 0.25) gives (0.05, 0.1, 0.15, 0.75). The form for layered effects
    // below passes the same colour on unchanged.
    add({"depthPeelingInit", false, {{{0.2, 0.4, 0.6, 0.25}, {0, 0, 0.3, 1}}}, [](const Args& a) {
             const double alpha = a[0][3];
             return Result{a[0][0] * alpha, a[0][1] * alpha, a[0][2] * alpha, 1 - alpha};
         }});
    add({"depthPeelingInitSupportLayeredEffect",
         false,
         {{{0.2, 0.4, 0.6, 0.25}, {0, 0, 0.3, 1}}},
         [](const Args& a) {
             return Result{a[0][0], a[0][1], a[0][2], a[0][3]};
         }});
    add({"getDepth", false, {{{0.1, 0.2, 0.3, 1}}, {{0, 0, -0.7, 1}}}, [](const Args& a) {
             return Result{a[0][2], a[0][2], a[0][2], a[0][2]};
         }});
    const auto weight = [](double scale, double floor) {
        return [=](const Args& a) {
            // Turns the depth round, so that z = -1 gives 1 and z = 1 gives 0. For z = 0.2 it is
            // 0.4, whose sixth power is 0.004096; with the scale 3000 that is 12.288, and an alpha
            // of 0.75 makes 9.216. The clamp applies before the alpha, so an alpha of 0 gives 0
            // even though the floor is above 0.
            const double d = 0.5 - a[1][2] / 2;
            return R1(a[0][3] * std::clamp(scale * std::pow(d, 6), floor, scale));
        };
    };
    const std::vector<Args> weighted = {{{0.2, 0.4, 0.6, 0.5}, {0, 0, -1, 1}},
                                        {{0.2, 0.4, 0.6, 0.5}, {0, 0, 1, 1}},
                                        {{0.2, 0.4, 0.6, 0.75}, {0, 0, 0.2, 1}},
                                        {{0.2, 0.4, 0.6, 0}, {0, 0, -0.5, 1}}};
    // At the far plane the weight is its floor, which only a relative comparison tells from another.
    add({"weightedProductWeight32Bit", false, weighted, weight(1e20, 1e-19), ERun::GLSL, nullptr, 3, true});
    add({"weightedProductWeight16Bit", false, weighted, weight(3000, 1e-2), ERun::GLSL, nullptr, 3, true});
    // The colour is multiplied by alpha and by the weight, 0.2 * 0.5 * 3 = 0.3 for red, while the
    // alpha itself goes through unweighted. Texture B takes the weighted alpha in its first
    // component.
    add({"weightedProductTextureA",
         false,
         {{{0.2, 0.4, 0.6, 0.5}, {3}}, {{1, 1, 1, 0}, {2}}},
         [](const Args& a) {
             const double s = a[0][3] * a[1][0];
             return Result{a[0][0] * s, a[0][1] * s, a[0][2] * s, a[0][3]};
         }});
    add({"weightedProductTextureB", false, {{{0.2, 0.4, 0.6, 0.5}, {3}}}, [](const Args& a) {
             return Result{a[0][3] * a[1][0], 1, 1, 1};
         }});
    // The pixel half divides by w and sets w to 1: (2, -4, 1, 2) becomes (1, -2, 0.5, 1). The
    // vertex half below must leave that division undone.
    add({"PosC", false, {{{2, -4, 1, 2}}, {{0.5, 0.25, -0.75, 0.5}}}, [](const Args& a) {
             return Result{a[0][0] / a[0][3], a[0][1] / a[0][3], a[0][2] / a[0][3], 1};
         }});
    add({"PosC",
         true,
         {{{1, 2, 3}, kClip}},
         [](const Args& a) {
             const auto p = Transform(Xyz(a[0]), 1, a[1]);
             return Result{p[0], p[1], p[2], p[3]};
         },
         ERun::Both});
    // The outputs of global illumination: a normal is packed by adding the sign of its z to x and y; the
    // coefficients keep the diffuse colour and the specular red while the specular colour is grey, and
    // otherwise the specular colour and the diffuse red plus 2, or the diffuse colour and the specular
    // colour's negated share of it.
    const auto packGI = [](const Values& n) {
        // A z of exactly 0 counts as negative: (0, 1, 0) is packed as (-1, 0, 0), while (0.6, 0,
        // 0.8) becomes (1.6, 1, 0.8).
        const double s = n[2] > 0 ? 1 : -1;
        return V3{n[0] + s, n[1] + s, n[2]};
    };
    const auto grey = [](const V3& c) {
        // The factor is 0.33 and not a third, so even equal channels differ a little from the
        // mean: 0.5 has the mean 0.495, which is within 2 / 255, about 0.0078. (0.2, 0.2, 0.21)
        // has the mean 0.2013; its blue is 0.0087 away, so it does not count as grey.
        const double mean = 0.33 * (c[0] + c[1] + c[2]);
        return std::abs(c[0] - mean) < 2.0 / 255 && std::abs(c[1] - mean) < 2.0 / 255 &&
               std::abs(c[2] - mean) < 2.0 / 255;
    };
    add({"GIDiffuseCoef",
         false,
         {{{0.5, 0.5, 0.5}, {0.2, 0.2, 0.2}},
          {{0.4, 0.4, 0.4}, {0.9, 0.1, 0.3}},
          {{0.8, 0.2, 0.1}, {0.1, 0.6, 0.3}},
          {{0.8, 0.2, 0.1}, {0.3, 0.3, 0.3}},
          {{0.8, 0.2, 0.1}, {0.2, 0.2, 0.21}}},
         [grey](const Args& a) {
             const V3 d = Xyz(a[0]), s = Xyz(a[1]);
             // The fourth component shows which form was stored. Row 2 has a grey diffuse colour
             // only and gives (0.9, 0.1, 0.3, 2.4), with the 2 added. A grey specular colour gives
             // its red, 0.3 in row 4. With neither grey it is negative: row 3 gives -0.23 / 0.691,
             // about -0.333. The 0.001 keeps the division defined for a black diffuse colour.
             if (!grey(s) && grey(d)) {
                 return Result{s[0], s[1], s[2], d[0] + 2};
             }
             return Result{d[0], d[1], d[2], grey(s) ? s[0] : -Dot(d, s) / (Dot(d, d) + 0.001)};
         },
         ERun::HLSL});
    add({"GINormalDepth",
         false,
         {{{0.6, 0, 0.8}, {0, -0.6, -0.8}, {1, 2, 3}, kClip},
          {{0, 1, 0}, {0.8, 0.6, 0}, {-0.5, 0.25, 4}, kWorld}},
         [packGI](const Args& a) {
             const V3 s = packGI(a[0]), t = packGI(a[1]);
             const auto p = Transform(Xyz(a[2]), 1, a[3]);
             // Two normals and a depth share one pixel: x and y of the first packed normal, x of
             // the second, and the depth turned round after the perspective division. For (1, 2,
             // 3) under kClip that is 1 - 2.903 / 3, about 0.032.
             return Result{s[0], s[1], t[0], 1 - p[2] / p[3]};
         },
         ERun::HLSL});
    add({"GIDiffuseResult",
         false,
         {{{0.1, 0.2, 0.3}, {0.6, 0, 0.8}}, {{0.4, 0.5, 0.6}, {0, 0.6, -0.8}}},
         [packGI](const Args& a) {
             return Result{a[0][0], a[0][1], a[0][2], packGI(a[1])[1]};
         },
         ERun::HLSL});
    add({"GIDiffuseColor",
         false,
         {{{0.6, 0, 0.8}}, {{0, 0.6, -0.8}}},
         [packGI](const Args& a) {
             return Result{0, 0, 0, packGI(a[0])[1]};
         },
         ERun::HLSL});
    add({"GIAmbientSpecularResult",
         false,
         {{{0.1, 0.2, 0.3}, {0.5, 0.25, 0.125}}},
         [](const Args& a) {
             return Result{a[0][0] + a[1][0], a[0][1] + a[1][1], a[0][2] + a[1][2], 1};
         },
         ERun::HLSL});
    add({"Tm",
         false,
         {{{0, 3, 4}}, {{-2, 0, 0}}},
         [](const Args& a) { return R3(Normalize(Xyz(a[0]))); },
         ERun::Both});
    return cases;
}

// ---- the shader side ----------------------------------------------------------------------------------

std::string Literal(EType valueType, const Values& values, bool hlsl) {
    const std::string type = TypeName(valueType, nullptr, hlsl);
    switch (valueType) {
        case EType::Bool: return values[0] ? "true" : "false";
        case EType::Int: return std::to_string(static_cast<int>(values[0]));
        // The suffix makes the literal unsigned, as the argument's type is.
        case EType::Uint: return std::to_string(static_cast<unsigned>(values[0])) + "u";
        case EType::Float: return Number(values[0]);
        case EType::Int2:
            return type + "(" + std::to_string(static_cast<int>(values[0])) + ", " +
                   std::to_string(static_cast<int>(values[1])) + ")";
        // Vectors and matrices are written as a constructor call with every value. Sixteen values
        // fill an HLSL matrix by rows and a GLSL one by columns, so one list serves a row vector
        // in the first language and a column vector in the second.
        default: {
            std::string out = type + "(";
            for (std::size_t i = 0; i < values.size(); ++i) {
                out += (i ? ", " : "") + Number(values[i]);
            }
            return out + ")";
        }
    }
}

/// The value that each row computes, as a float4 of the row's pixel.
std::vector<std::string> RowValues(const Case& c, const FragmentText& text, bool hlsl) {
    std::vector<std::string> values;
    for (const Args& row : c.rows) {
        std::vector<std::string> arguments;
        // The pixel half of an interpolant has one argument, the interpolated value itself, so its
        // type is the result's and only the row's first value is used.
        if (text.takesInterpolatedValue) {
            arguments.push_back(Literal(text.resultType, row[0], hlsl));
        } else {
            // Values are matched to arguments by order, not by name. A row needs at least as many
            // non-empty values as the text has arguments; nothing here checks that. Values left
            // over at the end are ignored by the shader, though the formula may still read them.
            std::size_t next = 0;
            for (const InParameter* input : text.arguments) {
                // The inputs that are no arguments have an empty row of values.
                while (next < row.size() && row[next].empty()) {
                    ++next;
                }
                arguments.push_back(Literal(input->Type(), row[next++], hlsl));
            }
        }
        const std::string call = CallOf(text, arguments);
        const std::string member = c.member ? "(" + call + ")." + c.member : std::string();
        // A member of three components is padded with 0.0, matching the fourth component that R3
        // gives; one of four is taken as it is. Without a member the whole result is converted.
        values.push_back(!c.member ? AsFloat4(call, text.resultType, text.resultStruct, hlsl)
                         : c.memberComponents == 4
                             ? member
                             : std::string(hlsl ? "float4(" : "vec4(") + member + ", 0.0)");
    }
    return values;
}

/// The member that each control point of a patch carries for the fragment: its requirement-only value.
const InParameter* ControlPointMember(const ShadeFragment& fragment) {
    // The first input that is flagged as a requirement only and is no array wins. Null is returned
    // if there is none, so the caller may use the result only for arguments that are arrays of
    // structs.
    for (int i = 0; i < fragment.InputCount(); ++i) {
        const InParameter* input = fragment.Input(i);
        if (input->TestFlag(AParameter::FlagRequirementOnly) && input->ArraySize() == 0) {
            return input;
        }
    }
    return nullptr;
}

/// HLSL writes no array as an expression, so a row whose arguments hold one (a patch's control points, a
/// bounding box) becomes a function that fills locals and calls; its value is the call of that function.
std::string ArrayRowFunctions(const Case& c, const FragmentText& text, const ShadeFragment& fragment,
                              std::vector<std::string>& values) {
    const InParameter* member = ControlPointMember(fragment);
    std::string functions;
    for (std::size_t r = 0; r < c.rows.size(); ++r) {
        const Args& row = c.rows[r];
        std::string body;
        std::vector<std::string> names;
        std::size_t next = 0;
        for (const InParameter* input : text.arguments) {
            while (next < row.size() && row[next].empty()) {
                ++next;
            }
            const Values& v = row[next++];
            const std::string name = "a" + std::to_string(names.size());
            // A size of 0 means that the input is no array; it is then declared with its literal
            // as the initial value and the loop over the elements below does not run.
            const int size = input->ArraySize();
            const bool points = input->Type() == EType::Struct;
            const char* structName = input->StructName() ? input->StructName()->Text() : nullptr;
            body += "    " + TypeName(input->Type(), structName, true) + " " + name +
                    (size ? "[" + std::to_string(size) + "];\n"
                          : " = " + Literal(input->Type(), v, true) + ";\n");
            for (int k = 0; k < size; ++k) {
                // The flat list is shared out evenly, so its length must be a multiple of the
                // size: nine values in an array of three make three elements of three values.
                const std::size_t width = v.size() / size;
                const Values element(v.begin() + k * width, v.begin() + (k + 1) * width);
                // For control points only the one member that the fragment requires is set, so the
                // literal takes that member's type; for a plain array the element itself is
                // assigned.
                body += "    " + name + "[" + std::to_string(k) + "]" +
                        (points ? "." + ToUtf8(member->Name()->View()) : std::string()) + " = " +
                        Literal(points ? member->Type() : input->Type(), element, true) + ";\n";
            }
            names.push_back(name);
        }
        // The row number keeps the names distinct, since the functions of all rows end up in one
        // shader. The result is converted as a whole: the case's member is not consulted for rows
        // with arrays.
        const std::string function = "SweepRow" + std::to_string(r);
        functions += "float4 " + function + "() {\n" + body + "    return " +
                     AsFloat4(CallOf(text, names), text.resultType, text.resultStruct, true) + ";\n}\n";
        values.push_back(function + "()");
    }
    return functions;
}

// Writes a chain of if and else if, one branch per row, so a pixel evaluates its own row alone. A
// discard in one branch therefore leaves the other rows' pixels untouched.
std::string RowSelection(const std::vector<std::string>& values, const std::string& row,
                         const std::string& out) {
    std::string text;
    for (std::size_t i = 0; i < values.size(); ++i) {
        text += std::string(i ? "    else if (" : "    if (") + row + " == " + std::to_string(i) +
                ") {\n        " + out + " = " + values[i] + ";\n    }\n";
    }
    return text;
}

/// The HLSL pixel stage as glslang compiles it and spirv-cross writes it back in GLSL, made a pixel stage
/// of the device's effects.
std::string ThroughSpirv(const std::string& hlsl) {
    // The process number keeps tests that run at the same time from overwriting each other's
    // files.
    const std::string stem = testing::TempDir() + "vyr-evaluation-" + std::to_string(getpid());
    // The stream is a temporary that is closed at the end of this statement, so the text is on
    // disk before the command below reads it.
    std::ofstream(stem + ".hlsl") << hlsl;
    std::string output;
    // The two tools are joined by &&, so spirv-cross runs only on a module that glslang has just
    // written. PS_Rows is the entry point that Pixels gives the shader; the names must agree.
    const bool ok = RunCommand("glslangValidator -D -V --amb --aml -S frag -e PS_Rows '" + stem +
                                   ".hlsl' -o '" + stem + ".spv' >/dev/null && spirv-cross '" + stem +
                                   ".spv' --version 450 --output '" + stem + ".frag'",
                               output);
    EXPECT_TRUE(ok) << output << hlsl;
    std::ifstream in(stem + ".frag");
    std::string glsl((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // After a failure the files stay in the temporary directory, and the message above carries the
    // tools' output and the HLSL text.
    if (ok) {
        for (const char* ending : {".hlsl", ".spv", ".frag"}) {
            std::remove((stem + ending).c_str());
        }
    }
    // The effect declares the version and the output.
    glsl = std::regex_replace(glsl, std::regex("#version[^\n]*\n"), "");
    glsl = std::regex_replace(glsl, std::regex("layout\\(location = 0\\) out vec4 [A-Za-z_0-9]+;\n"), "");
    // The converted shader assigns its result to a variable with this prefix, whose declaration
    // has just been removed. The effect's own output takes its place.
    glsl = std::regex_replace(glsl, std::regex("_entryPointOutput[A-Za-z_0-9]*"), "ColorOut");
    return glsl;
}

// Draws the rows of a case and compares the picture with the formula. Pixels asks TextOf for the
// fragment's text, writes a shader with one call per row and hands it to Draw; Check then reads
// one pixel per row. HLSL takes the way through ThroughSpirv first, so both languages end up on
// the same device.
class FragmentRows : public PictureTest {
protected:
    // The background is the discard mark, so a pixel that the shader throws away reads back as
    // kDiscard.
    FragmentRows() { mBackground = Color(kDiscarded, kDiscarded, kDiscarded, kDiscarded); }

    Image Draw(const std::string& effect, int rows) {
        const AutoPtr<EffectInstance> instance = MakeInstance(effect);
        // One pixel per row in 32-bit floats, which hold negative values and values above 1
        // without clamping or rounding to a few levels.
        const AutoPtr<ATarget> target = MakeTarget(EFORMAT_R32G32B32A32_FLOAT, 1, rows, 1);
        // The qualified name is needed because this class's own Draw hides the base class's.
        RenderInto({target}, nullptr, [&] { PictureTest::Draw(MakeQuad(), instance); });
        return ReadBack(target);
    }

    /// One pixel per row, from the GLSL 3.0 text or the HLSL text of that version.
    Image Pixels(const Case& c, bool hlsl, float hlslVersion = 10.0f) {
        const AutoPtr<ShadeFragment> fragment =
            ObjModel::Factory().CreateAs<ShadeFragment>(Intern(ToWide(c.fragment)));
        EXPECT_TRUE(fragment) << c.fragment;
        if (!fragment) {
            return {};
        }
        // Owns the texts: TextOf returns a reference into this vector, so it has to live as long
        // as text is used.
        std::vector<FragmentText> texts;
        const FragmentText& text =
            TextOf(c, *fragment, hlsl ? "HLSL" : "GLSL", hlsl ? hlslVersion : 3.0f, texts);
        // A single array among the arguments sends all rows through ArrayRowFunctions. That
        // function writes HLSL only, so a case with array arguments cannot run as GLSL.
        const bool arrays = std::ranges::any_of(
            text.arguments, [](const InParameter* input) { return input->ArraySize() > 0; });
        std::vector<std::string> values;
        const std::string rowFunctions =
            arrays ? ArrayRowFunctions(c, text, *fragment, values) : std::string();
        if (!arrays) {
            values = RowValues(c, text, hlsl);
        }
        if (!hlsl) {
            // Pixel centres lie at half-integers, so the coordinate 2.5 is cut to row 2.
            const std::string pixel = text.functions + "void main() {\n    int row = int(gl_FragCoord.x);\n" +
                                      RowSelection(values, "row", "ColorOut") + "}\n";
            return Draw(PixelProbeEffect(pixel), std::ssize(c.rows));
        }
        // A fragment can leave a pixel in two ways that look alike here: the starting colour
        // equals the background, so a row that matches no branch gives the mark as well. The row
        // functions follow the fragment's functions because they call them.
        const std::string pixel = text.functions + rowFunctions +
                                  "float4 PS_Rows(float4 position : SV_Position) : SV_Target {\n"
                                  "    int row = int(position.x);\n"
                                  "    float4 color = float4(-5.0, -5.0, -5.0, -5.0);\n" +
                                  RowSelection(values, "row", "color") + "    return color;\n}\n";
        return Draw(PixelProbeEffect(ThroughSpirv(pixel)), std::ssize(c.rows));
    }

    void Check(const Case& c, const Image& pixels, const char* language) {
        for (std::size_t row = 0; row < c.rows.size(); ++row) {
            const Result expected = c.formula(c.rows[row]);
            const Color& got = pixels.At(static_cast<int>(row), 0);
            for (int i = 0; i < 4; ++i) {
                // The tolerance is 2e-6 up to a magnitude of 1 and grows with larger values: 1500
                // may be off by 0.003. A relative case scales it down as well, so an expected
                // 0.005 allows 1e-8, and an expected 0 must be met exactly.
                const double scale =
                    c.relative ? std::abs(expected[i]) : std::max(1.0, std::abs(expected[i]));
                EXPECT_NEAR(got[i], expected[i], 2e-6 * scale)
                    << c.fragment << (c.vertexText ? " (vertex text)" : "") << " in " << language << ", row "
                    << row << ", component " << i;
            }
        }
    }

    /// Whether the fragment's Direct3D 9 text for the case is one of its own, rather than the HLSL 10.0 one.
    bool HasOwnHLSL9Text(const Case& c) {
        const AutoPtr<ShadeFragment> fragment =
            ObjModel::Factory().CreateAs<ShadeFragment>(Intern(ToWide(c.fragment)));
        // Asked before TextOf, which reports a test failure when there is no implementation; here
        // its absence is an ordinary answer.
        if (!fragment || !fragment->Implementation(Intern(L"VyrRenderer"), Intern(L"HLSL"), 9.0f, 0.0f)) {
            return false;
        }
        std::vector<FragmentText> nine, ten;
        // Finding an implementation for 9.0 is not enough to justify a second run. Only a
        // difference in the text itself counts, as an equal one would repeat the 10.0 picture.
        const std::string own = TextOf(c, *fragment, "HLSL", 9.0f, nine).functions;
        return own != TextOf(c, *fragment, "HLSL", 10.0f, ten).functions;
    }

    // Chooses the text that a case runs and leaves all of the fragment's texts in the caller's
    // vector, which must outlive the returned reference.
    const FragmentText& TextOf(const Case& c, const ShadeFragment& fragment, const char* language,
                               float version, std::vector<FragmentText>& texts) {
        const auto* form = dynamic_cast<SourceImplementation*>(
            fragment.Implementation(Intern(L"VyrRenderer"), Intern(ToWide(language)), version, 0.0f));
        EXPECT_TRUE(form) << c.fragment << " has no " << language;
        texts = TextsOf(fragment, *form);
        const bool interpolant = fragment.FragmentType() == EFragmentType::Interpolant;
        for (const FragmentText& text : texts) {
            // An interpolant has a text for each stage, and the one for the vertex stage has a
            // function name that begins with i. For other fragments vertexText is ignored and the
            // first text is taken.
            if (!interpolant || (text.function[0] == 'i') == c.vertexText) {
                return text;
            }
        }
        ADD_FAILURE() << c.fragment << " has no such text";
        return texts.front();
    }
};

TEST_F(FragmentRows, MatchTheirFormulas) {
    Utilities::ShadeFragment::InitializeBlendFragments();
    for (const Case& c : Cases()) {
        // A case marked Both is held to one formula in both languages. Where the languages differ,
        // as with faceForward or alphaTest, Cases() holds a separate case for each.
        if (c.run != ERun::HLSL) {
            Check(c, Pixels(c, false), "GLSL 3.0");
        }
        if (c.run != ERun::GLSL) {
            Check(c, Pixels(c, true), "HLSL 10.0");
            // Direct3D 9 passes the colour through untested, and reads a packed colour unswapped.
            const bool otherFormula = std::string_view(c.fragment) == "alphaTest" ||
                                      (std::string_view(c.fragment) == "C_DW" && c.vertexText);
            // These two are left out because their formulas describe the 10.0 text; the others
            // must give the same result under 9.0.
            if (!otherFormula && HasOwnHLSL9Text(c)) {
                Check(c, Pixels(c, true, 9.0f), "HLSL 9.0");
            }
        }
    }
}

// The GLSL clip forms write the clip distances in the vertex stage, which no pixel stage can: each row's call
// runs in a vertex stage that first fills the declared distances with a mark, then hands the position and
// the distances to the pixel stage as three pixels.
TEST_F(FragmentRows, TheGLSLClipFormsWriteTheirDistances) {
    constexpr double kMark = -7;
    const Values planes0 = {1, 0, 0, -1, 0, 1, 0, 0, 0, 0, -1, 2, 0, 0, 0, 0};
    const Values planes4 = {0.5, 0.5, 0, 0, 0, 0, 0, 0, -1, 0, 1, 0.25, 0, 2, 0, -3};
    struct ClipCase {
        const char* fragment;
        int written; ///< The distances that a count above 0 writes.
        std::vector<Args> rows;
    };
    // A depth priority of 0.25 lowers z by half of w; a count of 0 writes no distance.
    const ClipCase cases[] = {{"PcClipGLSL",
                               6,
                               {{{1, 2, 3}, kClip, kWorld, planes0, planes4, {2}},
                                {{-0.5, 0.25, 4}, kClip, kSkew, planes0, planes4, {0}}}},
                              {"PcPriorityClipGLSL",
                               8,
                               {{{1, 2, 3}, {0.25}, kClip, kWorld, planes0, planes4, {3}},
                                {{-0.5, 0.25, 4}, {0}, kWorld, kSkew, planes0, planes4, {8}},
                                {{1, 2, 3}, {0.25}, kClip, kSkew, planes0, planes4, {0}}}}};
    for (const ClipCase& c : cases) {
        const AutoPtr<ShadeFragment> fragment =
            ObjModel::Factory().CreateAs<ShadeFragment>(Intern(ToWide(c.fragment)));
        ASSERT_TRUE(fragment) << c.fragment;
        std::vector<FragmentText> texts;
        // The case exists only to choose the vertex text, so its formula is null and never called.
        // It is a temporary, but the returned reference points into texts and stays valid.
        const FragmentText& text =
            TextOf({c.fragment, true, c.rows, nullptr}, *fragment, "GLSL", 3.0f, texts);
        const bool priority = std::string_view(c.fragment) == "PcPriorityClipGLSL";
        std::string varyings, body, selection;
        for (std::size_t r = 0; r < c.rows.size(); ++r) {
            const Args& row = c.rows[r];
            std::vector<std::string> arguments;
            for (std::size_t i = 0; i < text.arguments.size(); ++i) {
                // Values and arguments are paired by index here, with no skipping of empty lists,
                // so each row must list its values exactly in the text's order.
                arguments.push_back(Literal(text.arguments[i]->Type(), row[i], false));
            }
            const std::string at = std::to_string(3 * r);
            for (int i = 0; i < c.written; ++i) {
                // Repeated before each row's call, because all the calls write the same built-in
                // array. Without it a row with a count of 0 would show the distances of the row
                // before.
                body += "    gl_ClipDistance[" + std::to_string(i) + "] = " + Number(kMark) + ";\n";
            }
            // Distances from written upwards are never indexed in the shader; the mark stands in
            // for them. PcClipGLSL writes 6, so the last two components of its third pixel are
            // constants.
            const auto distance = [&](int i) {
                return i < c.written ? "gl_ClipDistance[" + std::to_string(i) + "]" : Number(kMark);
            };
            for (int k = 0; k < 3; ++k) {
                varyings += "vec4 row" + std::to_string(3 * r + k) + "; ";
            }
            body += "    row" + at + " = " + CallOf(text, arguments) + ";\n";
            // The second pixel takes the distances 0 to 3 and the third 4 to 7. They are copied
            // right after the call, before the next row overwrites them.
            for (int k = 1; k < 3; ++k) {
                body += "    row" + std::to_string(3 * r + k) + " = vec4(" + distance(4 * k - 4) + ", " +
                        distance(4 * k - 3) + ", " + distance(4 * k - 2) + ", " + distance(4 * k - 1) +
                        ");\n";
            }
        }
        // What is left written keeps the quad.
        for (int i = 0; i < c.written; ++i) {
            body += "    gl_ClipDistance[" + std::to_string(i) + "] = 1.0;\n";
        }
        // Nothing in these values depends on the vertex, so each corner of the quad hands over the
        // same numbers and interpolation gives them back at any pixel.
        for (std::size_t k = 0; k < 3 * c.rows.size(); ++k) {
            selection += std::string(k ? "    else if" : "    if") + " (row == " + std::to_string(k) +
                         ") { ColorOut = row" + std::to_string(k) + "; }\n";
        }
        const std::string effect =
            "attribute vertexInS { vec3 position : POSITION; }\n"
            "attribute varyings { " +
            varyings +
            "}\n"
            "attribute fragOutS { vec4 ColorOut; }\n"
            "GLSLShader VS {\n" +
            text.functions + "void main() {\n" + body +
            "    gl_Position = vec4(position, 1.0);\n}\n}\n"
            "GLSLShader PS {\nvoid main() {\n    int row = int(gl_FragCoord.x);\n" +
            selection +
            "}\n}\n"
            "technique Main { pass P0 {\n"
            "    VertexShader (in vertexInS, out varyings) = VS;\n"
            "    PixelShader (in varyings, out fragOutS) = PS;\n"
            "} }\n";
        const Image pixels = Draw(effect, 3 * static_cast<int>(c.rows.size()));
        for (std::size_t r = 0; r < c.rows.size(); ++r) {
            const Args& a = c.rows[r];
            // The depth priority sits at index 1 when there is one and moves both matrices along
            // by one; the world matrix follows the clip matrix.
            const std::size_t matrix = priority ? 2 : 1;
            auto position = Transform(Xyz(a[0]), 1, a[matrix]);
            if (priority) {
                position[2] -= position[3] * 2.0 * a[1][0];
            }
            const auto pw = Transform(Xyz(a[0]), 1, a[matrix + 1]);
            std::array<double, 8> distances;
            for (int i = 0; i < 8; ++i) {
                const Values& planes = i < 4 ? planes0 : planes4;
                double d = 0;
                for (int j = 0; j < 4; ++j) {
                    d += planes[(i % 4) * 4 + j] * pw[j];
                }
                // The count works as a switch: 2, 3 and 8 all write every distance that the
                // fragment has, and 0 leaves the marks in place. It is the last value of a row in
                // both fragments.
                distances[i] = a.back()[0] > 0 && i < c.written ? d : kMark;
            }
            const double expected[12] = {position[0],  position[1],  position[2],  position[3],
                                         distances[0], distances[1], distances[2], distances[3],
                                         distances[4], distances[5], distances[6], distances[7]};
            for (int i = 0; i < 12; ++i) {
                // Twelve numbers spread over three pixels: for row 1 and i = 6 this is pixel 4,
                // component 2, which holds distance 2.
                const Color& got = pixels.At(static_cast<int>(3 * r + i / 4), 0);
                // The tolerance is ten times that of Check; these values reach the pixel through
                // the interpolator.
                EXPECT_NEAR(got[i % 4], expected[i], 2e-5 * std::max(1.0, std::abs(expected[i])))
                    << c.fragment << ", row " << r << (i < 4 ? ", position " : ", distance ")
                    << (i < 4 ? i : i - 4);
            }
        }
    }
}

// Tests what must hold for a tangent frame at any normal: both vectors have unit length and are
// perpendicular to each other and to the normal. The directions themselves are not checked here;
// MatchTheirFormulas fixes them for the two poles.
TEST_F(FragmentRows, TheDefaultTangentFrameIsOrthonormal) {
    std::vector<Args> rows;
    for (int i = 0; i < 24; ++i) {
        // Around the sphere, the poles and the seam at z = 0 included.
        const double z = i < 2 ? (i ? -1.0 : 1.0) : std::cos(i * 0.37) * (i % 5 == 0 ? 0.0 : 1.0);
        // The radius that puts the point on the unit sphere at height z, 0 at the poles. The lower
        // bound keeps a rounding error from taking the root of a negative number.
        const double r = std::sqrt(std::max(0.0, 1 - z * z)), a = i * 2.1;
        rows.push_back({{}, {r * std::cos(a), r * std::sin(a), z}});
    }
    // A case needs a formula, but only Check calls it, and this test does not use Check.
    const Formula none = [](const Args&) { return Result{}; };
    for (const bool hlsl : {false, true}) {
        // A pixel holds one member, so the tangent and the bitangent take two draws of the same
        // rows; pixel i of both pictures belongs to normal i.
        const Image tangents = Pixels({"tangentBitangent", false, rows, none, ERun::Both, "Tw"}, hlsl);
        const Image bitangents = Pixels({"tangentBitangent", false, rows, none, ERun::Both, "Bw"}, hlsl);
        for (std::size_t row = 0; row < rows.size(); ++row) {
            const Color& t = tangents.At(static_cast<int>(row), 0);
            const Color& b = bitangents.At(static_cast<int>(row), 0);
            const V3 n = Xyz(rows[row][1]), tw = {t[0], t[1], t[2]}, bw = {b[0], b[1], b[2]};
            SCOPED_TRACE(testing::Message() << (hlsl ? "HLSL" : "GLSL") << " row " << row);
            EXPECT_NEAR(Dot(tw, tw), 1.0, 1e-5);
            EXPECT_NEAR(Dot(bw, bw), 1.0, 1e-5);
            EXPECT_NEAR(Dot(tw, bw), 0.0, 1e-5);
            EXPECT_NEAR(Dot(tw, n), 0.0, 1e-5);
            EXPECT_NEAR(Dot(bw, n), 0.0, 1e-5);
        }
    }
}

} // namespace
} // namespace Vyr::Test
