/*
 * Checks the rectangle, point, circle, polygon, lasso and fence regions against geometric models
 * worked out separately in double precision. Each test builds a region in pixels and a model of
 * the same shape, whose outline is drawn once slightly smaller and once slightly larger, and Check
 * compares the two for each selection type. A model projects an element to pixels, clips it in
 * depth and tests it against one of its outlines. Model and region agree only if both use the same
 * centre, offsets and camera.
 */
#include "BandModel.h"
#include "vyr/selection/CircleRegion.h"
#include "vyr/selection/LassoRegion.h"
#include "vyr/selection/PointRegion.h"
#include "vyr/selection/PolygonRegion.h"

#include <algorithm>
#include <numbers>

namespace Vyr::Devices {
namespace {

using Test::Corners;
using Test::EBand;
using Test::RegionModel;
using Pixel = vec2<double>;
using Pixels = std::vector<Pixel>;

// Twice the signed area of the triangle abc: positive for (0,0), (1,0), (0,1), negative when two
// corners are swapped, and zero when all three lie on a line.
double Turn(const Pixel& a, const Pixel& b, const Pixel& c) {
    return (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x);
}

// Counts the edges on both sides of the point that cross its level. In the square from (0,0) to
// (2,2), the point (1,1) gets 1 + 1 = 2, while (3,1) gets -1 + 1 = 0.
bool Encloses(const Pixels& polygon, const Pixel& point) {
    int winding = 0;
    for (std::size_t k = 0; k < polygon.size(); ++k) {
        const Pixel &a = polygon[k], &b = polygon[(k + 1) % polygon.size()];
        // Counting an end level with the point as on one side only keeps a corner shared by two
        // edges from being counted twice.
        if ((a.y <= point.y) != (b.y <= point.y)) {
            winding += Turn(a, b, point) > 0 ? 1 : -1;
        }
    }
    return winding != 0;
}

// Only proper crossings count: an edge that merely ends on the other, or runs along it, gives a
// product of zero. An open outline drops the edge from its last point back to its first.
bool EdgesCross(const Pixels& polygon, const Pixels& outline, bool isClosed = true) {
    for (std::size_t i = 0; polygon.size() > 1 && i < polygon.size(); ++i) {
        const Pixel &a = polygon[i], &b = polygon[(i + 1) % polygon.size()];
        for (std::size_t j = 0; j + !isClosed < outline.size(); ++j) {
            const Pixel &c = outline[j], &d = outline[(j + 1) % outline.size()];
            if (Turn(a, b, c) * Turn(a, b, d) < 0 && Turn(c, d, a) * Turn(c, d, b) < 0) {
                return true;
            }
        }
    }
    return false;
}

// Where no edges cross, one shape holds the other or they are apart, so one corner of each
// decides.
bool Overlap(const Pixels& polygon, const Pixels& outline) {
    return !polygon.empty() &&
           (Encloses(outline, polygon[0]) || Encloses(polygon, outline[0]) || EdgesCross(polygon, outline));
}

/// A shape on the screen as two outlines, one just within it and one just around it.
class AreaModel : public RegionModel {
public:
    /// The outline is given from the centre, from which all of it can be seen. The band is a fraction of its
    /// size.
    AreaModel(const mat4<double>& toPixels, Pixel center, const Pixels& offsets, double band)
        : mToPixels(toPixels), mCenter(center) {
        // With a band of 0.02, a corner 70 pixels to the right of the centre goes to 68.6 in one
        // outline and 71.4 in the other.
        for (const Pixel& offset : offsets) {
            mInner.push_back(center + offset * (1 - band));
            mOuter.push_back(center + offset * (1 + band));
        }
    }

    bool Touches(const Corners& element, EBand band) const override {
        return Overlap(Visible(element), OutlineOf(band));
    }

    bool Contains(const Corners& element, EBand band) const override {
        const auto isVisible = [&](const vec3<double>& corner) { return !Visible({corner}).empty(); };
        const Pixels polygon = Visible(element);
        // The visibility test must come first: it ensures that polygon[0] exists and that clipping
        // has cut nothing off. One corner inside and no edge crossing then put the whole element
        // inside.
        return std::ranges::all_of(element, isVisible) && Encloses(OutlineOf(band), polygon[0]) &&
               !EdgesCross(polygon, OutlineOf(band));
    }

protected:
    const Pixels& OutlineOf(EBand band) const { return band == EBand::Grown ? mOuter : mInner; }

    /// What the near and far planes leave of an element (Sutherland and Hodgman).
    Pixels Visible(const Corners& element) const {
        std::vector<vec4<double>> polygon;
        for (const vec3<double>& corner : element) {
            polygon.push_back(mToPixels * vec4<double>(corner, 1));
        }
        // Keeps 0 <= z <= w. Clipping comes before the division by w, since points behind the eye
        // would otherwise be mirrored onto the screen.
        for (const vec4<double> plane : {vec4<double>(0, 0, 1, 0), vec4<double>(0, 0, -1, 1)}) {
            const std::vector<vec4<double>> whole = std::exchange(polygon, {});
            for (std::size_t k = 0; k < whole.size(); ++k) {
                const vec4<double>&a = whole[k], &b = whole[(k + 1) % whole.size()];
                const double from = Dot(a, plane), to = Dot(b, plane);
                if (from >= 0) {
                    polygon.push_back(a);
                }
                if (from * to < 0) {
                    // The cut lies where the plane's value reaches zero: from 1 to -3, that is 1/4
                    // of the way.
                    polygon.push_back(Lerp(a, b, from / (from - to)));
                }
            }
        }
        Pixels pixels;
        for (const vec4<double>& corner : polygon) {
            pixels.push_back(corner.xy() / corner.w);
        }
        return pixels;
    }

    mat4<double> mToPixels;
    Pixel mCenter;
    Pixels mInner, mOuter;
};

/// Triangles must cover the centre itself.
class PointModel : public AreaModel {
public:
    using AreaModel::AreaModel;

    bool IsProbe() const override { return true; }
    bool Touches(const Corners& element, EBand band) const override {
        if (element.size() < 3) {
            return AreaModel::Touches(element, band);
        }
        const Pixels polygon = Visible(element);
        // Tests four points about 0.02 pixels from the centre, one towards each corner of the
        // square. The grown band needs one of them covered, the other band all four, so only edges
        // passing almost through the centre are left open.
        const auto covered = std::ranges::count_if(
            mInner, [&](const Pixel& corner) { return Encloses(polygon, Lerp(mCenter, corner, 0.002)); });
        return band == EBand::Grown ? covered > 0 : covered == std::ssize(mInner);
    }
};

/// The outline without its last edge, and nothing of the area.
class FenceModel : public AreaModel {
public:
    using AreaModel::AreaModel;

    bool Touches(const Corners& element, EBand band) const override {
        const Pixels polygon = Visible(element);
        const auto meets = [&](const Pixels& fence) {
            return EdgesCross(polygon, fence, false) || (element.size() == 3 && Encloses(polygon, fence[0]));
        };
        // A fence has no area, so its larger outline does not take in the smaller: an element may
        // meet either one alone. Hence one is enough for the grown band, and both are needed for
        // the other.
        return band == EBand::Grown ? meets(mInner) || meets(mOuter) : meets(mInner) && meets(mOuter);
    }
};

enum class EView { LeftHanded, RightHanded, Parallel };

/// The large meshes reach behind the eye and beyond the far plane, and no region is centred on the window.
class ScreenBandTest : public Test::BandTest, public testing::WithParamInterface<EView> {
protected:
    static constexpr Pixel kCenter{218, 139};
    /// Wide enough for the pixel by which regions grow when they classify a node's box.
    static constexpr double kBand = 0.02;

    // The corners go round the centre in order of angle, as AreaModel needs, yet the outline is
    // concave.
    static inline const Pixels kStar{{110, 5},   {45, 30},   {60, 90},   {-20, 65},
                                     {-105, 70}, {-60, -10}, {-70, -85}, {30, -70}};

    static Pixels Square(double x, double y) { return {{-x, -y}, {x, -y}, {x, y}, {-x, y}}; }

    // Eye, depth range and parallel extents grow together, so a scene scaled by the same factor
    // keeps its pixels. Check relies on this, as its model is built at scale 1.
    void PlaceCamera(float scale) {
        const bool leftHanded = GetParam() != EView::RightHanded;
        const ADevMatrix view =
            ADevMatrix::LookAtMatrix(vec3<float>(0.9f, 0.7f, -2.6f) * scale, {}, {0, 1, 0});
        const float nearest = 0.7f * scale, farthest = 5 * scale;
        // Negating x and z is a half turn about y, after which the camera looks along -z.
        SetCamera(leftHanded ? view : view * Scale({-1, 1, -1}),
                  GetParam() == EView::Parallel
                      ? ADevMatrix::ComputeOrthoProjection(4 * scale, 3 * scale, nearest, farthest, true)
                      : ADevMatrix::ComputeFOVProjection(1, 4.0f / 3, nearest, farthest, leftHanded));
    }

    // Maps x from -1..1 to 0..400 and y from 1..-1 to 0..300, and leaves z and w alone for Visible
    // to clip by. Also leaves the camera at scale 1.
    mat4<double> ToPixels() {
        PlaceCamera(1);
        const Pixel half = Pixel(kWindow) / 2.0;
        const mat4<double> viewport({half.x, 0, 0, 0}, {0, -half.y, 0, 0}, {0, 0, 1, 0},
                                    {half.x, half.y, 0, 1});
        return Multiply(viewport, mContext->ViewProjMatrix()->ToMat4<double>());
    }

    void Check(ISelectionRegion2D& region, const RegionModel& model,
               std::initializer_list<ESelectionType> types = {ESelectionType::Touch,
                                                              ESelectionType::Inside}) {
        for (const ESelectionType type : types) {
            ExpectAgreement(model, type, [&](float scale) -> ISelectionRegion& {
                PlaceCamera(scale);
                return region;
            });
        }
    }

    template <class Region>
    static Region Star() {
        Region region;
        region.WindowSize(kWindow);
        for (const Pixel& offset : kStar) {
            region.Add(vec2<float>(kCenter + offset));
        }
        return region;
    }
};

TEST_P(ScreenBandTest, RectangleDraggedFromTheBottomLeft) {
    RectangleRegion rectangle;
    // Pixel y grows downwards, so Min is given the larger y, 194, and Max the smaller, 84.
    rectangle.Min(vec2<float>(kCenter + Pixel(-70, 55)));
    rectangle.Max(vec2<float>(kCenter + Pixel(70, -55)));
    Check(rectangle, AreaModel(ToPixels(), kCenter, Square(70, 55), kBand));
}

TEST_P(ScreenBandTest, Point) {
    PointRegion point(vec2<float>(kCenter), 9);
    Check(point, PointModel(ToPixels(), kCenter, Square(9, 9), kBand));
}

TEST_P(ScreenBandTest, Circle) {
    // The middles of the sides lie 65 * cos(9°) = 64.2 pixels out. Grown by 0.02 they reach 65.5,
    // so the outer outline still surrounds the circle; with far fewer sides it would cut into it.
    constexpr int kRadius = 65, kSides = 20;
    Pixels ring;
    for (int k = 0; k < kSides; ++k) {
        const double angle = 2 * std::numbers::pi * k / kSides;
        ring.push_back(Pixel(std::cos(angle), std::sin(angle)) * kRadius);
    }
    CircleRegion circle(vec2<float>(kCenter), kRadius);
    Check(circle, AreaModel(ToPixels(), kCenter, ring, kBand));
}

TEST_P(ScreenBandTest, Polygon) {
    auto polygon = Star<PolygonRegion>();
    // This band moves even the farthest corner by only about 0.13 pixels.
    Check(polygon, AreaModel(ToPixels(), kCenter, kStar, 0.001));
}

TEST_P(ScreenBandTest, Lasso) {
    auto lasso = Star<LassoRegion>();
    Check(lasso, AreaModel(ToPixels(), kCenter, kStar, 0.001));
}

TEST_P(ScreenBandTest, Fence) {
    auto fence = Star<PolygonRegion>();
    fence.IsClosed(false);
    // Only Crossing is checked, as FenceModel inherits a Contains that still treats the outline as
    // a closed area.
    Check(fence, FenceModel(ToPixels(), kCenter, kStar, 0.001), {ESelectionType::Crossing});
}

INSTANTIATE_TEST_SUITE_P(Views, ScreenBandTest,
                         testing::Values(EView::LeftHanded, EView::RightHanded, EView::Parallel));

} // namespace
} // namespace Vyr::Devices
