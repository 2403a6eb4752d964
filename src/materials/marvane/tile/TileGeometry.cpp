// The outline of one tile: its orientation, the distance to it, the inside test, the normals of its rounded
// edges, and where its copies lie on the tile lattice.

#include "foundation/NewOrNull.h"
#include "vyr/materials/DistanceField.h"
#include "vyr/materials/TileTexturalizer.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace Vyr::Devices {

namespace {

/// The shoelace sum over the closed outline: negative when it runs counter-clockwise (y up).
double ShoelaceSum(const Point2DList& points) {
    const int n = points.Count();
    double sum = 0;
    for (int i = 0; i < n; ++i) {
        const vec2<float>& a = points[i];
        const vec2<float>& b = points[(i + 1) % n];
        // Each edge adds its x step times the sum of its y values. The unit square (0,0), (1,0),
        // (1,1), (0,1) gives 0 + 0 - 2 + 0 = -2: twice its area, negative for counter-clockwise.
        // The products are formed in double to limit rounding.
        sum += double(b.x - a.x) * double(b.y + a.y);
    }
    return sum;
}

/// A lattice index that fits an int; bounds come from `floor` or `ceil` and may be huge or not finite.
int LatticeIndex(double value) {
    // Half the int range, so the difference of two clamped indices still fits an int. The value
    // must not be NaN, since clamp would pass it on to the cast; ComputeLatticeBounds filters that
    // out beforehand.
    constexpr double kLimit = std::numeric_limits<int>::max() / 2;
    return static_cast<int>(std::clamp(value, -kLimit, kLimit));
}

} // namespace

// Stores every outline counter-clockwise, the order ComputeEdgeNormals needs for its normals to
// point outward. Clockwise input is copied back to front. An outline with no area sums to 0 and is
// reversed as well, which does no harm to its edges.
TileTexturalizer::Tile::Tile(const Point2DList& points, bool randomised) : randomised(randomised) {
    if (IsCounterClockwise(points)) {
        outline = points;
        return;
    }
    outline.SetCapacity(points.Count());
    for (int i = points.Count() - 1; i >= 0; --i) {
        outline.Add(points[i]);
    }
}

bool TileTexturalizer::Tile::IsCounterClockwise(const Point2DList& points) {
    return ShoelaceSum(points) < 0;
}

// Gives the unsigned distance to the nearest edge and that edge's index; the caller finds the sign
// with Contains. An empty outline leaves edge at -1, which callers must test before using it as an
// index.
float TileTexturalizer::Tile::DistanceToBoundary(vec2<float> point, int& edge) const {
    const int n = outline.Count();
    float nearest = 1e11f;
    edge = -1;
    for (int i = 0; i < n; ++i) {
        const vec2<float> p0 = outline[i];
        const vec2<float> p1 = outline[(i + 1) % n];
        const vec2<float> d = point - p0, e = p1 - p0;
        // t is the projection on the edge times the edge's length, so comparing it with 0 and
        // lengthSquared places the point without a division. A zero-length edge gives t = 0 and
        // takes the first branch, so the division below never sees a zero.
        const float t = Dot(d, e), lengthSquared = Dot(e, e);
        float distance;
        if (t <= 0) {
            distance = Length(d);
        } else if (t >= lengthSquared) {
            distance = Length(point - p1);
        } else {
            // Pythagoras: for the edge (0,0) to (4,0) and the point (1,3), 10 - 16/16 = 9 gives 3.
            // Rounding can push the difference just below 0, and the max keeps the root from
            // becoming NaN.
            distance = std::sqrt(std::max(Dot(d, d) - t * t / lengthSquared, 0.0f));
        }
        // The test on edge accepts the first edge whatever its distance. A tie, as at a shared
        // corner, keeps the lower index.
        if (distance < nearest || edge < 0) {
            nearest = distance;
            edge = i;
        }
    }
    return nearest;
}

// Even-odd rule: each edge crossed to the left of the point flips the answer, so the outline's
// direction does not matter.
bool TileTexturalizer::Tile::Contains(vec2<float> point) const {
    const int n = outline.Count();
    bool inside = false;
    for (int i = 0, j = n - 1; i < n; j = i++) {
        const vec2<float> pi = outline[i], pj = outline[j];
        // One end is exclusive and the other inclusive, so a corner where two edges continue
        // upward counts once, not twice. Horizontal edges never pass, which keeps pj.y - pi.y
        // below from being zero.
        if ((pi.y < point.y && point.y <= pj.y) || (pj.y < point.y && point.y <= pi.y)) {
            const float crossing = pi.x + (point.y - pi.y) / (pj.y - pi.y) * (pj.x - pi.x);
            if (point.x > crossing) {
                inside = !inside;
            }
        }
    }
    return inside;
}

// Fills edgeNormals with one normal per edge, tilted from the z axis by the angle.
// CreateNormalTexture calls it before its parallel loop, whose workers then only read the list.
void TileTexturalizer::Tile::ComputeEdgeNormals(float angle) {
    // Only the angle is compared, so code that changes the outline later must also clear
    // edgeNormals.
    if (!edgeNormals.IsEmpty() && angle == normalsAngle) {
        return;
    }
    const int n = outline.Count();
    edgeNormals.Clear();
    edgeNormals.SetCapacity(n);
    const float sine = std::sin(angle), cosine = std::cos(angle);
    for (int i = 0; i < n; ++i) {
        vec2<float> direction = outline[(i + 1) % n] - outline[i];
        // A repeated point gives an edge without direction; it keeps the zero vector instead of
        // dividing by zero, and its normal has only a z part.
        if (const float lengthSquared = LengthSquared(direction); lengthSquared != 0) {
            direction = direction * (1.0f / std::sqrt(lengthSquared));
        }
        // The direction turned clockwise, which is outward on a counter-clockwise outline: the
        // bottom edge (1, 0) gives (0, -sine, cosine). An angle of 0 gives the flat normal (0, 0,
        // 1).
        edgeNormals.Add({sine * direction.y, -sine * direction.x, cosine});
    }
    normalsAngle = angle;
}

void TileTexturalizer::AddTile(const Point2DList& outline, bool randomised) {
    Tile tile(outline, randomised);
    for (int i = 0; i < tile.outline.Count(); ++i) {
        const vec2<float> p = tile.outline[i];
        // The bounds are kept as low x, low y, high x, high y; the texture matrices and the
        // pattern's alignment offset are derived from them.
        tile.bounds[0] = std::min(tile.bounds[0], p.x);
        tile.bounds[1] = std::min(tile.bounds[1], p.y);
        tile.bounds[2] = std::max(tile.bounds[2], p.x);
        tile.bounds[3] = std::max(tile.bounds[3], p.y);
    }
    tiles.Add(tile);
}

void TileTexturalizer::Reset() {
    tiles.Clear();
    offsetU = offsetV = {};
    insetSize = cornerRoundingAngle = cornerRoundingSize = 0;
}

// Writes each outline point as a * offsetU + b * offsetV and returns the range of a and b, widened
// to whole lattice steps, as low a, low b, high a, high b.
std::array<int, 4> TileTexturalizer::ComputeLatticeBounds(const Tile& tile) const {
    const vec2<float> u = offsetU, v = offsetV;
    const float det = u.x * v.y - v.x * u.y;
    // Offset vectors along one line (the default is both zero) repeat the tile nowhere.
    if (det == 0 || !std::isfinite(det) || tile.outline.IsEmpty()) {
        return {0, 0, 0, 0};
    }
    float minA = 2e30f, minB = 2e30f, maxA = -2e30f, maxB = -2e30f;
    for (int i = 0; i < tile.outline.Count(); ++i) {
        const vec2<float> p = tile.outline[i];
        // Cramer's rule for the two lattice coordinates. With u = (2, 0) and v = (0, 2), det is 4
        // and the point (3, 3) gives a = b = 1.5.
        const float a = (v.y * p.x - v.x * p.y) / det;
        const float b = (u.x * p.y - u.y * p.x) / det;
        minA = std::min(minA, a), maxA = std::max(maxA, a);
        minB = std::min(minB, b), maxB = std::max(maxB, b);
    }
    // The low side goes one step further down. A square from (0, 0) to (3, 3) on that lattice
    // spans 0 to 1.5 and yields -1, -1, 2, 2.
    const std::array<double, 4> bounds = {std::floor(minA - 1.0f), std::floor(minB - 1.0f), std::ceil(maxA),
                                          std::ceil(maxB)};
    // Has to come before LatticeIndex, whose cast to int has no defined result for NaN.
    if (!std::ranges::all_of(bounds, [](double b) { return std::isfinite(b); })) {
        return {0, 0, 0, 0};
    }
    return {LatticeIndex(bounds[0]), LatticeIndex(bounds[1]), LatticeIndex(bounds[2]),
            LatticeIndex(bounds[3])};
}

// Turns the outline into one closed contour of straight segments. CreateShapeTexture derives its
// texel size from the distance between same-coloured edges, so the colouring done here also
// affects the texture's resolution.
MSDF::Shape TileTexturalizer::BuildShape(const Tile& tile) {
    MSDF::Shape shape;
    MSDF::Contour& contour = shape.AddContour();
    const int n = tile.outline.Count();
    for (int i = 0; i < n; ++i) {
        // The modulo joins the last point to the first and closes the contour. White is only the
        // starting colour, before ColorEdges runs.
        contour.AddEdge(MSDF::EdgeHolder(MakeUnique<MSDF::LinearSegment>(
            tile.outline[i], tile.outline[(i + 1) % n], MSDF::EdgeColor::WHITE)));
    }
    shape.ComputeWindings();
    MSDF::ColorEdges(shape, 3.0);
    return shape;
}

} // namespace Vyr::Devices
