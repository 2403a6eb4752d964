/*
 * Assigns colour channels to the edges of closed contours so that the edges meeting at a corner
 * differ in colour, and supplies the line geometry and winding signs for the same shapes.
 * ColorEdges drives the colouring: for each contour it finds the corners, then paints everything
 * white, spreads three colours from a lone corner, or gives each run between corners its own
 * colour. One seed passes through all contours and is used up by SwitchColor. ComputeWindings is
 * independent of the colouring.
 */
#include "foundation/NewOrNull.h"
#include "vyr/materials/DistanceField.h"

#include <array>
#include <cmath>
#include <new>

namespace Vyr::Devices::MSDF {

namespace {

// The exact doubles at which edges are cut in thirds.
constexpr double kOneThird = 1.0 / 3.0;
constexpr double kTwoThirds = 2.0 / 3.0;

// Running out of memory yields a null pointer here instead of an exception, so the splitting code
// tests each part before writing its colour.
std::unique_ptr<EdgeSegment> NewSegment(vec2<float> p0, vec2<float> p1, EdgeColor color) {
    return std::unique_ptr<EdgeSegment>(new (std::nothrow) LinearSegment(p0, p1, color));
}

std::vector<int> FindCorners(const Contour& contour, double crossThreshold) {
    std::vector<int> corners;
    if (contour.edges.empty()) {
        return corners;
    }
    // Starting from the end of the last edge makes index i mean the joint between edge i - 1 and
    // edge i, with 0 for the closing joint. The indices come out ascending, which ColorCornerEdges
    // needs.
    vec2<float> previous = contour.edges.back()->DirectionAt(1);
    for (int i = 0; i < int(contour.edges.size()); ++i) {
        const EdgeSegment& edge = *contour.edges[i];
        if (IsCorner(Normalize(previous), Normalize(edge.DirectionAt(0)), crossThreshold)) {
            corners.push_back(i);
        }
        previous = edge.DirectionAt(1);
    }
    return corners;
}

// Spreads the colours over the loop from the corner on: the first colour near its start, white in its
// middle, the third near its end.
void ColorTeardropEdges(Contour& contour, int corner, const std::array<EdgeColor, 3>& colors) {
    const int count = int(contour.edges.size());
    for (int i = 0; i < count; ++i) {
        // Runs from 2.0625 to 4.9375, so k is 2, 3 or 4 and k - 2 stays within colors. Three edges
        // give 2.0625, 3.5 and 4.9375, one colour each; four edges take colours 0, 1, 1, 2. A
        // single edge would divide by zero, so the caller sends contours of fewer than three edges
        // elsewhere.
        const double position = double(i) * 2.875 / double(count - 1) + 3.0 - 1.4375 + 0.5;
        const int k = int(position);
        contour.edges[(corner + i) % count]->color = colors[k - 2];
    }
}

// One or two straight edges with a corner cannot carry three colours: each edge gives way to its thirds.
void SplitTeardropEdges(Contour& contour, int corner, const std::array<EdgeColor, 3>& colors) {
    constexpr int kSlots = 7;
    std::array<std::unique_ptr<EdgeSegment>, kSlots> parts;
    const int count = int(contour.edges.size());
    // Slots count from the corner, not from edge 0. With corner 1, edge 0 fills slots 3 to 5 and
    // edge 1 fills slots 0 to 2.
    contour.edges[0]->SplitInThirds(parts[3 * corner], parts[3 * corner + 1], parts[3 * corner + 2]);
    if (count == 2) {
        contour.edges[1]->SplitInThirds(parts[3 - 3 * corner], parts[4 - 3 * corner], parts[5 - 3 * corner]);
        // Pairing the slots puts the colour changes at cuts inside an edge, while the smooth joint
        // between slots 2 and 3 keeps one colour.
        const std::array<EdgeColor, 6> slotColors{colors[0], colors[0], colors[1],
                                                  colors[1], colors[2], colors[2]};
        for (int slot = 0; slot < 6; ++slot) {
            if (parts[slot]) {
                parts[slot]->color = slotColors[slot];
            }
        }
    } else {
        for (int slot = 0; slot < 3; ++slot) {
            if (parts[slot]) {
                parts[slot]->color = colors[slot];
            }
        }
    }
    contour.edges.clear();
    for (auto& part : parts) {
        if (!part) {
            break;
        }
        contour.edges.emplace_back(std::move(part));
    }
}

void ColorCornerEdges(Contour& contour, const std::vector<int>& corners, std::uint64_t& seed) {
    EdgeColor color = EdgeColor::WHITE;
    SwitchColor(color, seed);
    const EdgeColor initial = color;
    const int count = int(contour.edges.size());
    const int cornerCount = int(corners.size());
    const int start = corners[0];
    int spline = 0;
    // Starting at the lowest corner means the later ones are met in list order before the index
    // wraps to 0.
    for (int i = 0; i < count; ++i) {
        const int index = (start + i) % count;
        if (spline + 1 < cornerCount && corners[spline + 1] == index) {
            ++spline;
            // The last run meets the first again: it must differ from it too.
            SwitchColor(color, seed, spline == cornerCount - 1 ? initial : EdgeColor::BLACK);
        }
        contour.edges[index]->color = color;
    }
}

} // namespace

vec2<float> Orthonormal(vec2<float> v) {
    const float length = Length(v);
    // A zero vector has no direction, so a fixed unit vector stands in and the division is
    // avoided. Otherwise (3, 4) gives (0.8, -0.6).
    if (length == 0) {
        return {0, -1};
    }
    return {v.y / length, -v.x / length};
}

// Only ever widens the box, so the caller must set its starting values. The four tests are
// independent because the first point may move opposite sides at once.
void PointBounds(vec2<float> p, double& left, double& bottom, double& right, double& top) {
    const double x = p.x, y = p.y;
    if (left > x) {
        left = x;
    }
    if (bottom > y) {
        bottom = y;
    }
    if (x > right) {
        right = x;
    }
    if (y > top) {
        top = y;
    }
}

std::unique_ptr<EdgeSegment> LinearSegment::Clone() const {
    return MakeUnique<LinearSegment>(p0, p1, color);
}

vec2<float> LinearSegment::PointAt(double t) const {
    return p0 + (p1 - p0) * float(t);
}

vec2<float> LinearSegment::DirectionAt(double) const {
    return p1 - p0;
}

void LinearSegment::Bounds(double& left, double& bottom, double& right, double& top) const {
    PointBounds(p0, left, bottom, right, top);
    PointBounds(p1, left, bottom, right, top);
}

void LinearSegment::SplitInThirds(std::unique_ptr<EdgeSegment>& first, std::unique_ptr<EdgeSegment>& second,
                                  std::unique_ptr<EdgeSegment>& third) const {
    // The outer ends use p0 and p1 themselves, free of rounding, and neighbouring thirds evaluate
    // the same point, so the chain has no gaps.
    first = NewSegment(p0, PointAt(kOneThird), color);
    second = NewSegment(PointAt(kOneThird), PointAt(kTwoThirds), color);
    third = NewSegment(PointAt(kTwoThirds), p1, color);
}

int Contour::Winding() const {
    double total = 0;
    switch (edges.size()) {
        case 0: return 0;
        case 1: {
            // The start points of one or two edges enclose no area, so extra points along the
            // edges are sampled to form a polygon.
            const vec2<float> a = edges[0]->PointAt(0), b = edges[0]->PointAt(kOneThird),
                              c = edges[0]->PointAt(kTwoThirds);
            total = Shoelace(a, b) + Shoelace(b, c) + Shoelace(c, a);
            break;
        }
        case 2: {
            const vec2<float> a = edges[0]->PointAt(0), b = edges[0]->PointAt(0.5), c = edges[1]->PointAt(0),
                              d = edges[1]->PointAt(0.5);
            total = Shoelace(a, b) + Shoelace(b, c) + Shoelace(c, d) + Shoelace(d, a);
            break;
        }
        default: {
            vec2<float> previous = edges.back()->PointAt(0);
            for (const EdgeHolder& edge : edges) {
                const vec2<float> current = edge->PointAt(0);
                total += Shoelace(previous, current);
                previous = current;
            }
        }
    }
    return total > 0 ? 1 : total < 0 ? -1 : 0;
}

void Shape::ComputeWindings() {
    // Entries are appended, so windings lines up with contours by index only if it was empty
    // before the call.
    windings.reserve(windings.size() + contours.size());
    for (const Contour& contour : contours) {
        windings.push_back(contour.Winding());
    }
}

bool IsCorner(vec2<float> a, vec2<float> b, double crossThreshold) {
    // Expects unit vectors, whose cross product is the sine of the turn. That sine shrinks again
    // towards a full reversal, so the dot product catches turns of 90 degrees or more.
    return Dot(a, b) <= 0 || double(std::fabs(Cross(a, b))) > crossThreshold;
}

void SwitchColor(EdgeColor& color, std::uint64_t& seed, EdgeColor banned) {
    // If exactly one channel is shared with the banned colour, the other two channels are the
    // answer, and no seed is spent.
    const EdgeColor combined = color & banned;
    if (combined == EdgeColor::RED || combined == EdgeColor::GREEN || combined == EdgeColor::BLUE) {
        color = combined ^ EdgeColor::WHITE;
        return;
    }
    if (color == EdgeColor::BLACK || color == EdgeColor::WHITE) {
        constexpr std::array<EdgeColor, 3> kStart{EdgeColor::CYAN, EdgeColor::MAGENTA, EdgeColor::YELLOW};
        color = kStart[seed % 3];
        seed /= 3;
        return;
    }
    // Rotates the three channel bits by one or two places: 6 with an even seed becomes 12, the
    // overflow adds 1, and the mask leaves 5.
    const std::uint32_t shifted = std::uint32_t(color) << (1 + seed % 2);
    color = EdgeColor((shifted | (shifted >> 3)) & std::uint32_t(EdgeColor::WHITE));
    seed /= 2;
}

void ColorEdges(Shape& shape, double angleThreshold) {
    const double crossThreshold = std::sin(angleThreshold);
    // Dividing zero leaves zero, so the choices are the same on every run.
    std::uint64_t seed = 0;
    for (Contour& contour : shape.contours) {
        const std::vector<int> corners = FindCorners(contour, crossThreshold);
        if (corners.empty()) {
            for (EdgeHolder& edge : contour.edges) {
                edge->color = EdgeColor::WHITE;
            }
        } else if (corners.size() == 1) {
            std::array<EdgeColor, 3> colors{EdgeColor::WHITE, EdgeColor::WHITE, EdgeColor::WHITE};
            SwitchColor(colors[0], seed);
            // Switching on from the first colour, rather than from white, makes the two colours
            // that meet at the corner differ.
            colors[2] = colors[0];
            SwitchColor(colors[2], seed);
            if (contour.edges.size() >= 3) {
                ColorTeardropEdges(contour, corners[0], colors);
            } else {
                SplitTeardropEdges(contour, corners[0], colors);
            }
        } else {
            ColorCornerEdges(contour, corners, seed);
        }
    }
}

} // namespace Vyr::Devices::MSDF
