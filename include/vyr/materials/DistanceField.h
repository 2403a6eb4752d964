#pragma once

#include "vyr/foundation/Fwd.h"
#include "vyr/objects/math/Vector.h"

#include <cstdint>
#include <memory>
#include <vector>

/// Multi-channel signed distance fields of closed outlines made of straight edges. The tile material stores
/// the three channel distances of a tile's outline in a texture; a shader takes the median of the
/// interpolated channels, which keeps the outline's corners sharp. Points are single precision; parameters
/// along an edge, distances and bounds are double precision. Nothing here locks or keeps shared state: a
/// finished shape may be evaluated by several threads at once.
namespace Vyr::Devices::MSDF {

/// The channels that an edge belongs to, as a bit set.
enum class EdgeColor : std::uint32_t {
    BLACK = 0,
    RED = 1,
    GREEN = 2,
    YELLOW = 3,
    BLUE = 4,
    MAGENTA = 5,
    CYAN = 6,
    WHITE = 7,
};

constexpr EdgeColor operator&(EdgeColor a, EdgeColor b) {
    return EdgeColor(std::uint32_t(a) & std::uint32_t(b));
}
constexpr EdgeColor operator|(EdgeColor a, EdgeColor b) {
    return EdgeColor(std::uint32_t(a) | std::uint32_t(b));
}
constexpr EdgeColor operator^(EdgeColor a, EdgeColor b) {
    return EdgeColor(std::uint32_t(a) ^ std::uint32_t(b));
}
/// Whether `color` carries every channel of `channel`.
constexpr bool HasChannel(EdgeColor color, EdgeColor channel) {
    return (color & channel) == channel;
}

/// A distance with the cosine that ranks equal distances. The default value stands for infinitely far.
struct SignedDistance {
    /// Negative on the left of an edge's direction (y up).
    double distance = -1e240;
    /// |cos| of the angle between the edge and the line from the point to the edge's nearer end; 0 for a
    /// perpendicular distance.
    double dot = 1;

    /// Nearer first; between equal magnitudes the smaller dot.
    friend constexpr bool operator<(const SignedDistance& a, const SignedDistance& b) {
        const double magnitudeA = a.distance < 0 ? -a.distance : a.distance;
        const double magnitudeB = b.distance < 0 ? -b.distance : b.distance;
        return magnitudeA < magnitudeB || (magnitudeA == magnitudeB && a.dot < b.dot);
    }
};

/// One edge of a contour. The only kind is `LinearSegment`.
class VYR_DEVICES_API EdgeSegment {
public:
    explicit EdgeSegment(EdgeColor color = EdgeColor::WHITE) : color(color) {}
    virtual ~EdgeSegment() = default;

    virtual std::unique_ptr<EdgeSegment> Clone() const = 0;
    virtual vec2<float> PointAt(double t) const = 0;
    virtual vec2<float> DirectionAt(double t) const = 0;
    /// The distance from `point`; `t` receives the parameter of the nearest point of the edge's line.
    virtual SignedDistance SignedDistanceFrom(vec2<float> point, double& t) const = 0;
    /// Beyond an end of the edge (`t` outside [0, 1]) replaces `distance` by the distance to the edge's line
    /// extended there, when that is not farther.
    virtual void ToPseudoDistance(SignedDistance& distance, vec2<float> point, double t) const;
    /// Grows the box (left, bottom, right, top) by the edge.
    virtual void Bounds(double& left, double& bottom, double& right, double& top) const = 0;
    virtual void MoveStartPoint(vec2<float> point) = 0;
    virtual void MoveEndPoint(vec2<float> point) = 0;
    /// Three new edges of this colour, one per third; a part that cannot be allocated is null.
    virtual void SplitInThirds(std::unique_ptr<EdgeSegment>& first, std::unique_ptr<EdgeSegment>& second,
                               std::unique_ptr<EdgeSegment>& third) const = 0;

    EdgeColor color;
};

/// A straight edge from `p0` to `p1`.
class VYR_DEVICES_API LinearSegment final : public EdgeSegment {
public:
    LinearSegment(vec2<float> p0, vec2<float> p1, EdgeColor color = EdgeColor::WHITE)
        : EdgeSegment(color), p0(p0), p1(p1) {}

    std::unique_ptr<EdgeSegment> Clone() const override;
    vec2<float> PointAt(double t) const override;
    vec2<float> DirectionAt(double t) const override;
    SignedDistance SignedDistanceFrom(vec2<float> point, double& t) const override;
    void Bounds(double& left, double& bottom, double& right, double& top) const override;
    void MoveStartPoint(vec2<float> point) override { p0 = point; }
    void MoveEndPoint(vec2<float> point) override { p1 = point; }
    void SplitInThirds(std::unique_ptr<EdgeSegment>& first, std::unique_ptr<EdgeSegment>& second,
                       std::unique_ptr<EdgeSegment>& third) const override;

    vec2<float> p0, p1;
};

/// Owns one edge; a copy owns a clone of it.
class VYR_DEVICES_API EdgeHolder {
public:
    EdgeHolder() = default;
    explicit EdgeHolder(std::unique_ptr<EdgeSegment> edge) : mEdge(std::move(edge)) {}
    /// Takes ownership of `edge`.
    explicit EdgeHolder(EdgeSegment* edge) : mEdge(edge) {}
    EdgeHolder(const EdgeHolder& other) : mEdge(other.mEdge ? other.mEdge->Clone() : nullptr) {}
    EdgeHolder(EdgeHolder&&) noexcept = default;
    EdgeHolder& operator=(const EdgeHolder& other) {
        if (this != &other) {
            mEdge = other.mEdge ? other.mEdge->Clone() : nullptr;
        }
        return *this;
    }
    EdgeHolder& operator=(EdgeHolder&&) noexcept = default;

    EdgeSegment* operator->() const { return mEdge.get(); }
    EdgeSegment& operator*() const { return *mEdge; }
    EdgeSegment* Get() const { return mEdge.get(); }
    explicit operator bool() const { return mEdge != nullptr; }

private:
    std::unique_ptr<EdgeSegment> mEdge;
};

/// A closed loop of edges: each edge ends where the next starts, the last where the first starts.
class VYR_DEVICES_API Contour {
public:
    /// Appends a clone of the holder's edge.
    void AddEdge(const EdgeHolder& edge) { edges.push_back(edge); }
    /// +1 when the loop runs clockwise (y up), -1 when it runs counter-clockwise, 0 when it has no area.
    int Winding() const;

    std::vector<EdgeHolder> edges;
};

/// Closed contours and, once `ComputeWindings` has run, one winding per contour.
class VYR_DEVICES_API Shape {
public:
    /// Appends an empty contour. The reference lasts until the next contour is added.
    Contour& AddContour() { return contours.emplace_back(); }
    /// Appends the winding of every contour; call it once, after the last contour is complete.
    void ComputeWindings();

    std::vector<Contour> contours;
    std::vector<std::int32_t> windings;
};

// Vector helpers of the generator, for points in single precision.

constexpr float Cross(vec2<float> a, vec2<float> b) {
    return a.x * b.y - a.y * b.x;
}
/// The unit normal (v.y, -v.x) / |v|; (0, -1) for the zero vector.
VYR_DEVICES_API vec2<float> Orthonormal(vec2<float> v);
constexpr vec2<float> Mix(vec2<float> a, vec2<float> b, float t) {
    return Lerp(a, b, t);
}
/// One term of the shoelace sum, in float: (b.x - a.x) (a.y + b.y).
constexpr double Shoelace(vec2<float> a, vec2<float> b) {
    return double((b.x - a.x) * (a.y + b.y));
}
/// Grows the box (left, bottom, right, top) by `p`.
VYR_DEVICES_API void PointBounds(vec2<float> p, double& left, double& bottom, double& right, double& top);

/// Whether two unit directions meet at a corner: they turn by a right angle or more, or the sine of the turn
/// exceeds `crossThreshold`.
VYR_DEVICES_API bool IsCorner(vec2<float> a, vec2<float> b, double crossThreshold);
/// The next colour of the edge colouring; `seed` chooses among the candidates and is consumed. A colour
/// that shares one channel with `banned` becomes the other two channels.
VYR_DEVICES_API void SwitchColor(EdgeColor& color, std::uint64_t& seed, EdgeColor banned = EdgeColor::BLACK);
/// Colours every edge so that the edges on either side of a corner sharper than `angleThreshold` (radians)
/// differ. A contour of one or two edges with one corner has its edges replaced by their thirds.
VYR_DEVICES_API void ColorEdges(Shape& shape, double angleThreshold);

/// Writes the red, green and blue signed distances from `point` to `shape` into `out` and returns it. The
/// shape's windings must have been computed.
VYR_DEVICES_API float* EvaluateMultiDistance(const Shape& shape, float (&out)[3], const vec2<float>& point);
/// `EvaluateMultiDistance` for the many points of a grid: what the evaluation reads of the shape's edges is
/// gathered once, at construction, rather than at every point. Gives the same bits. The shape must stay
/// as it is, and alive, while the evaluator is used; several threads may evaluate at once.
class VYR_DEVICES_API ShapeEvaluator {
public:
    explicit ShapeEvaluator(const Shape& shape);
    ShapeEvaluator(const ShapeEvaluator&) = delete;
    ShapeEvaluator& operator=(const ShapeEvaluator&) = delete;
    ~ShapeEvaluator();

    /// As `EvaluateMultiDistance(shape, out, point)`.
    float* Evaluate(float (&out)[3], const vec2<float>& point) const;

private:
    struct Rows;
    const Shape& mShape;
    std::unique_ptr<const Rows> mRows;
};

/// The unsigned distance from `point` to the edge's straight segment.
VYR_DEVICES_API double PointSegmentDistance(vec2<float> point, const EdgeSegment& edge);
/// The smallest distance between two edges of one contour that are not neighbours in the edge list and
/// share a magenta, cyan or white colour; 1e10 when there are none. The first and the last edge of a contour
/// count as apart, so a smooth white outline gives 0.
VYR_DEVICES_API float MinSameColorDistance(const Shape& shape);

} // namespace Vyr::Devices::MSDF
